#include "engine/pdf/content/text/VKPDFEmptyOutlines.h"

#include "engine/foundation/bytes/VKByteCursor.h"

namespace {

constexpr uint32_t tagOf(const char (&name)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[3]));
}

constexpr uint32_t kHeadTag = tagOf("head");
constexpr uint32_t kLocaTag = tagOf("loca");
constexpr uint32_t kGlyfTag = tagOf("glyf");
constexpr uint32_t kCFFTag = tagOf("CFF ");
constexpr uint32_t kCFF2Tag = tagOf("CFF2");
// The directory's tables beyond which a program is not read.
constexpr uint32_t kMostTables = 256;
// Where "head" holds indexToLocFormat, and the table's least length.
constexpr int64_t kLocationFormatOffset = 50;
constexpr int64_t kHeadLength = 54;
// The most offsets FreeType reads from "loca" (it cuts a longer table).
constexpr uint32_t kMostOffsets = 0xFFFF;

struct Table {
  uint32_t offset = 0;
  uint32_t length = 0;
  int32_t listed = 0;
};

}  // namespace

VKPDFEmptyOutlines::VKPDFEmptyOutlines(const uint8_t *program, int64_t length) {
  const VKByteCursor file(program, length, VKByteOrder::bigEndian);
  uint16_t tableCount = 0;
  if (!file.load16At(4, &tableCount) || tableCount > kMostTables) return;
  Table head, loca, glyf;
  for (uint32_t index = 0; index < tableCount; ++index) {
    const int64_t record = 12 + static_cast<int64_t>(index) * 16;
    uint32_t tag = 0, offset = 0, size = 0;
    if (!file.load32At(record, &tag) || !file.load32At(record + 8, &offset) ||
        !file.load32At(record + 12, &size))
      return;
    Table *table = tag == kHeadTag   ? &head
                   : tag == kLocaTag ? &loca
                   : tag == kGlyfTag ? &glyf
                                     : nullptr;
    // A program that also holds CFF outlines may be drawn from those.
    if (tag == kCFFTag || tag == kCFF2Tag) return;
    if (table == nullptr) continue;
    *table = {offset, size, table->listed + 1};
  }
  for (const Table *table : {&head, &loca, &glyf}) {
    if (table->listed != 1 || table->length == 0 ||
        static_cast<int64_t>(table->offset) + table->length > file.length())
      return;
  }
  if (head.length < kHeadLength) return;
  uint16_t format = 0;
  if (!file.load16At(head.offset + kLocationFormatOffset, &format)) return;
  longOffsets_ = format != 0;
  const uint32_t count = loca.length / (longOffsets_ ? 4 : 2);
  offsetCount_ = count < kMostOffsets ? count : kMostOffsets;
  offsets_ = program + loca.offset;
}

bool VKPDFEmptyOutlines::isEmpty(uint32_t glyph) const {
  // The glyph's offset and the next one, both within the table: FreeType
  // takes the glyph as empty when they are equal, wherever they point.
  if (offsets_ == nullptr || offsetCount_ < 2 || glyph >= offsetCount_ - 1) return false;
  const VKByteCursor table(offsets_, static_cast<int64_t>(offsetCount_) * (longOffsets_ ? 4 : 2),
                           VKByteOrder::bigEndian);
  if (longOffsets_) {
    return table.value32At(static_cast<int64_t>(glyph) * 4) ==
           table.value32At(static_cast<int64_t>(glyph + 1) * 4);
  }
  return table.value16At(static_cast<int64_t>(glyph) * 2) ==
         table.value16At(static_cast<int64_t>(glyph + 1) * 2);
}
