// The platform fonts of a font facade's font and the glyph images of an
// embedded font program.

#include "bridge/facade/DSFontGlyphs.h"

#include <algorithm>
#include <cmath>

#include "bridge/facade/DSFacadeText.h"
#include "bridge/facade/DSFontObject.h"
#include "engine/model/classes/VKFontFamily.h"
#include "platform/canvas/CanvasPath.h"
#include "platform/canvas/ImageCanvas.h"
#include "platform/text/Font.h"

using ardix::platform::BitmapImage;
using ardix::platform::CanvasColor;
using ardix::platform::CanvasPath;
using ardix::platform::CanvasRect;
using ardix::platform::Font;

namespace {

// Location flag mask of the system folders.
constexpr int32_t kSystemFolders = 0x18F0;
// The largest glyph image side in pixels.
constexpr double kMaxGlyphImageSide = 4096;

// The font of the file information at the size: the face's font the
// information holds, else one opened from the face's descriptor (the font
// services open a face's font only when it is drawn or measured).
std::shared_ptr<Font> fontOfInformation(const VKFontInformation &information, double size) {
  if (const auto *font = static_cast<const Font *>(information.platformObjects[2]))
    return DSFontGlyphs::getCTFont(font, size);
  const auto *descriptor =
      static_cast<const ardix::platform::FontDescriptor *>(information.platformObjects[1]);
  if (descriptor == nullptr) return nullptr;
  return std::shared_ptr<Font>(Font::FromDescriptor(*descriptor, size));
}

}  // namespace

std::shared_ptr<Font> DSFontGlyphs::getCTFont(const Font *font, double size) {
  if (font == nullptr) return nullptr;
  return std::shared_ptr<Font>(font->withSize(size));
}

// The engine keeps one platform font made from a document's embedded program
// (the font file listed under the family's id), which stands for the font and
// the graphics font the records would otherwise hold for a style and for its
// family.
std::shared_ptr<Font> DSFontGlyphs::getEmbeddedFont(double size) {
  if (auto found = fonts_.find(size); found != fonts_.end()) return found->second;
  if (!font_.isEmbedded()) return nullptr;
  std::shared_ptr<Font> font = getCTFont(font_.embeddedProgramFont(), size);
  if (font) fonts_[size] = font;
  return font;
}

std::shared_ptr<Font> DSFontGlyphs::getFont(double size) {
  if (auto found = fonts_.find(size); found != fonts_.end()) return found->second;
  if (font_.isEmbedded()) return getEmbeddedFont(size);
  std::shared_ptr<Font> font;
  if (const VKFontStyleRec *style = font_.vkFontStyleRecPtr()) {
    font = fontOfInformation(style->fontInformation, size);
    if (!font && (style->fontSource & kSystemFolders) != 0 && style->PostScriptName)
      font = std::shared_ptr<Font>(
          Font::WithPostScriptName(DSText(style->PostScriptName.get()), size));
  }
  if (!font) {
    if (const VKFontFamilyRec *family = font_.vkFontFamilyRecPtr())
      font = fontOfInformation(family->fontInformation, size);
  }
  if (font) fonts_[size] = font;
  return font;
}

uint64_t DSFontGlyphs::numberOfGlyphs() const {
  if (!font_.isEmbedded()) return 0;
  const Font *font = font_.embeddedProgramFont();
  return font != nullptr ? static_cast<uint64_t>(std::max<int64_t>(font->glyphCount(), 0)) : 0;
}

namespace {

// The box around a path's points (control points included); empty for a
// path without points.
CanvasRect pathBounds(const CanvasPath &path) {
  bool any = false;
  double left = 0, top = 0, right = 0, bottom = 0;
  for (const CanvasPath::Element &element : path.elements()) {
    const int count = element.kind == CanvasPath::Kind::curveTo ? 3
                      : element.kind == CanvasPath::Kind::close ? 0
                                                                : 1;
    for (int point = 0; point < count; ++point) {
      const double x = element.points[point].x;
      const double y = element.points[point].y;
      if (!any) {
        left = right = x;
        top = bottom = y;
        any = true;
      }
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return any ? CanvasRect{left, top, right - left, bottom - top} : CanvasRect{};
}

}  // namespace

std::shared_ptr<BitmapImage> DSFontGlyphs::glyphImageForGlyphIndex(uint32_t glyph, double size,
                                                                   const CanvasColor &color) {
  const uint64_t count = numberOfGlyphs();
  if (count == 0 || glyph >= count || !(size > 0) || !std::isfinite(size)) return nullptr;
  std::map<uint32_t, std::shared_ptr<BitmapImage>> &images = glyphImages_[size];
  if (auto found = images.find(glyph); found != images.end()) return found->second;
  const Font *program = font_.embeddedProgramFont();
  if (program == nullptr) return nullptr;
  std::unique_ptr<Font> font = program->withSize(size);
  if (!font) return nullptr;

  auto image = std::make_shared<BitmapImage>();
  image->width = 0;
  image->height = 0;
  const CanvasPath path = font->glyphPath(static_cast<uint16_t>(glyph));
  const CanvasRect ink = pathBounds(path);
  if (ink.width > 0 && ink.height > 0) {
    // The canvas is the font's box at the size (y upwards, x and y the
    // lower left corner), or the glyph's own box when the font's is empty.
    // It grows with the size: a canvas of the font's box at 12 points would
    // cut off every glyph drawn larger than that, and a font without a box
    // would give no picture at all. Its side is at most kMaxGlyphImageSide,
    // so a huge size asked for cannot make a huge bitmap.
    CanvasRect box = font->boundingBox();
    if (!(box.width > 0 && box.height > 0) || !box.isFinite()) {
      box = CanvasRect{ink.x, -(ink.y + ink.height), ink.width, ink.height};
    }
    const int64_t width = static_cast<int64_t>(std::ceil(std::min(box.width, kMaxGlyphImageSide)));
    const int64_t height =
        static_cast<int64_t>(std::ceil(std::min(box.height, kMaxGlyphImageSide)));
    if (std::unique_ptr<ardix::platform::ImageCanvas> canvas = ardix::platform::ImageCanvas::Create(
            std::max<int64_t>(width, 1), std::max<int64_t>(height, 1))) {
      // The glyph's origin lies -x from the left edge and its baseline
      // y + height below the top edge.
      canvas->translate(-box.x, box.y + box.height);
      canvas->setFillColor(color);
      canvas->fillPath(path);
      *image = canvas->image();
    }
  }
  images[glyph] = image;
  return image;
}
