#include "platform/imageio/ImageDecoder.h"

#include <cstring>

#include "platform/imageio/ImageCodecs.h"

namespace ardix::platform {

namespace {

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

}  // namespace ardix::platform
