#pragma once

// Stand-in for the font glyph service until it exists: no glyph has a
// substitute character, and every code without a character is listed, per
// font, among the glyph sets the glyph editor shows.

#include <cstdint>

class VKArray;
struct VKPDFContext;
struct VKPDFFont;
struct VKPDFUnicodeValue;

// 1 when the font's glyph data has a substitute for the code (written into
// value); 0 otherwise, the code then being listed for the editor.
int32_t VKPDFFontGlyphInfo(VKPDFContext *context, const VKPDFFont *font, uint16_t code,
                           VKPDFUnicodeValue *value);
// The glyph sets to show (FontAndGlyphPairs ordered by font name), retained
// for the caller; null when there are none.
VKArray *VKPDFGlyphSetsToShow(VKPDFContext *context);
