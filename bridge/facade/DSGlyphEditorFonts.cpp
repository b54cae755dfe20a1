/*
 * Gives the editor a null-tolerant way into the glyph records: the functions that look inside a
 * record or glyph check the pointer first and answer with an empty value. Positions from
 * usedPositions() index the record's whole glyph list, and usedGlyphAt() turns one back into a
 * pointer to the entry itself. What assign() writes through that pointer is therefore in the
 * record at once, and assignment() reads it back.
 */
#include "bridge/facade/DSGlyphEditorFonts.h"

#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/glyphs/VKGlyphConversion.h"
#include "engine/pdf/content/glyphs/VKGlyphEditor.h"

namespace DSGlyphEditorFonts {

int64_t fontCount(const VKData *list) { return VKGlyphEditorFontCount(list); }

VKGlyphConversionRec *fontAt(const VKData *list, int64_t index) {
  return VKGlyphEditorFontAt(list, index);
}

std::string fontName(const VKGlyphConversionRec *record) {
  return record != nullptr ? VKGlyphRecordFontName(record) : std::string();
}

std::vector<size_t> usedPositions(const VKGlyphConversionRec *record) {
  std::vector<size_t> positions;
  if (record == nullptr) return positions;
  const std::vector<VKGlyphInfo> &glyphs = record->embedded.glyphs;
  for (size_t position = 0; position < glyphs.size(); ++position) {
    if ((glyphs[position].flags & kVKGlyphUsed) != 0) positions.push_back(position);
  }
  return positions;
}

VKGlyphInfo *usedGlyphAt(VKGlyphConversionRec *record, size_t position) {
  if (record == nullptr) return nullptr;
  std::vector<VKGlyphInfo> &glyphs = record->embedded.glyphs;
  if (position >= glyphs.size() || (glyphs[position].flags & kVKGlyphUsed) == 0) return nullptr;
  // Points into the vector's storage, so the pointer holds only while the glyph list is not
  // resized.
  return &glyphs[position];
}

std::u16string assignment(const VKGlyphInfo *glyph) {
  // A first unit of 0 means no characters, whatever the second unit holds.
  if (glyph == nullptr || glyph->assignment.units[0] == 0) return {};
  std::u16string text(1, static_cast<char16_t>(glyph->assignment.units[0]));
  if (glyph->assignment.units[1] != 0) text += static_cast<char16_t>(glyph->assignment.units[1]);
  return text;
}

void assign(VKGlyphInfo *glyph, char16_t first, char16_t second) {
  if (glyph == nullptr) return;
  VKGlyphChars stored;
  stored.units[0] = first;
  // A second unit without a first is dropped: assign(glyph, 0, 'x') stores 0 and 0, in line with
  // how assignment() reads the pair.
  stored.units[1] = first != 0 ? second : 0;
  glyph->assignment = stored;
  glyph->flags |= kVKGlyphDecided;
}

bool drawGlyph(VKGlyphConversionRec *record, const VKGlyphInfo *glyph, const uint8_t ink[4],
               const uint8_t background[4], ardix::platform::BitmapImage *image) {
  return VKGlyphEditorImage(record, glyph, ink, background, image);
}

ardix::platform::Font *platformFont(const VKGlyphConversionRec *record) {
  return record != nullptr && record->font != nullptr ? record->font->cgFont : nullptr;
}

FontBox fontBox(const VKGlyphConversionRec *record) {
  if (record == nullptr) return {};
  const VKGlyphFont &font = record->embedded;
  return {font.boxLeft, font.boxTop, font.boxRight, font.boxBottom};
}

}  // namespace DSGlyphEditorFonts
