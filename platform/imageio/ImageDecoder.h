#pragma once

// Decodes encoded image bytes of any format the platform reads (PNG, JPEG,
// GIF, TIFF, BMP), recognised by their signature. The first image of a file
// with several.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/imageio/BitmapImage.h"

namespace ardix::platform {

// Nothing when the format is not recognised, the bytes do not decode, or the
// image is larger than kMaxImageBytes.
std::optional<BitmapImage> DecodeImage(const uint8_t *bytes, size_t length);

// DecodeImage of an image drawn at minWidth x minHeight pixels: JPEG and
// plain TIFF data are made smaller as they are read, never below those
// sizes (DecodeJPEGAtLeast, DecodeTIFFAtLeast); other data decodes whole.
std::optional<BitmapImage> DecodeImageAtLeast(const uint8_t *bytes, size_t length, int32_t minWidth,
                                              int32_t minHeight);

}  // namespace ardix::platform
