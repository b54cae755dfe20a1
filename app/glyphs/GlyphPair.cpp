#include "app/glyphs/GlyphPair.h"

#include "app/glyphs/GlyphText.h"
#include "engine/pdf/content/glyphs/VKGlyphConversion.h"
#include "engine/pdf/content/glyphs/VKGlyphEditor.h"

namespace {

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

GlyphPair::GlyphPair(int32_t index, VKGlyphConversionRec *record, std::optional<size_t> position)
    : glyphIndex_(index), record_(record), position_(position) {}

VKGlyphInfo *GlyphPair::glyphInfoPtr() {
  if (glyphInfo_ != nullptr) return glyphInfo_;
  if (glyphIndex_ < 0 || record_ == nullptr) return nullptr;
  std::vector<VKGlyphInfo> &glyphs = record_->embedded.glyphs;
  if (position_ && *position_ < glyphs.size() && (glyphs[*position_].flags & kVKGlyphUsed) != 0) {
    glyphInfo_ = &glyphs[*position_];
    recIndex_ = static_cast<int32_t>(*position_) - 1;
    return glyphInfo_;
  }
  int64_t count = -1;
  for (size_t position = 0; position < glyphs.size(); ++position) {
    if ((glyphs[position].flags & kVKGlyphUsed) == 0) continue;
    if (++count == glyphIndex_) {
      glyphInfo_ = &glyphs[position];
      recIndex_ = static_cast<int32_t>(position) - 1;
      break;
    }
  }
  return glyphInfo_;
}

std::u16string GlyphPair::substituted() {
  const VKGlyphInfo *glyph = glyphInfoPtr();
  if (glyph == nullptr || glyph->assignment.units[0] == 0) return {};
  std::u16string text(1, static_cast<char16_t>(glyph->assignment.units[0]));
  if (glyph->assignment.units[1] != 0) text += static_cast<char16_t>(glyph->assignment.units[1]);
  return text;
}

std::string GlyphPair::substitutedText() { return GlyphText::fromUTF16(substituted()); }

void GlyphPair::setSubstituted(const std::u16string &text) {
  VKGlyphInfo *glyph = glyphInfoPtr();
  if (glyph == nullptr) return;
  VKGlyphChars stored;
  if (!text.empty()) {
    const char16_t first = text[0];
    const char16_t second = text.size() > 1 ? text[1] : 0;
    if (isHighSurrogate(first)) {
      // A pair is stored whole or not at all.
      if (isLowSurrogate(second)) {
        stored.units[0] = first;
        stored.units[1] = second;
      }
    } else if (!isLowSurrogate(first)) {
      stored.units[0] = first;
      // The second unit may not be a pair's first half alone.
      if (second != 0 && !isHighSurrogate(second) && !isLowSurrogate(second)) {
        stored.units[1] = second;
      }
    }
  }
  glyph->assignment = stored;
  glyph->flags |= kVKGlyphDecided;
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
  if (!VKGlyphEditorImage(record_, glyph, ink, clear, image.get())) return nullptr;
  image_ = std::move(image);
  imageColour_ = colour;
  return image_;
}

GlyphBounds GlyphPair::glyphBoundingBox() const { return GlyphRecordBoundingBox(record_); }

GlyphBounds GlyphRecordBoundingBox(const VKGlyphConversionRec *record) {
  if (record == nullptr) return {};
  const VKGlyphFont &font = record->embedded;
  return {font.boxLeft, font.boxTop, font.boxRight - font.boxLeft, font.boxBottom - font.boxTop};
}
