#pragma once

// PDF font names: reading /BaseFont and /FontName, normalising them
// (subset prefixes, commas, spaces, vendor prefixes), deriving family and
// style names, the standard font names and widths, and the style-name
// classification the glyph service uses.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

struct VKPDFContext;
struct VKPDFFont;

// Reads the value of /BaseFont or /FontName (a reference is followed) into
// baseFont and derives the names.
void VKPDFReadBaseFontName(VKPDFContext *context, VKPDFFont *font);
// Derives every name field from baseFont; nothing while it is empty.
void VKPDFDeriveFontNames(VKPDFContext *context, VKPDFFont *font);
// Normalises a PDF font name in place.
void VKPDFNormalizeFontName(VKUniStr64 *name);
// Adds "Italic" to the style of a font whose name says no slant while its
// descriptor does (the italic flag, or an italic angle of a font that is not
// symbolic); nothing for a font without a name or one already italic or
// oblique.
void VKPDFMarkDescriptorItalic(VKPDFFont *font);
// 1 when the name is one of the standard font names, else 0.
int32_t VKPDFIsStandardFontName(const char *name);
// The built-in width of a code in a standard font (font units); 0 when none
// is known.
double VKPDFStandardGlyphWidth(VKPDFContext *context, const VKPDFFont *font, uint16_t code);
// Compacts a style name in place to the word the style tables hold: every
// "-", " " and "_" goes, and in a name with lower-case letters so does each
// pair of capitals ("Bold-ItalicMT" becomes "BoldItalic"); a name in capitals
// only keeps them.
void VKPDFCompactStyleName(char *name);
// Style words are classified by the font layer (VKFontStyleClassOfWord, with
// the same four tables of regular, bold, italic and bold italic words); the
// PDF layer keeps no copy of its own (no VKPDFFontStyleClass). The glyph data of a PDF font needs
// neither the compact name nor a style class: it matches an installed face by
// the font's exact PostScript name, never by family and style.

// Sets a name field from UTF-8 text (cut to 63 units).
void VKPDFSetFontName(VKUniStr64 *name, const char *text);
