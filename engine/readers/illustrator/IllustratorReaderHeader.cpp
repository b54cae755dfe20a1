// The header comments of the Illustrator text (colours, fonts, linked files,
// version, units, crop marks, art size, resolution, colour model, thumbnail)
// and the dispatch of the body's sections to their readers.

#include <cmath>
#include <cstring>
#include <string>

#include "engine/fonts_colours/fonts/VKFontStyleNames.h"
#include "engine/fonts_colours/usage/VKUsedFonts.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/readers/illustrator/IllustratorPageSpreads.h"
#include "engine/readers/illustrator/IllustratorReader.h"

namespace {

// Turns the comments at the top of an Illustrator text into reader state, then walks the body and
// hands known sections to their readers. Both passes pull from the shared tokens object, so a step
// that reads too far, or leaves a line unfinished, changes what the next one sees.
// readHeaderComments drives handleHeaderToken, whose list readers fill colorList, fontList and
// documentFileList without repeating a name. The palette and art readers go on using the colour
// and file lists, while fonts also go straight into dataRec as families and styles.
constexpr int64_t kColorListCapacity = 80;
constexpr int64_t kListCapacity = 16;
constexpr int64_t kListGrowStep = 64;

// Results of one header comment.
enum HeaderResult { kHandled, kHeaderEnds, kTokenPending };

// Engine unit codes.
constexpr int32_t kUnitPoints = 0;
constexpr int32_t kUnitPicas = 1;
constexpr int32_t kUnitInches = 2;
constexpr int32_t kUnitMillimetres = 4;
constexpr int32_t kUnitCentimetres = 5;

// Creates the list on first use and returns the existing one afterwards, so a list stays null
// until a comment names something for it. The lookups below therefore test for null. Element size
// and capacity count just for the creating call.
VKData *makeList(VKData **list, int64_t elementSize, int64_t capacity) {
  if (*list == nullptr) *list = new VKData(elementSize, 0, capacity, kListGrowStep, true);
  return *list;
}

template <typename Record>
Record *append(VKData *list, const Record &record) {
  // appendElements can give null. The record is then dropped and the caller reads on, so a missing
  // entry does not stop the header.
  auto *slot = static_cast<Record *>(list->appendElements(1, false));
  if (slot != nullptr) *slot = record;
  return slot;
}

// Maps the file's ruler code to an engine unit, which numbers the units differently: 1 becomes 4
// (millimetres), 3 becomes 1 (picas), and both 2 and 6 become 0 (points).
int32_t rulerUnit(int32_t value) {
  switch (value) {
    case 1:
      return kUnitMillimetres;
    case 2:
    case 6:
      return kUnitPoints;
    case 3:
      return kUnitPicas;
    case 4:
      return kUnitCentimetres;
    // Code 0 and unknown codes land here, and the language decides: 0 and -1 give inches, other
    // values millimetres.
    default: {
      const int32_t language = VKLanguageType();
      return language != 0 && language != -1 ? kUnitMillimetres : kUnitInches;
    }
  }
}

}  // namespace

namespace vkReader {

// Reads header comments until one ends the header or the text runs out; both return 0. A nonzero
// status from stepReadProgress stops the reading and goes back to the caller unchanged.
int32_t IllustratorReader::readHeaderComments() {
  while (tokens.currentText != nullptr && !tokens.currentText->isAtEnd()) {
    const int32_t status = stepReadProgress();
    if (status != 0) return status;
    tokens.readToken(false);
    int32_t result = kTokenPending;
    // A list reader learns that its list is over by reading one token too many. That token is
    // still in tokenBuffer, so it is handled again here without a new read; reading first would
    // lose the comment it starts.
    while (result == kTokenPending) {
      result = handleHeaderToken();
      if (result == kHeaderEnds) return 0;
    }
  }
  return 0;
}

// Handles the comment whose keyword is in tokenBuffer. kTokenPending means a further keyword is
// already in the buffer, kHandled that the next one must be read, kHeaderEnds that the header is
// over. Branches that fall out of the chain, and unknown keywords, have the rest of their line
// skipped at the end.
int32_t IllustratorReader::handleHeaderToken() {
  const char *token = tokens.tokenBuffer;
  if (sameToken(token, "%%EOF") || sameToken(token, "%%EndComments") ||
      sameToken(token, "%%BeginProlog"))
    return kHeaderEnds;
  if (sameToken(token, "%%Creator:")) {
    // Files write the creator without parentheses too: then it is the rest
    // of the line.
    if (tokens.skipWhitespace() == '(') {
      tokens.readParenString(stringBuffer);
    } else {
      tokens.readToken(true);
      // strncpy writes no terminator when the text fills the limit, hence the explicit zero after
      // it.
      std::strncpy(stringBuffer, tokens.tokenBuffer, kTextLimit);
      stringBuffer[kTextLimit] = 0;
    }
    if (privateData != nullptr)
      privateData->creatorText = VKRef<VKString>::adopt(new VKString(stringBuffer));
  } else if (sameToken(token, "%%AI8_CreatorVersion:")) {
    tokens.readToken(false);
    const double version = VKParseDouble(tokens.tokenBuffer);
    // A version that is no number, negative, or too large for the version
    // word (major x 256) sets nothing rather than a wrapped version.
    if (std::isfinite(version) && version >= 0 && version < 8388608.0) {
      const auto major = static_cast<int32_t>(version);
      // A hair above the tenth, so that 17.7 (stored as 17.6999...) reads 7.
      const auto tenths = static_cast<int32_t>((version - major) * 10 + 1e-6);
      // Version 17.7 gives major 17 and tenths 7, stored as 17 * 256 = 4352 and 7 * 16 = 112. The
      // bound above keeps the product in 32 bits: 8388607 * 256 is 2147483392, just under 2^31.
      setFileVersion(major * 256);
      setFileRevision(tenths * 16);
    }
  } else if (sameToken(token, "%%DocumentProcessColors:") ||
             sameToken(token, "%%DocumentCustomColors:")) {
    readColorNameList();
    // An empty buffer means the list ended without a token left over, so control falls through to
    // skipLine instead of handling an empty keyword.
    if (tokens.tokenBuffer[0] != 0) return kTokenPending;
  } else if (sameToken(token, "%%CMYKCustomColor:") || sameToken(token, "%%CMYKProcessColor:")) {
    readColorList("CMYK", 4, sameToken(token, "%%CMYKCustomColor:"));
    if (tokens.tokenBuffer[0] != 0) return kTokenPending;
  } else if (sameToken(token, "%%RGBCustomColor:") || sameToken(token, "%%RGBProcessColor:")) {
    readColorList("RGBC", 3, sameToken(token, "%%RGBCustomColor:"));
    if (tokens.tokenBuffer[0] != 0) return kTokenPending;
  } else if (sameToken(token, "%%DocumentFonts:") || sameToken(token, "%%DocumentNeededFonts:")) {
    readFontList(sameToken(token, "%%DocumentNeededFonts:"));
    if (tokens.tokenBuffer[0] != 0) return kTokenPending;
  } else if (sameToken(token, "%%DocumentFiles:")) {
    readFileList();
    // readFileList stops in front of the next comment without reading it. Falling through to
    // skipLine would swallow that comment.
    return kHandled;
  } else if (sameToken(token, "%AI9_ColorModel:")) {
    colorModel = VKIllustratorWholeNumber(tokens.readNumber());
  } else if (sameToken(token, "%AI5_RulerUnits:")) {
    const int32_t unit = rulerUnit(VKIllustratorWholeNumber(tokens.readNumber()));
    dataRec->viewPreference.HorizontalMeasurementUnits = unit;
    dataRec->viewPreference.VerticalMeasurementUnits = unit;
  } else if (sameToken(token, "%AI3_Cropmarks:")) {
    tokens.readBoundingBox(&cropMarks);
    // Uses pageHeight as it stands when this comment is read, so a later change of the page height
    // does not move the origin.
    pageOriginY = cropMarks.bottom - pageHeight / 2;
  } else if (sameToken(token, "%AI5_ArtSize:")) {
    tokens.readPoint(&artWidth, &artHeight);
  } else if (sameToken(token, "%AI5_TargetResolution:")) {
    tokens.readToken(false);
    targetResolution = VKParseDouble(tokens.tokenBuffer);
  } else if (sameToken(token, "%AI7_Thumbnail:")) {
    readThumbnail();
    if (privateData != nullptr && tokens.currentText == privateData->headerText.get())
      return kHeaderEnds;
  } else if (sameToken(token, "%%AI6_ColorSeparationSet:")) {
    tokens.skipLine();
    // Takes up to two "%%+" lines, the options before the PPD. They are consumed here, so the
    // branch returns without the common skipLine, which would drop the comment after them.
    for (const char *continuation : {"Options:", "PPD:"}) {
      if (!tokens.textContinuesWith("%%+", true)) break;
      tokens.readToken(false);
      tokens.skipWhitespace();
      if (tokens.textContinuesWith(continuation, true)) tokens.skipLine();
    }
    return kHandled;
  }
  tokens.skipLine();
  return kHandled;
}

// Collects parenthesised names over "%%+" continuation lines. On return tokenBuffer holds either
// the first token that is no continuation, for the caller to handle next, or an empty string when
// a name was empty or the text ended.
void IllustratorReader::readColorNameList() {
  while (!tokens.currentText->isAtEnd()) {
    tokens.readParenString(stringBuffer);
    if (stringBuffer[0] == 0) break;
    VKAIColorRec color;
    std::strncpy(color.name, stringBuffer, kTextLimit);
    if (findColor(&color) == nullptr)
      append(makeList(&colorList, sizeof(VKAIColorRec), kColorListCapacity), color);
    tokens.readToken(false);
    if (!sameToken(tokens.tokenBuffer, "%%+")) return;
  }
  tokens.tokenBuffer[0] = 0;
}

// Reads entries made of the component values followed by a name in parentheses, for example four
// numbers and a name for "CMYK". It leaves tokenBuffer by the same contract as readColorNameList.
// modelTag must have at least four bytes, which are copied without a terminator.
void IllustratorReader::readColorList(const char *modelTag, int32_t components, bool custom) {
  while (!tokens.currentText->isAtEnd()) {
    VKAIColorRec color;
    std::memcpy(color.modelTag, modelTag, 4);
    color.componentCount = components;
    color.flags = custom ? kVKAIColorCustom : 0;
    for (int32_t index = 0; index < components; ++index) {
      tokens.readToken(false);
      color.components[index] = VKParseDouble(tokens.tokenBuffer);
    }
    tokens.readParenString(stringBuffer);
    std::strncpy(color.name, stringBuffer, kTextLimit);
    if (findColor(&color) == nullptr)
      append(makeList(&colorList, sizeof(VKAIColorRec), kColorListCapacity), color);
    tokens.readToken(false);
    if (!sameToken(tokens.tokenBuffer, "%%+")) return;
  }
  tokens.tokenBuffer[0] = 0;
}

// Reads one font name after a keyword or a "%%+", with the same tokenBuffer contract as the colour
// lists. Just a name that is new to fontList reaches addFont, so a font listed twice is not
// entered in the document twice.
void IllustratorReader::readFontList(bool needed) {
  while (!tokens.currentText->isAtEnd()) {
    tokens.readToken(false);
    VKAIFontRec font;
    font.needed = needed ? 1 : 0;
    std::strncpy(font.name, tokens.tokenBuffer, kTextLimit);
    if (!hasFont(&font)) {
      append(makeList(&fontList, sizeof(VKAIFontRec), kListCapacity), font);
      addFont(&font);
    }
    tokens.readToken(false);
    if (!sameToken(tokens.tokenBuffer, "%%+")) return;
  }
  tokens.tokenBuffer[0] = 0;
}

// Takes the rest of a line as one path, so paths may contain spaces. Unlike the other lists it
// looks ahead for "%%+" and consumes it when it is there, leaving no pending token.
void IllustratorReader::readFileList() {
  while (!tokens.currentText->isAtEnd()) {
    tokens.readToken(true);
    VKUniStr1024 path = {};
    VKUniStrSetCString(&path, tokens.tokenBuffer);
    const std::u16string text(path.units, VKUniStrLength(&path));
    if (!isDocumentFile(text))
      append(makeList(&documentFileList, sizeof(VKUniStr1024), kListCapacity), path);
    tokens.skipWhitespace();
    if (!tokens.textContinuesWith("%%+", true)) return;
    tokens.skipLiteral("%%+");
  }
}

// Compares whole paths unit by unit, so a difference in case or separators is a mismatch. With no
// list yet the answer is false.
bool IllustratorReader::isDocumentFile(const std::u16string &path) {
  if (documentFileList == nullptr) return false;
  const auto *paths = reinterpret_cast<const VKUniStr1024 *>(documentFileList->bytes());
  for (int64_t index = 0; index < documentFileList->count(); ++index) {
    const VKUniStr1024 &listed = paths[index];
    if (std::u16string(listed.units, VKUniStrLength(&listed)) == path) return true;
  }
  return false;
}

// Finds the first record with exactly this name; colour model and components play no part. The
// result points into the list's own storage, so use it before something is appended.
VKAIColorRec *IllustratorReader::findColor(const VKAIColorRec *color) {
  if (colorList == nullptr || color == nullptr) return nullptr;
  auto *colors = reinterpret_cast<VKAIColorRec *>(colorList->bytes());
  for (int64_t index = 0; index < colorList->count(); ++index) {
    if (std::strcmp(colors[index].name, color->name) == 0) return &colors[index];
  }
  return nullptr;
}

bool IllustratorReader::hasFont(const VKAIFontRec *font) {
  if (fontList == nullptr || font == nullptr) return false;
  const auto *fonts = reinterpret_cast<const VKAIFontRec *>(fontList->bytes());
  for (int64_t index = 0; index < fontList->count(); ++index) {
    if (std::strcmp(fonts[index].name, font->name) == 0) return true;
  }
  return false;
}

// Enters the font as a style of its family in dataRec, making the family if no family has that
// name. "AdobeInvisFont" stays in fontList but gets no family.
void IllustratorReader::addFont(const VKAIFontRec *font) {
  if (font == nullptr || dataRec == nullptr || std::strcmp(font->name, "AdobeInvisFont") == 0)
    return;
  if (dataRec->fontFamilies == nullptr) dataRec->fontFamilies = new VKBinaryDict();
  if (dataRec->usedFonts == nullptr) dataRec->usedFonts = new VKBinaryDict();
  auto fontName = VKRef<VKString>::adopt(new VKString(font->name));
  VKFontNameParts parts;
  VKSplitFontName(fontName.get(), nullptr, &parts);

  VKFontFamily *family = nullptr;
  for (int64_t index = 0; index < dataRec->fontFamilies->count() && family == nullptr; ++index) {
    auto *candidate = dynamic_cast<VKFontFamily *>(dataRec->fontFamilies->objectAtIndex(index));
    if (candidate != nullptr && candidate->record.Name &&
        candidate->record.Name->isEqualToCString(parts.familyPart.c_str())) {
      family = candidate;
    }
  }
  // Owns a family made here until the dictionary has it; family itself is a plain pointer. It also
  // tells the end of the method whether there is a family to insert.
  VKRef<VKFontFamily> madeFamily;
  if (family == nullptr) {
    madeFamily = VKRef<VKFontFamily>::adopt(new VKFontFamily());
    family = madeFamily.get();
    VKFontFamilyRec &record = family->record;
    record.Self = VKNextObjectID(dataRec);
    record.secondID = -1;
    record.Name = VKRef<VKString>::adopt(new VKString(parts.familyPart.c_str()));
    record.strings[0] = VKRef<VKString>::adopt(new VKString(parts.familyPart.c_str()));
    record.strings[1] = VKRef<VKString>::adopt(new VKString(parts.familyPart.c_str()));
    record.values[0] = VKFontStyleClassFromFontName(parts.stylePart.c_str(), 0);
  }

  // A style is recognised by its PostScript name, so a known font adds no second style but can
  // still be recorded as used below.
  bool present = false;
  if (family->record.fonts) {
    for (int64_t index = 0; index < family->record.fonts->count() && !present; ++index) {
      const auto *style =
          dynamic_cast<const VKFontStyle *>(family->record.fonts->objectAtIndex(index));
      present = style != nullptr && style->record.PostScriptName &&
                style->record.PostScriptName->isEqualToCString(font->name);
    }
  }
  // Parts "Helvetica" and "Bold" give "Helvetica Bold"; without a style part the family name
  // stands alone, with no trailing space.
  const std::string display =
      parts.stylePart.empty() ? parts.familyPart : parts.familyPart + " " + parts.stylePart;
  if (!present) {
    auto style = VKRef<VKFontStyle>::adopt(new VKFontStyle());
    VKFontStyleRec &record = style->record;
    record.PostScriptName = VKRef<VKString>::adopt(new VKString(font->name));
    record.FontFamily = VKRef<VKString>::adopt(new VKString(parts.familyPart.c_str()));
    record.Name = VKRef<VKString>::adopt(new VKString(display.c_str()));
    record.FullName = VKRef<VKString>::adopt(new VKString(display.c_str()));
    record.FontStyleName = VKRef<VKString>::adopt(new VKString(parts.stylePart.c_str()));
    record.FontStyleNameNative = VKRef<VKString>::adopt(new VKString(parts.stylePart.c_str()));
    record.values[0] = VKFontStyleClassFromFontName(font->name, 0) | family->record.values[0];
    VKFontFamilyAddFont(family, style.get());
  }
  // A new family goes in after its style has been added, keyed by the Self id assigned above. A
  // family found by the search is already there.
  if (madeFamily) dataRec->fontFamilies->setObjectForKey(family, family->record.Self, 0, 0);
  if (font->needed != 0 && (context()->readingOptions & kVKPDFReadingPDFCompatible) == 0) {
    auto styleName = VKRef<VKString>::adopt(new VKString(parts.stylePart.c_str()));
    VKAddUsedFont(dataRec, nullptr, family->record.Self, styleName.get(), 0);
  }
}

// Looks at the first token of a line and calls the matching section reader. The readers stop at
// their end marker, and the skipLine at the bottom drops what is left of that line. Spreads are
// added before layer art when the document has none, so frames have somewhere to go.
int32_t IllustratorReader::readSections() {
  while (tokens.currentText != nullptr && !tokens.currentText->isAtEnd()) {
    const int32_t status = stepReadProgress();
    if (status != 0) return status;
    tokens.readToken(false);
    if (tokens.tokenBuffer[0] == 0) continue;
    if (sameToken(tokens.tokenBuffer, "%%EOF")) return 0;
    if (sameToken(tokens.tokenBuffer, "%AI9_BeginDocumentData")) {
      readDocumentData();
    } else if (sameToken(tokens.tokenBuffer, "%AI11_BeginTextDocument")) {
      readTextDocument();
    } else if (sameToken(tokens.tokenBuffer, "%AI9_BeginArtStyles")) {
      skipArtStyles();
    } else if (sameToken(tokens.tokenBuffer, "%AI14_BeginSymbol")) {
      // The begin and end markers carry different numbers here, so the end marker cannot be
      // derived from the begin marker.
      skipSection("%AI10_EndSymbol");
    } else if (sameToken(tokens.tokenBuffer, "%AI10_BeginSVGFilter")) {
      skipSection("%AI10_EndSVGFilter");
    } else if (sameToken(tokens.tokenBuffer, "%AI5_BeginPalette")) {
      readPalette();
    } else if (sameToken(tokens.tokenBuffer, "%AI5_BeginGradient:")) {
      readGradient();
    } else if (sameToken(tokens.tokenBuffer, "%AI5_BeginLayer")) {
      // The document data have said by now whether the PDF pages stay the
      // document; if not, the art's frames go on the page spreads.
      if (dataRec != nullptr && (dataRec->spreads == nullptr || dataRec->spreads->count() == 0))
        VKAddSpreadsForPDFPages(this);
      readLayerArt();
    }
    tokens.skipLine();
  }
  return 0;
}

void IllustratorReader::skipArtStyles() { skipSection("%AI9_EndArtStyles"); }

// Drops lines until one starts with endMarker; a marker further along a line is not seen. If it is
// missing, the rest of the text is consumed. A nonzero progress status ends the skip without being
// passed on, and readSections asks for progress again on its next turn.
void IllustratorReader::skipSection(const char *endMarker) {
  while (tokens.currentText != nullptr && !tokens.currentText->isAtEnd()) {
    if (stepReadProgress() != 0) return;
    tokens.readToken(false);
    if (sameToken(tokens.tokenBuffer, endMarker)) return;
    tokens.skipLine();
  }
}

}  // namespace vkReader
