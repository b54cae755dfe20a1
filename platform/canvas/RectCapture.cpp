/*
 * Runs a drawing function on a fresh PDF or image canvas whose origin is shifted to the
 * rectangle's corner, and returns the result only if the canvas came through without failing.
 */
#include "platform/canvas/RectCapture.h"

#include <cmath>

#include "platform/canvas/ImageCanvas.h"
#include "platform/canvas/PDFCanvas.h"

namespace ardix::platform {

std::vector<uint8_t> CapturePDFOfRect(const CanvasRect &rect, const CanvasDrawing &draw,
                                      const std::string &title) {
  if (!rect.isFinite()) return {};
  auto canvas = PDFCanvas::CreateInMemory({title, {}});
  if (!canvas || !canvas->beginPage(rect.width, rect.height)) return {};
  // Translating first lets the clip and the drawing use the caller's coordinates: for a rectangle
  // at (100, 100), the point (120, 110) lands on (20, 10).
  canvas->translate(-rect.x, -rect.y);
  canvas->clipToRect(rect);
  if (draw) draw(*canvas, rect);
  if (!canvas->finish()) return {};
  return canvas->data();
}

std::optional<BitmapImage> CaptureBitmapOfRect(const CanvasRect &rect, double scale,
                                               const CanvasDrawing &draw) {
  if (!rect.isFinite() || !std::isfinite(scale) || !(scale > 0) || !(rect.width > 0) ||
      !(rect.height > 0)) {
    return std::nullopt;
  }
  double width = std::ceil(rect.width * scale), height = std::ceil(rect.height * scale);
  // Checked before the casts below, since converting a double beyond the int64_t range is
  // undefined.
  if (!std::isfinite(width) || !std::isfinite(height) || width > 1e9 || height > 1e9)
    return std::nullopt;
  auto canvas = ImageCanvas::Create(static_cast<int64_t>(width), static_cast<int64_t>(height),
                                    std::nullopt, scale);
  if (!canvas) return std::nullopt;
  canvas->translate(-rect.x, -rect.y);
  canvas->clipToRect(rect);
  if (draw) draw(*canvas, rect);
  if (!canvas->isValid()) return std::nullopt;
  BitmapImage image = canvas->image();
  // At scale 2 this is 144 dots per inch, so the bitmap keeps its size in points.
  image.horizontalResolution = image.verticalResolution = 72 * scale;
  return image;
}

}  // namespace ardix::platform
