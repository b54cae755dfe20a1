// Windows bitmaps: uncompressed files of 1, 4, 8, 24 or 32 bits per pixel
// are read; 24-bit files are written.

#include "platform/imageio/ImageCodecs.h"

namespace ardix::platform {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
constexpr double kInchesPerMeter = 0.0254;

uint32_t ReadLittleEndian32(const uint8_t *bytes) {
  return bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
         (uint32_t{bytes[3]} << 24);
}

uint16_t ReadLittleEndian16(const uint8_t *bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

void AppendLittleEndian(std::vector<uint8_t> *output, uint32_t value, int byteCount) {
  for (int i = 0; i < byteCount; ++i) output->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

bool DecodeBMP(const uint8_t *bytes, size_t length, BitmapImage *image) {
  if (length < kFileHeaderSize + kInfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
    return false;
  const uint8_t *info = bytes + kFileHeaderSize;
  uint32_t pixelOffset = ReadLittleEndian32(bytes + 10);
  uint32_t infoSize = ReadLittleEndian32(info);
  int64_t width = static_cast<int32_t>(ReadLittleEndian32(info + 4));
  int64_t declaredHeight = static_cast<int32_t>(ReadLittleEndian32(info + 8));
  uint16_t bitCount = ReadLittleEndian16(info + 14);
  uint32_t compression = ReadLittleEndian32(info + 16);
  bool topDown = declaredHeight < 0;
  int64_t height = topDown ? -declaredHeight : declaredHeight;
  if (infoSize < kInfoHeaderSize || infoSize > length - kFileHeaderSize) return false;
  bool bitFields32 = compression == kCompressionBitFields && bitCount == 32;
  if (compression != kCompressionNone && !bitFields32) return false;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
    return false;
  }
  if (!ImageSizeFits(width, height, 4)) return false;
  int64_t rowBytes = (width * bitCount + 31) / 32 * 4;
  if (pixelOffset > length || rowBytes * height > static_cast<int64_t>(length - pixelOffset)) {
    return false;
  }
  // The palette follows the header: blue, green, red, reserved.
  const uint8_t *palette = info + infoSize;
  int64_t paletteEntries = (bytes + pixelOffset - palette) / 4;
  if (!AllocateImage(image, width, height)) return false;
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t *source = bytes + pixelOffset + (topDown ? y : height - 1 - y) * rowBytes;
    uint8_t *destination = image->row(static_cast<int32_t>(y));
    for (int64_t x = 0; x < width; ++x, destination += 4) {
      if (bitCount >= 24) {
        const uint8_t *pixel = source + x * (bitCount / 8);
        destination[0] = pixel[2];
        destination[1] = pixel[1];
        destination[2] = pixel[0];
        destination[3] = 255;
        continue;
      }
      int64_t bit = x * bitCount;
      int shift = 8 - bitCount - static_cast<int>(bit % 8);
      int64_t index = (source[bit / 8] >> shift) & ((1 << bitCount) - 1);
      if (index < paletteEntries) {
        destination[0] = palette[index * 4 + 2];
        destination[1] = palette[index * 4 + 1];
        destination[2] = palette[index * 4];
      }
      destination[3] = 255;
    }
  }
  uint32_t xPerMeter = ReadLittleEndian32(info + 24);
  uint32_t yPerMeter = ReadLittleEndian32(info + 28);
  if (xPerMeter > 0 && yPerMeter > 0) {
    image->horizontalResolution = xPerMeter * kInchesPerMeter;
    image->verticalResolution = yPerMeter * kInchesPerMeter;
  }
  return true;
}

bool EncodeBMP(const BitmapImage &image, const std::optional<ImageResolution> &resolution,
               std::vector<uint8_t> *output) {
  int64_t rowBytes = (int64_t{image.width} * 3 + 3) / 4 * 4;
  int64_t pixelBytes = rowBytes * image.height;
  int64_t fileSize = static_cast<int64_t>(kFileHeaderSize + kInfoHeaderSize) + pixelBytes;
  if (fileSize > UINT32_MAX) return false;
  output->clear();
  output->reserve(static_cast<size_t>(fileSize));
  output->push_back('B');
  output->push_back('M');
  AppendLittleEndian(output, static_cast<uint32_t>(fileSize), 4);
  AppendLittleEndian(output, 0, 4);
  AppendLittleEndian(output, kFileHeaderSize + kInfoHeaderSize, 4);
  AppendLittleEndian(output, kInfoHeaderSize, 4);
  AppendLittleEndian(output, static_cast<uint32_t>(image.width), 4);
  AppendLittleEndian(output, static_cast<uint32_t>(image.height), 4);
  AppendLittleEndian(output, 1, 2);   // planes
  AppendLittleEndian(output, 24, 2);  // bits per pixel
  AppendLittleEndian(output, kCompressionNone, 4);
  AppendLittleEndian(output, static_cast<uint32_t>(pixelBytes), 4);
  double horizontal = resolution ? resolution->horizontal : 72;
  double vertical = resolution ? resolution->vertical : 72;
  AppendLittleEndian(output, static_cast<uint32_t>(horizontal / kInchesPerMeter + 0.5), 4);
  AppendLittleEndian(output, static_cast<uint32_t>(vertical / kInchesPerMeter + 0.5), 4);
  AppendLittleEndian(output, 0, 4);  // colours used
  AppendLittleEndian(output, 0, 4);  // important colours
  for (int32_t y = image.height - 1; y >= 0; --y) {
    const uint8_t *source = image.row(y);
    for (int32_t x = 0; x < image.width; ++x) {
      const uint8_t *pixel = source + x * 4;
      for (int c = 2; c >= 0; --c) output->push_back(CompositeOverWhite(pixel[c], pixel[3]));
    }
    output->insert(output->end(), static_cast<size_t>(rowBytes - int64_t{image.width} * 3), 0);
  }
  return true;
}

}  // namespace ardix::platform
