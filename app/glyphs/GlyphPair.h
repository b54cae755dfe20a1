#pragma once

// One glyph of a PDF font that the document uses and that has no usable
// character: the link between the glyph editor and the engine's glyph
// record. It reads and writes the record's entry in place (nothing is
// copied), so whatever the user types is in the engine's record when the
// editor hands control back to the reading thread. The entry is located on
// first use; the record must stay alive while the editor is open (the
// reading thread waits meanwhile and touches neither). Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/imageio/BitmapImage.h"

namespace ardix::platform {
class Font;
}

struct VKGlyphConversionRec;
struct VKGlyphInfo;

// A rectangle by origin and size.
struct GlyphBounds {
  double x = 0, y = 0, width = 0, height = 0;
};

// An 8-bit RGBA colour (straight alpha).
struct GlyphColour {
  uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  bool operator==(const GlyphColour &other) const {
    return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
  }
};

class GlyphPair {
 public:
  // The index-th used glyph of the record (from 0); nothing is located yet.
  // A known position of its entry spares the walk when it is located.
  GlyphPair(int32_t index, VKGlyphConversionRec *record,
            std::optional<size_t> position = std::nullopt);

  // The glyph's entry, located on first use; null without a record, for a
  // negative index or when the record has fewer used glyphs.
  VKGlyphInfo *glyphInfoPtr();
  void setGlyphInfoPtr(VKGlyphInfo *glyph) { glyphInfo_ = glyph; }

  int32_t getIndex() const { return glyphIndex_; }
  // The entry's position in the record less one, 0 until located.
  int32_t getRecIndex() const { return recIndex_; }
  VKGlyphConversionRec *vkGlyphConversionRecPtr() const { return record_; }

  // The substitute's UTF-16 units (one or two), empty when none is set.
  std::u16string substituted();
  // The substitute as UTF-8.
  std::string substitutedText();
  // Stores the first two UTF-16 units of the text as the substitute (a
  // surrogate pair whole or not at all; the rest is dropped) and marks the
  // entry as edited, also for an empty text (no substitute).
  void setSubstituted(const std::u16string &text);

  // The glyph drawn in the colour on a clear background, drawn again only
  // when the colour changed; null without an entry or a picture.
  std::shared_ptr<const ardix::platform::BitmapImage> glyphImage(const GlyphColour &colour);
  // How often the picture was drawn.
  int drawCount() const { return drawCount_; }

  // The font's box in font units: origin (left, top), size (right - left,
  // bottom - top).
  GlyphBounds glyphBoundingBox() const;
  // The platform font of the record's font (its activated program); null
  // without a record, a font or a program.
  ardix::platform::Font *cgFontRef() const;

 private:
  int32_t glyphIndex_;
  int32_t recIndex_ = 0;
  VKGlyphConversionRec *record_;
  std::optional<size_t> position_;
  VKGlyphInfo *glyphInfo_ = nullptr;
  std::shared_ptr<const ardix::platform::BitmapImage> image_;
  std::optional<GlyphColour> imageColour_;
  int drawCount_ = 0;
};

// The font box of a record, as GlyphPair::glyphBoundingBox.
GlyphBounds GlyphRecordBoundingBox(const VKGlyphConversionRec *record);
