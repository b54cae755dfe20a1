/*
 * Answers from the document and file manager at the moment of each call and stores nothing itself.
 * Because file refers to the document's own pointer, a context made before the file is opened
 * gives the file's real values afterwards.
 */
#include "engine/readers/quark/QuarkFileContext.h"

#include "engine/model/VKDocument.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/VKQuarkFixed.h"

namespace vkReader {

VKDocumentDataRec *QuarkFileContext::model() const { return document.dataRec; }

uint16_t QuarkFileContext::byteOrder() const {
  return file != nullptr ? static_cast<uint16_t>(file->byteOrder) : kVKQuarkBigEndian;
}

bool QuarkFileContext::littleEndian() const {
  return file == nullptr || file->byteOrder == kVKQuarkLittleEndian;
}

double QuarkFileContext::leadingValue(double leading) const {
  if (file == nullptr) return leading;
  return VKQuarkLeadingValue(leading, file->documentSettings.autoLeadingValue,
                             file->documentSettings.autoLeadingFlag);
}

}  // namespace vkReader
