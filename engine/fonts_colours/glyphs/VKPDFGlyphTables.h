#pragma once

// The read-only tables of glyph names, standard encodings and CID
// collections. They are generated at build time from the data files of
// system packages (tools/generate_glyph_tables.py) and shared by all
// documents. Name tables end with a row whose name is empty.

#include <cstdint>

// Longest glyph name a row holds, its terminating zero left out. Rows hold
// their names rather than point to them: the tables then need no relocation
// when the program starts, and stay in shared read-only pages.
constexpr int32_t kVKPDFGlyphNameLength = 47;

// One glyph name and its value: up to four UTF-16 units, the units after
// the value 0.
struct VKPDFGlyphNameRow {
  char name[kVKPDFGlyphNameLength + 1];
  uint16_t units[4];
};

// One code of the CFF Standard Encoding: its standard string id, glyph name
// and value.
struct VKPDFCFFStandardRow {
  uint16_t stringID;
  char name[kVKPDFGlyphNameLength + 1];
  uint16_t units[4];
};

// One simple case pair; a row of zeroes ends the table.
struct VKPDFCasePair {
  uint16_t upper;
  uint16_t lower;
};

// A code the column's base maps and the column does not.
constexpr uint32_t kVKPDFCIDNotMapped = 0xFFFFFFFFu;

// Codes first ... last of a CMap map to the CIDs cid, cid + 1 ... (or, with
// cid kVKPDFCIDNotMapped, to none).
struct VKPDFCIDRange {
  uint32_t first;
  uint32_t last;
  uint32_t cid;
};

// One predefined CMap of a collection: its name and its code ranges, sorted
// by code and not overlapping. With a base (the index of an earlier column
// of the collection, -1 for none) the ranges hold only what differs from
// the base's mapping.
struct VKPDFCIDColumn {
  const char *name;
  const VKPDFCIDRange *ranges;
  int32_t rangeCount;
  int32_t base;
};

// One CJK character collection: the Unicode code point of each CID (0 for
// none) and its predefined CMaps.
struct VKPDFCIDCollectionTable {
  const uint32_t *unicode;
  int32_t cidCount;
  const VKPDFCIDColumn *columns;
  int32_t columnCount;
};

// One CID of an identity-ordered Japanese font and the kana it shows; a
// pair of zeroes ends the list.
struct VKPDFKanaPair {
  uint16_t code;
  uint16_t unicode;
};

enum class VKPDFStandardEncoding { standard, macRoman, winAnsi, pdfDoc, macExpert };

// The glyph list: ".notdef", ".null", "NULL", the Adobe Glyph List in its
// order, then the ligature names.
const VKPDFGlyphNameRow *VKPDFGlyphListTable();
// The glyph names of TeX fonts that the glyph list lacks or maps otherwise.
const VKPDFGlyphNameRow *VKPDFTeXGlyphTable();
// 256 rows indexed by code (and the empty end row); an undefined code has
// the name "?" and the value 0.
const VKPDFGlyphNameRow *VKPDFStandardEncodingTable(VKPDFStandardEncoding encoding);
// The ZapfDingbats built-in encoding: 256 rows indexed by code.
const VKPDFGlyphNameRow *VKPDFDingbatsCodeOrderTable();
// The Symbol built-in encoding: 256 rows indexed by code.
const VKPDFGlyphNameRow *VKPDFSymbolCodeOrderTable();
// The glyph names of the Wingdings and Webdings fonts in code order, each
// with its value U+F021 ... U+F0FF (the code in the fonts' private area).
const VKPDFGlyphNameRow *VKPDFWingdingsNameTable();
const VKPDFGlyphNameRow *VKPDFWebdingsNameTable();
// One row per glyph index of the family's standard font program: the first
// glyphs of the TrueType program, the glyphs of the codes in code order,
// then the glyphs after them.
const VKPDFGlyphNameRow *VKPDFSymbolGlyphOrderTable();
const VKPDFGlyphNameRow *VKPDFDingbatsGlyphOrderTable();
const VKPDFGlyphNameRow *VKPDFWingdingsGlyphOrderTable();
const VKPDFGlyphNameRow *VKPDFWebdingsGlyphOrderTable();
// 256 rows indexed by code.
const VKPDFCFFStandardRow *VKPDFCFFStandardTable();
const VKPDFCasePair *VKPDFCasePairTable();
// The table of a character collection (1 Japan1, 2 Korea1, 3 GB1, 4 CNS1);
// null for any other value.
const VKPDFCIDCollectionTable *VKPDFCIDTable(int32_t collection);
// The ruby kana of Adobe-Japan1 (CIDs 0x3161-0x3244 and 0x402C-0x403F),
// which have no Unicode value of their own, each with the kana of its base
// glyph; sorted by kana, then CID.
const VKPDFKanaPair *VKPDFIdentityKanaPairs();
