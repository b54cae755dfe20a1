// The fonts of a vector picture: the font table behind the fonts marker,
// embedded font programs opened through the platform's font services,
// system fonts found by name, encoding differences, ToUnicode CMaps, and the
// mapping of text-run codes to glyph ids or Mac OS Roman characters.

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/readers/quark/VKQuarkText.h"
#include "engine/readers/quark/vector/VKQuarkVectorPicture.h"
#include "platform/text/Font.h"
#include "platform/text/InstalledFonts.h"

namespace vkReader {
namespace {

// Walks a font table entry by entry and turns each entry into a VKQuarkPictFont that text runs are
// later mapped through. VKQuarkReadPictFonts steps over the blocks ahead of the table, then a
// FontEntryReader moves through each entry as a small state machine, collecting the name, codes,
// differences, CMap and font program. The glyph lists are built last, embedded program first,
// because that pass decides whether the system font lookup may run. VKQuarkMapPictText then
// rewrites a run's codes in place and answers which kind they have become. Damaged input ends the
// reading early and keeps the fonts already stored.
constexpr int32_t kTYP3 = VKQuarkPictCode("TYP3");
constexpr int32_t kBFPT = VKQuarkPictCode("BFPT");
constexpr int32_t kT42P = VKQuarkPictCode("T42P");
constexpr int32_t kTYP2 = VKQuarkPictCode("TYP2");
constexpr int32_t kVT42 = VKQuarkPictCode("VT42");
constexpr int32_t kPRXY = VKQuarkPictCode("PRXY");
constexpr size_t kMaxNameLength = 63;
// A longer token is not lost but split: the tokenizer stops at this size and the next call carries
// on from the same place.
constexpr size_t kMaxCMapToken = 1024;
// Glyph ids are 16-bit: a font claiming more glyphs is read up to that.
constexpr int64_t kMaxGlyphs = int64_t{1} << 16;

// The length is compared first, so text shorter than the prefix is refused without reading past
// end.
bool startsWithIgnoringCase(const uint8_t *text, const uint8_t *end, const char *prefix) {
  const size_t length = std::strlen(prefix);
  if (end - text < static_cast<ptrdiff_t>(length)) return false;
  for (size_t i = 0; i < length; ++i)
    if (std::tolower(text[i]) != std::tolower(static_cast<unsigned char>(prefix[i]))) return false;
  return true;
}

// A zero byte separates tokens just as a blank does.
bool isCMapSpace(uint8_t c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == 0; }

// Font names, glyph names and the CMap ordering all pass through here. Glyph names from the
// differences and from a font are cut alike, so they still compare equal in VKQuarkMapPictText.
std::string cut(std::string name) {
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  return name;
}

}  // namespace

// Drops a subset prefix of six capitals and a plus sign, then turns commas, and extraChar unless
// it is 0, into spaces: "ABCDEF+Arial,Bold" becomes "Arial Bold". The minimum of 8 characters
// means that removing the 7-character prefix never leaves an empty name.
std::string VKQuarkCleanFontName(const std::string &name, char extraChar) {
  std::string clean = name;
  if (clean.size() >= 8 && clean[6] == '+' &&
      std::all_of(clean.begin(), clean.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
    clean.erase(0, 7);
  for (char &c : clean)
    if (c == ',' || (extraChar != 0 && c == extraChar)) c = ' ';
  return clean;
}

// A null result means no installed font has this name; VKQuarkMakePictFontGlyphs uses that to try
// a second spelling.
std::shared_ptr<ardix::platform::Font> VKQuarkFindSystemFont(const std::string &name) {
  std::optional<ardix::platform::FontDescriptor> descriptor =
      ardix::platform::InstalledFontForName(name);
  if (!descriptor) return nullptr;
  return ardix::platform::Font::FromDescriptor(*descriptor, 1);
}

// The text must be hex digits, as they are not checked here. Only the low 16 bits survive, so
// "1F600" gives 0xF600, and empty text gives 0.
void VKQuarkHexToUInt16(const std::string &text, uint16_t *value) {
  uint16_t result = 0;
  for (char c : text) {
    int digit = c - '0';
    if (c >= 'A' && c <= 'Z')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'z')
      digit = c - 'a' + 10;
    result = static_cast<uint16_t>(result * 16 + digit);
  }
  *value = result;
}

// Cuts the text into groups of four digits, one UTF-16 unit each: "D83DDE00" gives D83D, DE00, 0,
// 0. Digits past the sixteenth are ignored. Units without digits are zero, which matters because
// VKQuarkMapPictText compares all four units with a glyph's.
void VKQuarkHexToUnicodeUnits(const std::string &text, uint16_t units[4]) {
  std::fill(units, units + 4, 0);
  for (size_t group = 0; group < 4 && group * 4 < text.size(); ++group)
    VKQuarkHexToUInt16(text.substr(group * 4, 4), &units[group]);
}

// Takes one token and leaves position behind it. The brackets of hex strings and the outer
// parentheses of text strings are dropped, so "<0041>" arrives as 0041. The token can be empty,
// for a stray ">" or at the end of the text, so callers must be ready for that; each call that
// starts before end still moves forward, which is what lets their loops finish.
void VKQuarkCMapNextToken(const uint8_t **position, const uint8_t *end, std::string *token,
                          bool digitsOnly) {
  token->clear();
  const uint8_t *p = *position;
  while (p < end && isCMapSpace(*p)) ++p;
  int nesting = 0;
  bool started = false;  // a character was taken (dropped "<" aside)
  while (p < end && token->size() < kMaxCMapToken) {
    const uint8_t c = *p;
    // Inside parentheses nothing but the parentheses themselves has a meaning, so blanks and
    // brackets are kept. Inner pairs stay in the token and only the closing one is dropped:
    // "(a(b)c)" gives a(b)c.
    if (nesting > 0) {
      ++p;
      if (c == '(') ++nesting;
      if (c == ')' && --nesting == 0) break;
      token->push_back(static_cast<char>(c));
      continue;
    }
    if (isCMapSpace(c)) {
      ++p;
      const bool allDigits =
          std::all_of(token->begin(), token->end(), [](char d) { return d >= '0' && d <= '9'; });
      // With digitsOnly a space does not end a token made of decimal digits so far, so "<0041
      // 0042>" is read as the single destination 00410042. Other white space still ends it, and
      // the first character that is not a digit switches the joining off.
      if (digitsOnly && c == ' ' && allDigits) continue;
      break;
    }
    if (c == '<') {
      if (!started && token->empty()) {
        if (p + 1 < end && p[1] == '<') {
          *token = "<<";
          p += 2;
          break;
        }
        ++p;
        continue;
      }
      break;
    }
    if (c == '>') {
      if (token->empty() && p + 1 < end && p[1] == '>') {
        *token = ">>";
        p += 2;
        break;
      }
      // The ">>" is left unread so that the next call can report it as a token of its own.
      if (!token->empty() && p + 1 < end && p[1] == '>') break;
      ++p;
      break;
    }
    if (c == '[' || c == ']') {
      if (token->empty()) {
        token->push_back(static_cast<char>(c));
        ++p;
      }
      break;
    }
    // A slash starts a new name even without a blank before it, so "/A/B" gives two tokens.
    if (c == '/' && !token->empty()) break;
    if (c == '(') {
      ++p;
      nesting = 1;
      started = true;
      continue;
    }
    ++p;
    started = true;
    token->push_back(static_cast<char>(c));
    if (c < '0' || c > '9') digitsOnly = false;
  }
  *position = p;
}

// Adds to the font's code tables, and does nothing unless the first token is "/CIDInit". The
// tables are not cleared first, so a second CMap for the same font adds to the first. The end
// markers are tested inside the lists too, so a list without its closing word does not read on
// past the end of the CMap.
void VKQuarkParseToUnicodeCMap(const uint8_t *text, const uint8_t *end, VKQuarkPictFont *font) {
  if (text == nullptr || end <= text) return;
  const uint8_t *p = text;
  std::string token;
  VKQuarkCMapNextToken(&p, end, &token, false);
  if (token != "/CIDInit") return;
  int32_t bytesPerCode = 2;
  auto ends = [](const std::string &t) {
    return t == "endcmap" || t == "%%EndResource" || t == "%%EOF";
  };
  while (p < end) {
    VKQuarkCMapNextToken(&p, end, &token, false);
    if (token.empty()) continue;
    if (ends(token)) return;
    if (token == "/Ordering") {
      VKQuarkCMapNextToken(&p, end, &token, false);
      font->ordering = cut(token);
      // The width is set ahead of the code space ranges, which fill it in only while it is still
      // 0.
      if (token == "T42UV") font->codeWidth = 2;
    } else if (token == "begincodespacerange") {
      while (p < end) {
        VKQuarkCMapNextToken(&p, end, &token, false);
        if (token == "endcodespacerange" || ends(token)) break;
        // Two hex digits make one byte, so "<0000> <FFFF>" gives 2 and "<00> <FF>" gives 1. When
        // the ranges differ in width, the last token decides.
        if (!token.empty()) bytesPerCode = static_cast<int32_t>(token.size() / 2);
      }
      if (ends(token)) return;
      if (font->codeWidth == 0) font->codeWidth = bytesPerCode;
      VKQuarkCMapNextToken(&p, end, &token, false);
    } else if (token == "beginbfchar") {
      font->hasToUnicode = 1;
      while (p < end) {
        VKQuarkCMapNextToken(&p, end, &token, false);
        if (token.empty()) continue;
        if (token == "endbfchar" || ends(token)) break;
        // A code written with two digits, such as "<41>", shows that codes are one byte wide,
        // whatever the code space range said.
        if (font->codeWidth > 1 && token.size() == 2) font->codeWidth = 1;
        VKQuarkPictFont::SingleCode entry;
        VKQuarkHexToUInt16(token, &entry.code);
        VKQuarkCMapNextToken(&p, end, &token, true);
        if (ends(token)) return;
        VKQuarkHexToUnicodeUnits(token, entry.destination);
        font->singleCodes.push_back(entry);
      }
      if (ends(token)) return;
    } else if (token == "beginbfrange") {
      font->hasToUnicode = 1;
      while (p < end) {
        VKQuarkCMapNextToken(&p, end, &token, false);
        if (token.empty()) continue;
        if (token == "endbfrange" || ends(token)) break;
        if (font->codeWidth == 0) font->codeWidth = static_cast<int32_t>(token.size() / 2);
        VKQuarkPictCodeRange range;
        uint16_t value = 0;
        VKQuarkHexToUInt16(token, &value);
        range.low = value;
        VKQuarkCMapNextToken(&p, end, &token, false);
        VKQuarkHexToUInt16(token, &value);
        range.high = value;
        VKQuarkCMapNextToken(&p, end, &token, true);
        if (ends(token)) return;
        // A bracket opens a list with one destination for each code in turn, counted from low.
        // Without it the single destination is that of low, and later codes count up from its
        // first unit, the only one kept.
        if (token == "[") {
          range.isArray = true;
          while (p < end) {
            VKQuarkCMapNextToken(&p, end, &token, true);
            if (token == "]" || ends(token)) break;
            if (token.empty()) continue;
            std::array<uint16_t, 4> units{};
            VKQuarkHexToUnicodeUnits(token, units.data());
            range.destinations.push_back(units);
          }
        } else {
          uint16_t units[4];
          VKQuarkHexToUnicodeUnits(token, units);
          range.start = units[0];
        }
        font->codeRanges.push_back(std::move(range));
        // An end marker met inside the bracketed list stops the parsing only here, after the
        // destinations read so far have been stored.
        if (ends(token)) return;
      }
      if (ends(token)) return;
    }
  }
}

// Reads a binary form of an encoding's differences: a bracket holds a starting code as big-endian
// bytes, and each name in angle brackets after it takes the next code. With the bytes 0 and 32 in
// the bracket, "<space><exclam>" gives code 32 to space and 33 to exclam. Bytes outside both forms
// are skipped.
void VKQuarkReadFontDifferences(const uint8_t *text, int64_t length, VKQuarkPictFont *font) {
  if (text == nullptr || length <= 0) return;
  const uint8_t *end = text + length;
  int32_t code = 0;
  for (const uint8_t *p = text; p < end;) {
    if (*p == '[') {
      ++p;
      uint32_t value = 0;
      while (p < end && *p != ']') value = value << 8 | *p++;
      code = static_cast<int32_t>(value & 0x7FFFFFFF);
      if (p < end) ++p;
    } else if (*p == '<') {
      ++p;
      std::string name;
      while (p < end && (std::isalnum(*p) || *p == '.' || *p == '_'))
        name.push_back(static_cast<char>(*p++));
      if (p < end && *p == '>') ++p;
      VKQuarkPictGlyph glyph;
      glyph.name = cut(name);
      // The differences name a glyph without saying where it lies in the font, so no id is known
      // yet.
      glyph.glyphId = -1;
      glyph.code = code++;
      VKQuarkGlyphNameToUnicode(glyph.name.c_str(), glyph.unicode);
      font->differences.push_back(std::move(glyph));
    } else {
      ++p;
    }
  }
}

// Builds the glyph list from the embedded program, or from an installed font when bySystemName is
// not 0. The system pass needs namesToUnicode to be 1, which the embedded pass sets once it finds
// a name with a known Unicode value, so the embedded pass must run first. Returns 1 only when a
// font was opened and its list stored.
int VKQuarkMakePictFontGlyphs(VKQuarkPictFont *font, int bySystemName) {
  if (font == nullptr || font->name.empty()) return 0;
  std::shared_ptr<ardix::platform::Font> made;
  if (bySystemName != 0) {
    if (font->namesToUnicode != 1) return 0;
    std::string clean = VKQuarkCleanFontName(font->name, 0);
    made = VKQuarkFindSystemFont(clean);
    if (!made) {
      // The second try also replaces hyphens, so "Arial-Bold" is looked up as "Arial Bold". The
      // spelling that succeeded is kept in systemName.
      clean = VKQuarkCleanFontName(font->name, '-');
      made = VKQuarkFindSystemFont(clean);
    }
    if (made) font->systemName = cut(clean);
  } else if (!font->program.empty()) {
    made = ardix::platform::Font::FromData(font->program, 1);
  }
  if (!made) return 0;
  std::vector<VKQuarkPictGlyph> glyphs;
  const int64_t count = std::min(made->glyphCount(), kMaxGlyphs);
  bool namesMap = false;
  for (int64_t g = 0; g < count; ++g) {
    const uint32_t id = static_cast<uint32_t>(g);
    const std::string name = made->glyphName(id);
    const auto box = made->glyphBoundsSize(id);
    const bool inked = box && box->first > 0 && box->second > 0;
    // Glyphs that draw nothing are left out, except those whose name marks them as blank, since a
    // space has to stay mappable.
    if (!inked && !VKQuarkIsBlankGlyphName(name.c_str())) continue;
    VKQuarkPictGlyph glyph;
    glyph.name = cut(name);
    glyph.glyphId = static_cast<int32_t>(id);
    if (VKQuarkGlyphNameToUnicode(glyph.name.c_str(), glyph.unicode) != 0) {
      if (glyph.name != ".notdef") {
        glyph.code = static_cast<int32_t>(id);
        if (bySystemName == 0) namesMap = true;
      }
      // One Mac OS Roman code can stand for one unit only, so glyphs that spell several, such as a
      // ligature, get none.
      if (glyph.unicode[1] == 0) glyph.macRoman = VKMacRomanCodeForUnicode(glyph.unicode[0]);
    } else if (bySystemName != 0) {
      // A single name without a Unicode value rules out the whole system font. The name stored
      // above is cleared too, because the preview's text drawing takes a non-empty systemName as
      // part of its sign that the system font can be used.
      font->systemName.clear();
      return 0;
    } else {
      glyph.code = VKQuarkGlyphNumberFromName(glyph.name.c_str());
    }
    glyphs.push_back(std::move(glyph));
  }
  if (bySystemName != 0) {
    font->systemFont = std::move(made);
    font->systemGlyphs = std::move(glyphs);
  } else {
    if (namesMap) font->namesToUnicode = 1;
    font->embeddedFont = std::move(made);
    font->embeddedGlyphs = std::move(glyphs);
    font->hasEmbeddedGlyphs = true;
  }
  return 1;
}

// The flag goes together with the list, because VKQuarkMapPictText decides by the flag alone
// whether to produce glyph ids. Names, code tables and the font program stay.
void VKQuarkReleasePictFontRefs(VKQuarkPictFont *font) {
  font->embeddedGlyphs.clear();
  font->hasEmbeddedGlyphs = false;
  font->systemGlyphs.clear();
  font->embeddedFont.reset();
  font->systemFont.reset();
}

// Single codes win over ranges, and the first fitting entry wins within each. A range that starts
// at code 0x20 with destination 0x41 maps 0x22 to 0x43. When nothing fits, the result is 0 and the
// first unit is a question mark.
int VKQuarkPictFontMapCode(const VKQuarkPictFont *font, uint16_t code, uint16_t units[4]) {
  if (font->singleCodes.empty() && font->codeRanges.empty()) {
    units[0] = '?';
    return 0;
  }
  for (const auto &single : font->singleCodes) {
    if (single.code == code) {
      std::copy(single.destination, single.destination + 4, units);
      return 1;
    }
  }
  for (const auto &range : font->codeRanges) {
    if (range.low <= code && code <= range.high) {
      const size_t offset = static_cast<size_t>(code - range.low);
      if (range.isArray) {
        if (offset < range.destinations.size())
          std::copy(range.destinations[offset].begin(), range.destinations[offset].end(), units);
      } else {
        units[0] = static_cast<uint16_t>(range.start + offset);
      }
      return 1;
    }
  }
  units[0] = '?';
  return 0;
}

// Rewrites the codes in place and answers what they now are. An empty run is plain text, and a run
// without a font keeps its codes and counts as Mac OS Roman. The answer covers the whole run: once
// one code has fallen back to Mac OS Roman, the loop does not return to glyph ids.
int32_t VKQuarkMapPictText(const VKQuarkPictFont *font, std::vector<uint16_t> *codes,
                           int32_t byteOrder) {
  if (codes == nullptr || codes->empty()) return kVKQuarkOpText;
  if (font == nullptr) return kVKQuarkOpMacRoman;
  const bool glyphTable = font->hasEmbeddedGlyphs;
  int32_t kind = glyphTable ? kVKQuarkOpGlyphIds : kVKQuarkOpMacRoman;
  int32_t referenceKind = font->textKind;
  const uint16_t order = static_cast<uint16_t>(byteOrder);
  auto byteToUnicode = [&](uint32_t c) -> uint32_t {
    // Only the upper half of the byte range depends on the encoding. Zero means there is no other
    // reading, also when the conversion gives back the same value.
    if (c < 128 || c > 255) return 0;
    const uint16_t unicode = VKQuarkPictByteToUnicode(static_cast<uint16_t>(c), order);
    return unicode != 0 && unicode != c ? unicode : 0;
  };
  for (uint16_t &stored : *codes) {
    uint32_t c = stored;
    // Zeros here would equal a glyph whose four units are all zero, so a code without a CMap entry
    // starts from 0xFFFF instead.
    uint16_t u[4] = {0xFFFF, 0, 0, 0};
    if (font->hasToUnicode != 0) {
      const int found = VKQuarkPictFontMapCode(font, stored, u);
      if (font->namesToUnicode == 0) {
        // A code the map names is text already; only a code it does not
        // name is a byte of the font's encoding. (Reading a mapped "é",
        // U+00E9, as a Mac OS Roman byte would show "È".)
        if (found != 0) {
          c = u[0];
        } else if (const uint32_t alt = byteToUnicode(c)) {
          c = alt;
        }
        stored = VKMacRomanCodeForUnicode(static_cast<uint16_t>(c));
        kind = kVKQuarkOpMacRoman;
        continue;
      }
      // The failed lookup has written a question mark, which would otherwise match the font's
      // question mark glyph.
      if (found == 0) u[0] = 0xFFFF;
    }
    const VKQuarkPictGlyph *difference = nullptr;
    for (const VKQuarkPictGlyph &glyph : font->differences) {
      if (glyph.code == static_cast<int32_t>(c)) {
        // From here on the code is the character the difference names, while the difference itself
        // is kept so that a glyph can also be matched by name.
        if (glyph.unicode[0] != 0) c = glyph.unicode[0];
        difference = &glyph;
        break;
      }
    }
    const uint32_t alt = byteToUnicode(c);
    if (!glyphTable) {
      stored = VKMacRomanCodeForUnicode(static_cast<uint16_t>(alt != 0 ? alt : c));
      kind = kVKQuarkOpMacRoman;
      continue;
    }
    const VKQuarkPictGlyph *match = nullptr;
    for (const VKQuarkPictGlyph &glyph : font->embeddedGlyphs) {
      // Any one of the tests is enough, and the first glyph in table order that passes one is
      // taken, so the order of embeddedGlyphs affects the result.
      if (glyph.code == static_cast<int32_t>(c) ||
          std::equal(glyph.unicode, glyph.unicode + 4, u) ||
          (glyph.unicode[0] != 0 &&
           (glyph.unicode[0] == c || (alt != 0 && glyph.unicode[0] == alt))) ||
          (difference != nullptr && glyph.name == difference->name)) {
        match = &glyph;
        break;
      }
    }
    if (match != nullptr) {
      uint32_t id = 0;
      // The id is asked from the font by name; a name the font does not know gives glyph 0.
      if (font->embeddedFont)
        id = font->embeddedFont->glyphForName(match->name.c_str()).value_or(0);
      if (referenceKind == 0) referenceKind = kind;
      if (!(referenceKind != kind && kind == kVKQuarkOpMacRoman)) {
        stored = static_cast<uint16_t>(id);
        continue;
      }
      c = id;
    }
    if (font->namesToUnicode == 0) {
      stored = VKMacRomanCodeForUnicode(static_cast<uint16_t>(alt != 0 ? alt : c));
      kind = kVKQuarkOpMacRoman;
      if (referenceKind == 0) referenceKind = kVKQuarkOpMacRoman;
    } else {
      stored = static_cast<uint16_t>(c);
    }
  }
  return kind;
}

namespace {

// Reads the entries of the font table; see VKQuarkReadPictFonts.
class FontEntryReader {
 public:
  FontEntryReader(VKQuarkVectorPicture *picture, int64_t tableStart)
      : picture_(picture), bytes_(picture->bytes), tableStart_(tableStart) {}

  // Reads one entry from position; false when the whole table must end.
  bool read(int64_t position, int64_t limit, int64_t *next) {
    // From format version 3328 on, the entry's length follows 16 bytes instead of 32. A length
    // with its top byte set, that is 16777216 or more, is then taken as the end of the usable
    // table.
    const int32_t version = picture_->request != nullptr ? picture_->request->formatVersion : 0;
    int64_t q = position + (version >= 3328 ? 16 : 32);
    const int32_t length = bytes_.i32(q);
    if (version >= 3328 && (static_cast<uint32_t>(length) & 0xFF000000u) != 0) return false;
    if (length < 0 || !bytes_.has(q, 8)) return false;
    const int64_t body = q + 8;
    // The readable part is clipped to the table, but next is not, so an entry that claims to run
    // past the table ends the caller's loop.
    entryEnd_ = std::min(body + length, limit);
    *next = body + length;
    q = body;
    const int32_t nameLength = bytes_.i32(q);
    if (nameLength < 1 || nameLength > 64 || !bytes_.has(q + 4, nameLength)) return false;
    font_ = VKQuarkPictFont{};
    std::string name(reinterpret_cast<const char *>(bytes_.data() + q + 4),
                     static_cast<size_t>(nameLength));
    name.resize(std::strlen(name.c_str()));
    font_.name = cut(name);
    q += 4 + nameLength + 44;
    while (inRange(q) && bytes_.i32(q) == kPRXY) q += 36;
    // The entry's length is already known, so a bad header costs only this font and the next entry
    // can still be read.
    if (!header(&q)) return true;  // dropped
    programRead_ = false;
    run(q);
    VKQuarkMakePictFontGlyphs(&font_, 0);
    VKQuarkMakePictFontGlyphs(&font_, 1);
    picture_->fonts.push_back(std::move(font_));
    return true;
  }

 private:
  // Each step expects q at the start of its own part. The tag leads to the encoding part or
  // straight to the program, the encoding part leads to a CMap, a program or a descendant font,
  // and any part that does not fit leads to finish.
  enum class Step { tag, bfpt, cmapSearch, programChunk, program, descendant, finish };

  // Promises only that the byte at q lies in the entry, not that a longer value starting there
  // does.
  bool inRange(int64_t q) const { return q >= tableStart_ && q < entryEnd_; }

  // 4 bytes, code, 20 bytes, two counted blocks, 48 bytes.
  bool header(int64_t *q) {
    *q += 4;
    font_.code = bytes_.i32(*q);
    *q += 4;
    return blocks(q);
  }
  // Shared by the entry's header and the descendant font, which have the same layout. With both
  // blocks empty it moves on 20 + 4 + 4 + 48 = 76 bytes.
  bool blocks(int64_t *q) {
    *q += 20;
    for (int i = 0; i < 2; ++i) {
      const int32_t length = bytes_.i32(*q);
      if (length < 0 || !inRange(*q)) return false;
      *q += 4 + int64_t{length};
    }
    *q += 48;
    return inRange(*q);
  }

  // Stopping early is no failure: whatever font_ holds by then is kept, and read still stores the
  // font.
  void run(int64_t q) {
    Step step = Step::tag;
    int32_t encodingLength = 0;
    // A damaged entry could lead from the descendant path back to the tag
    // and round again; a sound one takes far fewer than 16 steps.
    for (int guard = 0; guard < 16 && step != Step::finish; ++guard) {
      switch (step) {
        case Step::tag: {
          font_.tag = bytes_.i32(q);
          q += 4;
          if (font_.tag == kTYP3) {
            step = Step::finish;
            break;
          }
          // This tag is a wrapper: the tag that counts comes after four further bytes.
          if (font_.tag == kVT42) {
            q += 4;
            font_.tag = bytes_.i32(q);
            q += 4;
          }
          step = font_.tag == kBFPT ? Step::bfpt : Step::program;
          break;
        }
        case Step::bfpt: {
          q += 12;
          encodingLength = bytes_.i32(q);
          q += 4;
          // The length is compared with the room left rather than added to q first, and the same
          // form guards the program's length below.
          if (!inRange(q) || encodingLength < 0 || encodingLength > entryEnd_ - q) {
            step = Step::finish;
            break;
          }
          // A differences block starts with a bracket and the zero high byte of its first code;
          // other encoding data is skipped by its length.
          if (encodingLength != 0 && bytes_.u8(q) == '[' && bytes_.u8(q + 1) == 0 &&
              q + encodingLength < entryEnd_)
            VKQuarkReadFontDifferences(bytes_.data() + q, encodingLength, &font_);
          q += encodingLength + 628;
          if (!inRange(q)) {
            step = Step::finish;
            break;
          }
          const int32_t x = bytes_.i32(q);
          if (x == 1) {
            q += 44;
            step = Step::programChunk;
          } else if (x == 2) {
            q += 44;
            step = Step::cmapSearch;
          } else if (isADWC(q)) {
            step = Step::descendant;
          } else {
            step = Step::cmapSearch;
          }
          break;
        }
        case Step::descendant: {
          q += 4;
          if (!inRange(q)) {
            step = Step::finish;
            break;
          }
          if (bytes_.u8(q) != 0) {
            q += 1071;
            if (!inRange(q)) {
              step = Step::finish;
              break;
            }
            const int32_t v = bytes_.i32(q);
            if (v == 2) {
              // The descendant font's code replaces the one from the entry's header, and the steps
              // start again at the descendant's own tag.
              font_.descendantValue = font_.code = bytes_.i32(q + 4);
              q += 8;
              step = blocks(&q) ? Step::tag : Step::finish;
            } else if (v == kT42P) {
              q += 4;
              step = Step::program;
            } else {
              step = Step::cmapSearch;
            }
            break;
          }
          if (bytes_.i32(q) == 0 || !inRange(q + 37)) {
            step = Step::finish;
            break;
          }
          const int32_t w = bytes_.i32(q + 1);
          if (w == 1 || w == 2) {
            q += 37;
          } else {
            // Looks for the name "Identity" behind its length of 8, together 12 bytes, which is
            // why the search stops 12 bytes before the entry's end.
            while (q + 12 <= entryEnd_) {
              if (bytes_.i32(q) == 8 && std::memcmp(bytes_.data() + q + 4, "Identity", 8) == 0)
                break;
              q += bytes_.i32(q) == 8 ? 4 : 1;
            }
            if (q + 12 > entryEnd_) {
              step = Step::finish;
              break;
            }
            q += 12 + 48;
          }
          step = Step::cmapSearch;
          break;
        }
        // Searches byte by byte for the CMap, since its distance from q is not known. If a "%!PS"
        // is passed on the way, the number before the last one is used as the length; otherwise it
        // is the number right before "/CIDInit".
        case Step::cmapSearch: {
          int64_t postScriptLength = -1;
          int64_t at = std::max(q, tableStart_);
          bool found = false;
          for (; at + 8 <= entryEnd_; ++at) {
            if (std::memcmp(bytes_.data() + at, "%!PS", 4) == 0)
              postScriptLength = bytes_.i32(at - 4);
            if (std::memcmp(bytes_.data() + at, "/CIDInit", 8) == 0) {
              found = true;
              break;
            }
          }
          if (!found) {
            step = Step::finish;
            break;
          }
          int64_t cmapLength = postScriptLength >= 0 ? postScriptLength : bytes_.i32(at - 4);
          if (postScriptLength < 0 && cmapLength == 0x0A25250A)
            cmapLength = int64_t{bytes_.i32(at - 25)} - 21;
          int64_t textEnd = at + std::max<int64_t>(cmapLength, 0);
          // A length that is negative or too large does not discard the CMap; the parser gets the
          // rest of the entry and stops at the end marker.
          if (textEnd > entryEnd_ || cmapLength < 0) textEnd = entryEnd_;
          const uint8_t *text = bytes_.data() + at;
          if (startsWithIgnoringCase(text, bytes_.data() + textEnd, "/CIDInit"))
            VKQuarkParseToUnicodeCMap(text, bytes_.data() + textEnd, &font_);
          q = textEnd + 48;
          step = inRange(q) ? Step::programChunk : Step::finish;
          break;
        }
        case Step::programChunk: {
          if (bytes_.i32(q) == kT42P) {
            font_.tag = kT42P;
            step = Step::program;
            break;
          }
          const uint8_t *text = bytes_.data() + std::min(q, entryEnd_);
          if (inRange(q) && startsWithIgnoringCase(text, bytes_.data() + entryEnd_, "/CIDInit")) {
            const int64_t length = std::clamp<int64_t>(encodingLength, 0, entryEnd_ - q);
            VKQuarkParseToUnicodeCMap(text, text + length, &font_);
            q += length + 48;
            if (inRange(q) && bytes_.i32(q) == kT42P) {
              font_.tag = kT42P;
              step = Step::program;
              break;
            }
          }
          step = Step::finish;
          break;
        }
        case Step::program: {
          // An entry gives one program only. The way through a descendant font can lead here
          // again, and a second program would replace the first.
          if (programRead_) {
            step = Step::finish;
            break;
          }
          programRead_ = true;
          q += 4;
          const int32_t length = bytes_.i32(q);
          q += 4;
          if (length < 0 || !inRange(q) || length > entryEnd_ - q) {
            step = Step::finish;
            break;
          }
          if (length != 0) font_.program.assign(bytes_.data() + q, bytes_.data() + q + length);
          q += length;
          if (q + 20 > entryEnd_) {
            step = Step::finish;
            break;
          }
          const int32_t after = bytes_.i32(q);
          q += 4;
          // Set before the trailing data is examined, so each break below ends the run and only a
          // descendant font overrides it.
          step = Step::finish;
          if (after == kBFPT) {
            q += 12;
            while (inRange(q) && bytes_.i32(q) == 0) q += 4;
            int32_t e = bytes_.i32(q);
            q += 4;
            if (!inRange(q) || e < 0 || e > entryEnd_ - q) break;
            if (e != 0 && bytes_.u8(q) == '[' && bytes_.u8(q + 1) == 0) {
              VKQuarkReadFontDifferences(bytes_.data() + q, e, &font_);
              q += e + 4;
              // The differences are followed by another length-prefixed block, whose length takes
              // the place of the first one for the skip below.
              e = bytes_.i32(q);
            }
            if (font_.tag == kTYP2 && e >= 0) {
              q += int64_t{e} + 620;
              if (inRange(q) && isADWC(q)) step = Step::descendant;
            }
          }
          break;
        }
        case Step::finish:
          break;
      }
    }
  }

  bool isADWC(int64_t q) const {
    return bytes_.has(q, 4) && std::memcmp(bytes_.data() + q, "ADWC", 4) == 0;
  }

  VKQuarkVectorPicture *picture_;
  const VKQuarkPictBytes &bytes_;
  int64_t tableStart_;
  int64_t entryEnd_ = 0;
  bool programRead_ = false;
  VKQuarkPictFont font_;
};

}  // namespace

// Nothing gives the table's position directly, so the blocks ahead of it are stepped over by their
// own lengths; if one does not fit, the function returns without reading any font.
void VKQuarkReadPictFonts(VKQuarkVectorPicture *picture, int64_t position, int64_t dataEnd) {
  const VKQuarkPictBytes &bytes = picture->bytes;
  dataEnd = std::min(dataEnd, bytes.size());
  const int64_t tableStart = position;
  int64_t p = position;
  // One length-prefixed block: `before` bytes, the int32 length, `gap`
  // bytes, the length's bytes and `after` bytes. False when the block runs
  // past the data.
  auto block = [&](int64_t before, int64_t gap, int64_t after) {
    p += before;
    if (!bytes.has(p, 4 + gap) || p + 4 + gap > dataEnd) return false;
    const int32_t length = bytes.i32(p);
    if (length < 0 || p + 4 + gap + length > dataEnd) return false;
    p += 4 + gap + int64_t{length} + after;
    return p <= dataEnd;
  };
  const int32_t k = bytes.i32(p);
  p += 4;
  if (k < 0) return;
  for (int32_t i = 0; i < k; ++i)
    if (!block(16, 4, 0)) return;
  const int32_t n = bytes.i32(p);
  p += 4 + 32;
  // Only from 5 upwards does one more block come before the two that are always there.
  if (n >= 5 && !block(0, 0, 36)) return;
  if (!block(0, 0, 36) || !block(0, 0, 36)) return;
  const int32_t y = bytes.i32(p);
  if (y < 0) return;
  const int64_t fontsEnd = std::min(p + 4 + y, dataEnd);
  p += 4 + 4;
  const int32_t fontCount = bytes.i32(p);
  p += 4;
  const int32_t version = picture->request != nullptr ? picture->request->formatVersion : 0;
  // Up to format version 3072 the fonts' names come first, as UTF-16 with a length in bytes: 10
  // bytes make 5 units. A bad length ends the reading, because the entries behind the names could
  // no longer be located.
  if (version <= 3072) {
    p += 4;
    for (int32_t i = 0; i < fontCount; ++i) {
      const int32_t units = bytes.i32(p) / 2;
      if (units < 1 || units > 64 || !bytes.has(p + 4, 2 * units)) return;
      std::u16string name;
      for (int32_t u = 0; u < units; ++u)
        name.push_back(static_cast<char16_t>(bytes.i16(p + 4 + 2 * u)));
      picture->fontNamesUnicode.push_back(std::move(name));
      p += 4 + 2 * int64_t{units};
    }
  }
  FontEntryReader reader(picture, tableStart);
  for (int32_t i = 0; i < fontCount && p < fontsEnd; ++i) {
    int64_t next = fontsEnd;
    if (!reader.read(p, fontsEnd, &next)) return;
    // An entry that does not move the position forward would keep the loop on the same bytes.
    if (next <= p) return;
    p = next;
  }
}

}  // namespace vkReader
