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

// A straight sample times alpha, rounded to the nearest: how cairo's
// surfaces and libtiff's unassociated alpha take it.
inline uint32_t PremultiplySample(uint32_t sample, uint32_t alpha) {
  return (sample * alpha + 127) / 255;
}

// A premultiplied sample made straight again, rounded to the nearest and at
// most 255; 0 where alpha is 0.
inline uint8_t StraightenSample(uint32_t sample, uint32_t alpha) {
  if (alpha == 0) return 0;
  const uint32_t straight = (sample * 255 + alpha / 2) / alpha;
  return static_cast<uint8_t>(straight < 255 ? straight : 255);
}

}  // namespace ardix::platform
