#pragma once

// Conversion between straight RGBA images and cairo's premultiplied
// native-endian ARGB32 image surfaces.

#include <cairo.h>

#include <functional>

#include "platform/imageio/BitmapImage.h"

namespace ardix::platform {

// Owns a cairo image surface holding a copy of an image.
class CairoImageSurface {
 public:
  explicit CairoImageSurface(const BitmapImage &image);
  // A surface of width x height whose rows fill writes: row y as width
  // premultiplied native-endian ARGB32 words. No surface when the size does
  // not fit kMaxImageBytes.
  CairoImageSurface(int32_t width, int32_t height,
                    const std::function<void(int32_t y, uint32_t *row)> &fill);
  ~CairoImageSurface();
  CairoImageSurface(const CairoImageSurface &) = delete;
  CairoImageSurface &operator=(const CairoImageSurface &) = delete;

  // Null when the surface could not be made.
  cairo_surface_t *surface() const { return surface_; }

  static BitmapImage ToImage(cairo_surface_t *surface);
  // The pixels ToImage gives, written to destination: width x height x 4
  // bytes.
  static void CopyRows(cairo_surface_t *surface, uint8_t *destination);
  // Row y of those pixels (width x 4 bytes); the surface must have been
  // flushed since it was last drawn on.
  static void CopyRow(cairo_surface_t *surface, int32_t y, uint8_t *destination);
  // That row without its alphas: width x 3 bytes, R, G, B.
  static void CopyRowRGB(cairo_surface_t *surface, int32_t y, uint8_t *destination);
  // True when every pixel is opaque (flushes the surface).
  static bool IsOpaque(cairo_surface_t *surface);

 private:
  cairo_surface_t *surface_ = nullptr;
};

}  // namespace ardix::platform
