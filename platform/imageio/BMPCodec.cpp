// Windows bitmaps: files of 1, 4, 8, 16, 24 or 32 bits per pixel,
// uncompressed, with bit-field masks, or run-length coded (RLE8, RLE4) are
// read; 24-bit files are written.

#include "platform/imageio/ImageCodecs.h"

namespace ardix::platform {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
// Headers from version 3 on hold the alpha mask after the colour masks.
constexpr size_t kAlphaMaskHeaderSize = 56;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionRLE8 = 1;
constexpr uint32_t kCompressionRLE4 = 2;
constexpr uint32_t kCompressionBitFields = 3;
// Metres in one inch: pixels per metre times this gives pixels per inch, and dividing by it goes
// back.
constexpr double kInchesPerMeter = 0.0254;

uint32_t ReadLittleEndian32(const uint8_t *bytes) {
  // The bytes are widened before shifting: a plain byte promotes to int, where a top byte of 0x80
  // or more shifted by 24 would reach the sign bit.
  return bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
         (uint32_t{bytes[3]} << 24);
}

uint16_t ReadLittleEndian16(const uint8_t *bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

void AppendLittleEndian(std::vector<uint8_t> *output, uint32_t value, int byteCount) {
  for (int i = 0; i < byteCount; ++i) output->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One channel of a bit-field pixel, scaled to 0..255; a channel without
// mask bits gives the fallback.
struct ChannelMask {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t maximum = 0;

  // Finds the lowest set bit and the largest value the channel can hold: 0x03E0 gives shift 5 and
  // maximum 31. The zero test comes first because the loop would find no set bit to stop at.
  explicit ChannelMask(uint32_t value) : mask(value) {
    if (mask == 0) return;
    while (((mask >> shift) & 1) == 0) ++shift;
    maximum = mask >> shift;
  }
  uint8_t sample(uint32_t pixel, uint8_t fallback) const {
    if (maximum == 0) return fallback;
    // Half the maximum is added so the division rounds to nearest: 16 of 31 gives (4080 + 15) / 31
    // = 132, and 31 gives 255. The product is 64-bit because a wide mask times 255 overflows 32
    // bits.
    return static_cast<uint8_t>((uint64_t{(pixel & mask) >> shift} * 255 + maximum / 2) / maximum);
  }
};

// The palette indexes of run-length coded data, bottom row first; pixels
// the data leaves out keep index 0. Data that ends early or runs off the
// image ends the decoding; what was decoded stays.
void DecodeRunLengths(const uint8_t *data, size_t size, int bitCount, int64_t width, int64_t height,
                      std::vector<uint8_t> *indexes) {
  int64_t x = 0;
  int64_t y = 0;
  auto put = [&](uint8_t index) {
    // Pixels past the right edge are dropped, not wrapped; x still advances, and only an
    // end-of-line code sets it back to 0.
    if (x < width && y < height) (*indexes)[static_cast<size_t>(y * width + x)] = index;
    ++x;
  };
  size_t position = 0;
  while (position + 2 <= size && y < height) {
    const uint8_t count = data[position];
    const uint8_t code = data[position + 1];
    position += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) {
        // In RLE4 the two nibbles alternate from the start of the run, not from the column, so a
        // run beginning at an odd x still starts with the high nibble.
        put(bitCount == 8 ? code : (i % 2 == 0 ? code >> 4 : code & 0x0F));
      }
      continue;
    }
    if (code == 0) {  // end of line
      x = 0;
      ++y;
    } else if (code == 1) {  // end of bitmap
      return;
    } else if (code == 2) {  // move right and up
      if (position + 2 > size) return;
      // Both offsets are unsigned, so a move never goes back; one that takes y to the height or
      // beyond ends the loop.
      x += data[position];
      y += data[position + 1];
      position += 2;
    } else {  // code pixels stored as they are, padded to 16 bits
      const size_t bytes = bitCount == 8 ? code : (code + 1u) / 2;
      // Only the pixel bytes must be present. If just the padding byte is missing, the pixels are
      // still decoded and the loop condition then stops.
      if (position + bytes > size) return;
      for (int i = 0; i < code; ++i) {
        const uint8_t byte = data[position + static_cast<size_t>(bitCount == 8 ? i : i / 2)];
        put(bitCount == 8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 0x0F));
      }
      // Rounds up to an even count: 3 stored RLE8 pixels take 3 bytes and advance the position by
      // 4.
      position += (bytes + 1) & ~size_t{1};
    }
  }
}

}  // namespace

// Validates the headers and sizes before allocating, so a file rejected by those checks leaves
// *image as it was. Run-length data is first expanded to one index per pixel; other formats are
// read straight from the stored rows. Both then go through one loop that writes RGBA with the top
// row first.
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
  // The height was widened to 64 bits beforehand, so negating even the lowest 32-bit value does
  // not overflow.
  int64_t height = topDown ? -declaredHeight : declaredHeight;
  // The length check above ensures this subtraction cannot wrap; from here the whole info header
  // is known to lie inside the file.
  if (infoSize < kInfoHeaderSize || infoSize > length - kFileHeaderSize) return false;
  const bool runLengths = (compression == kCompressionRLE8 && bitCount == 8) ||
                          (compression == kCompressionRLE4 && bitCount == 4);
  const bool bitFields = compression == kCompressionBitFields && (bitCount == 16 || bitCount == 32);
  if (compression != kCompressionNone && !runLengths && !bitFields) return false;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32) {
    return false;
  }
  // Run-length data is stored from the bottom row only.
  if (runLengths && topDown) return false;
  if (!ImageSizeFits(width, height, 4)) return false;
  // Stored rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, which become 16 bytes.
  int64_t rowBytes = (width * bitCount + 31) / 32 * 4;
  // The offset is tested first so that length - pixelOffset cannot wrap. Run-length data has no
  // fixed size; its decoder checks bounds as it reads.
  if (pixelOffset > length ||
      (!runLengths && rowBytes * height > static_cast<int64_t>(length - pixelOffset))) {
    return false;
  }
  // Masks of 16- and 32-bit pixels: given after the basic header, or the
  // defaults (5-5-5 for 16 bits, 8-8-8 for 32).
  uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
  if (bitCount == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }
  if (bitFields) {
    if (kFileHeaderSize + kInfoHeaderSize + 12 > length) return false;
    for (int channel = 0; channel < 3; ++channel) {
      // The colour masks start 40 bytes into the info header whether they follow a basic header or
      // belong to a longer one.
      masks[channel] = ReadLittleEndian32(info + kInfoHeaderSize + 4 * channel);
    }
    if (infoSize >= kAlphaMaskHeaderSize) masks[3] = ReadLittleEndian32(info + 52);
  }
  const ChannelMask red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  // The palette follows the header: blue, green, red, reserved.
  const uint8_t *palette = info + infoSize;
  // The palette's size is taken from the gap between header and pixels: with a 40-byte header and
  // pixels at 118, (118 - 54) / 4 = 16 entries. It is zero or negative when the pixels start at or
  // before the palette, and then no index passes the test below.
  int64_t paletteEntries = (bytes + pixelOffset - palette) / 4;
  std::vector<uint8_t> indexes;
  if (runLengths) {
    indexes.assign(static_cast<size_t>(width * height), 0);
    DecodeRunLengths(bytes + pixelOffset, length - pixelOffset, bitCount, width, height, &indexes);
  }
  if (!AllocateImage(image, width, height)) return false;
  for (int64_t y = 0; y < height; ++y) {
    const int64_t storedRow = topDown ? y : height - 1 - y;
    const uint8_t *source = bytes + pixelOffset + storedRow * rowBytes;
    uint8_t *destination = image->row(static_cast<int32_t>(y));
    for (int64_t x = 0; x < width; ++x, destination += 4) {
      destination[3] = 255;
      if (bitCount == 24) {
        const uint8_t *pixel = source + x * 3;
        destination[0] = pixel[2];
        destination[1] = pixel[1];
        destination[2] = pixel[0];
        continue;
      }
      if (bitCount == 16 || bitCount == 32) {
        const uint32_t pixel = bitCount == 16 ? ReadLittleEndian16(source + x * 2)
                                              : ReadLittleEndian32(source + x * 4);
        destination[0] = red.sample(pixel, 0);
        destination[1] = green.sample(pixel, 0);
        destination[2] = blue.sample(pixel, 0);
        // Without an alpha mask the pixel is opaque, so the fourth byte of an uncompressed 32-bit
        // pixel is ignored.
        destination[3] = alpha.sample(pixel, 255);
        continue;
      }
      int64_t index = 0;
      if (runLengths) {
        index = indexes[static_cast<size_t>(storedRow * width + x)];
      } else {
        int64_t bit = x * bitCount;
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0; at 1 bit, x = 10 reads byte 1 shifted by 5.
        int shift = 8 - bitCount - static_cast<int>(bit % 8);
        index = (source[bit / 8] >> shift) & ((1 << bitCount) - 1);
      }
      // An index beyond the palette writes no colour, which keeps the lookup from reading into the
      // pixel data.
      if (index < paletteEntries) {
        destination[0] = palette[index * 4 + 2];
        destination[1] = palette[index * 4 + 1];
        destination[2] = palette[index * 4];
      }
    }
  }
  uint32_t xPerMeter = ReadLittleEndian32(info + 24);
  uint32_t yPerMeter = ReadLittleEndian32(info + 28);
  // Unless both values are set, the image keeps the resolution it already has.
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
  // The size field has 32 bits; a larger file is refused before *output is cleared.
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
  // A positive height declares bottom-up rows, which the loop below must match by starting from
  // the last one.
  AppendLittleEndian(output, static_cast<uint32_t>(image.height), 4);
  AppendLittleEndian(output, 1, 2);   // planes
  AppendLittleEndian(output, 24, 2);  // bits per pixel
  AppendLittleEndian(output, kCompressionNone, 4);
  AppendLittleEndian(output, static_cast<uint32_t>(pixelBytes), 4);
  double horizontal = resolution ? resolution->horizontal : 72;
  double vertical = resolution ? resolution->vertical : 72;
  // Rounded to the nearest whole number: 72 dots per inch become 2835 per metre.
  AppendLittleEndian(output, static_cast<uint32_t>(horizontal / kInchesPerMeter + 0.5), 4);
  AppendLittleEndian(output, static_cast<uint32_t>(vertical / kInchesPerMeter + 0.5), 4);
  AppendLittleEndian(output, 0, 4);  // colours used
  AppendLittleEndian(output, 0, 4);  // important colours
  for (int32_t y = image.height - 1; y >= 0; --y) {
    const uint8_t *source = image.row(y);
    for (int32_t x = 0; x < image.width; ++x) {
      const uint8_t *pixel = source + x * 4;
      // Channels go out as blue, green, red. The format written has no alpha, so each is blended
      // over white first.
      for (int c = 2; c >= 0; --c) output->push_back(CompositeOverWhite(pixel[c], pixel[3]));
    }
    output->insert(output->end(), static_cast<size_t>(rowBytes - int64_t{image.width} * 3), 0);
  }
  return true;
}

}  // namespace ardix::platform
