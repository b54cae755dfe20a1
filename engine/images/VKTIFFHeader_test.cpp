// The colour, resolution and size rules of the TIFF header reader on small
// files made here.

#include "engine/images/VKTIFFHeader.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/containers/VKData.h"

namespace {

struct TIFFHeaderEntry {
  uint16_t tag;
  uint16_t type;  // 3 SHORT, 4 LONG, 5 RATIONAL (numerator and denominator below)
  uint32_t value;
  uint32_t denominator = 1;
};

// A little-endian TIFF of one directory; rationals are stored after it.
VKRef<VKData> tiffHeaderOf(const std::vector<TIFFHeaderEntry> &entries) {
  std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(static_cast<uint32_t>(entries.size()), 2);
  uint32_t rationalAt = static_cast<uint32_t>(10 + 12 * entries.size() + 4);
  std::vector<uint32_t> rationals;
  for (const TIFFHeaderEntry &entry : entries) {
    put(entry.tag, 2);
    put(entry.type, 2);
    put(1, 4);
    if (entry.type == 5) {
      put(rationalAt, 4);
      rationalAt += 8;
      rationals.push_back(entry.value);
      rationals.push_back(entry.denominator);
    } else {
      put(entry.value, 4);
    }
  }
  put(0, 4);
  for (uint32_t value : rationals) put(value, 4);
  return VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
}

TEST(VKReadTIFFImageInfo, ColourResolutionAndSizeRules) {
  const struct Case {
    const char *what;
    std::vector<TIFFHeaderEntry> entries;
    int32_t status, colorMode;
    double resolution;
  } cases[] = {
      {"YCbCr is RGB", {{256, 4, 8}, {257, 4, 8}, {258, 3, 8}, {262, 3, 6}, {277, 3, 3}}, 0, 3, 72},
      {"ITU L*a*b* is Lab",
       {{256, 4, 8}, {257, 4, 8}, {258, 3, 8}, {262, 3, 10}, {277, 3, 3}},
       0,
       311,
       72},
      {"CIE L*a*b*", {{256, 4, 8}, {257, 4, 8}, {258, 3, 8}, {262, 3, 8}, {277, 3, 3}}, 0, 311, 72},
      {"no absolute unit: an aspect ratio",
       {{256, 4, 8},
        {257, 4, 8},
        {262, 3, 2},
        {277, 3, 3},
        {282, 5, 300},
        {283, 5, 300},
        {296, 3, 1}},
       0,
       3,
       72},
      {"centimetres without a resolution",
       {{256, 4, 8}, {257, 4, 8}, {262, 3, 2}, {277, 3, 3}, {296, 3, 3}},
       0,
       3,
       72},
      {"dots per centimetre, kept to the file's precision",
       {{256, 4, 8},
        {257, 4, 8},
        {262, 3, 2},
        {277, 3, 3},
        {282, 5, 3779, 100},
        {283, 5, 3779, 100},
        {296, 3, 3}},
       0,
       3,
       37.79 * 2.54},
      {"below 1 dpi is none",
       {{256, 4, 8}, {257, 4, 8}, {262, 3, 1}, {277, 3, 1}, {282, 5, 1, 65536}, {283, 5, 300}},
       0,
       2,
       72},
      {"a width beyond 32 bits", {{256, 4, 0x80000000u}, {257, 4, 8}, {262, 3, 2}}, -43, 0, 0},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    VKImageInfo info;
    ASSERT_EQ(VKReadTIFFImageInfo(tiffHeaderOf(test.entries).get(), &info), test.status);
    if (test.status != 0) {
      EXPECT_EQ(info.pixelWidth, 0);
      continue;
    }
    EXPECT_EQ(info.pixelWidth, 8);
    EXPECT_EQ(info.colorMode, test.colorMode);
    EXPECT_DOUBLE_EQ(info.horizontalResolution, test.resolution);
    EXPECT_DOUBLE_EQ(info.verticalResolution, test.resolution);
  }
}

}  // namespace
