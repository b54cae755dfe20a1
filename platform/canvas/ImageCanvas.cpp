/*
 * Draws into a cairo ARGB32 surface and hands its pixels out as RGBA. Create makes the surface and
 * its context, and the context goes to the base class, which does the drawing. The readers work on
 * the surface directly, through CairoImageSurface, and give an empty result or false without one.
 */
#include "platform/canvas/ImageCanvas.h"

#include <cairo.h>

#include <cmath>

#include "platform/imageio/CairoImageSurface.h"

namespace ardix::platform {

std::unique_ptr<ImageCanvas> ImageCanvas::Create(int64_t pixelWidth, int64_t pixelHeight,
                                                 std::optional<CanvasColor> background,
                                                 double scale) {
  // Comes first because the casts to int below rely on it; a NaN scale fails isfinite.
  if (!ImageSizeFits(pixelWidth, pixelHeight, 4) || !std::isfinite(scale) || !(scale > 0)) {
    return nullptr;
  }
  cairo_surface_t *surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(pixelWidth), static_cast<int>(pixelHeight));
  // cairo reports failure through an error object, not null, so even a failed surface is
  // destroyed.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t *context = cairo_create(surface);
  if (cairo_status(context) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(context);
    cairo_surface_destroy(surface);
    return nullptr;
  }
  std::unique_ptr<ImageCanvas> canvas(new ImageCanvas());
  // From here the destructor releases the surface, so the later failure return needs no cleanup.
  canvas->surface_ = surface;
  canvas->width_ = static_cast<int32_t>(pixelWidth);
  canvas->height_ = static_cast<int32_t>(pixelHeight);
  canvas->adoptContext(context, scale);
  canvas->resetState();
  if (background) {
    canvas->setFillColor(*background);
    // In canvas units: 300 pixels at scale 2 are 150 units, which the scale turns back into 300.
    canvas->fillRect({0, 0, pixelWidth / scale, pixelHeight / scale});
    canvas->setFillColor({0, 0, 0, 1});
  }
  if (!canvas->isValid()) return nullptr;
  return canvas;
}

// The context keeps its own reference to the surface while the base ends it.
ImageCanvas::~ImageCanvas() {
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

BitmapImage ImageCanvas::image() const {
  if (surface_ == nullptr) return {};
  return CairoImageSurface::ToImage(surface_);
}

RGBARows ImageCanvas::rows() const {
  if (surface_ == nullptr) return {};
  // Completes pending drawing before the callbacks read the pixels.
  cairo_surface_flush(surface_);
  // The callbacks capture this bare pointer and take no reference to the surface.
  cairo_surface_t *surface = surface_;
  return {width_, height_,
          [surface](int32_t y, uint8_t *destination) {
            CairoImageSurface::CopyRow(surface, y, destination);
          },
          [surface](int32_t y, uint8_t *destination) {
            CairoImageSurface::CopyRowRGB(surface, y, destination);
          }};
}

bool ImageCanvas::opaque() const {
  return surface_ != nullptr && CairoImageSurface::IsOpaque(surface_);
}

}  // namespace ardix::platform
