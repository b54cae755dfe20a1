#pragma once

// Reading what only a font file itself tells: its format signature, its
// collection structure and, from the sfnt table directory, its names, its
// optional tables and its embedding licence. All sfnt integers are
// big-endian; every read is checked against the file's length.

#include <cstdint>

#include "engine/fonts_colours/fonts/VKFontNames.h"

// stateBits of a font's file information set from the file.
enum VKFontStateBit : uint16_t {
  kVKFontStateFileFound = 1u << 0,
  kVKFontStateNotActive = 1u << 1,
  kVKFontStateCollection = 1u << 3,
  kVKFontStateHasCFF = 1u << 4,
  kVKFontStateHasDSIG = 1u << 5,
  kVKFontStateHasSbix = 1u << 6,
  kVKFontStateHasSVG = 1u << 7,
  kVKFontStateRestrictedEmbedding = 1u << 8,
};
// The bits a collection member passes on.
constexpr uint16_t kVKFontStateTableBits = 0x1F0;

// Table directories and collections with more entries than this are not
// read.
constexpr uint32_t kVKSfntMaximumEntries = 100;

// What the file inspection fills: the names (owned), the kind and the state
// bits.
struct VKSfntInfo {
  VKFontNames names;
  int32_t kind = 0;  // VKFontKind
  uint16_t stateBits = 0;
};

// Walks the table directory of the font whose offset table starts at
// tableDirectoryOffset: the "name" table's records of ids 0 to 8 and
// language 0 fill the names (the first record of each id decides), and the
// "CFF ", "DSIG", "sbix", "SVG " and "OS/2" tables set state bits and the
// kind. Directories of more than 100 tables are not read.
void VKParseSfntTables(VKSfntInfo *target, const uint8_t *file, int64_t fileLength,
                       int64_t tableDirectoryOffset);

// Recognises the file's format by its first four bytes (in either byte
// order) and parses its table directory; for a collection, the member whose
// PostScript name is postScriptName supplies the names and table bits.
void VKFontInfoFromFontData(VKSfntInfo *target, const uint8_t *file, int64_t fileLength,
                            const char *postScriptName);
