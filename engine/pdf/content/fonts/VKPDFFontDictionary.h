#pragma once

// Reading a font dictionary (and its descendant CID font) into a font record,
// the glyph procedures of a Type 3 font, and the width of a character code.

#include <cstdint>

struct VKPDFContext;
struct VKPDFFont;
struct VKPDFObjectRef;

// Fills the font from the dictionary at ref (null: an inline dictionary whose
// "<<" is the current token) and everything it points to; a callback of
// VKPDFForEachReference with the font as data.
void VKPDFReadFontDictionary(VKPDFContext *context, VKPDFObjectRef *ref, void *font);
// Appends the glyph procedures of a /CharProcs dictionary to charProcs.
void VKPDFReadCharProcs(VKPDFContext *context, VKPDFObjectRef *ref, void *font);
// The width of a code in font units (thousandths of text space); 0 without a
// font.
double VKPDFGlyphWidth(VKPDFContext *context, const VKPDFFont *font, uint16_t code);
