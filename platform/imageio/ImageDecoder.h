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

}  // namespace ardix::platform
