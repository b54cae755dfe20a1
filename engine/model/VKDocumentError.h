#pragma once

// A problem met while reading that did not stop the reading. Entries carry
// numbers and a parameter text only; the application gives the type, the
// level and each error id their texts.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKCString.h"

namespace vkReader {

class VKDocument;

enum VKDocumentErrorType : int32_t {
  kVKDocumentErrorRead = 0,
  kVKDocumentErrorPreview = 1,
  kVKDocumentErrorUndefined = 2,
};

enum VKDocumentErrorLevel : int32_t {
  kVKDocumentErrorInfo = 0,
  kVKDocumentErrorWarn = 1,
  kVKDocumentErrorDanger = 2,
  kVKDocumentErrorCritical = 3,
  kVKDocumentErrorFailure = 4,
};

class VKDocumentError : public VKObject {
 public:
  // Stamps the current time; keeps at most kVKCStringMaxLength bytes of the
  // parameters (null gives the empty text).
  VKDocumentError(int32_t type, int32_t level, int32_t errorID, const char *parameters);

  int32_t type;
  int32_t level;
  int32_t errorID;
  char parameters[kVKCStringBufferSize];  // UTF-8, 0-terminated
  int64_t timestamp;                      // microseconds since 1970 (UTC)

 protected:
  ~VKDocumentError() override = default;
};

}  // namespace vkReader

// Appends an entry to the document's error list, making the list on first
// use. Nothing happens without a data record or while the record's
// suppressErrors is set. parameters may be null.
void VKAddDocumentError(vkReader::VKDocument *document, int32_t type, int32_t level,
                        int32_t errorID, const char *parameters);
