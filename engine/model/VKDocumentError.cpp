/*
 * Builds time-stamped error entries and appends them to the error list in a document's data
 * record. VKAddDocumentError tests the document, the record and the suppress switch before
 * anything is allocated, so a refused error does not make the list.
 */
#include "engine/model/VKDocumentError.h"

#include <chrono>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"

namespace vkReader {

namespace {

// Wall clock time, which can step back when the system clock is set.
int64_t microsecondsSince1970() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

VKDocumentError::VKDocumentError(int32_t type, int32_t level, int32_t errorID,
                                 const char *parameters)
    : timestamp(microsecondsSince1970()) {
  this->type = type;
  this->level = level;
  this->errorID = errorID;
  if (parameters != nullptr) {
    VKStrCopyMax(this->parameters, parameters);
  } else {
    this->parameters[0] = '\0';
  }
}

}  // namespace vkReader

void VKAddDocumentError(vkReader::VKDocument *document, int32_t type, int32_t level,
                        int32_t errorID, const char *parameters) {
  if (document == nullptr) return;
  VKDocumentDataRec *rec = document->dataRec;
  if (rec == nullptr || rec->suppressErrors != 0) return;
  if (rec->errors == nullptr) rec->errors = new VKArray();
  auto *error = new vkReader::VKDocumentError(type, level, errorID, parameters);
  rec->errors->addObject(error);
  // The array holds its own reference by now; dropping this one leaves the list as sole owner.
  error->release();
}
