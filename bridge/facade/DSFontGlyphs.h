#pragma once

// The platform fonts of a font facade's font at a size, and the glyph
// images of an embedded font program; both made on first request and kept
// by size. Part of its font facade, which it reaches for the records and
// the embedded program.

#include <cstdint>
#include <map>
#include <memory>

#include "platform/canvas/CanvasTypes.h"
#include "platform/imageio/BitmapImage.h"

namespace ardix::platform {
class Font;
}

class DSFontObject;

class DSFontGlyphs {
 public:
  explicit DSFontGlyphs(DSFontObject &font) : font_(font) {}
  DSFontGlyphs(const DSFontGlyphs &) = delete;
  DSFontGlyphs &operator=(const DSFontGlyphs &) = delete;

  // A platform font at a size; null without one.
  static std::shared_ptr<ardix::platform::Font> getCTFont(const ardix::platform::Font *font,
                                                          double size);
  std::shared_ptr<ardix::platform::Font> getFont(double size);
  std::shared_ptr<ardix::platform::Font> getEmbeddedFont(double size);
  uint64_t numberOfGlyphs() const;
  // The glyph filled in the colour into an ARGB image; an empty image (0 x 0)
  // for a glyph without outline; null for an index at or past the count.
  std::shared_ptr<ardix::platform::BitmapImage> glyphImageForGlyphIndex(
      uint32_t glyph, double size, const ardix::platform::CanvasColor &color);

 private:
  DSFontObject &font_;
  std::map<double, std::shared_ptr<ardix::platform::Font>> fonts_;
  std::map<double, std::map<uint32_t, std::shared_ptr<ardix::platform::BitmapImage>>> glyphImages_;
};
