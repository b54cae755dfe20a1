// The table and cell styles of the table extension's XTension entry: cell
// styles of 270 bytes, table styles of 578 bytes with their conditional
// rules (888 bytes each) and their grid's 102-byte cell records, all kept in
// host order as the table conversion reads them. Every read stays inside the
// entry; a style that does not fit ends the list.
//
// The borders a table style of a newer project gives one cell: the style's
// outer and inner borders, then its region rules in order (corner cells,
// first and last columns, column and row stripes, header and footer rows),
// and last the cell style named for the cell. Stored records are read only
// within their sizes.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/model/tables/VKTable.h"
#include "engine/readers/quark/QuarkItemRecord.h"
#include "engine/readers/quark/QuarkTableStyleReader.h"
#include "engine/readers/quark/VKQuarkFixed.h"

namespace vkReader {

namespace {

// Unpacks packed style records from an entry into fixed-layout byte records, then resolves from
// them the borders of a single table cell. readTableStyles has to run first: it fills cellStyles
// and tableStyles, and applyTableStyleBorders returns 0 while either is absent. Unpacking reads
// through Bytes and appends through Out, so the order of the Out calls is itself the record layout
// that the resolver later addresses by fixed offsets. Borders are resolved in layers, and from the
// rules on mergeBorder decides field by field what a later layer may replace.
constexpr int64_t kFileStrokeSize = 56;
constexpr size_t kCellStyleSize = 270;
constexpr size_t kTableStyleSize = 578;
// The file fills the first 361 bytes: 12 for kind and values, one zero byte, nine strokes of 36
// and 24 bytes of masks. The rest is zero padding.
constexpr size_t kRuleSize = 888;
constexpr int64_t kCellRecordSize = 102;

// Bounded reads of the entry's bytes, numbers as stored.
struct Bytes {
  const uint8_t *data;
  int64_t length;
  VKByteCursor cursor() const { return VKByteCursor(data, length, VKByteOrder::littleEndian); }
  bool has(int64_t offset, int64_t count) const {
    // Comparing with length - count instead of offset + count keeps a huge offset from overflowing
    // the sum. With length 100, a count of 56 fits up to offset 44.
    return offset >= 0 && count >= 0 && offset <= length - count;
  }
  int32_t i32(int64_t offset) const { return static_cast<int32_t>(cursor().value32At(offset)); }
  int16_t i16(int64_t offset) const { return static_cast<int16_t>(cursor().value16At(offset)); }
  uint8_t u8(int64_t offset) const { return cursor().byteAt(offset); }
};

// Appends values to a record being built.
struct Out {
  std::vector<uint8_t> *bytes;
  void i32(int32_t value) const { append(&value, 4); }
  void i16(int16_t value) const { append(&value, 2); }
  void copy(const Bytes &from, int64_t offset, int64_t count) const {
    for (int64_t k = 0; k < count; ++k) bytes->push_back(from.u8(offset + k));
  }
  // Adds the value's bytes without alignment padding, so fields may start at odd offsets, as the
  // strokes of a rule do from 13 on.
  void append(const void *value, size_t count) const {
    const auto *p = static_cast<const uint8_t *>(value);
    bytes->insert(bytes->end(), p, p + count);
  }
};

int32_t mappedCode(const Bytes &from, int64_t offset) {
  return VKQuarkMapRuleCode(from.i16(offset));
}

// A 56-byte stroke record of the file as a 36-byte stroke.
void convertStroke(const Bytes &from, int64_t offset, const Out &out) {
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
  const int32_t word0 = from.i32(at);
  values[0] = values[1] = 0;
  // Codes 0 to 3 become kinds 1 to 4, a larger code becomes 0. Such a rule still has a known
  // header size, so it is stored and the walk goes on; applyTableStyleBorders passes over it
  // because its type is below 1.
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
      // Without a header size the next rule cannot be located, so the caller stops here and keeps
      // the rules read so far.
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
    // With a nonzero second byte the selector sits at offset 5. A sub of 9 gives kind 14, values
    // at 9 and 13, and a header of 13 + 4 = 17 bytes.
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

// Walks the entry once: a count at 24, the cell styles from 28, then a table style count and the
// table styles, with a size stored in each record leading to the next. Null or empty data returns
// before the lists are created, so they stay absent. A call with a further entry appends to the
// lists already there.
void QuarkTableStyleReader::readTableStyles(const uint8_t *start, int64_t length) {
  if (start == nullptr || length <= 0) return;
  const Bytes from{start, length};
  if (!cellStyles) cellStyles.emplace();
  if (!tableStyles) tableStyles.emplace();

  const int32_t cellCount = from.i32(24);
  int64_t at = 28;
  // 568 is the end of the last field read, the 30 bytes copied from offset 538. A zero or negative
  // count gives no turns.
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
    out.i16(static_cast<int16_t>(mappedCode(from, at + 394)));
    out.i32(from.i32(at + 380));
    out.copy(from, at + 538, 30);
    cellStyles->push_back(style);
    // The stored size counts from offset 28, so 540 puts the next style 568 bytes further on. A
    // negative size could move the walk backwards; it ends the whole read, table styles included.
    const int32_t rest = from.i32(at + 20);
    if (rest < 0) return;
    at += 28 + int64_t{rest};
  }

  const int32_t tableCount = from.i32(at);
  at += 4;
  // 957 is where the rules begin: 44, six strokes (336), 64, six more strokes (336) and 177. With
  // that much present the fixed part below needs no further checks.
  for (int32_t k = 0; k < tableCount && from.has(at, 957); ++k) {
    const int32_t rest = from.i32(at + 16);
    // Fixed before the rules and the grid are walked, so however far position runs, the next style
    // starts where the stored size says. A size of 1000 gives at + 1024.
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
    // The appended fields end at 567; zeros fill up to the size applyTableStyleBorders demands
    // before it uses a record.
    style.record.resize(kTableStyleSize, 0);

    // Conditional rules, within the rule area.
    int64_t position = values + 177;
    // The area's size counts from offset 38 and may claim more than the entry holds, hence the cap
    // at length. A negative size leaves rulesEnd before position, and the loop takes no turn.
    const int64_t rulesEnd = std::min<int64_t>(at + 38 + int64_t{ruleArea}, length);
    while (rulesEnd - position > 12 && from.i16(position) != 0) {
      int32_t kind = 0;
      // Left unset because ruleKind zeroes both values before it chooses a kind.
      int32_t ruleValues[2];
      int64_t header = 0;
      if (!ruleKind(from, position, &kind, ruleValues, &header)) break;
      position += header;
      std::vector<uint8_t> rule;
      const Out ruleOut{&rule};
      ruleOut.i32(kind);
      ruleOut.i32(ruleValues[0]);
      ruleOut.i32(ruleValues[1]);
      // This byte puts the first stroke at 13, where kRuleBorders starts. After nine strokes the
      // masks begin at 13 + 324 = 337.
      rule.push_back(0);
      for (int s = 0; s < 9; ++s) {
        convertStroke(from, position, ruleOut);
        // Four more bytes follow the ninth stroke, so the strokes take 8 * 56 + 60 = 508 bytes,
        // and a rule 534 after its header.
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
    // These four bytes together are a little-endian 2. They select the longer grid head, 28 bytes
    // instead of 18, and the offsets below count from its end.
    const bool two = from.u8(position) == 2 && from.u8(position + 1) == 0 &&
                     from.u8(position + 2) == 0 && from.u8(position + 3) == 0;
    position += two ? 28 : 18;
    // Read before position moves on. It decides both the size of the next head, 96 or 64 bytes,
    // and whether 15 more bytes trail each row.
    const bool plain = from.i32(position + 64) == 8;
    const int32_t rows = from.i32(position + 8);
    const int32_t columns = from.i32(position + 36);
    position += plain ? 96 : 64;
    const int64_t extras = plain ? 0 : 15;
    // Limits the grid to what the entry could hold before a record is copied: 10200 bytes allow
    // 100 cells at most. The product is taken in 64 bits because two large 32-bit counts would
    // overflow.
    if (rows > 0 && columns > 0 && int64_t{rows} * columns <= length / kCellRecordSize) {
      position += 28;
      for (int32_t row = 0; row < rows && from.has(position, 12); ++row) {
        position += 12;
        // Once a record does not fit, no later one can, since position only grows. cellRecords is
        // therefore a gap-free beginning of the grid in row order, which applyTableStyleBorders
        // relies on when it indexes by row and column.
        for (int32_t column = 0; column < columns && from.has(position, kCellRecordSize);
             ++column) {
          style.cellRecords.emplace_back(from.data + position,
                                         from.data + position + kCellRecordSize);
          position += kCellRecordSize;
        }
        position += (row + 1 < rows ? 35 : 23) + extras;
      }
    }
    // The style is added even when its grid was refused or cut short, as its borders and rules
    // work without cell records.
    tableStyles->push_back(style);
    if (rest < 0 || next <= at) return;
    at = next;
  }
}

namespace {

constexpr int kBorderSize = 36;

enum Side { kTop = 0, kLeft = 1, kBottom = 2, kRight = 3, kInnerH = 4, kInnerV = 5 };

// Host-order loads of record fields, as the item record reads them.
constexpr auto *load32 = &QuarkItemRecord::load32;

// Which of a rule's borders reach which side of the cell.
struct Decisions {
  // Each name gives the cell's side, then the rule's border. The flags are collected first and
  // merged after the switch, so the guards at the body's edges stand in one place.
  bool topFromTop = false, leftFromLeft = false, bottomFromBottom = false, rightFromRight = false;
  // These serve cells just outside a region. The cell below it shares its own top edge with the
  // region's bottom border, so that is the border it takes.
  bool bottomFromTop = false, topFromBottom = false, topFromInnerH = false,
       bottomFromInnerH = false;
  bool rightFromLeft = false, leftFromRight = false, leftFromInnerV = false,
       rightFromInnerV = false;
};

void inside(Decisions *d) {
  d->topFromTop = d->leftFromLeft = d->bottomFromBottom = d->rightFromRight = true;
}

}  // namespace

// A set mask bit means the source leaves the field open and the target keeps its value; a clear
// bit overwrites it. A mask of 01 00 00 keeps the width and replaces the other nine fields.
void QuarkTableStyleReader::mergeBorder(QuarkBorder *target, const QuarkBorder &source,
                                        const uint8_t *mask, int32_t widthDefault) {
  if (target == nullptr || mask == nullptr) return;
  const auto unset = [mask](int byte, int bit) { return (mask[byte] >> bit & 1) != 0; };
  if (!unset(0, 0)) {
    target->width = source.width;
    // A zero width becomes 8192 when the default is even and not zero, and stays 0 otherwise. The
    // rules pass 0 as default and can therefore set a width of 0.
    if (source.width == 0 && widthDefault != 0 && widthDefault % 2 == 0) target->width = 8192;
  }
  if (!unset(0, 1)) target->lineStyle = source.lineStyle;
  if (!unset(1, 2)) target->colour = source.colour;
  if (!unset(1, 0)) target->shade = source.shade;
  if (!unset(1, 1)) target->opacity = source.opacity;
  if (!unset(1, 3)) target->fourth = source.fourth;
  if (!unset(2, 2)) target->gapColour = source.gapColour;
  if (!unset(2, 0)) target->gapShade = source.gapShade;
  if (!unset(2, 1)) target->gapOpacity = source.gapOpacity;
  if (!unset(2, 3)) target->ninth = source.ninth;
}

// Returns 0 before touching result when an argument is null, the styles were not read or the id is
// unknown. Rows count through header, body and footer: with 1, 3 and 1 of them the body is rows 1
// to 3 and the footer row 4. When several rules reach one side, the later one wins for the fields
// its mask leaves clear.
int32_t QuarkTableStyleReader::applyTableStyleBorders(VKTable *table, const VKTableCellRec *cell,
                                                      int32_t tableStyleId,
                                                      QuarkCellBorders *result) {
  if (table == nullptr || cell == nullptr || result == nullptr || !tableStyles || !cellStyles)
    return 0;
  const QuarkTableStyle *style = nullptr;
  for (const QuarkTableStyle &candidate : *tableStyles) {
    if (candidate.record.size() >= kTableStyleSize &&
        VKLoadLE32(candidate.record.data()) == static_cast<uint32_t>(tableStyleId)) {
      style = &candidate;
      break;
    }
  }
  if (style == nullptr) return 0;
  // The style's two table bits (its flag word at 444) are not copied: the
  // model's table record keeps no flag word, and no writer or view would
  // read them; the borders below are what the style gives the table.
  const VKTableRec &t = table->record;
  const int32_t H = t.HeaderRowCount;
  const int32_t B = t.BodyRowCount;
  const int32_t F = t.FooterRowCount;
  const int32_t R = H + B + F;
  const int32_t C = t.ColumnCount;
  const int32_t r = cell->row;
  const int32_t c = cell->column;

  QuarkBorder *out = result->sides;
  for (int k = 0; k < 6; ++k) out[k] = QuarkBorder();
  const uint8_t *s = style->record.data();
  // 12 skips the style id and two more words, so the inner vertical border, k = 5, starts at 12 +
  // 180 = 192.
  const auto styleBorder = [s](int k) { return QuarkBorder::fromBytes(s + 12 + kBorderSize * k); };
  if (r == 0) out[kTop] = styleBorder(kTop);
  if (c == 0) out[kLeft] = styleBorder(kLeft);
  if (r == R - 1) out[kBottom] = styleBorder(kBottom);
  if (c == C - 1) out[kRight] = styleBorder(kRight);
  const QuarkBorder innerH = styleBorder(kInnerH);
  out[kInnerH] = innerH;
  // These conditions are the exact opposites of the edge tests above, so a side gets either its
  // outer or an inner border, and a one-row table keeps both outer ones.
  if (r != 0) out[kTop] = innerH;
  if (r != R - 1) out[kBottom] = innerH;
  const QuarkBorder innerV = styleBorder(kInnerV);
  out[kInnerV] = innerV;
  if (c != 0) out[kLeft] = innerV;
  if (c != C - 1) out[kRight] = innerV;

  // Rule borders by side (top, left, bottom, right, inner horizontal, inner
  // vertical) and the offsets of their masks.
  static const int kRuleBorders[6] = {13, 49, 85, 121, 157, 193};
  // The borders are stored top, left, bottom, right but the masks top, left, right, bottom. Hence
  // 346 stands before 343 here.
  static const int kRuleMasks[6] = {337, 340, 346, 343, 349, 352};
  for (const std::vector<uint8_t> &rule : style->regionRules) {
    if (rule.size() < kRuleSize) continue;
    const uint8_t *p = rule.data();
    const uint32_t type = VKLoadLE32(p);
    const auto border = [p](int k) { return QuarkBorder::fromBytes(p + kRuleBorders[k]); };
    const auto mask = [p](int k) { return p + kRuleMasks[k]; };
    const auto merge = [&](int into, int from) {
      mergeBorder(&out[into], border(from), mask(from), 0);
    };
    // Stripe width and period. The row stripes (types 13 and 14) read them
    // at 4 and 8 as the column stripes do: read one byte later they would mix
    // the bytes of both counts and of the byte at 12.
    int32_t first = load32(p + 4);
    int32_t second = load32(p + 8);

    if (type == 15 || type == 16) {
      const bool header = type == 15;
      const int32_t from = header ? 0 : H + B;
      const int32_t to = header ? H - 1 : R - 1;
      // With two header rows, row 0 takes the rule's top border, row 1 its bottom one, and the
      // edge between them the inner horizontal one.
      if (r >= from && r <= to && (header ? H > 0 : F > 0)) {
        if (r == from) merge(kTop, kTop);
        if (c == 0) merge(kLeft, kLeft);
        if (r == to) merge(kBottom, kBottom);
        if (c == C - 1) merge(kRight, kRight);
        if (r != from) merge(kTop, kInnerH);
        if (r != to) merge(kBottom, kInnerH);
        if (C > 0 && c != 0) merge(kLeft, kInnerV);
        if (C > 0 && c != C - 1) merge(kRight, kInnerV);
      }
      // The body row next to the header or footer shares this edge and takes the rule's facing
      // border, so that both cells name the same line.
      if (header && r == H) merge(kTop, kBottom);
      if (!header && r == H + B - 1) merge(kBottom, kTop);
      continue;
    }
    if (type < 1 || type > 14 || r < H || r > H + B - 1) continue;

    Decisions d;
    const int32_t firstBody = H;
    const int32_t lastBody = H + B - 1;
    const auto columnInside = [&](bool atTop, bool atBottom) {
      d.leftFromLeft = d.rightFromRight = true;
      (atTop ? d.topFromTop : d.topFromInnerH) = true;
      (atBottom ? d.bottomFromBottom : d.bottomFromInnerH) = true;
    };
    const auto rowInside = [&](bool atLeft, bool atRight) {
      d.topFromTop = d.bottomFromBottom = true;
      (atLeft ? d.leftFromLeft : d.leftFromInnerV) = true;
      (atRight ? d.rightFromRight : d.rightFromInnerV) = true;
    };
    switch (type) {
      case 1:
        if (c == 0 && r == firstBody) inside(&d);
        if (c == 1 && r == firstBody) d.leftFromRight = true;
        if (c == 0 && r == firstBody + 1) d.topFromBottom = true;
        break;
      case 2:
        if (c == C - 1 && r == firstBody) inside(&d);
        if (c == C - 2 && r == firstBody) d.rightFromLeft = true;
        if (c == C - 1 && r == firstBody + 1) d.topFromBottom = true;
        break;
      case 3:
        if (c == 0 && r == lastBody) inside(&d);
        if (c == 1 && r == lastBody) d.leftFromRight = true;
        if (c == 0 && r == lastBody - 1) d.bottomFromTop = true;
        break;
      case 4:
        if (c == C - 1 && r == lastBody) inside(&d);
        if (c == C - 2 && r == lastBody) d.rightFromLeft = true;
        if (c == C - 1 && r == lastBody - 1) d.bottomFromTop = true;
        break;
      case 5:
        if (c == 0) columnInside(r == firstBody, r == lastBody);
        if (c == 1) d.leftFromRight = true;
        break;
      case 6:
        if (c == C - 1) columnInside(r == firstBody, r == lastBody);
        if (c == C - 2) d.rightFromLeft = true;
        break;
      case 7:
      case 8: {
        // Columns count from 0, so type 7 styles columns 1, 3 and 5, and type 8 styles 0, 2 and 4.
        const bool styled = (c % 2 == 1) == (type == 7);
        if (styled) {
          columnInside(r == firstBody, r == lastBody);
        } else if (type == 7) {
          d.rightFromLeft = true;
          if (c != 0) d.leftFromRight = true;
        } else {
          d.leftFromRight = true;
          if (c != C - 1) d.rightFromLeft = true;
        }
        break;
      }
      case 9:
      case 10: {
        const int32_t cap = std::max(C, 1);
        // A count of 0 is taken as 1, and both are held to the column count. P is thus at least 1
        // and the divisions below are defined.
        const int32_t W = std::clamp(first == 0 ? 1 : first, 1, cap);
        const int32_t P = std::clamp(second == 0 ? 1 : second, 1, cap);
        int32_t S;
        int32_t last;
        if (type == 9) {
          // S is where the stripe of c's period begins. With W = 1 and P = 2, column 3 gives S = 2
          // and last = 2, so it lies outside and takes its left border from the stripe at 2. A
          // period below 2 means one stripe at the left edge.
          S = P >= 2 ? P * (c / P) : 0;
          last = S + W - 1;
        } else if (P < 2) {
          S = C - W;
          last = C - 1;
        } else {
          // Here the stripe closes its period instead of opening it: P = 3 and W = 1 style columns
          // 2, 5 and 8.
          S = P * (c / P) + (P - W);
          last = S + W - 1;
        }
        if (c >= S && c <= last) {
          (r == firstBody ? d.topFromTop : d.topFromInnerH) = true;
          (r == lastBody ? d.bottomFromBottom : d.bottomFromInnerH) = true;
          (c == S ? d.leftFromLeft : d.leftFromInnerV) = true;
          const bool rightEdge = type == 9 ? (c == last || c == C - 1) : c == last;
          (rightEdge ? d.rightFromRight : d.rightFromInnerV) = true;
        } else if (type == 9) {
          if (c == S + W) d.leftFromRight = true;
          if (c == S + P - 1 && c != C - 1) d.rightFromLeft = true;
        } else {
          if (c == S - 1) d.rightFromLeft = true;
          if (c == S - (P - W) && c != 0) d.leftFromRight = true;
        }
        break;
      }
      case 11:
      case 12: {
        // Counted from the first body row, so header rows do not shift the pattern. With one
        // header row, type 11 styles rows 2 and 4.
        const bool odd = (r - firstBody) % 2 == 1;
        if (odd == (type == 11)) {
          rowInside(c == 0, c == C - 1);
        } else {
          if (r != firstBody) d.topFromBottom = true;
          if (r != lastBody) d.bottomFromTop = true;
        }
        break;
      }
      case 13:
      case 14: {
        const int32_t cap = std::max(B, 1);
        const int32_t W = std::clamp(first == 0 ? 1 : first, 1, cap);
        const int32_t P = std::clamp(second == 0 ? 1 : second, 1, cap);
        int32_t S;
        int32_t last;
        if (type == 13) {
          // The column stripes turned on their side, counted from the body. With H = 1, W = 1 and
          // P = 3, row 5 gives S = 1 + 3 * (4 / 3) = 4; row 4 is styled and row 5 takes its top
          // from it.
          S = P < 2 ? firstBody : firstBody + P * ((r - firstBody) / P);
          last = S + W - 1;
        } else if (P < 2) {
          S = firstBody + B - W;
          last = lastBody;
        } else {
          S = firstBody + P * ((r - firstBody) / P) + (P - W);
          last = S + W - 1;
        }
        if (r >= S && r <= last) {
          (r == S ? d.topFromTop : d.topFromInnerH) = true;
          (r == last ? d.bottomFromBottom : d.bottomFromInnerH) = true;
          (c == 0 ? d.leftFromLeft : d.leftFromInnerV) = true;
          (c == C - 1 ? d.rightFromRight : d.rightFromInnerV) = true;
        } else if (type == 13) {
          if (r == S + W) d.topFromBottom = true;
          // The last row before the next stripe, as the column stripes do.
          if (P >= 2 && r == S + P - 1 && r != lastBody) d.bottomFromTop = true;
        } else {
          if (r == S - 1 && r != firstBody) d.bottomFromTop = true;
          if (r == S - (P - W) && r != firstBody) d.topFromBottom = true;
        }
        break;
      }
      default:
        break;
    }
    // The edge below a header is left to the header: a body rule's top or bottom border is not
    // merged there, wherever the rule stands in the list.
    const bool headerTop = r == firstBody && H > 0;
    if (d.topFromTop && !headerTop) merge(kTop, kTop);
    if (d.leftFromLeft) merge(kLeft, kLeft);
    if (d.bottomFromBottom && !(r == lastBody && F > 0)) merge(kBottom, kBottom);
    if (d.rightFromRight) merge(kRight, kRight);
    if (d.bottomFromTop && !(r == lastBody && H > 0))
      mergeBorder(&out[kBottom], border(kTop), mask(kTop), 0);
    if (d.topFromBottom && !headerTop) mergeBorder(&out[kTop], border(kBottom), mask(kBottom), 0);
    if (d.topFromInnerH && r != firstBody) merge(kTop, kInnerH);
    if (d.bottomFromInnerH && r != lastBody) merge(kBottom, kInnerH);
    if (d.rightFromLeft) mergeBorder(&out[kRight], border(kLeft), mask(kLeft), 0);
    if (d.leftFromRight) mergeBorder(&out[kLeft], border(kRight), mask(kRight), 0);
    if (d.leftFromInnerV && c != 0) merge(kLeft, kInnerV);
    if (d.rightFromInnerV && c != C - 1) merge(kRight, kInnerV);
  }

  // The cell style named for this cell.
  const int32_t index = c >= 0 && r >= 0 ? r * std::max(C, 0) + c : -1;
  if (index >= 0 && static_cast<size_t>(index) < style->cellRecords.size()) {
    const std::vector<uint8_t> &entry = style->cellRecords[static_cast<size_t>(index)];
    if (entry.size() >= static_cast<size_t>(kCellRecordSize)) {
      // When no cell style has this id, nothing is merged and the call still returns 1.
      const uint32_t cellStyleId = VKLoadLE32(entry.data() + 34);
      for (const std::vector<uint8_t> &cellStyle : *cellStyles) {
        if (cellStyle.size() < kCellStyleSize || VKLoadLE32(cellStyle.data()) != cellStyleId)
          continue;
        const uint8_t *p = cellStyle.data();
        const int32_t widthDefault = load32(p + 236);
        // Borders at 8 (top), 44 (left), 80 (right), 116 (bottom); masks at
        // 240, 243, 246, 249 in the same order.
        mergeBorder(&out[kTop], QuarkBorder::fromBytes(p + 8), p + 240, widthDefault);
        mergeBorder(&out[kLeft], QuarkBorder::fromBytes(p + 44), p + 243, widthDefault);
        mergeBorder(&out[kRight], QuarkBorder::fromBytes(p + 80), p + 246, widthDefault);
        mergeBorder(&out[kBottom], QuarkBorder::fromBytes(p + 116), p + 249, widthDefault);
        break;
      }
    }
  }
  return 1;
}

}  // namespace vkReader
