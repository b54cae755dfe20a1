// PNG through libpng: read through its simplified interface, written
// through its row interface (one compression into a growing buffer, no
// sizing pass); the pHYs chunk is handled here.

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

#include "platform/imageio/ImageCodecs.h"

namespace ardix::platform {

namespace {

constexpr double kInchesPerMeter = 0.0254;

uint32_t ReadBigEndian32(const uint8_t *bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         bytes[3];
}

void AppendBigEndian32(std::vector<uint8_t> *output, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    output->push_back(static_cast<uint8_t>(value >> shift));
}

// Reads the resolution from a pHYs chunk in metres before the image data.
void ReadPhysicalResolution(const uint8_t *bytes, size_t length, BitmapImage *image) {
  size_t offset = 8;
  while (offset + 12 <= length) {
    uint32_t chunkLength = ReadBigEndian32(bytes + offset);
    const uint8_t *type = bytes + offset + 4;
    if (chunkLength > length - offset - 12) return;
    if (std::memcmp(type, "IDAT", 4) == 0) return;
    if (std::memcmp(type, "pHYs", 4) == 0 && chunkLength == 9 && bytes[offset + 16] == 1) {
      uint32_t x = ReadBigEndian32(bytes + offset + 8);
      uint32_t y = ReadBigEndian32(bytes + offset + 12);
      if (x > 0 && y > 0) {
        image->horizontalResolution = x * kInchesPerMeter;
        image->verticalResolution = y * kInchesPerMeter;
      }
      return;
    }
    offset += 12 + chunkLength;
  }
}

void AppendToOutput(png_structp png, png_bytep data, size_t length) {
  auto *output = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
  output->insert(output->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// Errors end the write through the jump buffer; warnings are dropped, as
// the simplified interface drops them.
[[noreturn]] void EndOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

bool IsOpaque(const BitmapImage &image) {
  const uint8_t *pixel = image.pixels.data();
  const uint8_t *end = pixel + static_cast<size_t>(image.width) * image.height * 4;
  for (pixel += 3; pixel < end; pixel += 4)
    if (*pixel != 255) return false;
  return true;
}

// How the image data is compressed: libpng's defaults (every row filter
// tried, zlib level 6), as png_image_write_to_memory compresses, or quickly.
enum class Compression { kDefault, kQuick };

// The rows as an 8-bit sRGB PNG, as png_image_write_to_memory writes it:
// RGBA, or RGB (the alpha bytes dropped) when opaque.
bool WritePNGRows(const RGBARows &rows, bool opaque, Compression compression,
                  std::vector<uint8_t> *encoded) {
  // Made before libpng may jump out of this frame.
  std::vector<uint8_t> row(static_cast<size_t>(rows.width) * 4);
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, EndOnError, IgnoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, encoded, AppendToOutput, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width),
               static_cast<png_uint_32>(rows.height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  if (compression == Compression::kQuick) {
    // Rendered pages are mostly flat colour and text, where unfiltered rows
    // compress better than the filter libpng picks per row (which costs a
    // pass over the row for every filter). With zlib's level 3, its quickest
    // that still weighs several matches, pages of text and pictures take
    // about a quarter of the default's time, for output of about the same
    // size.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 3);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  }
  png_write_info(png, info);
  // Opaque rows given without their alphas go to libpng as they are;
  // otherwise libpng drops the alphas of RGBA rows (its filler), the same
  // bytes.
  const bool rgbRows = opaque && rows.fillRGB;
  if (opaque && !rgbRows) png_set_filler(png, 0, PNG_FILLER_AFTER);
  const auto &fill = rgbRows ? rows.fillRGB : rows.fill;
  for (int32_t y = 0; y < rows.height; ++y) {
    fill(y, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool EncodeRows(const RGBARows &rows, bool opaque, const std::optional<ImageResolution> &resolution,
                Compression compression, std::vector<uint8_t> *output) {
  if (rows.width <= 0 || rows.height <= 0 || !rows.fill) return false;
  std::vector<uint8_t> encoded;
  if (!WritePNGRows(rows, opaque, compression, &encoded)) return false;
  if (!resolution) {
    *output = std::move(encoded);
    return true;
  }
  // pHYs goes right after IHDR (signature 8 bytes, IHDR chunk 25 bytes).
  constexpr size_t kAfterHeader = 8 + 25;
  std::vector<uint8_t> chunk;
  AppendBigEndian32(&chunk, 9);
  for (char c : {'p', 'H', 'Y', 's'}) chunk.push_back(static_cast<uint8_t>(c));
  AppendBigEndian32(&chunk, static_cast<uint32_t>(resolution->horizontal / kInchesPerMeter + 0.5));
  AppendBigEndian32(&chunk, static_cast<uint32_t>(resolution->vertical / kInchesPerMeter + 0.5));
  chunk.push_back(1);  // unit: metre
  uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  AppendBigEndian32(&chunk, static_cast<uint32_t>(crc));
  encoded.insert(encoded.begin() + kAfterHeader, chunk.begin(), chunk.end());
  *output = std::move(encoded);
  return true;
}

}  // namespace

bool DecodePNG(const uint8_t *bytes, size_t length, BitmapImage *image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes, length)) return false;
  if (!AllocateImage(image, png.width, png.height)) {
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  if (!png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  ReadPhysicalResolution(bytes, length, image);
  return true;
}

bool EncodePNG(const BitmapImage &image, const std::optional<ImageResolution> &resolution,
               std::vector<uint8_t> *output) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4) {
    return false;
  }
  const RGBARows rows{image.width, image.height, [&image](int32_t y, uint8_t *destination) {
                        std::memcpy(destination, image.row(y),
                                    static_cast<size_t>(image.width) * 4);
                      }};
  // An opaque image (a page, most often) loses nothing as RGB.
  return EncodeRows(rows, IsOpaque(image), resolution, Compression::kDefault, output);
}

bool EncodePNGRows(const RGBARows &rows, bool opaque,
                   const std::optional<ImageResolution> &resolution, std::vector<uint8_t> *output) {
  return EncodeRows(rows, opaque, resolution, Compression::kQuick, output);
}

}  // namespace ardix::platform
