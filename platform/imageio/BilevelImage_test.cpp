// 1-bit images kept at one bit a pixel: the bits of TIFF rows in either
// sense, plain and compressed files, and the RGBA pixels DecodeImage gives.

#include "platform/imageio/BilevelImage.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/imageio/ImageCodecs.h"
#include "platform/imageio/ImageDecoder.h"

namespace ardix::platform {
namespace {

// A pattern of dark pixels no two rows share: row y is dark at x when
// (x * 7 + y * 3) % 5 < 2.
bool Dark(int32_t x, int32_t y) { return (x * 7 + y * 3) % 5 < 2; }

// Packed rows of the pattern: a set bit dark when oneIsDark.
std::vector<uint8_t> PackedRows(int32_t width, int32_t height, bool oneIsDark, size_t *rowBytes) {
  *rowBytes = (static_cast<size_t>(width) + 7) / 8 + 1;  // one byte of padding
  // Rows start as zeros, so the spare bits and the padding byte read as dark when oneIsDark is
  // false; ExpectPattern then proves they give no ink. A width of 9 takes 2 bytes plus 1, so rows
  // must be stepped by rowBytes.
  std::vector<uint8_t> rows(*rowBytes * height, 0);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // A bit is set for dark pixels in one sense and for light ones in the other. In row 0, x = 0
      // is dark (0 < 2) and x = 1 light (7 % 5 = 2), so the first two bits are 10 or 01.
      if (Dark(x, y) == oneIsDark)
        rows[y * *rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return rows;
}

// A 1-bit TIFF of the pattern written by libtiff.
std::vector<uint8_t> PatternTIFF(int32_t width, int32_t height, uint16_t photometric,
                                 uint16_t compression) {
  // The process id keeps test processes running at once apart; calls within one process reuse the
  // name, each removing its file before it returns.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("ardix-bilevel-" + std::to_string(::getpid()) + ".tif"))
                               .string();
  TIFF *tiff = TIFFOpen(path.c_str(), "w");
  EXPECT_NE(tiff, nullptr);
  // EXPECT does not leave the function, so the null handle must stop here; the decode test catches
  // the empty result.
  if (tiff == nullptr) return {};
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
  // Plain files are one strip, compressed ones several: 41 rows make strips of 16, 16 and 9.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, compression == COMPRESSION_NONE ? height : 16);
  // The two resolutions differ so that swapped axes would show.
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 600.0f);
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0f);
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  std::vector<uint8_t> row((width + 7) / 8);
  const bool oneIsDark = photometric == PHOTOMETRIC_MINISWHITE;
  for (int32_t y = 0; y < height; ++y) {
    // The buffer serves every row and bits are only ORed in, so the last row's bits must go first.
    std::fill(row.begin(), row.end(), 0);
    for (int32_t x = 0; x < width; ++x) {
      if (Dark(x, y) == oneIsDark) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    TIFFWriteScanline(tiff, row.data(), y, 0);
  }
  // Closing writes out the buffered strip and the directory, so the file is read only after it.
  TIFFClose(tiff);
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  std::filesystem::remove(path);
  return bytes;
}

// A failed ASSERT leaves only this helper; the calling test goes on.
void ExpectPattern(const BilevelImage &image, int32_t width, int32_t height) {
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);
  EXPECT_EQ(image.stride % 4, 0);
  EXPECT_GE(image.stride * 8, width);
  for (int32_t y = 0; y < height; ++y) {
    // Walks the whole stride, not just the width: 33 pixels need 5 bytes, which the multiple of 4
    // raises to at least 8, so x reaches 63 or more.
    for (int32_t x = 0; x < image.stride * 8; ++x) {
      // Past the width nothing has ink.
      ASSERT_EQ(image.ink(x, y), x < width && Dark(x, y)) << x << "," << y;
    }
  }
}

TEST(BilevelImage, RowsOfEitherSenseGiveTheDarkPixels) {
  // Widths on and beside the edges of a byte and of a 4-byte stride.
  for (const int32_t width : {1, 7, 8, 31, 32, 33, 100}) {
    for (const bool oneIsDark : {true, false}) {
      SCOPED_TRACE(std::to_string(width) + (oneIsDark ? " min-is-white" : " min-is-black"));
      size_t rowBytes = 0;
      const std::vector<uint8_t> rows = PackedRows(width, 5, oneIsDark, &rowBytes);
      BilevelImage image;
      ASSERT_TRUE(MakeBilevelImage(rows.data(), rowBytes, width, 5, oneIsDark, &image));
      ExpectPattern(image, width, 5);
    }
  }
  BilevelImage image;
  const uint8_t row[2] = {};
  EXPECT_FALSE(MakeBilevelImage(row, 2, 0, 1, true, &image));
  // Nine pixels need two bytes, and one is given.
  EXPECT_FALSE(MakeBilevelImage(row, 1, 9, 1, true, &image));  // rows too short
  EXPECT_FALSE(MakeBilevelImage(row, 2, 200000, 200000, true, &image));
  // Refused calls must leave the image at its empty size.
  EXPECT_EQ(image.width, 0);
}

TEST(BilevelImage, PlainAndCompressedTIFFsDecodeAtOneBitAsDecodeImageReadsThem) {
  const struct {
    uint16_t photometric;
    uint16_t compression;
  } cases[] = {{PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE},
               {PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE},
               {PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4},
               {PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW}};
  for (const auto &test : cases) {
    SCOPED_TRACE(std::to_string(test.photometric) + " " + std::to_string(test.compression));
    // 77 pixels leave 3 spare bits in a row's tenth byte.
    const std::vector<uint8_t> bytes = PatternTIFF(77, 41, test.photometric, test.compression);
    ASSERT_FALSE(bytes.empty());
    BilevelImage image;
    ASSERT_TRUE(DecodeBilevelTIFF(bytes.data(), bytes.size(), &image));
    ExpectPattern(image, 77, 41);
    EXPECT_EQ(image.horizontalResolution, 600);
    EXPECT_EQ(image.verticalResolution, 300);
    BitmapImage rgba;
    ASSERT_TRUE(BilevelToRGBA(image, &rgba));
    std::optional<BitmapImage> decoded = DecodeImage(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded);
    // Two separate paths from the same bytes must agree pixel for pixel.
    EXPECT_EQ(rgba.pixels, decoded->pixels);
    EXPECT_EQ(rgba.horizontalResolution, decoded->horizontalResolution);
  }
}

TEST(BilevelImage, OtherAndDamagedFilesAreNotBilevel) {
  BitmapImage gray;
  ASSERT_TRUE(AllocateImage(&gray, 10, 10));
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(EncodeTIFF(gray, true, std::nullopt, &rgba));
  BilevelImage image;
  EXPECT_FALSE(DecodeBilevelTIFF(rgba.data(), rgba.size(), &image));
  const std::vector<uint8_t> bilevel =
      PatternTIFF(64, 64, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4);
  // Nothing, the 8-byte TIFF header alone, and a file cut halfway.
  for (size_t length : {size_t{0}, size_t{8}, bilevel.size() / 2}) {
    EXPECT_FALSE(DecodeBilevelTIFF(bilevel.data(), length, &image)) << length;
  }
  // A null pointer is refused even with a length that claims bytes.
  EXPECT_FALSE(DecodeBilevelTIFF(nullptr, 100, &image));
}

}  // namespace
}  // namespace ardix::platform
