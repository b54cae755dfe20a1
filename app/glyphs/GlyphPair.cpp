#include "app/glyphs/GlyphPair.h"

#include "app/glyphs/GlyphText.h"
#include "bridge/facade/DSGlyphEditorFonts.h"

namespace {

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

GlyphPair::GlyphPair(int32_t index, VKGlyphConversionRec *record, std::optional<size_t> position)
    : glyphIndex_(index), record_(record), position_(position) {}

VKGlyphInfo *GlyphPair::glyphInfoPtr() {
  if (glyphInfo_ != nullptr) return glyphInfo_;
  if (glyphIndex_ < 0 || record_ == nullptr) return nullptr;
  std::optional<size_t> found;
  if (position_ && DSGlyphEditorFonts::usedGlyphAt(record_, *position_) != nullptr) {
    found = position_;
  } else {
    const std::vector<size_t> used = DSGlyphEditorFonts::usedPositions(record_);
    if (static_cast<size_t>(glyphIndex_) < used.size())
      found = used[static_cast<size_t>(glyphIndex_)];
  }
  if (!found) return nullptr;
  glyphInfo_ = DSGlyphEditorFonts::usedGlyphAt(record_, *found);
  recIndex_ = static_cast<int32_t>(*found) - 1;
  return glyphInfo_;
}

std::u16string GlyphPair::substituted() { return DSGlyphEditorFonts::assignment(glyphInfoPtr()); }

std::string GlyphPair::substitutedText() { return GlyphText::fromUTF16(substituted()); }

void GlyphPair::setSubstituted(const std::u16string &text) {
  VKGlyphInfo *glyph = glyphInfoPtr();
  if (glyph == nullptr) return;
  // Half a surrogate pair is never stored: it is no character, and the
  // engine copies the substitute into the glyph's Unicode value, so every
  // text exported from the page would carry an unpaired surrogate (which
  // neither UTF-8 nor valid UTF-16 can hold).
  char16_t first = 0;
  char16_t second = 0;
  if (!text.empty()) {
    const char16_t head = text[0];
    const char16_t next = text.size() > 1 ? text[1] : 0;
    if (isHighSurrogate(head)) {
      // A pair is stored whole or not at all.
      if (isLowSurrogate(next)) {
        first = head;
        second = next;
      }
    } else if (!isLowSurrogate(head)) {
      first = head;
      // The second unit may not be a pair's first half alone.
      if (next != 0 && !isHighSurrogate(next) && !isLowSurrogate(next)) second = next;
    }
  }
  DSGlyphEditorFonts::assign(glyph, first, second);
}

std::shared_ptr<const ardix::platform::BitmapImage> GlyphPair::glyphImage(
    const GlyphColour &colour) {
  if (image_ && imageColour_ == colour) return image_;
  VKGlyphInfo *glyph = glyphInfoPtr();
  if (glyph == nullptr) return nullptr;
  auto image = std::make_shared<ardix::platform::BitmapImage>();
  const uint8_t ink[4] = {colour.red, colour.green, colour.blue, colour.alpha};
  const uint8_t clear[4] = {0, 0, 0, 0};
  ++drawCount_;
  if (!DSGlyphEditorFonts::drawGlyph(record_, glyph, ink, clear, image.get())) return nullptr;
  image_ = std::move(image);
  imageColour_ = colour;
  return image_;
}

GlyphBounds GlyphPair::glyphBoundingBox() const { return GlyphRecordBoundingBox(record_); }

ardix::platform::Font *GlyphPair::cgFontRef() const {
  return DSGlyphEditorFonts::platformFont(record_);
}

GlyphBounds GlyphRecordBoundingBox(const VKGlyphConversionRec *record) {
  if (record == nullptr) return {};
  const DSGlyphEditorFonts::FontBox box = DSGlyphEditorFonts::fontBox(record);
  return {box.left, box.top, box.right - box.left, box.bottom - box.top};
}
