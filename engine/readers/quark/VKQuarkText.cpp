/*
 * Turns glyph names and 8-bit text from Quark files into Unicode, and converts between Mac OS
 * Roman and Windows-1252 bytes. Glyph names pass through a chain of look-ups, from exact table
 * matches to names parsed as numbers, and the first step that succeeds ends the search. Byte text
 * has one common route: bytes of little-endian files are first turned into Mac OS Roman, and the
 * Mac OS Roman table then gives the character. The glyph index and the Windows-to-Mac table are
 * function-local statics, built on first use and only read afterwards.
 */
#include "engine/readers/quark/VKQuarkText.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"
#include "engine/foundation/strings/VKMacRoman.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKTextEncoding.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "platform/TextEncodings.h"

namespace {

// The glyph list's row of a name (the first of equal names), or null. The
// index over the shared table is built once.
const VKPDFGlyphNameRow *findInGlyphList(const char *name) {
  // The keys are views of the table's own name strings, so the shared table has to stay in place
  // and unchanged as long as the index is used.
  static const std::unordered_map<std::string_view, const VKPDFGlyphNameRow *> index = [] {
    std::unordered_map<std::string_view, const VKPDFGlyphNameRow *> rows;
    for (const VKPDFGlyphNameRow *row = VKPDFGlyphListTable(); row->name[0] != 0; ++row) {
      // emplace leaves an existing key alone, which is what makes the first of equal names win;
      // assigning with [] would keep the last.
      rows.emplace(row->name, row);
    }
    return rows;
  }();
  const auto found = index.find(name);
  return found != index.end() ? found->second : nullptr;
}

// The first name table: the naming conventions' names and the "g" numbers
// of the glyph order Quark's fonts share. That order is a proprietary
// font's, carried by no installed package, so the table holds the rows
// known of it; every other name goes on to the glyph list, which holds the
// conventions' common names with the same values.
const VKPDFGlyphNameRow kFirstGlyphNames[] = {{".notdef", {0, 0, 0, 0}},
                                              {"space", {0x0020, 0, 0, 0}},
                                              {"exclam", {0x0021, 0, 0, 0}},
                                              {"twentyhangzhou", {0x5344, 0, 0, 0}},
                                              {"g1", {0x0020, 0, 0, 0}},
                                              {"g2", {0x0020, 0, 0, 0}},
                                              {"g6942", {0x0905, 0, 0, 0}},
                                              {"g38324", {0x9F9D, 0, 0, 0}},
                                              {"", {0, 0, 0, 0}}};

// The scan ends at the row with the empty name, so that row must stay last in the table, and an
// empty name can never match.
const VKPDFGlyphNameRow *findInFirstNames(const char *name) {
  for (const VKPDFGlyphNameRow *row = kFirstGlyphNames; row->name[0] != 0; ++row) {
    if (std::strcmp(row->name, name) == 0) return row;
  }
  return nullptr;
}

// A null row leaves units untouched, so a look-up can be passed in directly and a miss simply
// moves the caller on to its next step.
bool copyRow(const VKPDFGlyphNameRow *row, uint16_t units[4]) {
  if (row == nullptr) return false;
  for (int index = 0; index < 4; ++index) units[index] = row->units[index];
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits to the end of text; 0 when a non-digit or nothing follows.
int32_t decimalNumber(const char *text) {
  if (*text == 0) return 0;
  int64_t value = 0;
  for (; *text != 0; ++text) {
    if (!isDigit(*text)) return 0;
    // Growth stops once the value reaches the 32-bit limit, so the 64-bit sum cannot overflow, yet
    // the loop still reads on because a later non-digit must give 0. "9999999999" ends as
    // 0x7FFFFFFF.
    if (value < 0x7FFFFFFF) value = value * 10 + (*text - '0');
  }
  return value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(value);
}

// Windows-1252 bytes 0x80 .. 0xFF that have no Mac OS Roman character, and
// the Mac OS Roman bytes they stand for.
constexpr uint8_t kUnmatchedWindowsBytes[][2] = {
    {0x81, 0xB0}, {0x8A, 0xFF}, {0x8D, 0xB2}, {0x8E, 0xB3}, {0x8F, 0xB7},
    {0x90, 0xB8}, {0x9A, 0xB9}, {0x9D, 0xBA}, {0x9E, 0xBD}, {0xA4, 0xAD},
    {0xA6, 0xF5}, {0xAD, 0x2D}, {0xB2, 0xC5}, {0xB3, 0xC6}, {0xB9, 0xD7},
    {0xBC, 0xDA}, {0xBD, 0xDE}, {0xBE, 0xDF}, {0xD0, 0xF0}, {0xD7, 0xF9},
    {0xDD, 0xFA}, {0xDE, 0xFB}, {0xF0, 0xB6}, {0xFD, 0xFD}, {0xFE, 0xFE}};

// Built once from the platform's Windows-1252 and the Mac OS Roman table.
std::array<uint8_t, 128> buildWindowsToMac() {
  std::array<uint8_t, 128> table{};
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    // 0 means "no match yet". It cannot be mistaken for a result, because the fixed pairs hold no
    // 0 and a table match is at least 0x80.
    uint8_t mac = 0;
    for (const auto &pair : kUnmatchedWindowsBytes) {
      if (pair[0] == byte) mac = pair[1];
    }
    // Only bytes without a fixed pair are searched by character. For example, 0xE9 decodes to
    // U+00E9, which sits at index 0x0E of the upper half, so its Mac OS Roman byte is 0x8E.
    if (mac == 0) {
      const uint8_t source = static_cast<uint8_t>(byte);
      const auto text = ardix::platform::DecodeString(
          {&source, 1}, ardix::platform::kStringEncodingWindowsLatin1);
      if (text && text->size() == 1) {
        for (int index = 0; index < 128 && mac == 0; ++index) {
          if (kVKMacRomanUpperHalf[index] == (*text)[0]) mac = static_cast<uint8_t>(0x80 + index);
        }
      }
    }
    // A byte with neither a fixed pair nor a matching character keeps its own value, so the table
    // never holds 0.
    table[byte - 0x80] = mac != 0 ? mac : static_cast<uint8_t>(byte);
  }
  return table;
}

}  // namespace

int VKQuarkGlyphNameToUnicode(const char *name, uint16_t units[4]) {
  // Cleared before anything else, so a failed look-up leaves four zeros and the one-unit results
  // below need to set only units[0].
  for (int index = 0; index < 4; ++index) units[index] = 0;
  if (name == nullptr || *name == 0) return 0;
  // A row counts as found even when its units are all zero: ".notdef" returns 1 with units[0]
  // equal to 0. Callers have to check the units as well as the result.
  if (copyRow(findInFirstNames(name), units)) return 1;
  if (copyRow(findInGlyphList(name), units)) return 1;

  if (name[0] == 'u' || name[0] == 'U') {
    const char *digits = name + 1;
    // Both prefixes are accepted in either case. An ordinary name that starts with "u" also comes
    // through here; its first non-hex letter sets the value to 0 and the later steps still get
    // their turn.
    if ((name[1] == 'n' || name[1] == 'N') && (name[2] == 'i' || name[2] == 'I')) digits = name + 3;
    uint32_t value = 0;
    for (const char *c = digits; *c != 0; ++c) {
      const int digit = hexDigit(*c);
      if (digit < 0) {
        value = 0;
        break;
      }
      value = (value << 4 | static_cast<uint32_t>(digit)) & 0xFFFFFFu;
    }
    // A name beyond the first plane ("u1F600") gives its surrogate pair;
    // cut to 16 bits it would name an unrelated character. Lone surrogates
    // and values past U+10FFFF are no characters.
    if (value >= 0x10000 && value <= 0x10FFFF) {
      // For "u1F600" the offset is 0xF600: its upper bits 0x3D give 0xD83D and its low ten bits
      // 0x200 give 0xDE00.
      const uint32_t offset = value - 0x10000;
      units[0] = static_cast<uint16_t>(0xD800 + (offset >> 10));
      units[1] = static_cast<uint16_t>(0xDC00 + (offset & 0x3FF));
      return 1;
    }
    if (value != 0 && value <= 0xFFFF && (value < 0xD800 || value > 0xDFFF)) {
      units[0] = static_cast<uint16_t>(value);
      return 1;
    }
  }

  // "A.sc" is looked up as "A" and "a_.alt" as "a". A name that starts with the dot has an empty
  // base and is skipped.
  if (const char *dot = std::strchr(name, '.'); dot != nullptr) {
    std::string base(name, static_cast<size_t>(dot - name));
    if (!base.empty() && base.back() == '_') base.pop_back();
    if (!base.empty() && copyRow(findInGlyphList(base.c_str()), units)) return 1;
  }

  if (name[0] == 'M' && name[1] == 'T' && isDigit(name[2])) {
    int32_t value = 0;
    // Reading stops at the first non-digit, so text after the number is ignored. The mask keeps
    // the running value small enough that the next multiplication cannot overflow.
    for (const char *c = name + 2; isDigit(*c); ++c) value = (value * 10 + (*c - '0')) & 0xFFFFFF;
    units[0] = static_cast<uint16_t>(value);
    return 1;
  }
  return 0;
}

// 0 stands both for "no number" and for a number that really is 0, as in "gid0". The whole rest of
// the name must be digits, so "gid4x" gives 0.
int32_t VKQuarkGlyphNumberFromName(const char *name) {
  if (name == nullptr) return 0;
  if (std::strncmp(name, "gid", 3) == 0 || std::strncmp(name, "cid", 3) == 0)
    return decimalNumber(name + 3);
  // The digit test keeps ordinary names that begin with "s", such as "space", from being read as
  // numbers.
  if (name[0] == 's' && isDigit(name[1])) return decimalNumber(name + 1);
  return 0;
}

int VKQuarkIsBlankGlyphName(const char *name) {
  static const char *const kBlankNames[] = {".notdef",
                                            "space",
                                            "nobreakspace",
                                            "enquad",
                                            "emquad",
                                            "enspace",
                                            "emspace",
                                            "figurespace",
                                            "punctuationspace",
                                            "thinspace",
                                            "hairspace",
                                            "zerowidthspace",
                                            "zerowidthnonjoiner",
                                            "zerowidthjoiner",
                                            "zerowidthnobreak",
                                            "uni0020",
                                            "uni00A0",
                                            "uni2000",
                                            "uni2001",
                                            "uni2002",
                                            "uni2003",
                                            "uni2004",
                                            "uni2005",
                                            "uni2006",
                                            "uni2007",
                                            "uni2008",
                                            "uni2009",
                                            "uni200A",
                                            "uni200B",
                                            "uni200C",
                                            "uniFEFF"};
  if (name == nullptr) return 0;
  for (const char *blank : kBlankNames) {
    // The match is on exact spelling, including case, and not on the character a name stands for;
    // another spelling needs its own entry in the list.
    if (std::strcmp(name, blank) == 0) return 1;
  }
  return 0;
}

uint16_t VKMacRomanCodeForUnicode(uint16_t unit) {
  if (unit < 255) return unit;
  for (int index = 0; index < 128; ++index) {
    if (kVKMacRomanUpperHalf[index] == unit) return static_cast<uint16_t>(0x80 + index);
  }
  return unit == 255 ? unit : 0x7E;
}

uint8_t VKWinAnsiToMacRoman(uint8_t byte) {
  static const std::array<uint8_t, 128> table = buildWindowsToMac();
  return byte < 0x80 ? byte : table[byte - 0x80];
}

uint16_t VKQuarkPictByteToUnicode(uint16_t code, uint16_t byteOrder) {
  if (code == 0xFFFD || code > 255 || code < 128) return 0;
  // These codes are settled before the byte order is looked at, so they give the same character in
  // both kinds of file. 165 is a bullet even in a little-endian file, where Windows-1252 has the
  // yen sign.
  switch (code) {
    case 145:
      return 0x2018;
    case 146:
      return 0x2019;
    case 147:
      return 0x201C;
    case 148:
      return 0x201D;
    case 160:
      return 0x20;
    case 165:
      return 0x2022;
    default:
      break;
  }
  uint8_t byte = static_cast<uint8_t>(code);
  // Code 0x80 of a little-endian file becomes Mac OS Roman 0xDB and then U+20AC; in a big-endian
  // file it is read directly as U+00C4.
  if (byteOrder == kVKQuarkLittleEndian) byte = VKWinAnsiToMacRoman(byte);
  return VKMacRomanToUnicode(byte);
}

VKString *VKQuarkTextToString(const vkReader::QuarkDocument *document, const uint8_t *bytes,
                              int64_t length, uint32_t encoding) {
  return VKQuarkTextToString(document != nullptr ? document->quarkFileManager() : nullptr, document,
                             bytes, length, encoding);
}

VKString *VKQuarkTextToString(const vkReader::QuarkFileMgr *manager,
                              const vkReader::VKDocument *document, const uint8_t *bytes,
                              int64_t length, uint32_t encoding) {
  // Null bytes or a negative length become an empty text, so the loop below never reads the
  // pointer and the caller still gets a string.
  if (bytes == nullptr || length < 0) length = 0;
  // The flag fills in only for a missing encoding; one passed by the caller is kept.
  if (encoding == 0 && manager != nullptr &&
      (manager->documentSettings.readerFlags & vkReader::kQuarkMarkerXPRa) != 0) {
    encoding = ardix::platform::kStringEncodingMacJapanese;
  }
  if (encoding != 0 && length > 0) {
    if (VKString *text = VKStringFromEncodedBytes(bytes, length, encoding)) {
      if (text->length() > 0) return text;
      // An empty conversion result is released here because the byte-by-byte mapping below makes a
      // new string in its place.
      text->release();
    }
  }
  // When there is a manager, its byte order decides alone; the document's is read only without
  // one.
  const bool windows = manager != nullptr
                           ? manager->byteOrder == kVKQuarkLittleEndian
                           : document != nullptr && document->byteOrder == kVKQuarkLittleEndian;
  std::u16string units;
  units.reserve(static_cast<size_t>(length));
  for (int64_t index = 0; index < length; ++index) {
    uint8_t byte = bytes[index];
    if (byte >= 0x80 && windows) byte = VKWinAnsiToMacRoman(byte);
    units.push_back(VKMacRomanToUnicode(byte));
  }
  return new VKString(units.data(), static_cast<int64_t>(units.size()));
}
