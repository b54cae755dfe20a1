#pragma once

// Decodes encoded image bytes of any format the platform reads (PNG, JPEG,
// GIF, TIFF, BMP), recognised by their signature. The first image of a file
// with several.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/imageio/BitmapImage.h"
#include "platform/imageio/CairoImageSurface.h"

namespace ardix::platform {

// Nothing when the format is not recognised, the bytes do not decode, or the
// image is larger than kMaxImageBytes.
std::optional<BitmapImage> DecodeImage(const uint8_t *bytes, size_t length);

// DecodeImage of an image drawn at minWidth x minHeight pixels: JPEG and
// plain TIFF data are made smaller as they are read, never below those
// sizes (DecodeJPEGAtLeast, DecodeTIFFAtLeast); other data decodes whole.
std::optional<BitmapImage> DecodeImageAtLeast(const uint8_t *bytes, size_t length, int32_t minWidth,
                                              int32_t minHeight);

// The image DecodeImageAtLeast gives, as the cairo surface drawing makes of
// it (CairoImageSurface); a plain TIFF kept at its size goes from its
// samples straight into the surface, with no RGBA image between. Null when
// the bytes do not decode.
std::unique_ptr<CairoImageSurface> DecodeImageSurfaceAtLeast(const uint8_t *bytes, size_t length,
                                                             int32_t minWidth, int32_t minHeight);

}  // namespace ardix::platform
