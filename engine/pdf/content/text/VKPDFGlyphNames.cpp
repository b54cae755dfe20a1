/*
 * Turns the glyph names of a PDF font into UTF-16 units, and finds the code of a name in the
 * standard encoding tables. A lookup first asks a small per-thread cache; on a miss it tries the
 * table of the font's family, then the glyph list, then names built by convention, and the first
 * step that answers wins. The TrueType path starts from a code instead: it goes through the font's
 * cmap subtables, takes a glyph's name from the post names and feeds that name to the encoding
 * search, then to the name lookup. Suffixes such as ".superior" are turned into text feature bits
 * separately.
 */
#include "engine/pdf/content/text/VKPDFGlyphNames.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/fonts_colours/glyphs/VKPDFGlyphNameIndex.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"

namespace {

// The longest glyph name the conventions look at; longer names are cut.
constexpr size_t kNamePartSize = 128;

bool isHexDigit(char character) {
  return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f') ||
         (character >= 'A' && character <= 'F');
}

// The character must already have passed isHexDigit: whatever is neither a decimal digit nor a
// lowercase letter is taken as A to F, so 'F' gives 15.
uint32_t hexValue(char character) {
  if (character >= '0' && character <= '9') return static_cast<uint32_t>(character - '0');
  if (character >= 'a' && character <= 'f') return static_cast<uint32_t>(character - 'a' + 10);
  return static_cast<uint32_t>(character - 'A' + 10);
}

void copyRowValue(const VKPDFGlyphNameRow *row, VKPDFUnicodeValue *value) {
  std::copy(std::begin(row->units), std::end(row->units), value->units);
}

const VKPDFGlyphNameRow *findInGlyphList(std::string_view name) {
  return VKPDFFindGlyphListRow(name);
}

// Tables end with a row whose name is empty, which stops the walk; a table added here needs that
// last row.
const VKPDFGlyphNameRow *findInTable(const VKPDFGlyphNameRow *table, const char *name) {
  // The TeX table is looked up for every code of a font with its own
  // encoding; any other table is short.
  if (table == VKPDFTeXGlyphTable()) return VKPDFFindTeXGlyphRow(name);
  for (const VKPDFGlyphNameRow *row = table; row->name[0] != '\0'; ++row) {
    if (std::strcmp(row->name, name) == 0) return row;
  }
  return nullptr;
}

// The glyph orders of Arial Unicode MS, Wingdings 2 and Wingdings 3 are
// those of proprietary programs that no installed package carries, with
// names of their own ("g1", "penballpoint", "a2left"): their tables hold the
// rows known of them, and their other names go on to the glyph list and the
// naming conventions.
const VKPDFGlyphNameRow kArialUnicodeRows[] = {
    {".notdef", {0, 0, 0, 0}},    {"g1", {0x0020, 0, 0, 0}},     {"g2", {0x0020, 0, 0, 0}},
    {"space", {0x0020, 0, 0, 0}}, {"exclam", {0x0021, 0, 0, 0}}, {"", {0, 0, 0, 0}}};
const VKPDFGlyphNameRow kWingdings2Rows[] = {{"penballpoint", {0xF021, 0, 0, 0}},
                                             {"", {0, 0, 0, 0}}};
const VKPDFGlyphNameRow kWingdings3Rows[] = {{"a2left", {0xF021, 0, 0, 0}}, {"", {0, 0, 0, 0}}};

// The font-specific table chosen by the family; the TeX names for any other
// font that brings its own encoding.
const VKPDFGlyphNameRow *familyTable(const char *family, int32_t builtInEncoding) {
  // A null family counts as an empty one and matches no family below. The comparisons are of whole
  // names, so "Wingdings 2" is not taken for "Wingdings".
  const std::string_view name = family != nullptr ? family : "";
  if (name == "Arial Unicode MS") return kArialUnicodeRows;
  if (name == "Wingdings") return VKPDFWingdingsGlyphOrderTable();
  if (name == "Wingdings 2") return kWingdings2Rows;
  if (name == "Wingdings 3") return kWingdings3Rows;
  if (name == "Webdings") return VKPDFWebdingsGlyphOrderTable();
  return builtInEncoding != 0 ? VKPDFTeXGlyphTable() : nullptr;
}

// uniXXXX, uXXXX and cXX names. A u name of five or six hexadecimal digits
// is a full code point (u1F600), as the glyph naming convention defines it
// for characters beyond the first plane; kept to 16 bits it would become an
// unrelated private-use character. Other names keep the last four digits.
bool hexadecimalName(const char *name, VKPDFUnicodeValue *value) {
  // A "c" counts only with a hexadecimal digit right after it. "cedilla" passes this test, since
  // "e" is such a digit, but is turned down in the loop at "i".
  const bool uName = name[0] == 'u' || name[0] == 'U';
  if (!uName && !(name[0] == 'c' && isHexDigit(name[1]))) return false;
  const bool uni =
      uName && (name[1] == 'n' || name[1] == 'N') && (name[2] == 'i' || name[2] == 'I');
  const char *digits = uni ? name + 3 : name + 1;
  uint32_t value16 = 0;
  uint32_t full = 0;
  int32_t digitCount = 0;
  for (const char *cursor = digits; *cursor != '\0'; ++cursor) {
    // A suffix does not belong to the number: "uni0041.sc" gives 0x0041.
    if (*cursor == '.') break;
    if (!isHexDigit(*cursor)) {
      // One character that is not a digit voids the whole name; clearing digitCount also shuts the
      // code point branch below.
      value16 = 0;
      digitCount = 0;
      break;
    }
    // The mask drops the older digits as new ones arrive, so "uni00410042" ends as 0x0042.
    value16 = ((value16 << 4) | hexValue(*cursor)) & 0xFFFF;
    if (digitCount < 8) full = (full << 4) | hexValue(*cursor);
    ++digitCount;
  }
  // The full value is used just for a plain u name with five or six digits, within the Unicode
  // range and outside the surrogates: "u1F600" becomes D83D DE00, where the 16-bit value would be
  // F600.
  if (uName && !uni && (digitCount == 5 || digitCount == 6) && full <= 0x10FFFF &&
      !(full >= 0xD800 && full <= 0xDFFF)) {
    VKPDFSetUnicodeCodePoint(full, value);
    return true;
  }
  // Zero stands for no digits, a voided name or four final zeros; in each case the name is left to
  // the later conventions.
  if (value16 == 0) return false;
  value->units[0] = static_cast<uint16_t>(value16);
  return true;
}

// The whole rest of the name must be decimal digits. The number wraps at 65536, and zero counts as
// failure, so both an empty rest and "65536" return false.
bool decimalAfter(const char *digits, uint16_t *result) {
  uint32_t number = 0;
  for (const char *cursor = digits; *cursor != '\0'; ++cursor) {
    if (*cursor < '0' || *cursor > '9') return false;
    number = (number * 10 + static_cast<uint32_t>(*cursor - '0')) & 0xFFFF;
  }
  *result = static_cast<uint16_t>(number);
  return number != 0;
}

// The part before the first "." without one trailing "_" (empty without ".").
std::string_view baseOfName(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view base = name.substr(0, dot);
  // "A_.alt" thus gives "A", the same base as "A.alt".
  if (!base.empty() && base.back() == '_') base.remove_suffix(1);
  return base;
}

// On a miss the value stays as it was, which lets resolveGlyphName try one spelling after another.
bool copyFromGlyphList(std::string_view name, VKPDFUnicodeValue *value) {
  const VKPDFGlyphNameRow *row = findInGlyphList(name);
  if (row == nullptr) return false;
  copyRowValue(row, value);
  return true;
}

// Declared ahead because the cached lookup calls it before its definition further down; both
// unnamed namespaces are the same one within a translation unit.
bool resolveGlyphName(const char *family, int32_t builtInEncoding, int32_t dingbatsKind,
                      const char *glyphName, VKPDFUnicodeValue *value);

// Names resolved lately. A font's glyph names are resolved for every
// character shown, from buffers that stay in place: a name's slot is found
// by its address, and the entry answers only when the name, the family and
// the flags are still the same.
constexpr size_t kRecentSlotBits = 9;
// Both sizes include the terminating zero: names of up to 47 bytes and families of up to 79 are
// kept, longer ones are resolved anew each time.
constexpr size_t kRecentNameSize = 48;
constexpr size_t kRecentFamilySize = 80;

// The texts are copies because the buffer at the address may since hold another name. Failures are
// kept too, through found, so an unknown name is not searched for again while its entry lasts.
struct RecentName {
  const char *address = nullptr;
  int32_t builtInEncoding = 0;
  int32_t dingbatsKind = 0;
  char name[kRecentNameSize] = {};
  char family[kRecentFamilySize] = {};
  bool found = false;
  VKPDFUnicodeValue value = {};
};

// Copies text into a buffer of the size, or returns false when it does not
// fit whole.
template <size_t Size>
bool copyWhole(const char *text, char (&buffer)[Size]) {
  // strnlen stops at the buffer size, so a length equal to Size means that no room is left for the
  // terminating zero. Null text is stored as an empty string, which sameText matches with null
  // again.
  const size_t length = text != nullptr ? strnlen(text, Size) : 0;
  if (length == Size) return false;
  if (length > 0) std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return true;
}

bool sameText(const char *text, const char *kept) {
  return std::strcmp(text != nullptr ? text : "", kept) == 0;
}

}  // namespace

const VKPDFGlyphNameRow *VKPDFFindInGlyphList(const char *glyphName) {
  if (glyphName == nullptr) return nullptr;
  return findInGlyphList(glyphName);
}

bool VKPDFGlyphNameToUnicode(const char *family, int32_t builtInEncoding, int32_t dingbatsKind,
                             const char *glyphName, VKPDFUnicodeValue *value) {
  if (glyphName == nullptr || glyphName[0] == '\0') {
    *value = {};
    return false;
  }
  // One cache per thread needs no lock. It is sized at the first lookup to 512 slots, and its
  // entries start with a null address, which no name that gets here can equal.
  thread_local std::vector<RecentName> recent;
  if (recent.empty()) recent.resize(size_t{1} << kRecentSlotBits);
  const auto address = reinterpret_cast<uintptr_t>(glyphName);
  // The top 9 bits of the product choose the slot, giving 0 to 511. Two addresses that share a
  // slot simply replace each other's entry.
  RecentName &entry = recent[(address * 0x9E3779B97F4A7C15ull) >> (64 - kRecentSlotBits)];
  if (entry.address == glyphName && entry.builtInEncoding == builtInEncoding &&
      entry.dingbatsKind == dingbatsKind && sameText(glyphName, entry.name) &&
      sameText(family, entry.family)) {
    *value = entry.value;
    return entry.found;
  }
  const bool found = resolveGlyphName(family, builtInEncoding, dingbatsKind, glyphName, value);
  // The family's own table answers with or without an encoding of its own
  // (familyTable), so an entry holds for its family only.
  if (copyWhole(glyphName, entry.name) && copyWhole(family, entry.family)) {
    entry.address = glyphName;
    entry.builtInEncoding = builtInEncoding;
    entry.dingbatsKind = dingbatsKind;
    entry.found = found;
    entry.value = *value;
  } else {
    // When the name fitted but the family did not, the entry already holds the new name beside the
    // old family and value. Clearing the address keeps such a mixed entry from answering.
    entry.address = nullptr;
  }
  return found;
}

bool VKPDFFontGlyphNameToUnicode(const VKPDFFont *font, const char *glyphName,
                                 VKPDFUnicodeValue *value) {
  const int32_t builtIn = (font->programFlags & kVKPDFProgramOwnEncoding) != 0 ? 1 : 0;
  // The family decides as it does for the code table (VKPDFMapCodeTableToUnicode):
  // a Wingdings or Arial Unicode MS font names glyphs of its own program
  // whether or not it brings an encoding.
  char family[kVKPDFFontTextSize * 4];
  VKPDFFontNameUTF8(&font->family, family, sizeof family);
  // The family sits in a local buffer, so the cache has to compare its text; the slot is chosen by
  // the address of the glyph name alone.
  return VKPDFGlyphNameToUnicode(family, builtIn, VKPDFDingbatsKind(font), glyphName, value);
}

namespace {

// The value is cleared first because several steps set just the first unit. The order matters: a
// family's own table overrides the glyph list, and listed names are found before their letters
// could be read as digits.
bool resolveGlyphName(const char *family, int32_t builtInEncoding, int32_t dingbatsKind,
                      const char *glyphName, VKPDFUnicodeValue *value) {
  *value = {};
  if (glyphName == nullptr || glyphName[0] == '\0') return false;
  // This view may be cut and then has no terminating zero at its end, so helpers that need one are
  // given glyphName itself.
  const std::string_view name(glyphName, strnlen(glyphName, kNamePartSize));

  if (const VKPDFGlyphNameRow *table = familyTable(family, builtInEncoding)) {
    if (const VKPDFGlyphNameRow *row = findInTable(table, glyphName)) {
      copyRowValue(row, value);
      return true;
    }
  }
  if (copyFromGlyphList(name, value)) return true;
  if (hexadecimalName(glyphName, value)) return true;

  // "a65" gives U+0041. Dingbats fonts are left out because there names such as "a1" label
  // ornaments and the number is no character code.
  if (dingbatsKind == 0 && (name[0] == 'a' || name[0] == 'A')) {
    uint16_t number = 0;
    if (decimalAfter(glyphName + 1, &number)) {
      value->units[0] = number;
      return true;
    }
  }

  // The part before the dot is tried first, so "A.sc" gives the letter A; the text after the first
  // dot is looked up only if that fails.
  if (name.find('.') != std::string_view::npos) {
    if (copyFromGlyphList(baseOfName(name), value)) return true;
    if (copyFromGlyphList(name.substr(name.find('.') + 1), value)) return true;
  }

  const size_t underscore = name.find('_');
  if (underscore != std::string_view::npos) {
    if (copyFromGlyphList(name.substr(0, underscore), value)) {
      // For "f_i" the second unit becomes the "i". The rest is looked up as one name, so "f_f_i"
      // needs a glyph list row for "f_i" itself.
      const VKPDFGlyphNameRow *rest = findInGlyphList(name.substr(underscore + 1));
      if (rest != nullptr) {
        value->units[1] = rest->units[0];
        return true;
      }
    }
  }

  // Unlike decimalAfter, this reads digits up to the first other character and accepts zero:
  // "MT65" and "MT65b" both give 65.
  if (name.size() > 2 && name[0] == 'M' && name[1] == 'T' && name[2] >= '0' && name[2] <= '9') {
    uint32_t number = 0;
    for (size_t index = 2; index < name.size() && name[index] >= '0' && name[index] <= '9';
         ++index) {
      number = (number * 10 + static_cast<uint32_t>(name[index] - '0')) & 0xFFFF;
    }
    value->units[0] = static_cast<uint16_t>(number);
    return true;
  }
  return false;
}

}  // namespace

// Returns the row position of the first match, which is the code, or -1. The table is written on a
// match only, so callers must test the result before using it.
int32_t VKPDFFindGlyphNameInEncodings(const VKPDFFont *font, const char *glyphName,
                                      const char *encodingName, const VKPDFGlyphNameRow **table) {
  if (glyphName == nullptr || glyphName[0] == '\0') return -1;
  const std::string_view name(glyphName, strnlen(glyphName, kNamePartSize));
  const std::string_view base = baseOfName(name);

  // A missing or unknown encoding name falls back to the standard encoding.
  VKPDFStandardEncoding preferred = VKPDFStandardEncoding::standard;
  const std::string_view encoding = encodingName != nullptr ? encodingName : "";
  if (encoding == "MacRomanEncoding") preferred = VKPDFStandardEncoding::macRoman;
  if (encoding == "WinAnsiEncoding") preferred = VKPDFStandardEncoding::winAnsi;
  if (encoding == "PDFDocEncoding") preferred = VKPDFStandardEncoding::pdfDoc;
  if (encoding == "MacExpertEncoding") preferred = VKPDFStandardEncoding::macExpert;

  // The order decides which code a name gets when several encodings hold it. The preferred table
  // may come up again in the last loop, which changes nothing, as a name it holds was already
  // found in the first pass.
  std::vector<const VKPDFGlyphNameRow *> passes = {VKPDFStandardEncodingTable(preferred)};
  if (preferred != VKPDFStandardEncoding::macRoman) {
    passes.push_back(VKPDFStandardEncodingTable(VKPDFStandardEncoding::macRoman));
  }
  if (preferred != VKPDFStandardEncoding::winAnsi) {
    passes.push_back(VKPDFStandardEncodingTable(VKPDFStandardEncoding::winAnsi));
  }
  for (VKPDFStandardEncoding other :
       {VKPDFStandardEncoding::standard, VKPDFStandardEncoding::pdfDoc,
        VKPDFStandardEncoding::macExpert}) {
    passes.push_back(VKPDFStandardEncodingTable(other));
  }
  const uint64_t classBits = font != nullptr ? font->classBits : 0;
  if ((classBits & kVKPDFClassZapfDingbats) != 0) passes.push_back(VKPDFDingbatsGlyphOrderTable());
  if ((classBits & kVKPDFClassZapfDingbatsITC) != 0)
    passes.push_back(VKPDFDingbatsCodeOrderTable());
  if ((classBits & kVKPDFClassSymbol) != 0) passes.push_back(VKPDFSymbolGlyphOrderTable());

  for (const VKPDFGlyphNameRow *pass : passes) {
    for (int32_t code = 0; code < 256 && pass[code].name[0] != '\0'; ++code) {
      const std::string_view rowName = pass[code].name;
      // Full name and base are tested together in each row, so "A.sc" settles for "A" in an early
      // table even if a later one lists "A.sc".
      if (rowName == name || (!base.empty() && rowName == base)) {
        if (table != nullptr) *table = pass;
        return code;
      }
    }
  }
  return -1;
}

// The first subtable that holds the code decides. For format 6 the code is also replaced by the
// glyph index it maps to, which the caller sees.
bool VKPDFTrueTypeCmapToUnicode(const VKPDFFont *font, uint16_t *code, VKPDFUnicodeValue *value) {
  *value = {};
  if (font == nullptr || (font->programFlags & kVKPDFProgramCmapRead) == 0) return false;
  const VKData *list = font->programTables.cmapSubtables;
  if (list == nullptr) return false;
  const auto *subtables = reinterpret_cast<const VKCmapSubtable *>(list->bytes());
  for (int64_t index = 0; index < list->count(); ++index) {
    const VKCmapSubtable &subtable = subtables[index];
    // Of the Macintosh subtables (platform 1), only those with encoding 0 and language 0 are used.
    if (subtable.platformID == 1 && (subtable.encodingID != 0 || subtable.language != 0)) continue;
    const VKData *glyphs = subtable.glyphIDs;
    if (glyphs == nullptr) continue;
    if (subtable.format == 0) {
      const uint8_t *ids = glyphs->bytes();
      const int64_t count = std::min<int64_t>(glyphs->length(), 256);
      for (int64_t slot = 0; slot < count; ++slot) {
        // Here the code is compared with the glyph indices, and the slot is the character code
        // that leads to it. The entries are bytes, so a code above 255 matches none and the next
        // subtable is tried.
        if (ids[slot] != *code) continue;
        if ((font->programFlags & kVKPDFProgramCFFRead) != 0) {
          value->units[0] = VKPDFCFFStandardTable()[slot].units[0];
        }
        const uint16_t adjusted = VKPDFAdjustUnicode(font, value->units[0]);
        // A zero from the adjustment means no replacement, and the unit found before is kept.
        if (adjusted != 0) value->units[0] = adjusted;
        return true;
      }
    } else if (subtable.format == 6) {
      // The array starts at firstCode: with firstCode 32, code 65 is slot 33. The subtraction is
      // signed so that smaller codes come out negative, and the slot is checked against the stored
      // count as well as the declared one.
      const int32_t slot = static_cast<int32_t>(*code) - subtable.firstCode;
      if (slot < 0 || slot >= subtable.entryCount || slot >= glyphs->count()) continue;
      *code = reinterpret_cast<const uint16_t *>(glyphs->bytes())[slot];
      // From here on the code is a glyph index, which is what the post names are ordered by.
      const VKData *names = font->programTables.postNames;
      if (names != nullptr && *code < names->count()) {
        const char *name = reinterpret_cast<const VKPostGlyphName *>(names->bytes())[*code].name;
        const VKPDFGlyphNameRow *table = nullptr;
        const int32_t found = VKPDFFindGlyphNameInEncodings(font, name, font->encodingName, &table);
        uint16_t unit = 0;
        if (found >= 0) {
          unit = table[found].units[0];
          const uint16_t adjusted = VKPDFAdjustUnicode(font, unit);
          if (adjusted != 0) unit = adjusted;
        } else {
          VKPDFUnicodeValue named = {};
          if (VKPDFFontGlyphNameToUnicode(font, name, &named)) unit = named.units[0];
        }
        value->units[0] = unit;
      }
      // True says that a subtable held the code, not that a character was found: without a usable
      // name the unit is still zero.
      return true;
    }
  }
  return false;
}

// Codes from 256 up are turned away because the code table is indexed directly. The text after the
// first dot must equal a suffix whole: "one.superior" adds 0x4004, while "one.superior.alt" adds
// nothing.
void VKPDFApplyGlyphNameFeatures(VKPDFPageObject *record, const VKPDFFont *font, uint16_t code) {
  if (record == nullptr || font == nullptr || code >= 256) return;
  const char *dot = std::strchr(font->codeTable[code].glyphName, '.');
  if (dot == nullptr) return;
  struct Feature {
    const char *suffix;
    int32_t bits;
  };
  // Some entries combine a bit of their own with a shared one: numerator and denominator also set
  // the 0x20 of "frac", and superior and inferior share 0x4.
  static const Feature kFeatures[] = {
      {"swash", 0x40},
      {"frac", 0x20},
      {"numerator", 0x10000 | 0x20},
      {"denominator", 0x20000 | 0x20},
      {"superior", 0x4000 | 0x4},
      {"inferior", 0x8000 | 0x4},
      {"sc", 0x80},
      {"ac", 0x10},
  };
  for (const Feature &feature : kFeatures) {
    if (std::strcmp(dot + 1, feature.suffix) == 0) {
      record->text.featureBits |= feature.bits;
      return;
    }
  }
}

// The point must not exceed 0x10FFFF. Below 0x10000 the second unit is left alone, so the caller
// clears the value beforehand.
void VKPDFSetUnicodeCodePoint(uint32_t point, VKPDFUnicodeValue *value) {
  if (point >= 0x10000) {
    // For 0x1F600 the remainder is 0xF600: its upper bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00.
    point -= 0x10000;
    value->units[0] = static_cast<uint16_t>(0xD800 + (point >> 10));
    value->units[1] = static_cast<uint16_t>(0xDC00 + (point & 0x3FF));
  } else {
    value->units[0] = static_cast<uint16_t>(point);
  }
}
