// The version words and the trap table of version-3 projects (format
// versions below 1024), and a record the pass passes over.

#include "engine/readers/quark/QuarkPassBefore1024.h"
#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/readers/quark/QuarkFileMgr.h"

namespace vkReader {

// Settles the format version of an old project and steps the stream past records the pass does not
// use. The version comes from pairs of words in a raw record, is raised to at least 768 and goes
// to both the file manager and the document, since the item reader picks its record layouts by it.
// The other two methods keep nothing of what they read.
void QuarkPassBefore1024::readVersionWordsBefore1024() {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  int32_t word = 768;
  if (manager->header16(0) == 0) {
    // The record is read whole, so that its walk is bounded by its bytes.
    VKData *raw = nullptr;
    manager->readRawDataRecord(&raw);
    auto record = VKRef<VKData>::adopt(raw);
    const uint8_t *bytes = record ? record.get()->bytes() : nullptr;
    const int64_t length = record ? record.get()->length() : 0;
    const VKByteCursor fields(bytes, length, VKByteOrder::bigEndian);
    auto bigEndian16 = [&](int64_t offset) -> uint16_t { return fields.value16At(offset); };
    int64_t left = length - 4;
    word = bigEndian16(0);
    int64_t offset = 4;
    while (left > 0) {
      const uint16_t value = bigEndian16(offset);
      // A last value with no flag word after it (2 bytes left) is not taken; among whole pairs the
      // last one wins.
      if (left >= 4) word = value;
      offset += 2;
      left -= 2;
      if (left <= 0) break;
      const uint16_t flags = bigEndian16(offset);
      offset += 2;
      left -= 2;
      // With both bits set the value is stored in the other byte order: 0x3003 becomes 0x0330,
      // which is 816.
      if ((flags & 0xA000) == 0xA000) word = static_cast<uint16_t>(value << 8 | value >> 8);
    }
  }
  if (word < 768) word = 768;
  const auto letter = [&](int32_t offset) {
    return static_cast<uint8_t>(manager->header16(offset) & 0xFF);
  };
  // A version of 1024 or more is replaced by 816 when the low byte of either header word is below
  // 64.
  if (word >= 1024 && (letter(8) < 64 || letter(10) < 64)) word = 816;
  manager->formatVersion = word;
  context_.document.setFileVersion(word);
}

// Without a swatch list the method returns before reading, so the stream does not move.
void QuarkPassBefore1024::readTrapTableBefore1024() {
  if (context_.fileManager() == nullptr || context_.model()->swatches == nullptr) return;
  VKData *raw = nullptr;
  context_.fileManager()->readDataRecord(&raw);
  VKReleaseAndNull(&raw);
}

void QuarkPassBefore1024::skipRawRecord() {
  if (context_.fileManager() != nullptr) context_.fileManager()->readRawDataRecord(nullptr);
}

}  // namespace vkReader
