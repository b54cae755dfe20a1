#pragma once

// Document font entries of PDF fonts that no installed font resolved, and
// the platform fonts made from their embedded programs: a font family (and a
// font style when the PDF font has a style name) in the document's font
// families under a new font id, and the activated program that measures
// glyphs.

#include <cstdint>
#include <optional>

struct VKPDFContext;
struct VKPDFFont;

namespace ardix::platform {
class Font;
}

// Sets the font's fontID: reuses a matching document font family or makes
// one. Without a context the font gets the document's default font id. 0.
int32_t VKPDFAddDocumentFont(VKPDFContext *context, VKPDFFont *font);
// Activates the font's embedded program as a platform font, tried once per
// font. 1 when the font has a platform font (made now or before), else 0.
int32_t VKPDFActivateEmbeddedFont(VKPDFContext *context, VKPDFFont *font);
// The private-use character with which the font's activated program draws
// the glyph of a code that nothing gives a character, so that the text keeps
// the glyph's picture; 0 when the program has none for it.
char16_t VKPDFGlyphPictureCharacter(const VKPDFFont *font, uint32_t code);
// The private-use character of a glyph of the activated program; 0 for a
// glyph that some character names.
char16_t VKPDFPictureOfGlyph(const VKPDFFont *font, uint32_t glyph);
// Adds the warning of a program the font services did not accept, as a
// change of the model reading does not look at (VKPDFChangeModel).
void VKPDFReportEmbeddedFontFailure(VKPDFContext *context, const VKPDFFont *font);
// Releases the platform fonts of every font in the context's font cache.
void VKPDFReleasePlatformFonts(VKPDFContext *context);
// Releases one font's platform font and clears the field.
void VKPDFFontReleasePlatformFont(VKPDFFont *font);
// The advance of the glyph of a platform font at the size in points; 0
// without a font or a glyph.
double VKPDFGlyphAdvance(VKPDFContext *context, const ardix::platform::Font *font, double fontSize,
                         uint32_t glyph);
// The same, for the font's activated program, with the program's answers
// kept on the font record: the first call for a glyph asks the program.
double VKPDFProgramGlyphAdvance(VKPDFContext *context, VKPDFFont *font, double fontSize,
                                uint32_t glyph);
// The glyph of a two-byte code (a CID) of the font: through its CID-to-glyph
// map, the code itself without one; none for a code outside the map.
std::optional<uint32_t> VKPDFGlyphOfCID(const VKPDFFont *font, uint32_t code);
// The glyph of the glyph name in the font's activated program, kept on the
// font record after the first call for the name.
std::optional<uint32_t> VKPDFProgramGlyphForName(VKPDFFont *font, const char *glyphName);
