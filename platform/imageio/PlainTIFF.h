#pragma once

// Uncompressed TIFF files of the simple layouts image extraction writes,
// read without libtiff: one image, contiguous samples, strips one after
// another, top-left orientation; bilevel (1 bit, min-is-black or
// min-is-white), 8-bit grey (min-is-black or min-is-white) with or without
// an alpha sample, RGB with or without an associated or unassociated alpha
// sample, CMYK or an 8-bit palette. The pixels come out exactly as
// libtiff's RGBA reading gives them to DecodeImage (or premultiplied from
// those, as CairoImageSurface makes them), in a fraction of its time and
// with no intermediate image.

#include <cstddef>
#include <cstdint>

namespace ardix::platform {

struct PlainTIFF {
  enum class Kind { Gray, InvertedGray, RGB, CMYK, Palette };
  enum class Alpha { None, Associated, Unassociated };

  int32_t width = 0;
  int32_t height = 0;
  Kind kind = Kind::RGB;
  Alpha alpha = Alpha::None;
  int32_t samplesPerPixel = 0;
  // 1 (bilevel: one sample, eight pixels a byte, the first in the high
  // bit) or 8.
  int32_t bitsPerSample = 8;
  // The first sample's byte, rowBytes bytes a row: width x samplesPerPixel,
  // or (width + 7) / 8 for a bilevel image.
  const uint8_t *samples = nullptr;
  size_t rowBytes = 0;
  // Palette colours as libtiff reduces them to 8 bits, packed R | G << 8 |
  // B << 16.
  uint32_t palette[256] = {};
};

// True, with the layout in *tiff, when bytes hold a file of one of the
// layouts above whose samples lie complete within bytes; false for any
// other file (it may still be one DecodeImage reads).
bool ReadPlainTIFF(const uint8_t *bytes, size_t length, PlainTIFF *tiff);

// ReadPlainTIFF for a file that libtiff also opens, with the same size:
// exactly the files whose pixels DecodeImage reads straight, so the test
// every reader of a PlainTIFF in its place asks.
bool ReadOpenedPlainTIFF(const uint8_t *bytes, size_t length, PlainTIFF *tiff);

// Row y as straight RGBA bytes, as DecodeImage gives them.
void PlainTIFFRowRGBA(const PlainTIFF &tiff, int32_t y, uint8_t *destination);
// Row y as cairo's premultiplied native-endian ARGB32 words.
void PlainTIFFRowPremultiplied(const PlainTIFF &tiff, int32_t y, uint32_t *destination);

}  // namespace ardix::platform
