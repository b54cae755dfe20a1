#include "engine/pdf/content/glyphs/VKGlyphConversion.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocument.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFImportSettings.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/glyphs/VKEditedGlyphSets.h"
#include "engine/pdf/content/glyphs/VKGlyphMatching.h"
#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"
#include "engine/pdf/content/text/VKPDFDocumentFonts.h"
#include "engine/pdf/content/text/VKPDFGlyphNames.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "platform/text/Font.h"

using ardix::platform::Font;

namespace {

bool isNotdefName(const char *name) {
  return std::strcmp(name, ".notdef") == 0 || std::strcmp(name, ".null") == 0;
}

VKGlyphConversionRec *recordIn(VKData *holder) {
  if (holder == nullptr || holder->length() < static_cast<int64_t>(sizeof(void *))) return nullptr;
  VKGlyphConversionRec *record = nullptr;
  std::memcpy(&record, holder->bytes(), sizeof record);
  return record;
}

std::string utf8(const VKUniStr64 &name) {
  char buffer[kVKPDFFontTextSize * 4];
  VKPDFFontNameUTF8(&name, buffer, sizeof buffer);
  return buffer;
}

void copyUnicode(const VKGlyphChars &chars, VKPDFUnicodeValue *value) {
  *value = VKPDFUnicodeValue();
  for (int index = 0; index < 4; ++index) value->units[index] = chars.units[index];
}

VKGlyphChars charsOf(const VKPDFUnicodeValue &value) {
  VKGlyphChars chars;
  for (int index = 0; index < 4; ++index) chars.units[index] = value.units[index];
  return chars;
}

// The glyph id the embedded program draws for the code: a CID through the
// font's CIDToGIDMap, a simple font's code through its glyph name or the
// program's own character maps. The glyph list is indexed by glyph id, so
// this is the entry whose picture the page shows; a search of the entries
// by code could meet a glyph whose name merely carries that number.
std::optional<uint32_t> embeddedGlyphOfCode(const VKPDFFont *font, int32_t code) {
  if (font->codeBytes == 2) {
    const VKData *map = font->cidToGidMap;
    if (map == nullptr) return static_cast<uint32_t>(code);
    const int64_t offset = static_cast<int64_t>(code) * 2;
    if (offset + 1 >= map->length()) return std::nullopt;
    const uint8_t *bytes = map->bytes();
    return static_cast<uint32_t>(bytes[offset] << 8 | bytes[offset + 1]);
  }
  if (font->cgFont == nullptr || code < 0 || code > 255) return std::nullopt;
  const char *name = font->codeTable[code].glyphName;
  if (name[0] != 0) {
    // The font record keeps the program's answers by name.
    if (std::optional<uint32_t> glyph =
            VKPDFProgramGlyphForName(const_cast<VKPDFFont *>(font), name)) {
      return glyph;
    }
  }
  if (std::optional<uint32_t> glyph = font->cgFont->glyphForCode(static_cast<uint32_t>(code))) {
    return glyph;
  }
  // A program with only a Unicode map: the code read as a Latin-1
  // character, as viewers do.
  if ((code >= 0x20 && code < 0x7F) || code >= 0xA0) {
    return font->cgFont->glyphForCharacter(static_cast<uint32_t>(code));
  }
  return std::nullopt;
}

bool isSfnt(const VKPDFFont *font) { return (font->programFlags & kVKPDFProgramSfntRead) != 0; }
bool isCFF(const VKPDFFont *font) { return (font->programFlags & kVKPDFProgramCFFRead) != 0; }

// Unknown-glyph checking: the import setting and the document's own switch.
bool checkingOn(const VKPDFContext *context) {
  return context != nullptr && context->content != nullptr &&
         context->content->importSettings.checkGlyphs != 0 &&
         (context->owner == nullptr || context->owner->checkUnknownGlyphs);
}

// Step 2 of a lookup: installed glyphs without characters take the lowest
// character the installed font's Unicode map gives them.
void giveInstalledCharacters(VKGlyphConversionRec *record) {
  if (record->matching.installedCharsGiven || record->installed.glyphs.empty()) return;
  record->matching.installedCharsGiven = true;
  const std::vector<uint16_t> &lowest = record->installedCharacters;
  for (VKGlyphInfo &glyph : record->installed.glyphs) {
    if (glyph.glyphID == 0 || !glyph.chars.empty()) continue;
    if (static_cast<size_t>(glyph.glyphID) < lowest.size() && lowest[glyph.glyphID] != 0) {
      glyph.chars = VKGlyphChars();
      glyph.chars.units[0] = lowest[glyph.glyphID];
    }
  }
  // The table served its purpose.
  record->installedCharacters.clear();
  record->installedCharacters.shrink_to_fit();
}

// The index of the record's embedded glyphs, made again when the list is
// another one or, for the codes, after a code changed.
VKGlyphLookupIndex &embeddedIndexOf(VKGlyphConversionRec *record) {
  VKGlyphLookupIndex &index = record->embeddedIndex;
  const std::vector<VKGlyphInfo> &glyphs = record->embedded.glyphs;
  if (index.glyphs != glyphs.data() || index.count != glyphs.size()) {
    index.glyphs = glyphs.data();
    index.count = glyphs.size();
    index.byName.clear();
    index.codesValid = false;
    ++index.generation;
    index.byName.reserve(glyphs.size());
    // The first glyph of a name wins, as a walk of the list finds it.
    for (size_t at = 0; at < glyphs.size(); ++at) {
      const VKGlyphInfo &glyph = glyphs[at];
      index.byName.emplace(std::string_view(glyph.name, strnlen(glyph.name, sizeof glyph.name)),
                           static_cast<int32_t>(at));
    }
  }
  if (!index.codesValid) {
    ++index.generation;
    index.byCode.clear();
    index.byCode.reserve(glyphs.size());
    for (size_t at = 0; at < glyphs.size(); ++at)
      index.byCode.emplace(glyphs[at].code, static_cast<int32_t>(at));
    index.codesValid = true;
  }
  return index;
}

// The embedded glyph of the name the encoding gives the code, else the
// first with the code; -1 when none.
int32_t glyphOfNameOrCode(VKGlyphConversionRec *record, int32_t code) {
  const VKPDFFont *font = record->font;
  const std::vector<VKGlyphInfo> &glyphs = record->embedded.glyphs;
  if (glyphs.empty()) return -1;
  VKGlyphLookupIndex &index = embeddedIndexOf(record);
  if (code < 0 || code >= 256) {
    const auto found = index.byCode.find(code);
    return found != index.byCode.end() ? found->second : -1;
  }
  const char *name = font->codeTable[code].glyphName;
  constexpr size_t kNameSize = sizeof font->codeTable[code].glyphName;
  static_assert(kNameSize == sizeof VKGlyphLookupIndex::CodeAnswer::name);
  if (index.byCodeAnswer.empty()) index.byCodeAnswer.resize(256);
  VKGlyphLookupIndex::CodeAnswer &answer = index.byCodeAnswer[static_cast<size_t>(code)];
  if (answer.generation == index.generation && std::memcmp(answer.name, name, kNameSize) == 0)
    return answer.glyph;
  int32_t glyph = -1;
  bool named = false;
  if (name[0] != '\0') {
    const auto found = index.byName.find(std::string_view(name, strnlen(name, kNameSize)));
    if (found != index.byName.end()) {
      glyph = found->second;
      named = true;
    }
  }
  if (!named && font->codeBytes != 2 && font->cgFont != nullptr) {
    // The program's own encoding (a CFF or Type 1 program's built-in
    // encoding, a TrueType program's symbol or Macintosh map).
    const std::optional<uint32_t> own = font->cgFont->glyphForCode(static_cast<uint32_t>(code));
    if (own && *own > 0 && *own < glyphs.size()) {
      glyph = static_cast<int32_t>(*own);
      named = true;
    }
  }
  if (!named) {
    const auto found = index.byCode.find(code);
    glyph = found != index.byCode.end() ? found->second : -1;
  }
  answer.generation = index.generation;
  answer.glyph = glyph;
  std::memcpy(answer.name, name, kNameSize);
  return glyph;
}

int32_t compareGlyph(VKPDFContext *context, VKData **holder, VKGlyphConversionRec *record,
                     int32_t index, int32_t code, VKGlyphChars *chars) {
  if (!checkingOn(context)) return 0;
  if (VKPrepareGlyphBitmap(record, &record->matching, false) == 0 ||
      record->matching.pixels.empty()) {
    VKFreeGlyphConversion(holder);
    return 0;
  }
  VKGlyphInfo &glyph = record->embedded.glyphs[index];
  const int32_t matched = VKMatchGlyph(record, &glyph, 0, 1);
  glyph.flags |= kVKGlyphUsed | kVKGlyphLookedUp;
  if (glyph.code != code) record->embeddedIndex.codesValid = false;
  glyph.code = code;
  if (matched != 0) {
    if ((glyph.flags & kVKGlyphFromEditedSet) != 0 && !glyph.chars.empty()) {
      *chars = glyph.chars;
      context->content->glyphAnalysis.recognisedGlyphFound = 1;
      return 1;
    }
    // A blank glyph is a space; a glyph the comparison decided (an exact
    // match, or the only candidate in the same place) takes the winner's
    // characters. Anything less stays a suggestion for the glyph editor.
    if ((glyph.flags & (kVKGlyphBlank | kVKGlyphDecided)) != 0 && !record->suggestion.empty()) {
      glyph.chars = record->suggestion;
      *chars = glyph.chars;
      return 1;
    }
  }
  *chars = VKGlyphChars();
  if (!record->suggestion.empty()) {
    context->content->glyphAnalysis.suggestionOffered = 1;
    glyph.flags |= kVKGlyphSuggested | kVKGlyphSuggestionNotEmpty;
    glyph.suggestion = record->suggestion;
    record->flags |= kVKRecordHasSuggestion;
  } else {
    context->content->glyphAnalysis.unresolvedGlyphFound = 1;
  }
  return 0;
}

}  // namespace

int32_t VKIsEmptyInkRect(const VKShortRect &rect) {
  return (rect == kVKNoInkRect || rect == VKShortRect()) ? 1 : 0;
}

VKGlyphConversionRec *VKGlyphConversionOf(const VKPDFFont *font) {
  return font != nullptr ? recordIn(font->glyphData) : nullptr;
}

std::string VKGlyphRecordFontName(const VKGlyphConversionRec *record) {
  return record != nullptr ? utf8(record->fontName) : std::string();
}

int32_t VKGlyphNumberFromName(const char *name) {
  if (name == nullptr || name[0] == '\0') return 0;
  const char *digits = nullptr;
  if (std::strncmp(name, "gid", 3) == 0 || std::strncmp(name, "cid", 3) == 0) {
    digits = name + 3;
  } else if (name[0] == 's' && name[1] >= '0' && name[1] <= '9') {
    digits = name + 1;
  } else {
    return 0;
  }
  if (*digits == '\0') return 0;
  int64_t value = 0;
  for (const char *c = digits; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
    value = value * 10 + (*c - '0');
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(value);
}

int32_t VKLoadGlyphList(VKGlyphConversionRec *record, VKGlyphFont *glyphFont) {
  if (record == nullptr || glyphFont == nullptr || glyphFont->font == nullptr) return 0;
  const Font &font = *glyphFont->font;
  const ardix::platform::FontUnitMetrics metrics = font.unitMetrics();
  glyphFont->unitsPerEm = metrics.unitsPerEm != 0 ? metrics.unitsPerEm : 2048;
  glyphFont->scale = 50.0 / glyphFont->unitsPerEm;
  glyphFont->boxLeft = metrics.xMin;
  glyphFont->boxTop = metrics.yMin;
  glyphFont->boxRight = metrics.xMax;
  glyphFont->boxBottom = metrics.yMax;
  glyphFont->ascent = metrics.ascent;
  glyphFont->descent = -metrics.descent;
  glyphFont->leading = metrics.leading;
  glyphFont->capHeight = metrics.capHeight;
  glyphFont->xHeight = metrics.xHeight;
  glyphFont->italicAngle = metrics.italicAngle;
  glyphFont->stemWidth = metrics.stemWidth;
  const int64_t count = font.glyphCount();
  glyphFont->glyphs.clear();
  glyphFont->glyphCount = 0;
  if (count <= 0 || count > 65536) return 0;
  try {
    glyphFont->glyphs.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc &) {
    return 0;
  }
  glyphFont->glyphCount = static_cast<int32_t>(count);
  const std::string family = utf8(record->familyName);
  for (int32_t index = 0; index < glyphFont->glyphCount; ++index) {
    VKGlyphInfo &glyph = glyphFont->glyphs[index];
    glyph = VKGlyphInfo();
    glyph.glyphID = glyph.glyphIndex = index;
    const std::string name = font.glyphName(static_cast<uint32_t>(index));
    std::strncpy(glyph.name, name.c_str(), sizeof glyph.name - 1);
    if (index == 0 && isNotdefName(glyph.name)) {
      glyphFont->flags |= kVKGlyphFontNotdefFirst;
      glyph.flags |= kVKGlyphBlank;
    }
    const int32_t number = VKGlyphNumberFromName(glyph.name);
    glyph.code = number != 0 ? number : index;
    if (glyph.name[0] != '\0') {
      VKPDFUnicodeValue value = {};
      if (VKPDFGlyphNameToUnicode(family.c_str(), 0, 0, glyph.name, &value) &&
          value.units[0] != 0) {
        glyph.chars = charsOf(value);
        if (index != 0) glyph.flags |= kVKGlyphFromName;
      }
    }
  }
  return 1;
}

void VKAssignCFFCodes(VKGlyphConversionRec *record) {
  if (record == nullptr || record->font == nullptr || record->embedded.glyphs.empty()) return;
  const VKPDFFont *font = record->font;
  if (!isCFF(font) || isSfnt(font)) return;
  std::vector<VKGlyphInfo> &glyphs = record->embedded.glyphs;
  const int32_t count = static_cast<int32_t>(glyphs.size());
  record->embeddedIndex.codesValid = false;
  int32_t next = record->embedded.firstGlyph();
  const auto assign = [&](int32_t first, int32_t numberLeft) {
    for (int32_t offset = 0; offset <= numberLeft && next < count; ++offset) {
      glyphs[next++].code = first + offset;
    }
  };
  const VKFontProgramTables &tables = font->programTables;
  if (tables.cffEncodings != nullptr && tables.cffEncodings->count() > 0) {
    const auto *blocks = reinterpret_cast<const VKCFFEncodingBlock *>(tables.cffEncodings->bytes());
    for (int64_t block = 0; block < tables.cffEncodings->count() && next < count; ++block) {
      const VKData *entries = blocks[block].entries;
      if (entries == nullptr) continue;
      const auto *ranges = reinterpret_cast<const VKCFFRange *>(entries->bytes());
      const int64_t rangeCount = std::min<int64_t>(blocks[block].entryCount, entries->count());
      for (int64_t range = 0; range < rangeCount && next < count; ++range) {
        assign(ranges[range].first, ranges[range].numberLeft);
      }
    }
  } else if (tables.charsetRanges != nullptr && tables.charsetRanges->count() > 0) {
    const auto *ranges = reinterpret_cast<const VKCFFRange *>(tables.charsetRanges->bytes());
    const int64_t rangeCount =
        std::min<int64_t>(tables.charsetRangeCount, tables.charsetRanges->count());
    for (int64_t range = 0; range < rangeCount && next < count; ++range) {
      assign(ranges[range].first, ranges[range].numberLeft);
    }
  }
}

int32_t VKLoadEmbeddedGlyphs(VKGlyphConversionRec *record) {
  VKLoadGlyphList(record, &record->embedded);
  VKAssignCFFCodes(record);
  // The characters an embedded TrueType program's own Unicode map gives
  // its glyphs come before what their names say: subsetting tools rename
  // glyphs freely (g12, uni names of other characters), while the map is
  // what the program was built to draw each character with.
  if (record->font != nullptr && isSfnt(record->font) && record->embedded.font != nullptr) {
    const std::vector<uint16_t> lowest = record->embedded.font->lowestCharacterPerGlyph();
    std::vector<VKGlyphInfo> &glyphs = record->embedded.glyphs;
    for (size_t index = 1; index < glyphs.size() && index < lowest.size(); ++index) {
      // The private-use character that keeps a glyph's picture names nothing.
      if (lowest[index] < 0x20 ||
          lowest[index] == VKPDFPictureOfGlyph(record->font, static_cast<uint32_t>(index)))
        continue;
      glyphs[index].chars = VKGlyphChars();
      glyphs[index].chars.units[0] = lowest[index];
    }
  }
  record->embeddedIndex = VKGlyphLookupIndex();
  return 1;
}

int32_t VKLoadInstalledFont(VKGlyphConversionRec *record) {
  if (record == nullptr) return 0;
  if (record->installed.font != nullptr) return record->installed.glyphs.empty() ? 0 : 1;
  // A name no installed face carries is asked for once per record, not
  // again for every unknown glyph of the font.
  if (record->installedTried) return 0;
  record->installedTried = true;
  const std::string name = utf8(record->fontName);
  if (name.empty()) return 0;
  // Only the face of exactly this PostScript name: a nearest match would
  // draw other glyphs and invent characters.
  std::unique_ptr<Font> font = Font::WithPostScriptName(name, 0);
  if (!font) return 0;
  record->installedCharacters = font->lowestCharacterPerGlyph();
  record->installed.ownedFont = std::move(font);
  record->installed.font = record->installed.ownedFont.get();
  VKLoadGlyphList(record, &record->installed);
  return record->installed.glyphs.empty() ? 0 : 1;
}

int32_t VKPrepareGlyphConversion(VKPDFContext *context, VKPDFFont *font) {
  if (font == nullptr) return 0;
  if ((font->stateFlags & kVKPDFFontHasToUnicode) != 0 && !isSfnt(font) && !isCFF(font)) return 0;
  VKGlyphConversionRec *record = recordIn(font->glyphData);
  if (record != nullptr) {
    record->font = font;
    record->embedded.font = font->cgFont;
    return record->glyphSet.entries.empty() ? 0 : 1;
  }
  if (VKPDFActivateEmbeddedFont(context, font) == 0 || font->cgFont == nullptr) return 0;
  auto *holder = new (std::nothrow) VKData(sizeof(void *), 1, 0, 0, true);
  if (holder == nullptr || holder->bytes() == nullptr) {
    VKReleaseAndNull(&holder);
    return 0;
  }
  record = new (std::nothrow) VKGlyphConversionRec();
  if (record == nullptr) {
    VKReleaseAndNull(&holder);
    return 0;
  }
  std::memcpy(holder->bytes(), &record, sizeof record);
  font->glyphData = holder;
  record->font = font;
  record->embedded.font = font->cgFont;
  VKLoadEmbeddedGlyphs(record);
  record->fontName = font->postScriptName.count > 0 ? font->postScriptName : font->baseFont;
  record->familyName = font->family;
  record->styleName = font->style;
  record->fontKind = font->fontKind;
  return VKLoadEditedGlyphSet(record) == 0 && !record->glyphSet.entries.empty() ? 1 : 0;
}

int32_t VKLookupGlyphChars(VKPDFContext *context, VKData **holder, int32_t code,
                           VKGlyphChars *chars) {
  *chars = VKGlyphChars();
  VKGlyphConversionRec *record = holder != nullptr ? recordIn(*holder) : nullptr;
  if (record == nullptr || record->embedded.glyphs.empty() || record->font == nullptr) return 0;
  VKPDFFont *font = record->font;
  std::vector<VKGlyphInfo> &glyphs = record->embedded.glyphs;
  if (checkingOn(context)) {
    VKLoadInstalledFont(record);
    giveInstalledCharacters(record);
  }
  const int32_t count = static_cast<int32_t>(glyphs.size());
  int32_t found = -1;
  // Program tables: the glyph the program's own maps give the code.
  if (isSfnt(font)) {
    uint16_t cmapCode = static_cast<uint16_t>(code);
    VKPDFUnicodeValue cmapValue = {};
    const bool cmapAnswered =
        isSfnt(font) && VKPDFTrueTypeCmapToUnicode(font, &cmapCode, &cmapValue);
    const std::optional<uint32_t> glyphID = embeddedGlyphOfCode(font, code);
    if (glyphID && *glyphID < static_cast<uint32_t>(count)) {
      found = static_cast<int32_t>(*glyphID);
      VKGlyphInfo &glyph = glyphs[found];
      glyph.flags |= kVKGlyphUsed;
      if (glyph.chars.empty() && (glyph.flags & kVKGlyphBoundsDone) == 0 &&
          VKPrepareGlyphBitmap(record, &record->matching, false) != 0) {
        VKDrawGlyph(record, &record->embedded, &glyph);
        VKFindInkBounds(record, &record->embedded, &glyph);
        VKBuildRunTable(record, &record->embedded, &glyph);
      }
      // The map's answer passes the same test as any other characters: a
      // control or private-use value would print as nothing, so the glyph
      // goes on to its name and, failing that, to the comparison.
      if (glyph.chars.empty() && cmapAnswered && cmapValue.units[0] >= 0x20 &&
          !VKPDFIsUnusableUnicode(font, static_cast<uint16_t>(code), &cmapValue)) {
        glyph.chars = charsOf(cmapValue);
      }
    }
  }
  if (found < 0) found = glyphOfNameOrCode(record, code);
  if (found < 0) return 0;
  VKGlyphInfo &glyph = glyphs[found];
  glyph.flags |= kVKGlyphUsed;
  VKPDFUnicodeValue value = {};
  copyUnicode(glyph.chars, &value);
  if (!glyph.chars.empty() && !VKPDFIsUnusableUnicode(font, static_cast<uint16_t>(code), &value)) {
    glyph.flags |= kVKGlyphLookedUp;
    *chars = charsOf(value);
    return 1;
  }
  if ((glyph.flags & kVKGlyphLookedUp) != 0) return 0;
  // The first entry is .notdef or a glyph the program draws for no code.
  if (found == 0) return 0;
  return compareGlyph(context, holder, record, found, code, chars);
}

int32_t VKPDFFontGlyphInfo(VKPDFContext *context, const VKPDFFont *font, uint16_t code,
                           VKPDFUnicodeValue *value) {
  if (value != nullptr) *value = VKPDFUnicodeValue();
  if (context == nullptr || font == nullptr || value == nullptr) return 0;
  // The service keeps its record on the cached font record.
  auto *mutableFont = const_cast<VKPDFFont *>(font);
  VKPrepareGlyphConversion(context, mutableFont);
  VKGlyphChars chars;
  const int32_t found = VKLookupGlyphChars(context, &mutableFont->glyphData, code, &chars);
  if (found == 0 || chars.empty()) return 0;
  copyUnicode(chars, value);
  return 1;
}

void VKNoteGlyphUsed(VKPDFContext *context, const VKPDFFont *font, uint16_t code) {
  if (context == nullptr || font == nullptr || font->programData == nullptr ||
      (font->stateFlags & kVKPDFFontHasToUnicode) != 0) {
    return;
  }
  auto *mutableFont = const_cast<VKPDFFont *>(font);
  VKPrepareGlyphConversion(context, mutableFont);
  VKGlyphConversionRec *record = recordIn(mutableFont->glyphData);
  if (record == nullptr || record->embedded.glyphs.empty()) return;
  int32_t found = -1;
  if (isSfnt(font)) {
    const std::optional<uint32_t> glyphID = embeddedGlyphOfCode(font, code);
    if (glyphID && *glyphID < record->embedded.glyphs.size())
      found = static_cast<int32_t>(*glyphID);
  }
  if (found < 0) found = glyphOfNameOrCode(record, code);
  if (found >= 0) record->embedded.glyphs[found].flags |= kVKGlyphUsed;
}

void VKFreeGlyphConversion(VKData **holder) {
  if (holder == nullptr || *holder == nullptr) return;
  delete recordIn(*holder);
  VKReleaseAndNull(holder);
}
