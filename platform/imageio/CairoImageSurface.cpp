#include "platform/imageio/CairoImageSurface.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ardix::platform {

CairoImageSurface::CairoImageSurface(const BitmapImage &image)
    // An image whose pixels do not match its size makes no surface.
    : CairoImageSurface(
          image.pixels.size() == static_cast<size_t>(image.width) * image.height * 4 ? image.width
                                                                                     : 0,
          image.height, [&image](int32_t y, uint32_t *destination) {
            const uint8_t *source = image.row(y);
            for (int32_t x = 0; x < image.width; ++x, source += 4) {
              const uint32_t alpha = source[3];
              // Opaque samples premultiply to themselves.
              if (alpha == 255) {
                destination[x] =
                    0xFF000000u | uint32_t{source[0]} << 16 | uint32_t{source[1]} << 8 | source[2];
                continue;
              }
              destination[x] = (alpha << 24) | (PremultiplySample(source[0], alpha) << 16) |
                               (PremultiplySample(source[1], alpha) << 8) |
                               PremultiplySample(source[2], alpha);
            }
          }) {}

CairoImageSurface::CairoImageSurface(int32_t width, int32_t height,
                                     const std::function<void(int32_t, uint32_t *)> &fill) {
  if (!ImageSizeFits(width, height, 4) || !fill) return;
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    return;
  }
  cairo_surface_flush(surface_);
  uint8_t *data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int32_t y = 0; y < height; ++y)
    fill(y, reinterpret_cast<uint32_t *>(data + static_cast<int64_t>(y) * stride));
  cairo_surface_mark_dirty(surface_);
}

CairoImageSurface::~CairoImageSurface() {
  if (surface_) cairo_surface_destroy(surface_);
}

BitmapImage CairoImageSurface::ToImage(cairo_surface_t *surface) {
  BitmapImage image;
  if (!AllocateImage(&image, cairo_image_surface_get_width(surface),
                     cairo_image_surface_get_height(surface)))
    return image;
  CopyRows(surface, image.pixels.data());
  return image;
}

void CairoImageSurface::CopyRows(cairo_surface_t *surface, uint8_t *rows) {
  cairo_surface_flush(surface);
  const int32_t width = cairo_image_surface_get_width(surface);
  const int32_t height = cairo_image_surface_get_height(surface);
  for (int32_t y = 0; y < height; ++y)
    CopyRow(surface, y, rows + static_cast<int64_t>(y) * width * 4);
}

void CairoImageSurface::CopyRow(cairo_surface_t *surface, int32_t y, uint8_t *destination) {
  const int32_t width = cairo_image_surface_get_width(surface);
  const uint8_t *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const auto *source = reinterpret_cast<const uint32_t *>(data + static_cast<int64_t>(y) * stride);
  if constexpr (std::endian::native == std::endian::little) {
    // A page's rows are mostly opaque, whose samples are already straight:
    // the whole row goes out as such first, red and blue trading places in
    // each pixel (which the compiler does many pixels at a time), and only a
    // row with a pixel that is not opaque is gone over again below.
    uint32_t alphas = 0xFF;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t pixel = source[x];
      const uint32_t swapped =
          (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
      std::memcpy(destination + static_cast<int64_t>(x) * 4, &swapped, 4);
      alphas &= pixel >> 24;
    }
    if (alphas == 0xFF) return;
  }
  for (int32_t x = 0; x < width; ++x, destination += 4) {
    const uint32_t pixel = source[x];
    const uint32_t alpha = pixel >> 24;
    // Opaque samples are already straight.
    if (alpha == 255) {
      destination[0] = static_cast<uint8_t>(pixel >> 16);
      destination[1] = static_cast<uint8_t>(pixel >> 8);
      destination[2] = static_cast<uint8_t>(pixel);
      destination[3] = 255;
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      destination[c] = StraightenSample((pixel >> (16 - 8 * c)) & 0xFF, alpha);
    }
    destination[3] = static_cast<uint8_t>(alpha);
  }
}

bool CairoImageSurface::IsOpaque(cairo_surface_t *surface) {
  cairo_surface_flush(surface);
  const int32_t width = cairo_image_surface_get_width(surface);
  const int32_t height = cairo_image_surface_get_height(surface);
  const uint8_t *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < height; ++y) {
    const auto *row = reinterpret_cast<const uint32_t *>(data + static_cast<int64_t>(y) * stride);
    for (int32_t x = 0; x < width; ++x)
      if ((row[x] >> 24) != 255) return false;
  }
  return true;
}

}  // namespace ardix::platform
