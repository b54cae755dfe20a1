/*
 * Builds PNG byte strings in memory, runs them through VKReadPNGHeader and compares the resulting
 * image descriptions with expected values. Header and Physical lay out the fields of one chunk and
 * pass them to Chunk, which adds the framing. Read wraps the finished bytes in a VKData and
 * expects status 0, so even damaged input has to count as a successful read. The last test does
 * the same with sample files from disk.
 */
#include "engine/fonts_colours/fonts/VKPNGHeader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "testing/SharedFiles.h"

namespace {

// Each cast keeps only the low byte of the shifted value, so the highest byte comes first: 11811
// (0x2E23) becomes 00 00 2E 23.
std::string BigEndian(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A chunk with a dummy CRC (the reader does not check it).
std::string Chunk(const char *type, const std::string &data) {
  // The length field counts the data alone, not the four type bytes or the four CRC bytes.
  return BigEndian(static_cast<uint32_t>(data.size())) + type + data + "CRC!";
}

// The three zero bytes stand for compression, filter and interlace, and bring the data to the 13
// bytes of an IHDR chunk (4 + 4 + 1 + 1 + 3).
std::string Header(uint32_t width, uint32_t height, char depth, char colourType) {
  return Chunk("IHDR",
               BigEndian(width) + BigEndian(height) + depth + colourType + std::string(3, '\0'));
}

std::string Physical(uint32_t x, uint32_t y, char unit) {
  return Chunk("pHYs", BigEndian(x) + BigEndian(y) + unit);
}

const std::string kSignature = "\x89PNG\r\n\x1A\n";

// A wrong status is reported without stopping the test, and the description is returned either
// way.
VKImageDescription Read(const std::string &bytes) {
  VKRef<VKData> data = VKRef<VKData>::adopt(new VKData(bytes.data(), bytes.size()));
  VKImageDescription description;
  EXPECT_EQ(VKReadPNGHeader(data.get(), &description), 0);
  return description;
}

TEST(VKPNGHeader, ReadsModesAndResolutions) {
  struct Case {
    const char *name;
    std::string chunks;
    int32_t bits;
    int32_t mode;
    int32_t kind;
    int32_t alpha;
    double xResolution;
    double yResolution;
  };
  // pHYs unit 1 means pixels per metre: 11811 * 0.0254 is 299.9994 and 2835 * 0.0254 is 72.009,
  // yet exactly 300 and 72 are expected, so the reader has to round. Unit 0 or a zero density
  // leaves the default of 72.
  const Case cases[] = {
      {"16-bit RGB", Header(5, 4, 16, 2), 8, 3, 86, 0, 72, 72},
      {"4-bit grey", Header(5, 4, 4, 0), 8, 2, 84, 0, 72, 72},
      {"1-bit palette", Header(5, 4, 1, 3), 1, 1, 83, 0, 72, 72},
      {"8-bit palette", Header(5, 4, 8, 3), 8, 255, 85, 0, 72, 72},
      {"grey with alpha", Header(5, 4, 8, 4), 8, 2, 84, 1, 72, 72},
      {"RGBA at 300 dpi", Header(5, 4, 8, 6) + Physical(11811, 11811, 1), 8, 3, 86, 1, 300, 300},
      {"72 dpi snapped", Header(5, 4, 8, 2) + Physical(2835, 3780, 1), 8, 3, 86, 0, 72, 96},
      {"unknown unit", Header(5, 4, 8, 2) + Physical(11811, 11811, 0), 8, 3, 86, 0, 72, 72},
      {"zero resolution", Header(5, 4, 8, 2) + Physical(0, 0, 1), 8, 3, 86, 0, 72, 72},
      {"no header", Physical(11811, 11811, 1), 8, 4, 88, 0, 300, 300},
      {"nothing", "", 8, 4, 88, 0, 72, 72},
  };
  for (const Case &test : cases) {
    VKImageDescription description = Read(kSignature + test.chunks + Chunk("IEND", ""));
    EXPECT_EQ(description.bitsPerComponent, test.bits) << test.name;
    EXPECT_EQ(description.colorMode, test.mode) << test.name;
    EXPECT_EQ(description.imageKind, test.kind) << test.name;
    EXPECT_EQ(description.hasAlpha, test.alpha) << test.name;
    EXPECT_DOUBLE_EQ(description.xResolution, test.xResolution) << test.name;
    EXPECT_DOUBLE_EQ(description.yResolution, test.yResolution) << test.name;
  }
  // No IEND follows here; the size must be read even when the bytes stop right after IHDR.
  VKImageDescription description = Read(kSignature + Header(7, 9, 8, 2));
  EXPECT_EQ(description.width, 7);
  EXPECT_EQ(description.height, 9);
}

TEST(VKPNGHeader, ReadsProfileNameAndCaBX) {
  // The explicit length of 12 keeps the two NUL bytes in the string; the profile name must end at
  // the first of them.
  VKImageDescription description =
      Read(kSignature + Header(1, 1, 8, 2) + Chunk("iCCP", std::string("sRGB IEC\0\0zz", 12)) +
           Chunk("caBX", "jumb"));
  ASSERT_TRUE(description.profileName);
  EXPECT_STREQ(description.profileName->cString(), "sRGB IEC");
  EXPECT_EQ(description.flags, kVKImageFlagProfileName | kVKImageFlagCaBXChunk);

  // An empty profile name must leave both the name and its flag unset.
  description = Read(kSignature + Chunk("iCCP", std::string(1, '\0')));
  EXPECT_FALSE(description.profileName);
  EXPECT_EQ(description.flags, 0u);
}

TEST(VKPNGHeader, SurvivesDamagedChunks) {
  EXPECT_EQ(VKReadPNGHeader(nullptr, nullptr), kVKStatusNoImageData);
  const std::string damaged[] = {
      kSignature + BigEndian(0xFFFFFFFF) + "IHDR" + "\0\0\0\x05",
      kSignature + BigEndian(0xFFFFFFF0) + "zzzz",
      kSignature + BigEndian(13) + "IHDR" + "\0\0",
      kSignature + BigEndian(2000) + "iCCP" + "name-without-end",
      kSignature + "\0\0",
      "\x89P",
  };
  for (const std::string &bytes : damaged) Read(bytes);
  VKImageDescription description = Read(damaged[2]);
  // The chunk promises 13 bytes but the file ends first, so no width may be taken from it.
  EXPECT_EQ(description.width, 0);
  // The chunk claims 2000 bytes and has no NUL, so the name ends with the 16 characters present.
  EXPECT_EQ(Read(damaged[3]).profileName->length(), 16);
}

std::string SampleFile(const char *name) {
  std::ifstream file(ardix::testing::corpusFile(name), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(VKPNGHeader, ReadsSampleFiles) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("png/pillow-hopper.png"));
  VKImageDescription description = Read(SampleFile("png/pillow-hopper.png"));
  EXPECT_EQ(description.width, 128);
  EXPECT_EQ(description.height, 128);
  EXPECT_EQ(description.imageKind, kVKImageKindRGB);
  description = Read(SampleFile("png/pillow-1_trns.png"));
  EXPECT_EQ(description.imageKind, kVKImageKindOneBit);
  description = Read(SampleFile("png/pillow-icc_profile.png"));
  EXPECT_EQ(description.hasAlpha, 1);
  EXPECT_NE(description.flags & kVKImageFlagProfileName, 0u);
}

}  // namespace
