#pragma once

// What a glyph item asks of the glyph editor: record a changed substitute
// and move the keyboard focus through the glyphs and fonts.

#include <cstdint>
#include <memory>
#include <optional>

class GlyphPair;

class GlyphPairUpdatable {
 public:
  virtual ~GlyphPairUpdatable() = default;
  virtual void reloadSelectedFontRow() = 0;
  // Gives the selected font's pair of the same entry the pair's substitute
  // and marks the answer as edited; false when the font has no such pair.
  virtual bool updateGlyphPair(const std::shared_ptr<GlyphPair> &pair) = 0;
  virtual void selectGlyph(int32_t index) = 0;
  virtual void selectNextGlyph(int32_t index) = 0;
  virtual void selectNextFont() = 0;
  // To the previous font's first glyph, or its last with lastGlyph.
  virtual void selectPreviousFont(bool lastGlyph) = 0;
  // The left edge of the grid item of a glyph of the selected font (none
  // when the grid has no such item).
  virtual std::optional<double> itemMinX(int32_t index) = 0;
  virtual int32_t selectedFontGlyphCount() = 0;
};
