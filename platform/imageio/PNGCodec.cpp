// PNG through libpng's simplified interface; the pHYs chunk (which that
// interface neither reads nor writes) is handled here.

#include <png.h>
#include <zlib.h>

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
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(png, size, 0, image.pixels.data(), 0, nullptr)) {
    return false;
  }
  std::vector<uint8_t> encoded(size);
  if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
    return false;
  }
  encoded.resize(size);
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
  output->assign(encoded.begin(), encoded.begin() + kAfterHeader);
  output->insert(output->end(), chunk.begin(), chunk.end());
  output->insert(output->end(), encoded.begin() + kAfterHeader, encoded.end());
  return true;
}

}  // namespace ardix::platform
