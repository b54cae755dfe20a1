#pragma once

// A canvas over premultiplied ARGB pixels of a fixed size, whose image goes
// to the image encoders.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/canvas/Canvas.h"
#include "platform/imageio/ImageCodecs.h"

namespace ardix::platform {

class ImageCanvas : public Canvas {
 public:
  // pixelWidth x pixelHeight pixels, transparent or filled with the
  // background; one canvas unit covers scale pixels. Null when the size does
  // not fit kMaxImageBytes (checked before anything is allocated), the scale
  // is not a positive finite number, or the surface cannot be made.
  static std::unique_ptr<ImageCanvas> Create(int64_t pixelWidth, int64_t pixelHeight,
                                             std::optional<CanvasColor> background = {},
                                             double scale = 1);
  ~ImageCanvas() override;

  int32_t pixelWidth() const { return width_; }
  int32_t pixelHeight() const { return height_; }
  // The pixels as straight RGBA rows from the top (open groups not included).
  BitmapImage image() const;
  // The same pixels row by row, for encoders that take rows: no copy of the
  // whole image. Valid while the canvas lives and is not drawn on.
  RGBARows rows() const;
  // True when every pixel is opaque.
  bool opaque() const;

 private:
  ImageCanvas() = default;

  cairo_surface_t *surface_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace ardix::platform
