/*
 * Packs 1-bit rows into the word layout cairo masks use, reads single pixels back and expands the
 * image to RGBA. MakeBilevelImage turns either input polarity into set-means-ink and fixes the bit
 * order once; ink and BilevelToRGBA then rely on that. The result is built in a local image and
 * moved out at the end, so a failure leaves the caller's image untouched.
 */
#include "platform/imageio/BilevelImage.h"

#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace ardix::platform {
namespace {

// Each byte with its bits in the other order.
constexpr std::array<uint8_t, 256> kReversed = [] {
  std::array<uint8_t, 256> table{};
  for (int value = 0; value < 256; ++value) {
    int reversed = 0;
    for (int bit = 0; bit < 8; ++bit) {
      // Bit 0 moves to bit 7 and so on: 0x01 becomes 0x80 and 0x12 becomes 0x48.
      if ((value & (1 << bit)) != 0) reversed |= 0x80 >> bit;
    }
    table[static_cast<size_t>(value)] = static_cast<uint8_t>(reversed);
  }
  return table;
}();

}  // namespace

bool BilevelImage::ink(int32_t x, int32_t y) const {
  // Coordinates outside the image count as having no ink, so callers need no bounds check.
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  const uint32_t word =
      words[static_cast<size_t>(y) * static_cast<size_t>(stride / 4) + static_cast<size_t>(x / 32)];
  const int bit = std::endian::native == std::endian::little ? x % 32 : 31 - x % 32;
  return ((word >> bit) & 1u) != 0;
}

bool MakeBilevelImage(const uint8_t *rows, size_t rowBytes, int32_t width, int32_t height,
                      bool oneIsDark, BilevelImage *image) {
  if (rows == nullptr || image == nullptr || width < 1 || height < 1) return false;
  const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
  if (rowBytes < bytes) return false;
  // The limit every image keeps, counted as if its pixels were RGBA: a
  // bilevel image may be drawn into one that large.
  if (!ImageSizeFits(width, height, 4)) return false;
  const size_t wordsPerRow = (static_cast<size_t>(width) + 31) / 32;
  BilevelImage made;
  made.width = width;
  made.height = height;
  made.stride = static_cast<int32_t>(wordsPerRow * 4);
  try {
    made.words.assign(wordsPerRow * static_cast<size_t>(height), 0);
  } catch (const std::bad_alloc &) {
    return false;
  }
  // The pixels past the width in the last byte stay without ink.
  const int tail = width % 8;
  // For a width of 10 the tail is 2 and the mask 0xC0, keeping the two highest bits.
  const auto lastMask = static_cast<uint8_t>(tail == 0 ? 0xFF : 0xFF << (8 - tail));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t *source = rows + static_cast<size_t>(y) * rowBytes;
    uint8_t *target = made.data() + static_cast<size_t>(y) * static_cast<size_t>(made.stride);
    for (size_t index = 0; index < bytes; ++index) {
      uint8_t value = oneIsDark ? source[index] : static_cast<uint8_t>(~source[index]);
      // Masked after the inversion, which would otherwise turn zero padding bits into ink.
      if (index + 1 == bytes) value &= lastMask;
      // Reversing each byte is enough on a little-endian machine: the word's first byte is already
      // its lowest, so only the bits within it need turning.
      target[index] = std::endian::native == std::endian::little ? kReversed[value] : value;
    }
  }
  // Copied before the move below overwrites *image, as the packed rows carry no resolution.
  made.horizontalResolution = image->horizontalResolution;
  made.verticalResolution = image->verticalResolution;
  *image = std::move(made);
  return true;
}

bool BilevelToRGBA(const BilevelImage &image, BitmapImage *rgba) {
  if (rgba == nullptr || !AllocateImage(rgba, image.width, image.height)) return false;
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t *pixel = rgba->row(y);
    for (int32_t x = 0; x < image.width; ++x, pixel += 4) {
      const uint8_t value = image.ink(x, y) ? 0 : 255;
      pixel[0] = pixel[1] = pixel[2] = value;
      pixel[3] = 255;
    }
  }
  rgba->horizontalResolution = image.horizontalResolution;
  rgba->verticalResolution = image.verticalResolution;
  return true;
}

}  // namespace ardix::platform
