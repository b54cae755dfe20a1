// The table and cell styles of the table extension's XTension entry: cell
// styles of 270 bytes, table styles of 578 bytes with their conditional
// rules (888 bytes each) and their grid's 102-byte cell records, all kept in
// host order as the table conversion reads them. Every read stays inside the
// entry; a style that does not fit ends the list.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/VKQuarkFixed.h"

namespace vkReader {

namespace {

// A stroke takes 56 bytes in the entry and 36 once converted, and the style sizes count the
// converted form. A cell style is 8 bytes, six strokes, 16 bytes of values and 30 copied bytes: 8
// + 216 + 16 + 30 = 270.
constexpr int64_t kFileStrokeSize = 56;
constexpr int64_t kStrokeSize = 36;
constexpr size_t kCellStyleSize = 270;
constexpr size_t kTableStyleSize = 578;
constexpr size_t kRuleSize = 888;
constexpr int64_t kCellRecordSize = 102;

// Bounded reads of the entry's bytes, numbers as stored.
struct Bytes {
  const uint8_t *data;
  int64_t length;
  VKByteCursor cursor() const { return VKByteCursor(data, length, VKByteOrder::littleEndian); }
  // The count is taken from the length rather than added to the offset, so a large offset can't
  // overflow the sum.
  bool has(int64_t offset, int64_t count) const { return offset >= 0 && count >= 0 && offset <= length - count; }
  int32_t i32(int64_t offset) const { return static_cast<int32_t>(cursor().value32At(offset)); }
  int16_t i16(int64_t offset) const { return static_cast<int16_t>(cursor().value16At(offset)); }
  uint8_t u8(int64_t offset) const { return cursor().byteAt(offset); }
};

// Appends values to a record being built.
struct Out {
  // Only a pointer is held, so the vector must outlive this object. Fields are appended without
  // padding, so the order of the calls alone fixes each field's offset in the record.
  std::vector<uint8_t> *bytes;
  void i32(int32_t value) const { append(&value, 4); }
  void i16(int16_t value) const { append(&value, 2); }
  void copy(const Bytes &from, int64_t offset, int64_t count) const {
    for (int64_t k = 0; k < count; ++k) bytes->push_back(from.u8(offset + k));
  }
  void append(const void *value, size_t count) const {
    const auto *p = static_cast<const uint8_t *>(value);
    bytes->insert(bytes->end(), p, p + count);
  }
};

int32_t mappedCode(const Bytes &from, int64_t offset) { return VKQuarkMapRuleCode(from.i16(offset)); }

// A 56-byte stroke record of the file as a 36-byte stroke.
void convertStroke(const Bytes &from, int64_t offset, const Out &out) {
  // Fields change order as well as size: the 16-bit value at 16 goes ahead of those at 8 and 12,
  // and the group at 32 to 43 is rearranged the same way. The last 12 bytes of the source are not
  // read.
  out.i32(from.i32(offset));
  out.i32(0);
  out.i16(from.i16(offset + 16));
  out.i32(from.i32(offset + 8));
  out.i32(from.i32(offset + 12));
  out.i32(mappedCode(from, offset + 18));
  out.i16(from.i16(offset + 40));
  out.i32(from.i32(offset + 32));
  out.i32(from.i32(offset + 36));
  out.i32(mappedCode(from, offset + 42));
}

// The kind, the two values and the header size of a conditional rule at
// offset; false when the rule's first bytes name no kind.
bool ruleKind(const Bytes &from, int64_t at, int32_t *kind, int32_t values[2], int64_t *header) {
  const uint8_t b0 = from.u8(at);
  const uint8_t b1 = from.u8(at + 1);
  // The 32-bit tests must come before the byte tests, as they overlap. With word0 equal to 2, a 3
  // in byte 5 selects the nested forms; other values fall through to the b0 == 2, b1 == 0 case and
  // give kind 8.
  const int32_t word0 = from.i32(at);
  values[0] = values[1] = 0;
  // Codes 0 to 3 become kinds 1 to 4. A larger code gives kind 0 but still counts as a rule, so
  // its bytes are stepped over and later rules stay aligned; applyTableStyleBorders ignores it.
  auto byByte = [](uint8_t code) { return code <= 3 ? int32_t{code} + 1 : 0; };
  if (word0 == 8 || word0 == 9) {
    *kind = 13;
    values[0] = from.i32(at + 4);
    values[1] = from.i32(at + 8);
    *header = 12;
  } else if (word0 == 12 || word0 == 13) {
    *kind = word0 == 12 ? 15 : 16;
    *header = 4;
  } else if (word0 == 2 && from.u8(at + 5) == 3) {
    const int32_t sub = from.i32(at + 10);
    if (sub == 3) {
      *kind = byByte(from.u8(at + 14));
      *header = 15;
    } else if (sub == 4 || sub == 5) {
      *kind = sub == 4 ? 5 : 6;
      values[0] = from.i32(at + 8);
      values[1] = from.i16(at + 12);
      *header = 14;
    } else {
      return false;
    }
  } else if (b0 == 1) {
    *kind = 7;
    *header = 8;
  } else if (b0 == 3 && b1 == 0) {
    *kind = byByte(from.u8(at + 4));
    *header = 5;
  } else if (b0 == 3) {
    const uint8_t b5 = from.u8(at + 5);
    if (b5 == 3) {
      *kind = byByte(from.u8(at + 9));
      *header = 10;
    } else if (b5 == 4 || b5 == 5) {
      *kind = b5 == 4 ? 5 : 6;
      *header = 9;
    } else {
      return false;
    }
  } else if (b0 == 6 || b0 == 7) {
    *kind = b0 == 6 ? 9 : 10;
    values[0] = from.i32(at + 4);
    values[1] = from.i32(at + 8);
    *header = 12;
  } else if (b0 == 2 && b1 == 0) {
    *kind = 8;
    *header = 8;
  } else if (b0 == 2) {
    const int32_t sub = from.i32(at + 5);
    if (sub == 1 || sub == 2) {
      *kind = sub == 1 ? 11 : 12;
      *header = 13;
    } else if (sub == 8 || sub == 9) {
      *kind = sub == 8 ? 13 : 14;
      values[0] = from.i32(at + 9);
      values[1] = from.i32(at + 13);
      *header = 17;
    } else if (sub == 12 || sub == 13) {
      *kind = sub == 12 ? 15 : 16;
      *header = 9;
    } else {
      return false;
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Cell styles are walked first because the table styles start wherever the last of them ends.
// Results are appended, so a second call adds to the lists.
void QuarkDocument::readTableStyles(const uint8_t *start, int64_t length) {
  if (start == nullptr || length <= 0) return;
  const Bytes from{start, length};
  // Both lists are created even when the entry holds no styles, since applyTableStyleBorders gives
  // up if either is absent.
  if (!cellStyles) cellStyles.emplace();
  if (!tableStyles) tableStyles.emplace();

  const int32_t cellCount = from.i32(24);
  int64_t at = 28;
  // The furthest field read ends at 538 + 30 = 568.
  for (int32_t k = 0; k < cellCount && from.has(at, 568); ++k) {
    std::vector<uint8_t> style;
    style.reserve(kCellStyleSize);
    const Out out{&style};
    out.i32(from.i32(at));
    out.i32(0);
    for (const int64_t stroke : {28, 84, 140, 196, 268, 324}) convertStroke(from, at + stroke, out);
    out.i32(from.i32(at + 384));
    out.i32(from.i32(at + 388));
    out.i16(from.i16(at + 392));
    // The mapped code is narrowed to 16 bits here, while strokes keep it at 32. Widening it would
    // shift the fields behind it, which are later read at 236 and from 240 on.
    out.i16(static_cast<int16_t>(mappedCode(from, at + 394)));
    out.i32(from.i32(at + 380));
    out.copy(from, at + 538, 30);
    cellStyles->push_back(style);
    // The stored length counts from byte 28. A negative one leaves the next start unknown, so
    // reading stops there: styles read so far stay, and no table styles are taken from this entry.
    const int32_t rest = from.i32(at + 20);
    if (rest < 0) return;
    at += 28 + int64_t{rest};
  }

  const int32_t tableCount = from.i32(at);
  at += 4;
  // 957 is 44 + 336 + 64 + 336 + 177, which covers the fixed fields and twelve strokes up to the
  // first conditional rule.
  for (int32_t k = 0; k < tableCount && from.has(at, 957); ++k) {
    const int32_t rest = from.i32(at + 16);
    const int64_t next = at + 24 + int64_t{rest};
    const int32_t ruleArea = from.i32(at + 32);
    QuarkTableStyle style;
    const Out out{&style.record};
    out.i32(from.i32(at + 24));
    out.i32(from.i32(at + 28));
    out.i32(from.i32(at + 40));
    for (int s = 0; s < 6; ++s) convertStroke(from, at + 44 + kFileStrokeSize * s, out);
    const int64_t block = at + 44 + 6 * kFileStrokeSize;
    out.copy(from, block + 5, 1);
    out.i32(from.i32(block + 18));
    out.i32(from.i32(block + 22));
    out.i16(from.i16(block + 28));
    out.i32(from.i32(block + 44));
    out.i32(mappedCode(from, block + 18));
    for (int s = 0; s < 6; ++s) convertStroke(from, block + 64 + kFileStrokeSize * s, out);
    const int64_t values = block + 64 + 6 * kFileStrokeSize;
    out.i16(from.i16(values + 12));
    for (const int64_t offset : {44, 48, 52}) out.i32(from.i32(values + offset));
    out.i16(from.i16(values + 56));
    for (int64_t offset = 60; offset <= 88; offset += 4) out.i32(from.i32(values + offset));
    for (int64_t offset = 96; offset <= 116; offset += 4) out.i32(from.i32(values + offset));
    out.i16(from.i16(values + 120));
    out.i16(from.i16(values + 122));
    out.i32(from.i32(values + 124));
    out.i32(from.i32(values + 128));
    out.i16(from.i16(values + 132));
    out.i32(mappedCode(from, values + 134));
    out.i32(from.i32(values + 148));
    out.i32(from.i32(values + 152));
    out.i16(from.i16(values + 156));
    out.i32(mappedCode(from, values + 158));
    // The fields above come to 567 bytes, and zeros fill the last 11. Records shorter than 578 are
    // passed over when a style is applied.
    style.record.resize(kTableStyleSize, 0);

    // Conditional rules, within the rule area.
    int64_t position = values + 177;
    const int64_t rulesEnd = std::min<int64_t>(at + 38 + int64_t{ruleArea}, length);
    while (rulesEnd - position > 12 && from.i16(position) != 0) {
      int32_t kind = 0;
      int32_t ruleValues[2];
      int64_t header = 0;
      // Without a kind the header size is unknown, so the rules behind it can't be located. The
      // grid still can, because position moves up to rulesEnd after the loop.
      if (!ruleKind(from, position, &kind, ruleValues, &header)) break;
      position += header;
      std::vector<uint8_t> rule;
      const Out ruleOut{&rule};
      ruleOut.i32(kind);
      ruleOut.i32(ruleValues[0]);
      ruleOut.i32(ruleValues[1]);
      // This byte puts the strokes at 13 and the copied masks at 13 + 9 * 36 = 337, the offsets
      // used when rules are applied.
      rule.push_back(0);
      for (int s = 0; s < 9; ++s) {
        convertStroke(from, position, ruleOut);
        // The ninth stroke takes 60 bytes, so a rule spans its header plus 8 * 56 + 60 + 2 + 24 =
        // 534 bytes.
        position += s == 8 ? 60 : kFileStrokeSize;
      }
      position += 2;
      ruleOut.copy(from, position, 24);
      position += 24;
      rule.resize(kRuleSize, 0);
      style.regionRules.push_back(rule);
    }

    // The grid: its rows' cell records.
    position = std::max(position, rulesEnd);
    const bool two = from.u8(position) == 2 && from.u8(position + 1) == 0 && from.u8(position + 2) == 0 &&
                     from.u8(position + 3) == 0;
    position += two ? 28 : 18;
    const bool plain = from.i32(position + 64) == 8;
    const int32_t rows = from.i32(position + 8);
    const int32_t columns = from.i32(position + 36);
    position += plain ? 96 : 64;
    const int64_t extras = plain ? 0 : 15;
    // Each cell takes 102 bytes, so a 10200-byte entry can hold at most 100 of them. The product
    // is 64-bit so that large counts can't wrap past this test.
    if (rows > 0 && columns > 0 && int64_t{rows} * columns <= length / kCellRecordSize) {
      position += 28;
      for (int32_t row = 0; row < rows && from.has(position, 12); ++row) {
        position += 12;
        for (int32_t column = 0; column < columns && from.has(position, kCellRecordSize); ++column) {
          // Records are kept flat, row after row, so a cell is found at row * columns + column.
          // Once one record does not fit, no later one does, so a short entry cuts the list at its
          // end and leaves no gaps.
          style.cellRecords.emplace_back(from.data + position, from.data + position + kCellRecordSize);
          position += kCellRecordSize;
        }
        position += (row + 1 < rows ? 35 : 23) + extras;
      }
    }
    tableStyles->push_back(style);
    // The style itself is kept even with a negative length; only the walk to the next one ends.
    if (rest < 0 || next <= at) return;
    at = next;
  }
}

}  // namespace vkReader
