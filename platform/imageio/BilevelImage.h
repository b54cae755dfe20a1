#pragma once

// A 1-bit image kept at its own depth: one bit a pixel, set where the pixel
// is dark (its ink), a page of 600 dpi in 4 MiB where its RGBA pixels take
// 130 MiB. The bits are laid out as cairo's A1 masks are (32-bit words in
// the machine's own order, the first pixel of a word in its lowest bit on a
// little-endian machine and in its highest on a big-endian one, each row
// padded to whole words), so that the image is drawn as a mask in one
// colour without a copy.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imageio/BitmapImage.h"

namespace ardix::platform {

struct BilevelImage {
  int32_t width = 0;
  int32_t height = 0;
  // Bytes a row, a multiple of 4.
  int32_t stride = 0;
  std::vector<uint32_t> words;
  // Dots per inch.
  double horizontalResolution = 72;
  double verticalResolution = 72;

  bool ink(int32_t x, int32_t y) const;
  uint8_t *data() { return reinterpret_cast<uint8_t *>(words.data()); }
  const uint8_t *data() const { return reinterpret_cast<const uint8_t *>(words.data()); }
};

// The image of packed rows as TIFF and PDF keep them: eight pixels a byte,
// the first in the high bit, rowBytes a row (at least (width + 7) / 8);
// oneIsDark tells whether a set bit is a dark pixel (min-is-white) or a
// light one (min-is-black). The resolution *image holds stays. False, and
// nothing changed, when a size is not positive or the image would be larger
// than an image may be.
bool MakeBilevelImage(const uint8_t *rows, size_t rowBytes, int32_t width, int32_t height,
                      bool oneIsDark, BilevelImage *image);

// The image of a plain 1-bit TIFF (PlainTIFF.h: bilevel, min-is-black or
// min-is-white) with its resolution; false for any other bytes.
bool DecodeBilevelTIFF(const uint8_t *bytes, size_t length, BilevelImage *image);

// The pixels DecodeImage gives for the image's TIFF: opaque black where the
// image has ink, opaque white elsewhere. False when it would be too large.
bool BilevelToRGBA(const BilevelImage &image, BitmapImage *rgba);

}  // namespace ardix::platform
