#pragma once

// A decoded raster image: 8-bit RGBA rows from the top, straight (not
// premultiplied) alpha, with the resolution its file declared. What the
// image decoders give and the encoders, contexts and PDF writer take.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ardix::platform {

// Bytes of pixels one decoded or drawn image may hold. Sizes declared by a
// file are checked against it before anything is allocated.
constexpr int64_t kMaxImageBytes = int64_t{1} << 29;

struct BitmapImage {
  int32_t width = 0;
  int32_t height = 0;
  // Dots per inch.
  double horizontalResolution = 72;
  double verticalResolution = 72;
  std::vector<uint8_t> pixels;

  uint8_t *row(int32_t y) { return pixels.data() + static_cast<int64_t>(y) * width * 4; }
  const uint8_t *row(int32_t y) const {
    return pixels.data() + static_cast<int64_t>(y) * width * 4;
  }
};

// True when both sizes are at least 1 and width x height x bytesPerPixel,
// computed in 64 bits, stays within kMaxImageBytes.
bool ImageSizeFits(int64_t width, int64_t height, int64_t bytesPerPixel);
// Sizes the image and clears its pixels to transparent black; false (and
// nothing changed) when the size does not fit.
bool AllocateImage(BitmapImage *image, int64_t width, int64_t height);

}  // namespace ardix::platform
