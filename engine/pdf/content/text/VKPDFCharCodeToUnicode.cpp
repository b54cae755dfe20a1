#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"
#include "engine/fonts_colours/programs/VKCFFProgram.h"
#include "engine/fonts_colours/programs/VKFontProgramTables.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/fonts/VKPDFBuiltInEncodingIndex.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFToUnicodeCMap.h"
#include "engine/pdf/content/text/VKPDFGlyphNames.h"

namespace {

// The kana pair of a code, found by halving a copy of the table sorted by
// code (made once; the table itself is in kana order and its codes are
// unique, so the pair found is the one a walk in order would find): the
// look-up runs for every code of an identity font its CID table leaves
// without a value.
const VKPDFKanaPair *kanaPairOf(uint32_t code) {
  static const std::vector<VKPDFKanaPair> byCode = [] {
    std::vector<VKPDFKanaPair> pairs;
    for (const VKPDFKanaPair *pair = VKPDFIdentityKanaPairs(); pair->code != 0; ++pair)
      pairs.push_back(*pair);
    std::sort(pairs.begin(), pairs.end(),
              [](const VKPDFKanaPair &a, const VKPDFKanaPair &b) { return a.code < b.code; });
    return pairs;
  }();
  const auto found = std::lower_bound(
      byCode.begin(), byCode.end(), code,
      [](const VKPDFKanaPair &pair, uint32_t wanted) { return pair.code < wanted; });
  return found != byCode.end() && found->code == code ? &*found : nullptr;
}

constexpr uint16_t kQuestionMark = 0x3F;
constexpr uint16_t kSpace = 0x20;
constexpr uint16_t kBullet = 0x2022;

bool hasToUnicode(const VKPDFFont *font) {
  return (font->stateFlags & kVKPDFFontHasToUnicode) != 0;
}

bool isIdentity(const VKPDFFont *font) {
  return (font->encodingBits & kVKPDFEncodingIdentity) != 0;
}

// The standard encoding a font's /Encoding names, with its table (null for
// any other name, and for no name). Told apart by the name's first letter and
// then compared once: this runs for every code the text shows.
struct NamedEncoding {
  bool named = false;                        // the font names an encoding
  const VKPDFGlyphNameRow *table = nullptr;  // a standard encoding's table
  bool glyphNamesFirst = false;              // MacRoman, WinAnsi or MacExpert
  bool winAnsi = false;
};

// Whether the text, of at most `size` units and ended by a 0 when shorter,
// is the literal.
template <size_t N>
bool nameIs(const char *text, size_t size, const char (&literal)[N]) {
  constexpr size_t length = N - 1;
  return length <= size && std::memcmp(text, literal, length) == 0 &&
         (length == size || text[length] == '\0');
}

NamedEncoding namedEncodingOf(const VKPDFFont *font) {
  const char *name = font->encodingName;
  constexpr size_t size = sizeof font->encodingName;
  NamedEncoding found;
  found.named = name[0] != '\0';
  switch (name[0]) {
    case 'M':
      if (nameIs(name, size, "MacRomanEncoding")) {
        found.table = VKPDFStandardEncodingTable(VKPDFStandardEncoding::macRoman);
        found.glyphNamesFirst = true;
      } else if (nameIs(name, size, "MacExpertEncoding")) {
        found.table = VKPDFStandardEncodingTable(VKPDFStandardEncoding::macExpert);
        found.glyphNamesFirst = true;
      }
      break;
    case 'W':
      if (nameIs(name, size, "WinAnsiEncoding")) {
        found.table = VKPDFStandardEncodingTable(VKPDFStandardEncoding::winAnsi);
        found.glyphNamesFirst = true;
        found.winAnsi = true;
      }
      break;
    case 'S':
      if (nameIs(name, size, "StandardEncoding"))
        found.table = VKPDFStandardEncodingTable(VKPDFStandardEncoding::standard);
      break;
    case 'P':
      if (nameIs(name, size, "PDFDocEncoding"))
        found.table = VKPDFStandardEncodingTable(VKPDFStandardEncoding::pdfDoc);
      break;
    default:
      break;
  }
  return found;
}

uint16_t adjusted(const VKPDFFont *font, uint16_t value) {
  const uint16_t replacement = VKPDFAdjustUnicode(font, value);
  return replacement != 0 ? replacement : value;
}

// The encoding a simple font without an encoding of its own falls back to:
// the built-in encoding of the Symbol and ZapfDingbats fonts, whose codes
// mean their own glyphs, else StandardEncoding.
const VKPDFGlyphNameRow *fallbackEncoding(const VKPDFFont *font) {
  if ((font->classBits & kVKPDFClassSymbol) != 0) return VKPDFSymbolCodeOrderTable();
  if ((font->classBits & (kVKPDFClassZapfDingbats | kVKPDFClassZapfDingbatsITC)) != 0)
    return VKPDFDingbatsCodeOrderTable();
  return VKPDFStandardEncodingTable(VKPDFStandardEncoding::standard);
}

// The symbol glyph orders in the order they are tried: the class bit, the
// glyph count of the family's program (a family decides the codes up to one
// past it) and whether its table is the ZapfDingbats code order. A family
// decides its glyph indexes without the rows of its program's glyph order
// (VKPDFSymbolGlyphOrderTable and the others): an identity-coded font is
// embedded as a subset that numbers its glyphs in its own order, so the
// standard program's row at an index is another glyph's character, and a
// font drawn by that character shows the wrong glyph or none (the Wingdings 2
// bullets of a subset drew nothing). The ZapfDingbats code order stands for
// codes, not indexes, and is kept.
struct SymbolFamily {
  uint64_t classBit;
  int32_t glyphCount;
  bool codeOrder;
};
constexpr SymbolFamily kSymbolFamilies[] = {
    {kVKPDFClassSymbol, 194, false},         {kVKPDFClassZapfDingbats, 210, false},
    {kVKPDFClassZapfDingbatsITC, 256, true}, {kVKPDFClassWingdings, 226, false},
    {kVKPDFClassWingdings2, 220, false},     {kVKPDFClassWingdings3, 211, false},
    {kVKPDFClassWebdings, 227, false},
};

// The CID a column of a collection gives the code, following the column's
// bases; -1 when it gives none.
int64_t columnCID(const VKPDFCIDCollectionTable *table, int32_t column, uint32_t code) {
  for (int32_t step = 0; column >= 0 && column < table->columnCount && step <= table->columnCount;
       ++step) {
    const VKPDFCIDColumn &entry = table->columns[column];
    int32_t low = 0;
    int32_t high = entry.rangeCount - 1;
    while (low <= high) {
      const int32_t middle = low + (high - low) / 2;
      const VKPDFCIDRange &range = entry.ranges[middle];
      if (code < range.first) {
        high = middle - 1;
      } else if (code > range.last) {
        low = middle + 1;
      } else {
        if (range.cid == kVKPDFCIDNotMapped) return -1;
        return static_cast<int64_t>(range.cid) + (code - range.first);
      }
    }
    if (entry.base >= column) return -1;
    column = entry.base;
  }
  return -1;
}

// The codes WinAnsiEncoding leaves unused; the PDF standard has them show
// the bullet.
bool isUnusedWinAnsiCode(const VKPDFFont *font, uint16_t code) {
  if (code != 129 && code != 141 && code != 143 && code != 144 && code != 157) return false;
  return namedEncodingOf(font).winAnsi;
}

// Whether /Differences gives the code a glyph name other than the one a
// table has at the code: the table's value is then another glyph's.
bool renamedByDifferences(const VKPDFFont *font, uint16_t code, const char *tableName) {
  if (code >= 256) return false;
  const char *name = font->codeTable[code].glyphName;
  return name[0] != '\0' && (tableName == nullptr || std::strcmp(name, tableName) != 0);
}

// Whether /Differences puts glyphs on control codes: the font numbers its
// glyphs in the order the document uses them, so its codes are no
// characters of any standard encoding.
bool numbersGlyphsInOrder(const VKPDFFont *font) {
  for (uint16_t code = 1; code < kSpace; ++code) {
    const char *name = font->codeTable[code].glyphName;
    if (name[0] != '\0' && std::strcmp(name, ".notdef") != 0) return true;
  }
  return false;
}

// Whether the embedded program is a CFF program with an encoding of its own
// (a custom or the expert encoding): its codes are not StandardEncoding's;
// its built-in encoding, else the glyph lookup, names them.
bool hasOwnCFFEncoding(const VKPDFFont *font) {
  if ((font->programFlags & (kVKPDFProgramCFFRead | kVKPDFProgramSfntRead)) != kVKPDFProgramCFFRead)
    return false;
  return font->programTables.cffEncodingCount > 0 ||
         (font->programTables.cffFlags & kVKCFFEncodingExpert) != 0;
}

}  // namespace

int32_t VKPDFDingbatsKind(const VKPDFFont *font) {
  return font != nullptr ? static_cast<int32_t>((font->classBits >> 29) & 3) : 0;
}

bool VKPDFCharCodeToUnicode(VKPDFContext *, const VKPDFFont *font, uint16_t code,
                            VKPDFUnicodeValue *value) {
  *value = {};
  if (font == nullptr) return false;
  if (VKPDFBaseEncodingToUnicode(font, code, value)) return true;
  if (hasToUnicode(font) && VKPDFToUnicodeLookup(font, code, value)) {
    return !VKPDFIsUnusableUnicode(font, code, value);
  }
  if (font->characterCollection != kVKPDFCollectionNone) {
    const uint32_t point = VKPDFCIDToUnicode(font, code);
    if (point != 0) {
      *value = {};
      VKPDFSetUnicodeCodePoint(point, value);
      return true;
    }
    if (isIdentity(font)) {
      if (value->units[0] != 0 && value->units[0] != kQuestionMark) {
        *value = {};
        value->units[0] = code;
        return true;
      }
      // The ruby kana of Adobe-Japan1 have no value in the CID table. (The
      // other collections' tables give every CID of the pairs a value.)
      if (const VKPDFKanaPair *pair = kanaPairOf(code)) {
        *value = {};
        value->units[0] = pair->unicode;
        return true;
      }
      return false;
    }
  }
  if (VKPDFCodeGlyphNameToUnicode(font, code, value) == 1) return true;
  if (VKPDFSymbolGlyphToUnicode(font, code, value)) return true;
  // The built-in encoding answers for a code only where /Differences left
  // the program's own glyph on it: a code the program's encoding leaves out
  // (even 32, which it reads as a space) but /Differences names shows the
  // named glyph, not a space.
  if ((font->programFlags & kVKPDFProgramOwnEncoding) != 0) {
    const VKType1EncodingEntry *entry = VKPDFBuiltInEncodingEntry(font, code);
    if (!renamedByDifferences(font, code, entry != nullptr ? entry->glyphName : nullptr)) {
      const uint16_t builtIn = VKPDFBuiltInEncodingUnicode(font, code);
      value->units[0] = builtIn;
      if (builtIn != 0) {
        value->units[0] = adjusted(font, builtIn);
        return true;
      }
    }
  }
  // StandardEncoding stands in for an encoding nobody gave: not where
  // /Differences names another glyph on a code of a font that numbers its
  // glyphs in order, nor for a CFF program that brings its own codes.
  if (code < 256 && !hasToUnicode(font) &&
      (font->encodingName[0] == '\0' ||
       ((font->programFlags & kVKPDFProgramDataPresent) == 0 && isIdentity(font))) &&
      !(renamedByDifferences(font, code, fallbackEncoding(font)[code].name) &&
        numbersGlyphsInOrder(font)) &&
      !hasOwnCFFEncoding(font)) {
    const uint16_t standard = fallbackEncoding(font)[code].units[0];
    if (standard != 0) {
      *value = {};
      value->units[0] = adjusted(font, standard);
      return true;
    }
  }
  if (code == 0) {
    *value = {};
    value->units[0] = kSpace;
    return true;
  }
  // A code WinAnsiEncoding leaves unused, that nothing else named, shows
  // the bullet.
  if ((value->units[0] == 0 || value->units[0] == kQuestionMark) &&
      isUnusedWinAnsiCode(font, code)) {
    *value = {};
    value->units[0] = kBullet;
    return true;
  }
  // An unusable value found on the way stays; otherwise "?".
  if (value->units[0] == 0) value->units[0] = kQuestionMark;
  return false;
}

bool VKPDFBaseEncodingToUnicode(const VKPDFFont *font, uint16_t code, VKPDFUnicodeValue *value) {
  if (font == nullptr || code >= 256) return false;
  const NamedEncoding encoding = namedEncodingOf(font);
  if (encoding.glyphNamesFirst && VKPDFCodeGlyphNameToUnicode(font, code, value) == 1) return true;
  const char *name = font->codeTable[code].glyphName;
  uint16_t found = 0;
  if (encoding.named) {
    const VKPDFGlyphNameRow *table = encoding.table;
    if (table != nullptr && (name[0] == '\0' || std::strcmp(name, table[code].name) == 0)) {
      found = table[code].units[0];
    }
  } else {
    VKPDFUnicodeValue symbol = {};
    if (VKPDFSymbolGlyphToUnicode(font, code, &symbol)) found = symbol.units[0];
  }
  if (found == 0) return false;
  *value = {};
  value->units[0] = found;
  return true;
}

bool VKPDFToUnicodeLookup(const VKPDFFont *font, uint16_t code, VKPDFUnicodeValue *value) {
  if (font == nullptr) return false;
  const VKPDFToUnicodeEntry entry = VKPDFFindToUnicodeEntry(font, code);
  const bool found = entry.charIndex >= 0 || entry.rangeIndex >= 0;
  if (entry.charIndex >= 0) {
    *value =
        reinterpret_cast<const VKPDFToUnicodeChar *>(font->toUnicodeChars->bytes())[entry.charIndex]
            .unicode;
  } else if (entry.rangeIndex >= 0) {
    const VKPDFToUnicodeRange &range = reinterpret_cast<const VKPDFToUnicodeRange *>(
        font->toUnicodeRanges->bytes())[entry.rangeIndex];
    const int64_t offset = code - range.first;
    if (range.arrayFlag != 0) {
      if (range.values != nullptr && offset < range.values->count()) {
        *value = reinterpret_cast<const VKPDFUnicodeValue *>(range.values->bytes())[offset];
      }
    } else {
      // The last unit of the start value counts up through the range.
      *value = range.unicode;
      int32_t last = 0;
      while (last + 1 < kVKPDFUnicodeValueUnits && value->units[last + 1] != 0) ++last;
      value->units[last] = static_cast<uint16_t>(value->units[last] + offset);
    }
  }
  if (!found) {
    value->units[0] = kQuestionMark;
    return false;
  }
  if (value->units[1] != 0) {
    const uint16_t replacement = VKPDFAdjustUnicode(font, value->units[0]);
    if (replacement != 0 && replacement == value->units[1]) {
      *value = {};
      value->units[0] = replacement;
    }
    if (value->units[1] != 0) return true;
  }
  if (VKPDFIsUnusableUnicode(font, code, value)) return false;
  if (VKPDFCodeGlyphNameToUnicode(font, code, value) == 1) return true;
  if (VKPDFIsUnusableUnicode(font, code, value)) return true;
  value->units[0] = adjusted(font, value->units[0]);
  if (value->units[0] < kSpace) value->units[0] = kSpace;
  return true;
}

int32_t VKPDFCodeGlyphNameToUnicode(const VKPDFFont *font, uint16_t code,
                                    VKPDFUnicodeValue *value) {
  if (font == nullptr || code >= 256) return 0;
  const VKPDFCodeEntry &entry = font->codeTable[code];
  if (entry.glyphName[0] == '\0') return 0;
  if (entry.unicode.units[0] != 0) {
    *value = entry.unicode;
  } else {
    VKPDFUnicodeValue named = {};
    if (!VKPDFFontGlyphNameToUnicode(font, entry.glyphName, &named) || named.units[0] == 0) {
      return 0;
    }
    *value = named;
  }
  return VKPDFIsUnusableUnicode(font, code, value) ? -1 : 1;
}

bool VKPDFIsUnusableUnicode(const VKPDFFont *font, uint16_t code, VKPDFUnicodeValue *value) {
  if (font == nullptr) return false;
  if (value->units[0] >= 0xFFF9 && value->units[0] <= 0xFFFD &&
      !VKPDFSymbolGlyphToUnicode(font, code, value)) {
    return true;
  }
  return value->units[0] >= 0xE000 && value->units[0] <= 0xF8FE &&
         (font->classBits & kVKPDFClassSymbolic) == 0;
}

bool VKPDFSymbolGlyphToUnicode(const VKPDFFont *font, uint16_t code, VKPDFUnicodeValue *value) {
  if (font == nullptr || !isIdentity(font)) return false;
  const char *name = code < 256 ? font->codeTable[code].glyphName : "";
  for (const SymbolFamily &family : kSymbolFamilies) {
    if ((font->classBits & family.classBit) == 0 || code > family.glyphCount + 1) continue;
    const int32_t rows = family.codeOrder ? 256 : 0;
    if (code >= rows) return false;
    const VKPDFGlyphNameRow &row = VKPDFDingbatsCodeOrderTable()[code];
    if (name[0] != '\0' && std::strcmp(name, row.name) != 0) return false;
    value->units[0] = row.units[0];
    return row.units[0] != 0;
  }
  return false;
}

// The code's CID is read through the key column, and its character from the
// collection's per-CID Unicode table (each glyph's own character), not from
// a column inverted from the collection's UTF32-V CMap. That CMap maps
// vertical-writing substitutes: Japan1 draws a vertical U+2191 with the
// glyph of U+2192 (CID 736), so the inverted column would read a horizontal
// arrow as the other one, and it gives nothing for the glyph variants
// (proportional, italic, ruby ...) that the per-CID table gives their
// character.
uint32_t VKPDFCIDToUnicode(const VKPDFFont *font, uint16_t code) {
  if (font == nullptr) return 0;
  const VKPDFCIDCollectionTable *table = VKPDFCIDTable(font->characterCollection);
  if (table == nullptr) return 0;
  int32_t key = -1;
  for (int32_t column = 0; column < table->columnCount; ++column) {
    if (std::strncmp(table->columns[column].name, font->encodingName, sizeof font->encodingName) ==
        0) {
      key = column;
      break;
    }
  }
  int64_t cid = -1;
  if (key >= 0) {
    cid = columnCID(table, key, code);
  } else if (isIdentity(font)) {
    cid = code;
  }
  if (cid < 0 || cid >= table->cidCount) return 0;
  return table->unicode[cid];
}

uint16_t VKPDFAdjustUnicode(const VKPDFFont *font, uint16_t value) {
  if (value == 0xFFFD || value > 0xFF) return 0;
  switch (value) {
    case 145:
      return 0x2018;
    case 146:
      return 0x2019;
    case 147:
      return 0x201C;
    case 148:
      return 0x201D;
    case 160:
      return kSpace;
    case 165:
      if (font == nullptr || (font->descriptorBits & kVKPDFDescriptorBullet) != 0 ||
          (font->descriptorBits & kVKPDFDescriptorYen) == 0) {
        return 0x2022;
      }
      return 165;
    default:
      break;
  }
  if (value < 0x80) return 0;
  if (font == nullptr || !namedEncodingOf(font).winAnsi) return value;
  // A WinAnsiEncoding code of 0x80-0x9F names the Windows-1252 character.
  const uint16_t windows =
      VKPDFStandardEncodingTable(VKPDFStandardEncoding::winAnsi)[value].units[0];
  return windows != 0 ? windows : value;
}

uint16_t VKPDFBuiltInEncodingUnicode(const VKPDFFont *font, uint16_t code) {
  if (font == nullptr) return 0;
  // A Type 1 encoding that no index covers yet is answered by the program
  // reader's own scan; an indexed one (any built-in encoding once its font
  // is loaded) through the index, with the same answers.
  if ((font->programFlags & kVKProgramType1EncodingRead) != 0 &&
      font->programTables.type1Encoding != nullptr && !VKPDFBuiltInEncodingIsIndexed(font)) {
    return static_cast<uint16_t>(
        VKType1EncodingUnicode(&font->programTables, font->programFlags, code));
  }
  if (const VKType1EncodingEntry *entry = VKPDFBuiltInEncodingEntry(font, code))
    return entry->unicode;
  return code == 32 ? kSpace : 0;
}

void VKPDFMarkRightToLeftChar(uint16_t character, uint16_t *marks) {
  if (marks == nullptr) return;
  // Outside the two stretches the ranges below lie in (asked for every
  // character of a page, most of them Latin).
  if (character < 0x0590 || (character > 0x08FF && character < 0xFB1D) || character > 0xFEFC)
    return;
  struct Range {
    uint16_t first;
    uint16_t last;
    uint16_t mark;
  };
  static constexpr Range kRanges[] = {
      {0x0600, 0x06FF, kVKPDFCharArabicScript}, {0x0700, 0x074F, kVKPDFCharArabicScript},
      {0x0750, 0x077F, kVKPDFCharArabicScript}, {0x08A0, 0x08FF, kVKPDFCharArabicScript},
      {0xFB50, 0xFDFF, kVKPDFCharArabicScript}, {0xFE70, 0xFEFC, kVKPDFCharArabicScript},
      {0x05D0, 0x05EA, kVKPDFCharHebrewScript}, {0x0590, 0x05C4, kVKPDFCharHebrewScript},
      {0xFB1D, 0xFB4F, kVKPDFCharHebrewScript},
  };
  for (const Range &range : kRanges) {
    if (character >= range.first && character <= range.last) {
      *marks = static_cast<uint16_t>(*marks | range.mark);
      return;
    }
  }
}
