/*
 * Reads the tables of an sfnt font program into its record, answers lookups on them, and writes a
 * copy of a program with a Unicode character map added. VKReadSfntProgram classifies the first
 * four bytes, hands PostScript text to VKReadType1Encoding, and otherwise walks the table
 * directory, giving known tables to their readers. The two lookup functions work on what those
 * readers stored. VKSfntWithUnicodeCmap stands apart: it uses no record, parses the raw bytes
 * itself and returns an empty vector for input it does not accept.
 */
#include "engine/fonts_colours/programs/VKSfntProgram.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/fonts_colours/programs/VKCFFProgram.h"
#include "engine/fonts_colours/programs/VKProgramBytes.h"
#include "engine/fonts_colours/programs/VKStandardMacGlyphNames.h"
#include "engine/foundation/containers/VKData.h"

namespace {

constexpr int64_t kTableDirectoryStart = 12;
constexpr int64_t kTableRecordSize = 16;
constexpr int64_t kOS2SelectionOffset = 64;
constexpr uint16_t kOS2TypoMetricsBit = 1u << 7;
constexpr uint32_t kPostVersion2 = 0x00020000;
constexpr uint32_t kPostVersion25 = 0x00028000;
constexpr int64_t kPostGlyphCountOffset = 32;
constexpr int64_t kPostIndicesOffset = 34;
constexpr uint16_t kFirstCustomName = kVKStandardMacGlyphCount;
constexpr uint16_t kReservedNameIndex = 32768;
constexpr int64_t kCmapRecordSize = 8;
constexpr int64_t kListGrowStep = 64;

enum SignatureResult { kReadTables, kReadNothing, kReadType1Encoding, kUnknown };

// Most tags appear twice, in both byte orders: 0x00000100 is 0x00010000 with its bytes reversed,
// and "eurt" is "true". kind is written only on a match, so an unknown signature leaves the
// caller's value.
SignatureResult classifySignature(uint32_t signature, int32_t *kind) {
  switch (signature) {
    case 0x00010000:
    case 0x00000100:
    case VKFileTypeCode("true"):
    case VKFileTypeCode("eurt"):
      *kind = kVKFontKindTrueType;
      return kReadTables;
    case VKFileTypeCode("typ1"):
    case VKFileTypeCode("1pyt"):
      *kind = kVKFontKindType1;
      return kReadTables;
    case VKFileTypeCode("LWFN"):
    case VKFileTypeCode("NFWL"):
      *kind = kVKFontKindLWFN;
      return kReadTables;
    case VKFileTypeCode("OTTO"):
      *kind = kVKFontKindOpenTypeTT;
      return kReadTables;
    case VKFileTypeCode("ttcf"):
    case VKFileTypeCode("fctt"):
      *kind = kVKFontKindTrueTypeC;
      return kReadNothing;
    case VKFileTypeCode("%!PS"):
    case VKFileTypeCode("%!Fo"):
    case VKFileTypeCode("SP!%"):
    case VKFileTypeCode("oF!%"):
      *kind = kVKFontKindPS;
      return kReadType1Encoding;
    default:
      return kUnknown;
  }
}

// The caller owns the new list. halve turns byte offsets into counts of uint16 units, 4 into 2.
// Callers check the range first, since reads past the end would give 0; a list without storage is
// released and reported as null.
VKData *makeUInt16List(VKProgramBytes *reader, int64_t offset, int64_t count, bool halve) {
  auto *list = new VKData(sizeof(uint16_t), count, 0, kListGrowStep, true);
  if (list->bytes() == nullptr) {
    list->release();
    return nullptr;
  }
  auto *values = reinterpret_cast<uint16_t *>(list->bytes());
  for (int64_t index = 0; index < count; ++index) {
    const uint16_t value = reader->uint16(offset + 2 * index);
    values[index] = halve ? static_cast<uint16_t>(value / 2) : value;
  }
  return list;
}

// Fills in the buffers for formats 0, 4 and 6; offset counts from the start of the 'cmap' table.
// When the data does not fit, the buffers stay null and VKCmapGlyphForCode answers with glyph 0.
void readSubtableData(VKProgramBytes *reader, int64_t offset, int64_t tableLength,
                      VKCmapSubtable *subtable) {
  if (subtable->format == 0) {
    if (!reader->holds(offset + 6, 256)) return;
    subtable->glyphIDs = new VKData(reader->bytes + offset + 6, 256);
  } else if (subtable->format == 4) {
    const uint16_t segmentCountTimesTwo = reader->uint16(offset + 6);
    const int64_t segments = segmentCountTimesTwo / 2;
    subtable->segmentCount = static_cast<uint16_t>(segments);
    subtable->searchRange = reader->uint16(offset + 8);
    subtable->entrySelector = reader->uint16(offset + 10);
    subtable->rangeShift = reader->uint16(offset + 12);
    // The four arrays follow each other, with one padding word after the end codes. For three
    // segments and offset 0 they start at 14, 22, 28 and 34, and the glyph array at 40.
    const int64_t ends = offset + 14;
    const int64_t starts = ends + 2 * segments + 2;
    const int64_t deltas = starts + 2 * segments;
    const int64_t rangeOffsets = deltas + 2 * segments;
    const int64_t glyphs = rangeOffsets + 2 * segments;
    if (!reader->holds(ends, glyphs - ends)) return;
    subtable->endCodes = makeUInt16List(reader, ends, segments, false);
    subtable->startCodes = makeUInt16List(reader, starts, segments, false);
    subtable->idDeltas = makeUInt16List(reader, deltas, segments, false);
    subtable->idRangeOffsets = makeUInt16List(reader, rangeOffsets, segments, true);
    // The four are kept together or not at all, since a lookup needs a value from each.
    if (subtable->endCodes == nullptr || subtable->startCodes == nullptr ||
        subtable->idDeltas == nullptr || subtable->idRangeOffsets == nullptr) {
      VKReleaseAndNull(&subtable->endCodes);
      VKReleaseAndNull(&subtable->startCodes);
      VKReleaseAndNull(&subtable->idDeltas);
      VKReleaseAndNull(&subtable->idRangeOffsets);
      return;
    }
    // What the stated length leaves, in words: 8 go to the header and the padding word, 4 to each
    // segment. A length of 44 with three segments leaves 22 - 8 - 12 = 2.
    int64_t glyphCount = tableLength / 2 - 8 - 4 * segments;
    // The stated length may exceed the bytes present, so the smaller count wins; a result of 0 or
    // less leaves no glyph list, and segments with a range offset then find nothing.
    glyphCount = std::min<int64_t>(glyphCount, (reader->length - glyphs) / 2);
    if (glyphCount > 0) subtable->glyphIDs = makeUInt16List(reader, glyphs, glyphCount, false);
  } else if (subtable->format == 6) {
    subtable->firstCode = reader->uint16(offset + 6);
    subtable->entryCount = reader->uint16(offset + 8);
    if (!reader->holds(offset + 10, 2 * static_cast<int64_t>(subtable->entryCount))) return;
    subtable->glyphIDs = makeUInt16List(reader, offset + 10, subtable->entryCount, false);
  }
}

// Builds one name record per glyph from versions 2.0 and 2.5; other versions return with the flag
// unset. Version 2.0 stores an index for each glyph, version 2.5 a signed distance from the
// glyph's own number.
void readPostTable(VKFontProgram *program, const uint8_t *table, int64_t length) {
  VKProgramBytes reader{table, length};
  const uint32_t version = reader.uint32(0);
  if (version != kPostVersion2 && version != kPostVersion25) return;
  const uint16_t glyphCount = reader.uint16(kPostGlyphCountOffset);
  if (reader.failed) return;
  VKFontProgramTables *tables = program->tables;
  *program->flags |= kVKProgramPostNamesRead;
  if (tables->postNames != nullptr) return;
  tables->postNames = new VKData(sizeof(VKPostGlyphName), glyphCount, 0, kListGrowStep, true);
  if (tables->postNames->bytes() == nullptr) {
    VKReleaseAndNull(&tables->postNames);
    return;
  }
  auto *names = reinterpret_cast<VKPostGlyphName *>(tables->postNames->bytes());

  // The length-prefixed strings after the indices (version 2.0 only).
  std::vector<int64_t> strings;
  if (version == kPostVersion2) {
    // Keeps the position of each string's length byte, since sizes vary and an index alone does
    // not give a position. With four glyphs the first lies at 34 + 8 = 42. A string running past
    // the end stops the walk.
    int64_t position = kPostIndicesOffset + 2 * static_cast<int64_t>(glyphCount);
    while (reader.holds(position, 1)) {
      const int64_t size = table[position];
      if (!reader.holds(position + 1, size)) break;
      strings.push_back(position);
      position += 1 + size;
    }
  }

  auto setStandard = [&](VKPostGlyphName *name, int32_t index) {
    name->nameIndex = static_cast<uint16_t>(index);
    std::strncpy(name->name, kVKStandardMacGlyphs[index].name, kVKProgramGlyphNameSize - 1);
    name->unicode = kVKStandardMacGlyphs[index].unicode;
  };
  for (int64_t glyph = 0; glyph < glyphCount; ++glyph) {
    VKPostGlyphName *name = &names[glyph];
    if (version == kPostVersion25) {
      // Glyph 40 with the byte 0xFE gets the standard name 38; a sum outside the list falls back
      // to 0.
      const int32_t index = static_cast<int32_t>(glyph) +
                            static_cast<int8_t>(reader.byte(kPostIndicesOffset + glyph));
      setStandard(name, index >= 0 && index < kVKStandardMacGlyphCount ? index : 0);
      continue;
    }
    const uint16_t index = reader.uint16(kPostIndicesOffset + 2 * glyph);
    if (index < kFirstCustomName) {
      setStandard(name, index);
    } else if (index < kReservedNameIndex) {
      name->nameIndex = index;
      const size_t stringIndex = static_cast<size_t>(index - kFirstCustomName);
      if (stringIndex < strings.size()) {
        const int64_t position = strings[stringIndex];
        const size_t size = std::min<size_t>(table[position], kVKProgramGlyphNameSize - 1);
        std::memcpy(name->name, table + position + 1, size);
        name->name[size] = '\0';
      }
    } else {
      setStandard(name, 0);
    }
  }
}

}  // namespace

void VKReadSfntProgram(VKFontProgram *program) {
  if ((*program->flags & kVKProgramExamined) != 0 || program->bytes == nullptr ||
      program->length <= 0)
    return;
  VKProgramBytes reader{program->bytes, program->length};
  const uint32_t signature = reader.uint32(0);
  const int64_t tableCount = reader.uint16(4);
  switch (classifySignature(signature, program->kind)) {
    case kReadNothing:
      return;
    case kReadType1Encoding:
      VKReadType1Encoding(program);
      return;
    case kUnknown:
      *program->flags |= kVKProgramExamined;
      return;
    case kReadTables:
      break;
  }
  *program->flags |= kVKProgramSfntRead;
  for (int64_t index = 0; index < tableCount; ++index) {
    const int64_t record = kTableDirectoryStart + index * kTableRecordSize;
    if (!reader.holds(record, kTableRecordSize)) break;
    const uint32_t tag = reader.uint32(record);
    const int64_t offset = reader.uint32(record + 8);
    // An offset past the end stops the walk altogether; a table that merely runs over the end is
    // shortened to the bytes present, and its reader's own checks deal with the rest.
    if (offset > program->length) break;
    const int64_t length = std::min<int64_t>(reader.uint32(record + 12), program->length - offset);
    const uint8_t *table = program->bytes + offset;
    if (tag == VKFileTypeCode("OS/2")) {
      VKProgramBytes os2{table, length};
      program->tables->os2TypoMetrics =
          (os2.uint16(kOS2SelectionOffset) & kOS2TypoMetricsBit) != 0 ? 1 : 0;
    } else if (tag == VKFileTypeCode("cmap")) {
      VKReleaseAndNull(&program->tables->cmapTable);
      program->tables->cmapTable = new VKData(table, length);
      VKReadCmapSubtables(program, table, length);
    } else if (tag == VKFileTypeCode("name")) {
      VKReadNameTable(program, table, length);
    } else if (tag == VKFileTypeCode("post")) {
      readPostTable(program, table, length);
    }
  }
}

// The flag is set before reading, so a damaged table is not tried again. cmapSubtableCount is the
// number in the header, at most 12, even when the loop below stops early at a record or offset
// outside the table.
void VKReadCmapSubtables(VKFontProgram *program, const uint8_t *table, int64_t length) {
  if ((*program->flags & kVKProgramCmapRead) != 0) return;
  *program->flags |= kVKProgramCmapRead;
  VKProgramBytes reader{table, length};
  VKFontProgramTables *tables = program->tables;
  tables->cmapVersion = reader.uint16(0);
  const int32_t count = std::min<int32_t>(reader.uint16(2), kVKMaxCmapSubtables);
  tables->cmapSubtableCount = count;
  VKReleaseAndNull(&tables->cmapSubtables);
  tables->cmapSubtables = new VKData(sizeof(VKCmapSubtable), count, 0, kListGrowStep, true);
  if (tables->cmapSubtables->bytes() == nullptr) return;
  auto *subtables = reinterpret_cast<VKCmapSubtable *>(tables->cmapSubtables->bytes());
  for (int32_t index = 0; index < count; ++index) {
    const int64_t record = 4 + index * kCmapRecordSize;
    if (!reader.holds(record, kCmapRecordSize)) break;
    const uint32_t offset = reader.uint32(record + 4);
    if (offset > length) break;
    VKCmapSubtable &subtable = subtables[index];
    subtable.platformID = reader.uint16(record);
    subtable.encodingID = reader.uint16(record + 2);
    subtable.offset = offset;
    subtable.format = reader.uint16(offset);
    subtable.length = reader.uint16(offset + 2);
    subtable.language = reader.uint16(offset + 4);
    readSubtableData(&reader, offset, subtable.length, &subtable);
  }
}

void VKReadNameTable(VKFontProgram *program, const uint8_t *, int64_t) {
  program->tables->nameTableRead = 1;
}

// Answers 0 for no glyph, for a null subtable and for formats other than 0, 4 and 6. value gives
// -1 for a missing list or an index outside it, which keeps that case apart from a stored 0.
uint16_t VKCmapGlyphForCode(const VKCmapSubtable *subtable, uint32_t code) {
  auto value = [](const VKData *list, int64_t index) -> int64_t {
    if (list == nullptr || index < 0 || index >= list->count()) return -1;
    return reinterpret_cast<const uint16_t *>(list->bytes())[index];
  };
  if (subtable == nullptr) return 0;
  if (subtable->format == 0) {
    if (subtable->glyphIDs == nullptr || code >= static_cast<uint32_t>(subtable->glyphIDs->count()))
      return 0;
    return subtable->glyphIDs->bytes()[code];
  }
  if (subtable->format == 6) {
    if (code < subtable->firstCode) return 0;
    const int64_t glyph =
        value(subtable->glyphIDs, static_cast<int64_t>(code) - subtable->firstCode);
    return glyph < 0 ? 0 : static_cast<uint16_t>(glyph);
  }
  if (subtable->format != 4) return 0;
  const int64_t segments = subtable->segmentCount;
  for (int64_t segment = 0; segment < segments; ++segment) {
    const int64_t end = value(subtable->endCodes, segment);
    if (end < 0) return 0;
    // The first segment whose end code is not below the code decides, which relies on ascending
    // end codes; a code below that segment's start lies in a gap, and no later segment is tried.
    if (code > end) continue;
    const int64_t start = value(subtable->startCodes, segment);
    if (start < 0 || code < start) return 0;
    const int64_t delta = value(subtable->idDeltas, segment);
    const int64_t rangeOffset = value(subtable->idRangeOffsets, segment);
    if (delta < 0 || rangeOffset < 0) return 0;
    // The sum wraps at 16 bits, which is how a delta lowers a code: 0x41 + 0xFFC4 gives 5.
    if (rangeOffset == 0) return static_cast<uint16_t>((code + delta) & 0xFFFF);
    // In the file the range offset counts from its own slot among the offsets. Here the glyph ids
    // are a list of their own, so the slots from this one to the end are subtracted. With three
    // segments, segment 1, halved offset 2 and the second code of the segment, the index is 2 + 1
    // - (3 - 1) = 1.
    const int64_t glyph =
        value(subtable->glyphIDs, rangeOffset + (code - start) - (segments - segment));
    // A stored 0 means no glyph and must not have the delta added.
    if (glyph <= 0) return 0;
    return static_cast<uint16_t>((glyph + delta) & 0xFFFF);
  }
  return 0;
}

// Null when there are no names; a glyph outside the list gets the entry of glyph 0. The pointer
// goes into postNames and lasts as long as that list.
const VKPostGlyphName *VKPostGlyphNameForGlyph(const VKFontProgramTables *tables, int64_t glyph) {
  if (tables->postNames == nullptr || tables->postNames->count() == 0) return nullptr;
  const auto *names = reinterpret_cast<const VKPostGlyphName *>(tables->postNames->bytes());
  if (glyph < 0 || glyph >= tables->postNames->count()) glyph = 0;
  return &names[glyph];
}

namespace {

uint32_t readUInt32(const uint8_t *at) {
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
         static_cast<uint32_t>(at[2]) << 8 | at[3];
}
uint16_t readUInt16(const uint8_t *at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }
void putUInt32(std::vector<uint8_t> &out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
void putUInt16(std::vector<uint8_t> &out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}
void setUInt32(std::vector<uint8_t> &out, size_t at, uint32_t value) {
  for (int index = 0; index < 4; ++index)
    out[at + index] = static_cast<uint8_t>(value >> (24 - 8 * index));
}

// A table of the program written out: its bytes stay where they are, but
// for the character map, which is made anew.
struct TableRecord {
  uint32_t tag;
  const uint8_t *data;
  size_t size;
};

constexpr uint32_t kCmapTag = 0x636D6170;  // 'cmap'
constexpr uint16_t kWindows = 3;
constexpr uint16_t kFullUnicode = 10;

// The 'cmap' table with the old subtables (copied as a block after the new
// header, their offsets moved by as much) and a format 12 subtable of the
// pairs; empty when the old table's records lie outside it.
std::vector<uint8_t> cmapWithUnicode(const uint8_t *old, size_t oldSize,
                                     const std::vector<std::pair<uint32_t, uint32_t>> &pairs) {
  struct Record {
    uint16_t platform, encoding;
    uint32_t offset;
  };
  std::vector<Record> records;
  if (oldSize >= 4) {
    const uint16_t count = readUInt16(old + 2);
    if (4 + static_cast<size_t>(count) * 8 > oldSize) return {};
    for (uint16_t index = 0; index < count; ++index) {
      const uint8_t *at = old + 4 + index * 8;
      const Record record{readUInt16(at), readUInt16(at + 2), readUInt32(at + 4)};
      // A Unicode subtable of the same kind is replaced by the new one.
      if (record.platform == kWindows && record.encoding == kFullUnicode) continue;
      if (record.offset >= oldSize) return {};
      records.push_back(record);
    }
  }
  std::vector<std::array<uint32_t, 3>> groups;  // first character, last, first glyph
  for (const auto &[character, glyph] : pairs) {
    // Extends the last group when character and glyph are both one further; otherwise a higher
    // character starts a new one. 'a' to 9, 'b' to 10 and 'x' to 3 give two groups. The pairs must
    // ascend by character: a duplicate or smaller one is dropped.
    if (!groups.empty() && groups.back()[1] + 1 == character &&
        groups.back()[2] + (groups.back()[1] - groups.back()[0]) + 1 == glyph) {
      ++groups.back()[1];
    } else if (groups.empty() || groups.back()[1] < character) {
      groups.push_back({character, character, glyph});
    }
  }
  // The old table is copied whole, its header included, so one shift is right for every old
  // offset. With one old record the new header has 20 bytes: offset 12 becomes 32, and after an
  // old table of 56 bytes the new subtable starts at 76.
  const uint32_t header = 4 + 8 * static_cast<uint32_t>(records.size() + 1);
  const uint32_t newOffset = header + static_cast<uint32_t>(oldSize);
  records.push_back({kWindows, kFullUnicode, 0});
  // Records go by platform, then encoding, as the format asks; the stable sort keeps the old order
  // of equal ones. The new record is found again by its pair of ids, which no kept record has.
  std::stable_sort(records.begin(), records.end(), [](const Record &a, const Record &b) {
    return a.platform != b.platform ? a.platform < b.platform : a.encoding < b.encoding;
  });
  std::vector<uint8_t> table;
  table.reserve(newOffset + 16 + 12 * groups.size());
  putUInt16(table, 0);
  putUInt16(table, static_cast<uint16_t>(records.size()));
  for (const Record &record : records) {
    putUInt16(table, record.platform);
    putUInt16(table, record.encoding);
    const bool added = record.platform == kWindows && record.encoding == kFullUnicode;
    putUInt32(table, added ? newOffset : header + record.offset);
  }
  if (oldSize > 0) table.insert(table.end(), old, old + oldSize);
  putUInt16(table, 12);
  putUInt16(table, 0);
  putUInt32(table, 16 + 12 * static_cast<uint32_t>(groups.size()));
  putUInt32(table, 0);
  putUInt32(table, static_cast<uint32_t>(groups.size()));
  for (const auto &group : groups) {
    for (uint32_t value : group) putUInt32(table, value);
  }
  return table;
}

}  // namespace

// Builds a new program and leaves the input as it is. A directory or table that reaches past
// length gives an empty result, as does an empty list of pairs.
std::vector<uint8_t> VKSfntWithUnicodeCmap(
    const uint8_t *bytes, int64_t length,
    const std::vector<std::pair<uint32_t, uint32_t>> &characterGlyphs) {
  if (bytes == nullptr || length < 12 || characterGlyphs.empty()) return {};
  const uint32_t version = readUInt32(bytes);
  if (version != 0x00010000 && version != 0x74727565 && version != 0x4F54544F)
    return {};  // 1.0, 'true', 'OTTO'
  const uint16_t count = readUInt16(bytes + 4);
  if (12 + static_cast<int64_t>(count) * 16 > length) return {};
  std::vector<TableRecord> tables;
  tables.reserve(count + 1u);
  // The new character map of each old one (a program has but one, unless
  // damaged), else of none.
  std::vector<std::vector<uint8_t>> maps;
  for (uint16_t index = 0; index < count; ++index) {
    const uint8_t *record = bytes + 12 + index * 16;
    const uint32_t offset = readUInt32(record + 8);
    const uint32_t size = readUInt32(record + 12);
    // Compares with what remains after offset, so the sum of two large 32-bit values is never
    // formed.
    if (offset > static_cast<uint64_t>(length) || size > static_cast<uint64_t>(length) - offset)
      return {};
    TableRecord table{readUInt32(record), bytes + offset, size};
    if (table.tag == kCmapTag) {
      maps.push_back(cmapWithUnicode(table.data, table.size, characterGlyphs));
      if (maps.back().empty()) return {};
      // The pointer survives growth of maps, because moving a vector keeps its heap buffer.
      table.data = maps.back().data();
      table.size = maps.back().size();
    }
    tables.push_back(table);
  }
  if (maps.empty()) {
    maps.push_back(cmapWithUnicode(nullptr, 0, characterGlyphs));
    tables.push_back({kCmapTag, maps.back().data(), maps.back().size()});
  }
  // Readers may search the directory by bisection, so the tags must ascend.
  std::sort(tables.begin(), tables.end(),
            [](const TableRecord &a, const TableRecord &b) { return a.tag < b.tag; });

  const auto tableCount = static_cast<uint16_t>(tables.size());
  uint16_t power = 1;
  uint16_t exponent = 0;
  // Finds the largest power of two not above the table count, for the header's search fields:
  // three tables give 2 and exponent 1, written as 32, 1 and 16.
  while (power * 2 <= tableCount) {
    power *= 2;
    ++exponent;
  }
  size_t total = 12 + tables.size() * 16;
  for (const TableRecord &table : tables) total += (table.size + 3) / 4 * 4;
  std::vector<uint8_t> out;
  out.reserve(total);
  putUInt32(out, version);
  putUInt16(out, tableCount);
  putUInt16(out, static_cast<uint16_t>(power * 16));
  putUInt16(out, exponent);
  putUInt16(out, static_cast<uint16_t>(tableCount * 16 - power * 16));
  // The directory is laid out as zeros first, since offsets and checksums are known only once each
  // table is appended.
  const size_t directory = out.size();
  out.resize(directory + tables.size() * 16);
  for (size_t index = 0; index < tables.size(); ++index) {
    const TableRecord &table = tables[index];
    const size_t offset = out.size();
    out.insert(out.end(), table.data, table.data + table.size);
    while (out.size() % 4 != 0) out.push_back(0);
    // Sums the table as big-endian words modulo 2^32, padding included; the length written below
    // leaves the padding out, so a table of 61 bytes takes up 64.
    uint32_t checksum = 0;
    for (size_t at = offset; at < out.size(); at += 4) checksum += readUInt32(out.data() + at);
    const size_t record = directory + index * 16;
    setUInt32(out, record, table.tag);
    setUInt32(out, record + 4, checksum);
    setUInt32(out, record + 8, static_cast<uint32_t>(offset));
    setUInt32(out, record + 12, static_cast<uint32_t>(table.size));
  }
  return out;
}
