#include "engine/pdf/content/text/VKPDFDocumentFonts.h"

#include "engine/pdf/content/glyphs/VKGlyphConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/fonts_colours/fonts/VKFontFile.h"
#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/fonts_colours/fonts/VKSfntTables.h"
#include "engine/fonts_colours/glyphs/VKSymbolFamilies.h"
#include "engine/fonts_colours/programs/VKSfntProgram.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontNames.h"
#include "engine/pdf/content/fonts/VKPDFTextMetrics.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"
#include "engine/pdf/content/text/VKPDFEmptyOutlines.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "platform/text/Font.h"

// The program's answers of one font. An advance entry holds the program's
// advance, else its glyph box width, in font units.
struct VKPDFProgramGlyphCache {
  struct Advance {
    enum Kind : uint8_t { kUnknown, kAdvance, kBoxWidth, kNone } kind = kUnknown;
    int32_t units = 0;
  };
  std::unordered_map<uint32_t, Advance> advances;  // by glyph: only the glyphs asked for
  // The private-use character of each glyph that nothing gives a character,
  // as the activated program maps it.
  std::unordered_map<uint32_t, char16_t> pictures;
};

namespace {

VKPDFProgramGlyphCache *programGlyphsOf(VKPDFFont *font) {
  if (font->programGlyphs == nullptr)
    font->programGlyphs = new (std::nothrow) VKPDFProgramGlyphCache();
  return font->programGlyphs;
}

using ardix::platform::Font;

// Context flags and document flags read here.
constexpr uint32_t kKeepNamesRead = 1u << 1;
constexpr uint32_t kIllustratorFontMode = 1u << 2;
constexpr uint32_t kDocumentFlagKeepNames = 1u << 1;

// Flag bits of the families and styles made here.
constexpr uint32_t kFontLayerFlag = 1u << 1;
constexpr uint32_t kNotIllustrator = 1u << 5;
constexpr uint32_t kOwnCodes = 1u << 6;
constexpr uint32_t kClearedFlag = 1u << 7;
constexpr uint32_t kKeepNamesOption = 1u << 8;
constexpr uint32_t kEmbedded = 1u << 9;
constexpr uint32_t kStandardFont = 1u << 10;
constexpr int32_t kSecondEmbedded = 1 << 2;

// Slots of the values kept with families and styles.
constexpr int kObjectNumberSlot = 0;
constexpr int kEncodingSlot = 1;
// The second name of a family, read for matching in the Illustrator font mode.
constexpr int kSecondNameSlot = 1;

// "PREVIEW" errors, level "WARN", "Unable to Activate Embedded Font".
constexpr int32_t kErrorTypePreview = 1;
constexpr int32_t kErrorLevelWarn = 1;
constexpr int32_t kErrorUnableToActivateFont = 12;

std::string text(const VKUniStr64 &name) {
  char buffer[kVKPDFFontTextSize * 4];
  VKPDFFontNameUTF8(&name, buffer, sizeof buffer);
  return buffer;
}

VKRef<VKString> stringOf(const VKUniStr64 &name) {
  return VKRef<VKString>::adopt(new (std::nothrow) VKString(text(name).c_str()));
}

bool equalsText(const VKString *value, const std::string &name) {
  return value != nullptr && value->cString() == name;
}

bool isStandardName(const VKString *name) {
  return name != nullptr && VKPDFIsStandardFontName(name->cString()) != 0;
}

bool illustratorFontMode(const VKPDFContext *context) {
  return (context->contextFlags & kIllustratorFontMode) != 0;
}

bool keepsFontNames(const VKPDFContext *context) {
  return (context->contextFlags & kKeepNamesRead) != 0 ||
         (context->documentFlags & kDocumentFlagKeepNames) != 0;
}

bool isType3(const VKPDFFont *font) {
  return font->fontKind == kVKFontKindType3 || font->dictKind == kVKFontKindType3;
}

bool embeddedTest(const VKPDFContext *context, const VKPDFFont *font) {
  return (font->programData != nullptr && keepsFontNames(context)) || isType3(font);
}

void setBit(uint32_t *flags, uint32_t bit, bool on) {
  *flags = on ? (*flags | bit) : (*flags & ~bit);
}

// The flags of an entry made before, brought up to date for the font being
// added.
void refreshFlags(const VKPDFContext *context, const VKPDFFont *font, VKFontFamily *family) {
  VKFontFamilyRec &record = family->record;
  const bool embedded = embeddedTest(context, font);
  setBit(&record.flags, kStandardFont,
         isStandardName(record.Name.get()) || isStandardName(record.strings[0].get()));
  setBit(&record.flags, kEmbedded, embedded);
  setBit(&record.flags, kNotIllustrator, embedded);
  record.secondValue =
      embedded ? (record.secondValue | kSecondEmbedded) : (record.secondValue & ~kSecondEmbedded);
  const VKArray *styles = record.fonts.get();
  for (int64_t index = 0; styles != nullptr && index < styles->count(); ++index) {
    auto *style = static_cast<VKFontStyle *>(styles->objectAtIndex(index));
    if (style == nullptr) continue;
    VKFontStyleRec &styleRecord = style->record;
    setBit(&styleRecord.flags, kNotIllustrator, (record.flags & kNotIllustrator) != 0);
    setBit(&styleRecord.flags, kStandardFont, isStandardName(styleRecord.PostScriptName.get()));
    setBit(&styleRecord.flags, kEmbedded, embedded);
    styleRecord.secondValue = (record.flags & kEmbedded) != 0
                                  ? (styleRecord.secondValue | kSecondEmbedded)
                                  : (styleRecord.secondValue & ~kSecondEmbedded);
  }
}

// The id of an existing entry for the font, or 0.
int32_t matchingFamily(const VKPDFContext *context, const VKPDFFont *font,
                       VKDocumentDataRec *document) {
  if (document->fontFamilies == nullptr) return 0;
  const std::string familyName = text(font->family);
  for (int64_t index = 0; index < document->fontFamilies->count(); ++index) {
    auto *family = static_cast<VKFontFamily *>(document->fontFamilies->objectAtIndex(index));
    if (family == nullptr) continue;
    VKFontFamilyRec &record = family->record;
    if ((record.flags & kFontLayerFlag) != 0 && (record.flags & kNotIllustrator) == 0) {
      refreshFlags(context, font, family);
    }
    if (illustratorFontMode(context)) {
      if (record.Name && (equalsText(record.Name.get(), familyName) ||
                          equalsText(record.strings[kSecondNameSlot].get(), familyName))) {
        return record.Self;
      }
      continue;
    }
    if ((record.flags & (kNotIllustrator | kEmbedded)) != 0 && record.fixedNames[0].count > 0 &&
        VKUniStr64Equal(record.fixedNames[0], font->rawBaseFont) &&
        record.values[kObjectNumberSlot] == font->objectRef.number) {
      return record.Self;
    }
  }
  return 0;
}

// The font kind an entry records.
int32_t entryFontKind(const VKPDFFont *font) {
  int32_t kind = font->fontKind;
  if (kind == kVKFontKindUnknown) {
    if (font->dictKind != kVKFontKindUnknown) {
      kind = font->dictKind;
    } else if (font->programKind != kVKFontKindUnknown) {
      kind = font->programKind == kVKFontKindType1C ? kVKFontKindType1 : font->programKind;
    }
  }
  if (kind == kVKFontKindTrueType &&
      (font->dictKind == kVKFontKindType0 || (font->programFlags & kVKPDFProgramSfntRead) != 0)) {
    kind = kVKFontKindType0;
  }
  return kind;
}

// The names of the embedded sfnt program's 'name' table, into a name block.
void VKReadSfntNameTable(const VKPDFFont *font, VKFontInformation *information) {
  if ((font->programFlags & kVKPDFProgramSfntRead) == 0 || font->programData == nullptr) return;
  VKSfntInfo info;
  VKFontInfoFromFontData(&info, font->programData->bytes(), font->programData->length(),
                         text(font->postScriptName).c_str());
  for (int slot = 0; slot < kVKFontNameCount; ++slot) {
    information->names[slot] = VKRef<VKString>::adopt(info.names.names[slot]);
    info.names.names[slot] = nullptr;
  }
}

void fillFamily(VKPDFContext *context, const VKPDFFont *font, VKFontFamily *family) {
  VKFontFamilyRec &record = family->record;
  record.Self = static_cast<int32_t>(font->fontID);
  record.secondID = record.Self;
  record.fontInformation.platformObjects[0] = font->cgFont;
  if (keepsFontNames(context)) {
    record.fixedNames[0] = font->rawBaseFont;
    record.fixedNames[1] = font->postScriptName;
    record.values[kObjectNumberSlot] = font->objectRef.number;
  }
  record.fontType = entryFontKind(font);
  record.value = font->programKind;
  record.fontInformation.value = font->programSize;
  record.values[kEncodingSlot] = font->encodingKind;
  record.Name = stringOf(font->family);
  record.strings[0] = stringOf(font->fullName);
  const bool embedded = embeddedTest(context, font);
  uint32_t flags = record.flags;
  setBit(&flags, kStandardFont,
         isStandardName(record.Name.get()) || isStandardName(record.strings[0].get()));
  setBit(&flags, kEmbedded, embedded);
  setBit(&flags, kNotIllustrator, !illustratorFontMode(context));
  setBit(&flags, kOwnCodes, (font->encodingBits & kVKPDFEncodingOwnCodes) != 0);
  setBit(&flags, kClearedFlag, false);
  setBit(&flags, kKeepNamesOption, (context->documentFlags & kDocumentFlagKeepNames) != 0);
  record.flags = flags;
  record.secondValue = embedded ? kSecondEmbedded : 0;
}

void addStyle(VKPDFContext *context, const VKPDFFont *font, VKFontFamily *family) {
  auto style = VKRef<VKFontStyle>::adopt(new (std::nothrow) VKFontStyle());
  if (!style) return;
  const VKFontFamilyRec &familyRecord = family->record;
  VKFontStyleRec &record = style->record;
  if (keepsFontNames(context)) {
    record.fixedNames[0] = font->rawBaseFont;
    record.fixedNames[1] = font->postScriptName;
  }
  record.FontFamily = stringOf(font->family);
  record.Name = stringOf(font->fullName);
  record.PostScriptName = stringOf(font->baseFont);
  record.FontStyleName = stringOf(font->style);
  record.FullName = stringOf(font->fullName);
  const bool embedded = embeddedTest(context, font);
  uint32_t flags = familyRecord.flags & (kNotIllustrator | kClearedFlag | kKeepNamesOption);
  setBit(&flags, kStandardFont, isStandardName(record.PostScriptName.get()));
  setBit(&flags, kEmbedded, embedded);
  setBit(&flags, kOwnCodes, (font->encodingBits & kVKPDFEncodingOwnCodes) != 0);
  record.flags = flags;
  record.secondValue = embedded ? kSecondEmbedded : 0;
  record.values[kEncodingSlot] = font->encodingKind;
  record.FontType = familyRecord.fontType;
  record.values[kObjectNumberSlot] = familyRecord.values[kObjectNumberSlot];
  record.fontInformation.value = font->programSize;
  record.fontInformation.platformObjects[0] = font->cgFont;
  if (!isStandardName(record.PostScriptName.get()))
    VKReadSfntNameTable(font, &record.fontInformation);
  VKFontFamilyAddFont(family, style.get());
}

// The glyph a code of the font draws in its program, as the text runs
// measure it: a two-byte code as a CID, a one-byte code by its glyph name,
// else through the program's own code map.
std::optional<uint32_t> glyphOfCode(const VKPDFFont *font, const Font &program, uint32_t code) {
  if (font->codeBytes == 2) return VKPDFGlyphOfCID(font, code);
  std::optional<uint32_t> glyph;
  if (font->codeTable[code].glyphName[0] != 0)
    glyph = program.glyphForName(font->codeTable[code].glyphName);
  if (!glyph || *glyph == 0) glyph = program.glyphForCode(code);
  return glyph;
}

// A space never has ink: a code whose glyph has some and that the text reads
// as a space (a code the ToUnicode map gives no character, such as a
// subset's box at CID 1) does not give the space its glyph.
bool isSpace(uint32_t character) {
  return character == 0x20 || character == 0xA0 || (character >= 0x2000 && character <= 0x200A) ||
         character == 0x202F || character == 0x205F || character == 0x3000;
}

// A glyph the program holds no outline bytes for has no ink: known without
// loading it, which a subset's many empty places would otherwise each cost.
bool hasInk(const Font &program, const VKPDFEmptyOutlines &empty, uint32_t glyph) {
  if (empty.isEmpty(glyph)) return false;
  const std::optional<std::pair<int32_t, int32_t>> size = program.glyphBoundsSize(glyph);
  return size && size->first > 0 && size->second > 0;
}

// The page views draw the characters 33 to 255 of a symbol font family's
// text at the family's own Unicode values (a Wingdings "y" at U+F079): each
// such character the program or the text's map gives a glyph gains that
// value too, for the same glyph, where the program does not map the value
// itself. A symbol subset with no character map, or only a symbol one
// FreeType gives no Unicode characters, would otherwise draw its text with
// missing glyphs.
void addSymbolFamilyCharacters(const VKPDFFont *font, const Font &program,
                               std::map<uint32_t, uint32_t> *characters) {
  const std::string family = text(font->family);
  if (!VKIsSymbolFamilyName(family)) return;
  std::map<uint32_t, uint32_t> mapped;
  for (const auto &[character, glyph] : program.characterGlyphs()) {
    if (character > 0xFF) break;
    mapped.emplace(character, glyph);
  }
  for (const auto &[character, glyph] : *characters) {
    if (character > 0xFF) break;
    mapped.emplace(character, glyph);
  }
  for (const auto &[character, glyph] : mapped) {
    const uint32_t value = VKSymbolFamilyUnicode(family, character);
    if (value == 0 || value == character || program.glyphForCharacter(value)) continue;
    characters->emplace(value, glyph);
  }
}

// Private-use characters that stand for glyphs nothing gives a character:
// above the ones of symbol and dingbat conventions (U+E000 onwards) and
// below the text's own markers (U+EF00 onwards).
constexpr uint32_t kFirstPictureCharacter = 0xE100;
constexpr uint32_t kLastPictureCharacter = 0xEEFF;

// A program with the character map the page views draw by, and the glyphs
// given a private-use character of that map.
struct MappedProgram {
  std::unique_ptr<Font> program;                        // null: the program as it is will do
  std::vector<std::pair<uint32_t, char16_t>> pictures;  // glyph, character
};

// The program of a font with a Unicode map the page views can draw the
// text by, since they draw text by character and otherwise take a
// substitute for every glyph:
// - a program whose map gives none of the text's characters (a subset
//   mapping its own codes or none) gains each code's character mapped to the
//   glyph the code draws;
// - a glyph that a code draws but that no character names (no ToUnicode
//   entry, no known glyph name, none in the program's map) gains a
//   private-use character, so that the text keeps the glyph's picture where
//   it would otherwise show a replacement character.
// The program's own map is kept. A bare CFF or Type 1 program has no sfnt
// map to extend: its characters are added to the font rather than to the
// program (a CID-keyed one, whose glyphs carry no names, has no map at
// all). Nothing new when the program needs neither or none can be made.
MappedProgram withCharacterMap(VKPDFContext *context, VKPDFFont *font, const Font &program) {
  MappedProgram mapped;
  if (font->programData == nullptr || font->programData->length() < 4) return mapped;
  const uint8_t *signature = font->programData->bytes();
  const bool trueType =
      std::memcmp(signature, "\0\1\0\0", 4) == 0 || std::memcmp(signature, "true", 4) == 0;
  const bool sfnt = trueType || std::memcmp(signature, "OTTO", 4) == 0;
  const VKPDFEmptyOutlines empty(trueType ? signature : nullptr,
                                 trueType ? font->programData->length() : 0);
  constexpr uint32_t kFirstPrintable = 0x20;
  constexpr uint32_t kSpace = 0x20;
  const int64_t glyphCount = program.glyphCount();
  // Two-byte codes name glyphs: as many as the program or its map holds.
  const int64_t codes = font->codeBytes != 2 ? 256
                        : font->cidToGidMap != nullptr
                            ? std::min<int64_t>(font->cidToGidMap->length() / 2, 0x10000)
                            : std::min<int64_t>(glyphCount, 0x10000);
  std::map<uint32_t, uint32_t> characters;
  bool programMapsText = false;
  std::vector<uint32_t> unnamed;
  for (uint32_t code = 0; code < static_cast<uint32_t>(codes); ++code) {
    VKPDFUnicodeValue value{};
    const bool named = VKPDFCharCodeToUnicode(context, font, static_cast<uint16_t>(code), &value);
    const uint32_t character = value.units[0];
    if (named && character >= kFirstPrintable) {
      if (value.units[1] != 0 || (character >= 0xD800 && character <= 0xDFFF)) continue;
      if (!sfnt) {
        // A bare program's map comes from its glyph names alone: a character
        // the text holds for a code whose glyph has no standard name (a
        // subset's "g3") is drawn by that glyph, not by a substitute face.
        if (program.glyphForCharacter(character)) continue;
        const std::optional<uint32_t> glyph = glyphOfCode(font, program, code);
        if (glyph && *glyph != 0 && *glyph < static_cast<uint64_t>(glyphCount) &&
            !(isSpace(character) && hasInk(program, empty, *glyph)))
          characters.emplace(character, *glyph);
        continue;
      }
      if (programMapsText) continue;
      if (program.glyphForCharacter(character)) {
        programMapsText = true;
        characters.clear();
        continue;
      }
    }
    const std::optional<uint32_t> glyph = glyphOfCode(font, program, code);
    if (!glyph || *glyph == 0 || *glyph >= static_cast<uint64_t>(glyphCount)) continue;
    if (named && character >= kFirstPrintable) {
      if (isSpace(character) && hasInk(program, empty, *glyph)) continue;
      characters.emplace(character, *glyph);
    } else {
      unnamed.push_back(*glyph);
    }
  }
  addSymbolFamilyCharacters(font, program, &characters);
  if (characters.empty() && unnamed.empty()) return mapped;
  // The text holds a space for a glyph without ink that nothing names (the
  // glyph lookup reads it so): a bare program without a space of its own
  // draws the space with the first such glyph that advances.
  if (!sfnt && !program.glyphForCharacter(kSpace) && characters.count(kSpace) == 0) {
    for (uint32_t glyph : unnamed) {
      const std::optional<std::pair<int32_t, int32_t>> size = program.glyphBoundsSize(glyph);
      const std::optional<int32_t> advance = program.glyphAdvance(glyph);
      if ((!size || size->first <= 0 || size->second <= 0) && advance && *advance > 0) {
        characters.emplace(kSpace, glyph);
        break;
      }
    }
  }
  std::vector<std::pair<uint32_t, uint32_t>> pairs = program.characterGlyphs();
  std::map<uint32_t, uint32_t> all(pairs.begin(), pairs.end());
  for (const auto &[character, glyph] : characters) all.emplace(character, glyph);
  std::vector<bool> reached(static_cast<size_t>(glyphCount), false);
  for (const auto &[character, glyph] : all) {
    if (glyph < reached.size()) reached[glyph] = true;
  }
  uint32_t next = kFirstPictureCharacter;
  for (uint32_t glyph : unnamed) {
    if (reached[glyph]) continue;
    reached[glyph] = true;
    // A glyph without ink has no picture to keep (a subset keeps the places
    // of the glyphs it left out empty).
    if (!hasInk(program, empty, glyph)) continue;
    while (next <= kLastPictureCharacter && all.count(next) != 0) ++next;
    if (next > kLastPictureCharacter) break;
    all.emplace(next, glyph);
    mapped.pictures.emplace_back(glyph, static_cast<char16_t>(next));
  }
  if (characters.empty() && mapped.pictures.empty()) return mapped;
  if (!sfnt) {
    std::vector<std::pair<uint32_t, uint32_t>> added(characters.begin(), characters.end());
    for (const auto &[glyph, character] : mapped.pictures) added.emplace_back(character, glyph);
    mapped.program = program.withAddedCharacters(added);
    if (!mapped.program) mapped.pictures.clear();
    return mapped;
  }
  std::vector<uint8_t> bytes = VKSfntWithUnicodeCmap(
      font->programData->bytes(), font->programData->length(), {all.begin(), all.end()});
  if (!bytes.empty()) mapped.program = Font::FromData(std::move(bytes));
  if (!mapped.program) mapped.pictures.clear();
  return mapped;
}

// A bare CFF or Type 1 program has no ascent or descent of its own: FreeType
// takes them from its font box, which in a subset may still be the box of the
// whole font it was cut from, far beyond the glyphs the PDF holds (a Cambria
// subset reaching three ems up and two and a half down), and every line of
// its text would stand that tall. Where the program's box reaches beyond
// the descriptor's /FontBBox, the descriptor's /Ascent and /Descent take
// their place, else the ends of its /FontBBox; the line gap keeps its share
// of the height. Null when the program's own metrics stay.
std::unique_ptr<Font> withDescriptorMetrics(const VKPDFFont *font, const Font &program) {
  if (font->programData == nullptr || font->programData->length() < 4) return nullptr;
  const uint8_t *signature = font->programData->bytes();
  if (std::memcmp(signature, "\0\1\0\0", 4) == 0 || std::memcmp(signature, "true", 4) == 0 ||
      std::memcmp(signature, "OTTO", 4) == 0)
    return nullptr;
  const ardix::platform::FontUnitMetrics own = program.unitMetrics();
  if (own.unitsPerEm <= 0) return nullptr;
  const double units = own.unitsPerEm;
  const double top = font->fontBBox[3] * units;
  const double bottom = font->fontBBox[1] * units;
  if (!(top > 0) || !(top > bottom) || !std::isfinite(top) || !std::isfinite(bottom))
    return nullptr;
  if (own.ascent <= top + 1 && own.descent >= bottom - 1) return nullptr;
  const double ascent = font->descriptorAscent > 0 ? font->descriptorAscent * units : top;
  const double descent =
      font->descriptorDescent < 0 ? font->descriptorDescent * units : std::min(0.0, bottom);
  if (!(ascent > 0) || ascent > top + 1 || descent < bottom - 1) return nullptr;
  const double span = static_cast<double>(own.ascent) - own.descent;
  const double gap = span > 0 ? own.leading * (ascent - descent) / span : 0;
  return program.withVerticalMetrics(static_cast<int32_t>(std::lround(ascent)),
                                     static_cast<int32_t>(std::lround(descent)),
                                     static_cast<int32_t>(std::lround(gap)));
}

// Records the activated program as a font file of the document.
void addFontFile(VKPDFContext *context, const VKPDFFont *font, const Font &platformFont) {
  VKDocumentDataRec *document = VKPDFOwnerData(context);
  if (document == nullptr) return;
  auto file = VKRef<VKFontFile>::adopt(new (std::nothrow) VKFontFile());
  if (!file) return;
  file->embeddedFontID = font->fontID;
  file->embeddedFontName = text(font->baseFont);
  file->fileSize = font->programSize;
  file->kind = font->programKind;
  file->descriptors.push_back(platformFont.descriptor());
  // Loading the faces builds the file's font information from its
  // descriptors (the font file's collectFontInfo step).
  VKFontFileLoadFaces(file.get(), false);
  // The face keeps a font of its own over the same program bytes, so the
  // program outlives the page reading for the font facades' glyphs.
  if (VKFontFace *face = file->faceAt(0)) {
    VKFontFaceInit(file.get(), &file->descriptors.front(), platformFont.withSize(0).release(),
                   face);
  }
  if (document->documentFontFiles == nullptr) document->documentFontFiles = new VKArray(4, 4);
  document->documentFontFiles->addObject(file.get());
}

}  // namespace

int32_t VKPDFAddDocumentFont(VKPDFContext *context, VKPDFFont *font) {
  if (font == nullptr) return 0;
  if (context == nullptr) {
    font->fontID = static_cast<uint32_t>(VKPDFDefaultFontID(nullptr));
    return 0;
  }
  VKDocumentDataRec *document = VKPDFOwnerData(context);
  if (document == nullptr) return 0;
  const int32_t existing = matchingFamily(context, font, document);
  if (existing != 0) {
    font->fontID = static_cast<uint32_t>(existing);
    return 0;
  }
  font->fontID = static_cast<uint32_t>(VKNextObjectID(document));
  if (document->fontFamilies == nullptr) document->fontFamilies = new VKBinaryDict();
  auto family = VKRef<VKFontFamily>::adopt(new (std::nothrow) VKFontFamily());
  if (!family) return 0;
  document->fontFamilies->setObjectForKey(family.get(), static_cast<int32_t>(font->fontID),
                                          kVKValueTypeObject, 0);
  VKPDFActivateEmbeddedFont(context, font);
  fillFamily(context, font, family.get());
  if (font->style.count > 0) {
    addStyle(context, font, family.get());
  } else if (!isStandardName(family->record.Name.get())) {
    VKReadSfntNameTable(font, &family->record.fontInformation);
  }
  return 0;
}

int32_t VKPDFActivateEmbeddedFont(VKPDFContext *context, VKPDFFont *font) {
  if (font == nullptr) return 0;
  if (font->cgFont != nullptr) return 1;
  if (font->fontID == 0 || font->programData == nullptr || font->activationTried != 0) return 0;
  font->activationTried = 1;
  const uint8_t *bytes = font->programData->bytes();
  const int64_t length = font->programData->length();
  std::unique_ptr<Font> platformFont =
      length > 0 ? Font::FromData(std::vector<uint8_t>(bytes, bytes + length)) : nullptr;
  if (!platformFont) {
    VKPDFReportEmbeddedFontFailure(context, font);
    return 0;
  }
  MappedProgram mapped = withCharacterMap(context, font, *platformFont);
  if (mapped.program) platformFont = std::move(mapped.program);
  if (std::unique_ptr<Font> measured = withDescriptorMetrics(font, *platformFont))
    platformFont = std::move(measured);
  addFontFile(context, font, *platformFont);
  font->cgFont = platformFont.release();
  if (!mapped.pictures.empty()) {
    if (VKPDFProgramGlyphCache *cache = programGlyphsOf(font))
      cache->pictures.insert(mapped.pictures.begin(), mapped.pictures.end());
  }
  return 1;
}

void VKPDFReportEmbeddedFontFailure(VKPDFContext *context, const VKPDFFont *font) {
  if (context == nullptr || context->owner == nullptr || font == nullptr) return;
  vkReader::VKDocument *owner = context->owner;
  VKPDFChangeModel(context, [owner, name = text(font->rawBaseFont)] {
    VKAddDocumentError(owner, kErrorTypePreview, kErrorLevelWarn, kErrorUnableToActivateFont,
                       name.c_str());
  });
}

void VKPDFReleasePlatformFonts(VKPDFContext *context) {
  if (context == nullptr) return;
  // Until the font cache holds font records its entries carry no fonts.
  if (VKPDFFontRecordKind()->recordSize != static_cast<int64_t>(sizeof(VKPDFFont))) return;
  const int64_t count = VKPDFCachedResourceCount(context, kVKPDFResourceFont);
  for (int64_t index = 0; index < count; ++index) {
    auto *font =
        static_cast<VKPDFFont *>(VKPDFCachedResourceAt(context, kVKPDFResourceFont, index));
    if (font != nullptr) VKPDFFontReleasePlatformFont(font);
  }
}

double VKPDFProgramGlyphAdvance(VKPDFContext *context, VKPDFFont *font, double fontSize,
                                uint32_t glyph) {
  if (font == nullptr || font->cgFont == nullptr) return 0;
  VKPDFProgramGlyphCache *cache = programGlyphsOf(font);
  if (cache == nullptr) return VKPDFGlyphAdvance(context, font->cgFont, fontSize, glyph);
  const int32_t unitsPerEm = font->cgFont->unitsPerEm();
  if (unitsPerEm <= 0) return 0;
  VKPDFProgramGlyphCache::Advance &entry = cache->advances[glyph];
  if (entry.kind == VKPDFProgramGlyphCache::Advance::kUnknown) {
    entry.kind = VKPDFProgramGlyphCache::Advance::kNone;
    if (std::optional<int32_t> advance = font->cgFont->glyphAdvance(glyph)) {
      entry = {VKPDFProgramGlyphCache::Advance::kAdvance, *advance};
    } else if (std::optional<int32_t> width = font->cgFont->glyphBoundsWidth(glyph)) {
      entry = {VKPDFProgramGlyphCache::Advance::kBoxWidth, *width};
    }
  }
  if (entry.kind == VKPDFProgramGlyphCache::Advance::kNone) return 0;
  // The same arithmetic as VKPDFGlyphAdvance, so the widths are the same.
  return static_cast<double>(entry.units) / unitsPerEm * fontSize;
}

std::optional<uint32_t> VKPDFGlyphOfCID(const VKPDFFont *font, uint32_t code) {
  const VKData *map = font->cidToGidMap;
  if (map == nullptr) return code;
  const int64_t offset = static_cast<int64_t>(code) * 2;
  if (offset + 1 >= map->length()) return std::nullopt;
  const uint8_t *bytes = map->bytes();
  return static_cast<uint32_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

std::optional<uint32_t> VKPDFProgramGlyphForName(VKPDFFont *font, const char *glyphName) {
  if (font == nullptr || font->cgFont == nullptr || glyphName == nullptr) return std::nullopt;
  // The platform font keeps its own index of glyph names.
  return font->cgFont->glyphForName(glyphName);
}

void VKPDFFontReleasePlatformFont(VKPDFFont *font) {
  if (font == nullptr) return;
  delete font->programGlyphs;
  font->programGlyphs = nullptr;
  // The glyph data borrows the platform font.
  VKFreeGlyphConversion(&font->glyphData);
  delete font->cgFont;
  font->cgFont = nullptr;
}

double VKPDFGlyphAdvance(VKPDFContext *, const Font *font, double fontSize, uint32_t glyph) {
  if (font == nullptr) return 0;
  const int32_t unitsPerEm = font->unitsPerEm();
  if (unitsPerEm <= 0) return 0;
  if (std::optional<int32_t> advance = font->glyphAdvance(glyph)) {
    return static_cast<double>(*advance) / unitsPerEm * fontSize;
  }
  if (std::optional<int32_t> width = font->glyphBoundsWidth(glyph)) {
    return static_cast<double>(*width) / unitsPerEm * fontSize;
  }
  return 0;
}

char16_t VKPDFPictureOfGlyph(const VKPDFFont *font, uint32_t glyph) {
  if (font == nullptr || font->programGlyphs == nullptr) return 0;
  const auto &pictures = font->programGlyphs->pictures;
  const auto found = pictures.find(glyph);
  return found != pictures.end() ? found->second : 0;
}

char16_t VKPDFGlyphPictureCharacter(const VKPDFFont *font, uint32_t code) {
  if (font == nullptr || font->cgFont == nullptr || font->programGlyphs == nullptr ||
      font->programGlyphs->pictures.empty() || (font->codeBytes != 2 && code > 0xFF))
    return 0;
  const std::optional<uint32_t> glyph = glyphOfCode(font, *font->cgFont, code);
  return glyph ? VKPDFPictureOfGlyph(font, *glyph) : 0;
}
