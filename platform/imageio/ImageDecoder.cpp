/*
 * Chooses a decoder by the first bytes of the data and returns what it gives, or nothing when no
 * signature matches or the decoder fails. The variants with a minimum size use reducing decoders
 * for JPEG and TIFF and hand other data to DecodeImage. The surface variant tries the direct
 * routes into cairo memory first and falls back to a decoded image.
 */
#include "platform/imageio/ImageDecoder.h"

#include <cstring>

#include "platform/imageio/ImageCodecs.h"
#include "platform/imageio/PlainTIFF.h"
#include "platform/imageio/ReducedImage.h"

namespace ardix::platform {

namespace {

// The length is compared first, so short data is never read past its end. The count is passed in
// because the TIFF signatures contain a zero byte, where strlen would stop.
bool StartsWith(const uint8_t *bytes, size_t length, const char *signature, size_t count) {
  return length >= count && std::memcmp(bytes, signature, count) == 0;
}

}  // namespace

std::optional<BitmapImage> DecodeImage(const uint8_t *bytes, size_t length) {
  if (bytes == nullptr) return std::nullopt;
  bool (*decode)(const uint8_t *, size_t, BitmapImage *) = nullptr;
  if (StartsWith(bytes, length, "\x89PNG\r\n\x1a\n", 8)) {
    decode = DecodePNG;
  } else if (StartsWith(bytes, length, "\xFF\xD8\xFF", 3)) {
    decode = DecodeJPEG;
  } else if (StartsWith(bytes, length, "GIF87a", 6) || StartsWith(bytes, length, "GIF89a", 6)) {
    decode = DecodeGIF;
  } else if (StartsWith(bytes, length, "MM\0*", 4) || StartsWith(bytes, length, "II*\0", 4)) {
    decode = DecodeTIFF;
  } else if (StartsWith(bytes, length, "BM", 2)) {
    decode = DecodeBMP;
  } else {
    return std::nullopt;
  }
  // Decoded into a local image, so whatever a failing decoder left in it is dropped.
  BitmapImage image;
  if (!decode(bytes, length, &image)) return std::nullopt;
  return image;
}

std::optional<BitmapImage> DecodeImageAtLeast(const uint8_t *bytes, size_t length, int32_t minWidth,
                                              int32_t minHeight) {
  if (bytes == nullptr) return std::nullopt;
  bool (*decode)(const uint8_t *, size_t, int32_t, int32_t, BitmapImage *) = nullptr;
  if (StartsWith(bytes, length, "\xFF\xD8\xFF", 3)) {
    decode = DecodeJPEGAtLeast;
  } else if (StartsWith(bytes, length, "MM\0*", 4) || StartsWith(bytes, length, "II*\0", 4)) {
    decode = DecodeTIFFAtLeast;
  } else {
    return DecodeImage(bytes, length);
  }
  BitmapImage image;
  if (!decode(bytes, length, minWidth, minHeight, &image)) return std::nullopt;
  return image;
}

std::unique_ptr<CairoImageSurface> DecodeImageSurfaceAtLeast(const uint8_t *bytes, size_t length,
                                                             int32_t minWidth, int32_t minHeight) {
  if (bytes == nullptr) return nullptr;
  std::unique_ptr<CairoImageSurface> surface;
  PlainTIFF plain;
  // The direct route needs a TIFF that stays at its full size: either no minimum is given, or
  // ReducedSide leaves both sides as they are.
  if ((StartsWith(bytes, length, "MM\0*", 4) || StartsWith(bytes, length, "II*\0", 4)) &&
      ReadOpenedPlainTIFF(bytes, length, &plain) &&
      (minWidth < 1 || minHeight < 1 ||
       (ReducedSide(plain.width, minWidth) == plain.width &&
        ReducedSide(plain.height, minHeight) == plain.height))) {
    // The callback refers to the local plain, so it must not be called once this function has
    // returned.
    surface = std::make_unique<CairoImageSurface>(
        plain.width, plain.height,
        [&plain](int32_t y, uint32_t *row) { PlainTIFFRowPremultiplied(plain, y, row); });
  } else if (StartsWith(bytes, length, "\xFF\xD8\xFF", 3) &&
             (surface = DecodeJPEGSurfaceAtLeast(bytes, length, minWidth, minHeight))) {
    // Decoded into the surface itself.
  } else if (std::optional<BitmapImage> image =
                 DecodeImageAtLeast(bytes, length, minWidth, minHeight)) {
    // Takes the other formats, TIFFs to be reduced, and JPEG data for which the direct route gave
    // null.
    surface = std::make_unique<CairoImageSurface>(*image);
  }
  // An object without a cairo surface inside counts as failure, so callers need to test only the
  // returned pointer.
  if (surface && surface->surface() == nullptr) surface.reset();
  return surface;
}

}  // namespace ardix::platform
