#pragma once

// What the glyph editor needs of the engine: the fonts whose glyphs it
// shows (the glyph conversion records, sorted by font name), the installed
// glyph beside each glyph, the glyph pictures, and applying the characters
// the user gave once the editor closed with changes.

#include <cstdint>

#include "engine/pdf/content/glyphs/VKGlyphConversion.h"
#include "platform/imageio/BitmapImage.h"

class VKData;
struct VKPDFContext;

// A VKData of VKGlyphConversionRec pointers (borrowed from the fonts),
// sorted by font name, equal names in the order of the font cache; null
// when no font has glyphs to show. mode 1 lists only the glyphs the
// document uses, 0 all.
VKData *VKListGlyphEditorFonts(VKPDFContext *context, int32_t mode, int32_t unused);
// The records of such a list.
VKGlyphConversionRec *VKGlyphEditorFontAt(const VKData *list, int64_t index);
int64_t VKGlyphEditorFontCount(const VKData *list);
// Sets the glyph's match index: the installed glyph with exactly its
// assignment, else the replacement character's glyph.
void VKFindAssignedGlyph(VKGlyphConversionRec *record, VKGlyphInfo *glyph);
// Moves every non-empty assignment into the glyph's characters.
void VKApplyGlyphEdits(const VKData *list);
// The glyph's picture, anti-aliased, in the glyph colour on the background
// (RGBA bytes; black on white when null), as premultiplied RGBA; false
// without a record, a glyph or a picture.
bool VKGlyphEditorImage(VKGlyphConversionRec *record, const VKGlyphInfo *glyph,
                        const uint8_t *glyphColour, const uint8_t *backgroundColour,
                        ardix::platform::BitmapImage *image);
