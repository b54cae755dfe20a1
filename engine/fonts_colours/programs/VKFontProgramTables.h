#pragma once

// What the embedded-program readers take from a font program: the character
// map subtables and PostScript glyph names of sfnt programs, the encoding and
// charset ranges of CFF programs and the clear-text encoding of Type 1
// programs. The lists are owned by the record (VKFontProgramTablesRelease).

#include <cstdint>

class VKData;

// Flag bits of a program, the same bits as a PDF font's program flags.
constexpr uint16_t kVKProgramExamined = 0x0002;
constexpr uint16_t kVKProgramCmapRead = 0x0010;
constexpr uint16_t kVKProgramPostNamesRead = 0x0020;
constexpr uint16_t kVKProgramSfntRead = 0x0040;
constexpr uint16_t kVKProgramCFFRead = 0x0080;
constexpr uint16_t kVKProgramType1EncodingRead = 0x0100;

// Subtables of a 'cmap' table kept.
constexpr int32_t kVKMaxCmapSubtables = 12;
// Bytes of a glyph name in the name records (63 characters and a 0).
constexpr int32_t kVKProgramGlyphNameSize = 64;

// One 'cmap' subtable.
struct VKCmapSubtable {
  uint16_t platformID;
  uint16_t encodingID;
  uint32_t offset;
  uint16_t format;
  uint16_t length;
  uint16_t language;
  // Format 0: glyphIDs holds 256 one-byte glyph ids.
  // Format 4: the segment arrays (uint16 each; idRangeOffset halved, so it
  // counts uint16 units) and glyphIDs (uint16).
  // Format 6: firstCode, entryCount and glyphIDs (uint16).
  uint16_t segmentCount;
  uint16_t searchRange;
  uint16_t entrySelector;
  uint16_t rangeShift;
  VKData *endCodes;
  VKData *startCodes;
  VKData *idDeltas;
  VKData *idRangeOffsets;
  VKData *glyphIDs;
  uint16_t firstCode;
  uint16_t entryCount;
};

// One glyph of a 'post' table, and one name of the standard Macintosh order.
struct VKPostGlyphName {
  uint16_t nameIndex;
  char name[kVKProgramGlyphNameSize];
  uint16_t unicode;  // 0 for names outside the standard order
};

// One block of a CFF custom encoding.
struct VKCFFEncodingBlock {
  uint8_t format;
  uint8_t entryCount;
  VKData *entries;  // VKCFFRange
};

struct VKCFFRange {
  uint16_t first;
  uint16_t numberLeft;
};

// One entry of a Type 1 program's clear-text /Encoding.
struct VKType1EncodingEntry {
  uint16_t code;
  char glyphName[kVKProgramGlyphNameSize];
  uint16_t unicode;
};

// Bits of the CFF flag word.
constexpr uint32_t kVKCFFEncodingExpert = 1u << 5;
constexpr uint32_t kVKCFFCharsetShift = 7;

struct VKFontProgramTables {
  // Bit 7 of the OS/2 table's fsSelection word (the "use typographic
  // metrics" bit) was set.
  int32_t os2TypoMetrics;
  // The decoded character map (VKCmapRecord) is these four fields.
  VKData *cmapTable;  // the whole 'cmap' table as stored
  int32_t cmapVersion;
  int32_t cmapSubtableCount;
  VKData *cmapSubtables;  // VKCmapSubtable
  VKData *postNames;      // VKPostGlyphName, in glyph order
  int32_t nameTableRead;

  uint32_t cffFlags;
  int32_t cffGlyphCount;
  int32_t cffEncodingCount;
  VKData *cffEncodings;  // VKCFFEncodingBlock
  uint8_t charsetFormat;
  int32_t charsetRangeCount;
  VKData *charsetRanges;  // VKCFFRange

  VKData *type1Encoding;  // VKType1EncodingEntry
};

// A program being examined: its bytes (borrowed), its kind (VKFontKind) and
// its flags, which the readers update.
struct VKFontProgram {
  const uint8_t *bytes;
  int64_t length;
  int32_t *kind;
  uint16_t *flags;
  VKFontProgramTables *tables;
  // Asked between the steps of the CFF reading; true stops it. May be null.
  bool (*shouldStop)(void *data);
  void *stopData;
  // Maps a glyph name of a Type 1 encoding to Unicode when the standard
  // tables do not know it; 0 when unknown. May be null.
  uint16_t (*glyphNameToUnicode)(const char *name, void *data);
  void *glyphNameData;
};

// Releases every list of the record and zeroes it.
void VKFontProgramTablesRelease(VKFontProgramTables *tables);

// Releases the decoded character map: the raw table, the buffers each
// subtable owns by its format (0: glyph ids; 4: end codes, start codes, id
// deltas, id range offsets and glyph ids; 6: glyph ids; other formats own
// none) and the subtable list. Version and count keep their values; a
// second call finds nothing to release.
void VKReleaseCmapTable(VKFontProgramTables *tables);
