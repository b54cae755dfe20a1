/*
 * Checks that an image's size and pixel buffer agree, then passes it to the encoder of the chosen
 * format with the options that format uses. Writing a file encodes fully in memory first, so an
 * image that fails to encode leaves an existing file untouched.
 */
#include "platform/imageio/ImageDestination.h"

#include <cstdio>

namespace ardix::platform {

bool EncodeImage(const BitmapImage &image, const ImageEncodeOptions &options,
                 std::vector<uint8_t> *output) {
  // The encoders are reached only with exactly 4 bytes for each pixel. The product is taken in
  // size_t, as large sides would overflow int32_t.
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
    return false;
  }
  switch (options.format) {
    case ImageFileFormat::PNG:
      return EncodePNG(image, options.resolution, output);
    case ImageFileFormat::JPEG:
      return EncodeJPEG(image, options.jpegQuality, options.resolution, output);
    case ImageFileFormat::GIF:
      return EncodeGIF(image, output);
    case ImageFileFormat::TIFF:
      return options.opaqueWithoutAlpha
                 ? EncodeTIFFWithoutOpaqueAlpha(image, options.lzwCompression, options.resolution,
                                                output)
                 : EncodeTIFF(image, options.lzwCompression, options.resolution, output);
    case ImageFileFormat::BMP:
      return EncodeBMP(image, options.resolution, output);
  }
  // Reached only by a format value outside the enumeration.
  return false;
}

bool WriteImageFile(const std::string &path, const BitmapImage &image,
                    const ImageEncodeOptions &options) {
  std::vector<uint8_t> encoded;
  if (!EncodeImage(image, options, &encoded)) return false;
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(encoded.data(), 1, encoded.size(), file) == encoded.size();
  // Buffered bytes may fail to reach the disk only at the close, so its result counts too. It is
  // called first so that the file is closed even after a short write.
  return std::fclose(file) == 0 && written;
}

}  // namespace ardix::platform
