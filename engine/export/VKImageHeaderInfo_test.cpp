/*
 * Builds small TIFF headers in memory and checks which of them VKReadTIFFHeaderInfo accepts. Each
 * case passes its four numbers through the header builder, hands the bytes to the reader and
 * compares the status and the filled record. The record's width is marked beforehand, so a refusal
 * can also be checked for leaving it untouched.
 */
#include "engine/export/VKImageHeaderInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKData.h"

namespace {

// A little-endian TIFF header whose one directory holds LONG entries for
// width, height, bits per sample and samples per pixel.
VKRef<VKData> TIFFHeader(uint32_t width, uint32_t height, uint32_t bits, uint32_t samples) {
  // After the byte order mark and 42 comes the directory offset, 8, so the directory starts right
  // behind the 8-byte header with its entry count of 4.
  std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0, 4, 0};
  auto put16 = [&](uint32_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
  };
  // Low half first: 0x80000000 becomes the bytes 00 00 00 80.
  auto put32 = [&](uint32_t value) {
    put16(value & 0xFFFF);
    put16(value >> 16);
  };
  const uint32_t entries[4][2] = {{256, width}, {257, height}, {258, bits}, {277, samples}};
  for (const auto &entry : entries) {
    put16(entry[0]);
    // A SHORT entry could not hold values such as 0x80000000.
    put16(4);  // LONG
    put32(1);
    put32(entry[1]);
  }
  // A next-directory offset of 0 ends the chain.
  put32(0);
  return VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
}

TEST(VKImageHeaderInfo, TIFFValuesBeyond32BitFieldsAreRefused) {
  struct Case {
    uint32_t width, height, bits, samples;
    bool readable;
  };
  const Case cases[] = {
      {640, 480, 8, 3, true},           {0x7FFFFFFF, 1, 16, 4, true},
      {0x80000000, 1, 8, 3, false},     {1, 0x80000000, 8, 3, false},
      {640, 480, 0x80000000, 3, false},  // would read as a negative depth
      {640, 480, 8, 0xFFFFFFFF, false},  // would read as -1 channels
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(::testing::Message() << test.width << " x " << test.height << ", " << test.bits
                                      << " bits, " << test.samples << " samples");
    VKRef<VKData> data = TIFFHeader(test.width, test.height, test.bits, test.samples);
    VKImageInfo info;
    info.pixelWidth = -5;
    const int32_t status = VKReadTIFFHeaderInfo(data.get(), &info);
    if (!test.readable) {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(info.pixelWidth, -5);
      continue;
    }
    // A failed ASSERT leaves the whole test, so later cases do not run.
    ASSERT_EQ(status, 0);
    EXPECT_EQ(info.pixelWidth, static_cast<int32_t>(test.width));
    EXPECT_EQ(info.pixelHeight, static_cast<int32_t>(test.height));
    EXPECT_EQ(info.bitsPerChannel, static_cast<int32_t>(test.bits));
    EXPECT_EQ(info.channelCount, static_cast<int32_t>(test.samples));
  }
}

}  // namespace
