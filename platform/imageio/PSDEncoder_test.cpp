/*
 * Encodes one two-pixel image with a resolution and again without, then checks the bytes at
 * offsets worked out from the section lengths, and last that an empty image is refused.
 */
#include "platform/imageio/PSDEncoder.h"

#include <gtest/gtest.h>

namespace {

using ardix::platform::BitmapImage;

// The caller makes sure four bytes exist from at; nothing is checked here.
uint32_t read32(const std::vector<uint8_t> &bytes, size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
         (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

TEST(PSDEncoder, FlatRGBAPlanesWithTheResolution) {
  BitmapImage image;
  ASSERT_TRUE(ardix::platform::AllocateImage(&image, 2, 1));
  const uint8_t pixels[8] = {10, 20, 30, 40, 50, 60, 70, 80};
  std::copy(pixels, pixels + 8, image.pixels.begin());
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(
      ardix::platform::EncodePSD(image, ardix::platform::ImageResolution{144, 144}, &bytes));
  // 4 + 2 + 6 + 2 + 4 + 4 + 2 + 2 header bytes, so the reads up to bytes[25] stay inside.
  ASSERT_GE(bytes.size(), 26u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "8BPS");
  EXPECT_EQ(bytes[13], 4) << "four channels";
  EXPECT_EQ(read32(bytes, 14), 1u) << "height";
  EXPECT_EQ(read32(bytes, 18), 2u) << "width";
  EXPECT_EQ(bytes[23], 8) << "bits per channel";
  EXPECT_EQ(bytes[25], 3) << "RGB";
  const uint32_t resources = read32(bytes, 30);
  // A 12-byte resource header plus 16 bytes of resolution; fatal on mismatch because the data
  // offset below builds on it.
  ASSERT_EQ(resources, 28u);
  EXPECT_EQ(std::string(bytes.begin() + 34, bytes.begin() + 38), "8BIM");
  EXPECT_EQ(read32(bytes, 46), 144u << 16) << "horizontal pixels per inch, 16.16";
  // Layer section, compression 0, then one plane per channel.
  const size_t data = 34 + resources + 4 + 2;
  // 34 + 28 + 4 + 2 puts the planes at 68, for 76 bytes in all.
  ASSERT_EQ(bytes.size(), data + 8);
  const std::vector<uint8_t> planes(bytes.begin() + static_cast<std::ptrdiff_t>(data), bytes.end());
  EXPECT_EQ(planes, (std::vector<uint8_t>{10, 50, 20, 60, 30, 70, 40, 80}));

  std::vector<uint8_t> plain;
  ASSERT_TRUE(ardix::platform::EncodePSD(image, std::nullopt, &plain));
  EXPECT_EQ(read32(plain, 30), 0u) << "no resources without a resolution";
  BitmapImage empty;
  EXPECT_FALSE(ardix::platform::EncodePSD(empty, std::nullopt, &plain));
}

}  // namespace
