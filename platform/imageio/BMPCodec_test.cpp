#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/imageio/ImageCodecs.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace ardix::platform {
namespace {

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

bool ImageMagickPresent() { return std::system("convert -version >/dev/null 2>&1") == 0; }

// The RGBA pixels ImageMagick reads from the file.
std::string ReferencePixels(const std::filesystem::path &path) {
  return ardix::testing::toolOutput("convert '" + path.string() + "' -depth 8 rgba:-");
}

// Largest difference between our pixels and the reference's.
int LargestDifference(const BitmapImage &image, const std::string &reference) {
  if (reference.size() != image.pixels.size()) return 256;
  int largest = 0;
  for (size_t i = 0; i < reference.size(); ++i) {
    largest = std::max(largest, std::abs(image.pixels[i] - static_cast<uint8_t>(reference[i])));
  }
  return largest;
}

void ExpectSameAsImageMagick(const std::filesystem::path &path, int tolerance) {
  SCOPED_TRACE(path.string());
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  BitmapImage image;
  ASSERT_TRUE(DecodeBMP(bytes.data(), bytes.size(), &image));
  EXPECT_LE(LargestDifference(image, ReferencePixels(path)), tolerance);
}

TEST(BMPCodec, DecodesRunLengthsAndSixteenBitPixelsAsImageMagickDoes) {
  std::filesystem::path rle8 = ardix::testing::corpusFile("bmp/bmpsuite-pal8rle.bmp");
  std::filesystem::path rgb24 = ardix::testing::corpusFile("bmp/bmpsuite-rgb24.bmp");
  ARDIX_REQUIRE_SHARED(rle8);
  if (!ImageMagickPresent()) GTEST_SKIP() << "ImageMagick is not installed";
  ExpectSameAsImageMagick(rle8, 0);
  ExpectSameAsImageMagick(ardix::testing::corpusFile("bmp/bmpsuite-rgba32.bmp"), 0);
  ardix::testing::TemporaryDirectory folder;
  // 5-6-5 and 5-5-5 bit fields, and RLE8 of our own.
  struct Variant {
    const char *options;
    const char *coder;
    const char *name;
  };
  const Variant variants[] = {
      {"-define bmp:subtype=RGB565", "BMP", "rgb565.bmp"},
      {"-define bmp:subtype=RGB555", "BMP", "rgb555.bmp"},
      {"-colors 200 -type Palette -compress RLE", "BMP3", "rle8.bmp"},
  };
  for (const Variant &variant : variants) {
    std::filesystem::path output = folder.path() / variant.name;
    std::string command = "convert '" + rgb24.string() + "' " + variant.options + " '" +
                          variant.coder + ":" + output.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << variant.name;
    // ImageMagick widens 5- and 6-bit channels with its own rounding.
    ExpectSameAsImageMagick(output, 1);
  }
  // Without bit fields 16-bit pixels are 5-5-5.
  std::vector<uint8_t> bytes = ReadFileBytes(folder.path() / "rgb555.bmp");
  ASSERT_GT(bytes.size(), 34u);
  bytes[30] = 0;
  BitmapImage image;
  ASSERT_TRUE(DecodeBMP(bytes.data(), bytes.size(), &image));
  EXPECT_LE(LargestDifference(image, ReferencePixels(folder.path() / "rgb555.bmp")), 1);
}

// A bottom-up RLE4 file of width x height pixels: a grey-ramp palette of 16
// entries (index i is grey 17 i) followed by the coded data.
std::vector<uint8_t> RLE4File(int32_t width, int32_t height, const std::vector<uint8_t> &data) {
  std::vector<uint8_t> file(14 + 40 + 16 * 4, 0);
  auto put32 = [&](size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(10, static_cast<uint32_t>(file.size()));
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  file[26] = 1;
  file[28] = 4;
  put32(30, 2);
  for (int i = 0; i < 16; ++i) {
    file[54 + i * 4] = file[55 + i * 4] = file[56 + i * 4] = static_cast<uint8_t>(17 * i);
  }
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// The grey levels of the decoded image divided by 17 (the palette indexes),
// top row first.
std::vector<int> Indexes(const BitmapImage &image) {
  std::vector<int> result;
  for (size_t i = 0; i < image.pixels.size(); i += 4) result.push_back(image.pixels[i] / 17);
  return result;
}

TEST(BMPCodec, DecodesRLE4Runs) {
  // Bottom row: a run of 3 alternating 1 and 2, then 3 stored pixels 4, 5, 6
  // (padded to 16 bits); next row: a move 2 right, a run of 2 pixels 7; the
  // top row is left out by the end of the bitmap.
  const std::vector<uint8_t> data = {3, 0x12, 0, 3, 0x45, 0x60, 0, 0, 0, 2, 2, 0, 2, 0x77, 0, 1};
  std::vector<uint8_t> file = RLE4File(6, 3, data);
  BitmapImage image;
  ASSERT_TRUE(DecodeBMP(file.data(), file.size(), &image));
  EXPECT_EQ(Indexes(image), (std::vector<int>{0, 0, 0, 0, 0, 0,  //
                                              0, 0, 7, 7, 0, 0,  //
                                              1, 2, 1, 4, 5, 6}));
  // Data cut anywhere, runs past the row end and moves past the image
  // decode without reading outside the file.
  for (size_t cut = 0; cut < data.size(); ++cut) {
    std::vector<uint8_t> truncated = RLE4File(6, 3, {data.begin(), data.begin() + cut});
    EXPECT_TRUE(DecodeBMP(truncated.data(), truncated.size(), &image)) << cut;
  }
  for (const std::vector<uint8_t> &hostile :
       {std::vector<uint8_t>{255, 0x11, 255, 0x22}, std::vector<uint8_t>{0, 2, 255, 255, 4, 0x33},
        std::vector<uint8_t>{0, 255, 1, 2}}) {
    std::vector<uint8_t> bytes = RLE4File(6, 3, hostile);
    EXPECT_TRUE(DecodeBMP(bytes.data(), bytes.size(), &image));
  }
  // Run-length data is only stored bottom-up.
  file[25] = 0xFF, file[24] = 0xFF, file[23] = 0xFF, file[22] = 0xFD;
  EXPECT_FALSE(DecodeBMP(file.data(), file.size(), &image));
}

}  // namespace
}  // namespace ardix::platform
