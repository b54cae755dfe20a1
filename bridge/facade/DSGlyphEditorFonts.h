#pragma once

// The glyph editor's access to the engine's glyph records: the fonts of the
// list the reading thread hands over, the glyphs of each font the document
// uses, the characters the user gives them, their pictures and the font's
// box. The records stay the engine's: entries are read and written in
// place, so that what the user typed is in the record when the reading
// thread goes on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class VKData;
struct VKGlyphConversionRec;
struct VKGlyphInfo;
namespace ardix::platform {
struct BitmapImage;
class Font;
}  // namespace ardix::platform

namespace DSGlyphEditorFonts {

// The records of a list of the fonts whose glyphs the editor shows (sorted
// by font name); none for a null list.
int64_t fontCount(const VKData *list);
VKGlyphConversionRec *fontAt(const VKData *list, int64_t index);

// The record's font name as UTF-8; empty without a record.
std::string fontName(const VKGlyphConversionRec *record);

// The positions in the record's glyph list of the glyphs the document uses,
// in list order; empty without a record.
std::vector<size_t> usedPositions(const VKGlyphConversionRec *record);
// The entry at the position when the document uses that glyph; null
// otherwise and without a record.
VKGlyphInfo *usedGlyphAt(VKGlyphConversionRec *record, size_t position);

// The characters the user gave the glyph: one or two UTF-16 units, empty
// when none.
std::u16string assignment(const VKGlyphInfo *glyph);
// Stores the units (0 for none) as the glyph's characters and marks the
// glyph as decided, also when both are 0.
void assign(VKGlyphInfo *glyph, char16_t first, char16_t second);

// The glyph image maker (VKMakeGlyphImage).
// The glyph's picture in the ink colour on the background (RGBA bytes each),
// as premultiplied RGBA; false without a record, a glyph or a picture.
bool drawGlyph(VKGlyphConversionRec *record, const VKGlyphInfo *glyph, const uint8_t ink[4],
               const uint8_t background[4], ardix::platform::BitmapImage *image);

// The font's box in font units (top the lowest y, bottom the highest); all
// zero without a record.
struct FontBox {
  double left = 0, top = 0, right = 0, bottom = 0;
};
FontBox fontBox(const VKGlyphConversionRec *record);

// The platform font the record's font draws its embedded glyphs with; null
// without a record, a font or an activated program.
ardix::platform::Font *platformFont(const VKGlyphConversionRec *record);

}  // namespace DSGlyphEditorFonts
