/*
 * Asks the document anew on each call and keeps no copy, so a file manager or model that it gains
 * or drops later is seen at once.
 */
#include "engine/readers/quark/QuarkReadContext.h"

#include "engine/readers/quark/QuarkDocument.h"

namespace vkReader {

QuarkFileMgr *QuarkReadContext::fileManager() const { return document.quarkFileManager(); }

VKDocumentDataRec *QuarkReadContext::model() const { return document.dataRec; }

uint16_t QuarkReadContext::byteOrder() const {
  const QuarkFileMgr *manager = fileManager();
  return manager != nullptr ? static_cast<uint16_t>(manager->byteOrder) : kVKQuarkBigEndian;
}

// Without a manager this does not match byteOrder(), so neither may be derived from the other.
bool QuarkReadContext::littleEndian() const {
  const QuarkFileMgr *manager = fileManager();
  return manager == nullptr || manager->byteOrder == kVKQuarkLittleEndian;
}

}  // namespace vkReader
