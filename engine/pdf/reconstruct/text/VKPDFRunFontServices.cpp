/*
 * Answers questions about a run's font, mostly through the cached font record found from its text
 * state. Unicode lookup has a main path and a separate fallback through glyph names and the
 * built-in encoding. Widths come from a glyph of the embedded program or from a platform font
 * chosen by name. VKPDFCopyRunFont has to come before VKPDFMeasureCharWithSystemFont, which reads
 * the name from text->font and not from the font record.
 */
#include "engine/pdf/reconstruct/text/VKPDFRunFontServices.h"

#include <optional>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFTextMetrics.h"
#include "engine/pdf/content/interpreter/VKPDFTextState.h"
#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"
#include "engine/pdf/content/text/VKPDFDocumentFonts.h"
#include "engine/pdf/content/text/VKPDFGlyphAnalysis.h"
#include "platform/text/Font.h"

namespace {

constexpr uint16_t kFirstPrintable = 32;

bool isType3(const VKPDFFont *font) {
  return font->fontKind == kVKFontKindType3 || font->dictKind == kVKFontKindType3;
}

// A font that is neither embedded nor drawn by glyph procedures is drawn,
// and measured, with the installed font of its name.
bool usesSubstituteFont(const VKPDFFont *font) {
  return font->fontID != 0 && font->cgFont == nullptr &&
         (font->programFlags & kVKPDFProgramDataPresent) == 0 && !isType3(font);
}

// The glyph a viewer draws for the code: a CID through the font's
// CIDToGIDMap; a simple font's code through its glyph name, its Unicode
// value (TrueType) or the program's own code maps.
std::optional<uint32_t> glyphOfCode(VKPDFFont *font, const ardix::platform::Font &program,
                                    uint16_t character, uint16_t code) {
  // Two-byte codes are settled here, even when no glyph is found; the lookups below are for other
  // fonts only.
  if (font->codeBytes == 2) return VKPDFGlyphOfCID(font, code);
  const char *name = code < 256 ? font->codeTable[code].glyphName : "";
  if (name[0] != 0) {
    // A name the program does not know is no failure: the search goes on with the character, for
    // TrueType, and then with the raw code.
    if (std::optional<uint32_t> glyph = VKPDFProgramGlyphForName(font, name)) return glyph;
  }
  if (font->fontKind == kVKFontKindTrueType && character >= kFirstPrintable) {
    if (std::optional<uint32_t> glyph = program.glyphForCharacter(character)) return glyph;
  }
  return program.glyphForCode(code);
}

}  // namespace

const VKPDFFont *VKPDFRunFontRecord(VKPDFContext *context, const VKPDFTextRecord *text) {
  return text != nullptr ? VKPDFCachedFontOfTextObject(context, &text->state) : nullptr;
}

int32_t VKPDFCopyRunFont(VKPDFContext *context, VKPDFTextRecord *text) {
  // Resetting first leaves an empty record when there is no font, and lets the flag below be added
  // without keeping one from an earlier call.
  text->font = VKPDFRunFont();
  const VKPDFFont *font = VKPDFRunFontRecord(context, text);
  if (font == nullptr) return 0;
  VKPDFRunFont &record = text->font;
  record.fontID = font->fontID;
  // The base font name stands in for a missing family here and for a missing PostScript name
  // below, so a font with neither has the same text in fontName and thirdName.
  record.fontName = font->family.count > 0 ? font->family : font->baseFont;
  record.secondName = font->style;
  record.thirdName = font->postScriptName.count > 0 ? font->postScriptName : font->baseFont;
  if (usesSubstituteFont(font)) record.flags |= kVKPDFRunFontSubstitute;
  return 1;
}

bool VKPDFCodeToUnicode(VKPDFContext *context, const VKPDFFont *font, uint16_t code,
                        VKPDFUnicodeValue *value) {
  *value = VKPDFUnicodeValue();
  if (font == nullptr) return false;
  if (!VKPDFCharCodeToUnicode(context, font, code, value)) {
    *value = VKPDFUnicodeValue();
    return false;
  }
  // A mapping that starts with unit 0 counts as unmapped, but value then keeps what the lookup
  // wrote; it is cleared only when the lookup itself fails.
  return value->units[0] != 0;
}

bool VKPDFCodeToUnicodeFallback(const VKPDFFont *font, uint16_t code, VKPDFUnicodeValue *value) {
  if (font == nullptr) return false;
  VKPDFUnicodeValue named = {};
  // A name that gives a control character, such as 9, is passed over and the built-in encoding is
  // tried. The result goes through a local, so value stays untouched when both fail.
  if (VKPDFCodeGlyphNameToUnicode(font, code, &named) == 1 && named.units[0] >= kFirstPrintable) {
    *value = named;
    return true;
  }
  const uint16_t builtIn = VKPDFBuiltInEncodingUnicode(font, code);
  if (builtIn >= kFirstPrintable) {
    *value = VKPDFUnicodeValue();
    value->units[0] = builtIn;
    return true;
  }
  return false;
}

double VKPDFGlyphAdvanceFromProgram(VKPDFContext *context, const VKPDFTextRecord *text,
                                    uint16_t character, uint16_t glyphCode) {
  // The font record keeps its program's answers (VKPDFProgramGlyphAdvance).
  auto *font = const_cast<VKPDFFont *>(VKPDFRunFontRecord(context, text));
  if (font == nullptr || font->cgFont == nullptr) return 0;
  const std::optional<uint32_t> glyph = glyphOfCode(font, *font->cgFont, character, glyphCode);
  // Glyph 0 is the missing-glyph shape, whose width says nothing about the character, so it is
  // answered like no glyph at all.
  if (!glyph || *glyph == 0) return 0;
  return VKPDFProgramGlyphAdvance(context, font, text->state.fontSize, *glyph);
}

double VKPDFMeasureCharWithSystemFont(VKPDFContext *context, const VKPDFTextRecord *text,
                                      uint16_t character) {
  VKPDFMeasuredRun run = {};
  run.flags = kVKPDFMeasureWithPlatform;
  run.fontName = text->font.thirdName;
  run.fontSize = text->state.fontSize;
  return VKPDFMeasureCharWidth(context, &run, character);
}
