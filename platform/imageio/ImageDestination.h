#pragma once

// Encodes one image into a chosen file format, in memory or into a file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/imageio/BitmapImage.h"
#include "platform/imageio/ImageCodecs.h"

namespace ardix::platform {

enum class ImageFileFormat { PNG, JPEG, GIF, TIFF, BMP };

struct ImageEncodeOptions {
  ImageFileFormat format = ImageFileFormat::PNG;
  // TIFF only: LZW compression instead of none.
  bool lzwCompression = false;
  // JPEG only: from 0 to 100.
  int jpegQuality = 100;
  // Recorded when given (GIF has no place for it).
  std::optional<ImageResolution> resolution;
  // TIFF only: an image whose pixels are all opaque is written without its
  // alpha sample (EncodeTIFFWithoutOpaqueAlpha).
  bool opaqueWithoutAlpha = false;
};

// False when the image is empty or the encoder fails.
bool EncodeImage(const BitmapImage &image, const ImageEncodeOptions &options,
                 std::vector<uint8_t> *output);

// Encodes the image and writes it to the file at path (created or
// replaced); false when encoding, creating or writing fails.
bool WriteImageFile(const std::string &path, const BitmapImage &image,
                    const ImageEncodeOptions &options);

}  // namespace ardix::platform
