// The colour, resolution and size rules of the TIFF header reader on small
// files made here.

#include "engine/images/VKTIFFHeader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/images/testing/ImageTestSupport.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

// One directory entry to be written. A lone SHORT goes out as a 32-bit value, which works because
// in little-endian order its two significant bytes come first: 8 becomes 8 0 0 0.
struct TIFFHeaderEntry {
  uint16_t tag;
  uint16_t type;  // 3 SHORT, 4 LONG, 5 RATIONAL (numerator and denominator below)
  uint32_t value;
  // The default lets a row write {282, 5, 300} for 300/1.
  uint32_t denominator = 1;
  // Two SHORTs would fit the four-byte value field of an entry; longer lists need an offset to
  // data elsewhere.
  std::vector<uint16_t> shorts = {};  // the values of a SHORT entry of more than two
};

// A little-endian TIFF of one directory; rationals and longer lists of
// SHORTs are stored after it.
VKRef<VKData> tiffHeaderOf(const std::vector<TIFFHeaderEntry> &entries) {
  // The last four bytes are the offset of the directory, 8, right behind this header.
  std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(static_cast<uint32_t>(entries.size()), 2);
  // Where the first outlying value will land: 8 header bytes and 2 for the entry count, 12 per
  // entry, and 4 for the next-directory offset. Five entries give 10 + 60 + 4 = 74.
  uint32_t valuesAt = static_cast<uint32_t>(10 + 12 * entries.size() + 4);
  std::vector<uint8_t> after;  // the values stored after the directory
  for (const TIFFHeaderEntry &entry : entries) {
    put(entry.tag, 2);
    put(entry.type, 2);
    // Writes the current offset into the entry, queues the values in after, and moves valuesAt
    // past them. The queue is needed because the directory is still being written and must stay in
    // one piece.
    const auto offsetTo = [&](const std::vector<uint32_t> &values, int size) {
      put(valuesAt, 4);
      for (uint32_t value : values) {
        for (int i = 0; i < size; ++i) after.push_back(static_cast<uint8_t>(value >> (8 * i)));
      }
      valuesAt += static_cast<uint32_t>(values.size() * size);
    };
    if (entry.shorts.size() > 2) {
      put(static_cast<uint32_t>(entry.shorts.size()), 4);
      offsetTo(std::vector<uint32_t>(entry.shorts.begin(), entry.shorts.end()), 2);
    } else if (entry.type == 5) {
      // The count is 1 although two numbers are stored, since numerator and denominator together
      // form one RATIONAL of 8 bytes.
      put(1, 4);
      offsetTo({entry.value, entry.denominator}, 4);
    } else {
      put(1, 4);
      put(entry.value, 4);
    }
  }
  // A next-directory offset of 0 ends the chain. These four bytes are already counted in valuesAt,
  // so they must precede the queued values.
  put(0, 4);
  bytes.insert(bytes.end(), after.begin(), after.end());
  return VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
}

TEST(VKReadTIFFImageInfo, ColourResolutionAndSizeRules) {
  const struct Case {
    const char *what;
    std::vector<TIFFHeaderEntry> entries;
    int32_t status, colorMode;
    // Expected for both axes. In the row below 1 dpi the horizontal value is 1/65536 and the
    // vertical one 300, yet both must come out as 72: one unusable axis discards the pair.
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
    // A fresh record for each row, so that no field left from the row before can satisfy a check.
    VKImageInfo info;
    ASSERT_EQ(VKReadTIFFImageInfo(tiffHeaderOf(test.entries).get(), &info), test.status);
    if (test.status != 0) {
      // 0x80000000 is one more than INT32_MAX; the width must still be at its default and not
      // stored as a negative number.
      EXPECT_EQ(info.pixelWidth, 0);
      continue;
    }
    EXPECT_EQ(info.pixelWidth, 8);
    EXPECT_EQ(info.colorMode, test.colorMode);
    EXPECT_DOUBLE_EQ(info.horizontalResolution, test.resolution);
    EXPECT_DOUBLE_EQ(info.verticalResolution, test.resolution);
  }
}

TEST(VKReadTIFFImageInfo, OneBitPalettesKeepTheirColours) {
  // 1 bit per pixel under a colour map: black and white stay a bitmap, a map
  // with a colour is an indexed image.
  const struct {
    const char *what;
    // Two colours need six values. In the second row the first colour has red 0 and green 32896,
    // and that single difference makes the map a coloured one.
    std::vector<uint16_t> map;  // reds, greens, blues
    int32_t colorMode, colorType;
  } cases[] = {
      {"black and white", {0, 65535, 0, 65535, 0, 65535}, 1, 83},
      {"green and black", {0, 0, 32896, 0, 0, 0}, 255, 85},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.what);
    VKImageInfo info;
    // The value and denominator given for tag 320 are placeholders: with six SHORTs the entry
    // holds a count and an offset instead.
    ASSERT_EQ(VKReadTIFFImageInfo(tiffHeaderOf({{256, 4, 10},
                                                {257, 4, 10},
                                                {258, 3, 1},
                                                {262, 3, 3},
                                                {277, 3, 1},
                                                {320, 3, 0, 1, test.map}})
                                      .get(),
                                  &info),
              0);
    // The depth stays 1 in both rows; only the mode and type tell a bitmap from an indexed image.
    EXPECT_EQ(info.bitsPerChannel, 1);
    EXPECT_EQ(info.colorMode, test.colorMode);
    EXPECT_EQ(info.colorType, test.colorType);
  }

  // The corpus file identify reads as 1-bit sRGB of two colours.
  const std::filesystem::path multipage =
      ardix::testing::corpusDirectory() / "tiff" / "pillow-multipage.tiff";
  // The table above has already run by now, so a missing corpus skips only the checks on the real
  // file.
  if (!std::filesystem::exists(multipage)) GTEST_SKIP() << "no shared corpus";
  const std::vector<uint8_t> bytes = ardix::testing::fileBytes(multipage);
  VKImageInfo info;
  ASSERT_EQ(
      VKReadTIFFImageInfo(
          VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size()))).get(),
          &info),
      0);
  EXPECT_EQ(info.colorMode, 255);
  // Compared with identify only where that tool runs. The [0] picks the first page, matching the
  // reader, which describes the first directory.
  if (std::system("identify -version >/dev/null 2>&1") == 0)
    EXPECT_EQ(ardix::testing::toolOutput("identify -format '%[colorspace]' '" + multipage.string() +
                                         "[0]'"),
              "sRGB");
}

}  // namespace
