#include "engine/pdf/content/objects/VKPDFImageSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/objects/VKPDFImageSamplesTesting.h"

namespace {

using ardix::testing::ImageConversion;
using Bytes = std::vector<uint8_t>;

// An image record over samples held in its decoded-sample buffer.
struct TestImage {
  TestImage(int32_t width, int32_t height, int32_t kind, int32_t bits, const Bytes &samples) {
    VKPDFColorSpaceReset(&xobject.colorSpace);
    xobject.width = width;
    xobject.height = height;
    xobject.imageKind = kind;
    xobject.bitsPerComponent = bits;
    xobject.components = kind == kVKPDFImageRGB || kind == kVKPDFImageLab ? 3
                         : kind == kVKPDFImageCMYK                        ? 4
                                                                          : 1;
    xobject.decodedSamples = new VKData(samples.data(), static_cast<int64_t>(samples.size()));
    xobject.decodedLength = static_cast<int32_t>(samples.size());
  }
  ~TestImage() { VKPDFXObjectRelease(&xobject); }

  void setDecode(std::initializer_list<int32_t> values) {
    xobject.decodeCount = 0;
    for (int32_t value : values) xobject.decode[xobject.decodeCount++] = value;
  }
  // An Indexed space over base whose entries are given as four slots each.
  void setLookup(int32_t base, const std::vector<VKPDFSample> &entries) {
    xobject.colorSpace.family = kVKPDFFamilyIndexed;
    xobject.colorSpace.innerFamily = base;
    xobject.colorSpace.color.model = base;
    xobject.colorSpace.function.size = static_cast<int32_t>(entries.size()) - 1;
    xobject.colorSpace.function.samples =
        new VKData(entries.data(), static_cast<int64_t>(entries.size() * sizeof(VKPDFSample)));
    xobject.colorSpace.function.samples->setCount(static_cast<int64_t>(entries.size()));
  }

  Bytes convert(int32_t mode, int32_t bits = 8, bool alpha = false) {
    ImageConversion conversion;
    conversion.colorMode = mode;
    conversion.bitsPerSample = bits;
    conversion.alpha = alpha;
    ardix::testing::ConvertImageSamples(&context, &xobject, &conversion);
    status = conversion.status;
    return Bytes(conversion.rows.begin(), conversion.rows.end());
  }

  VKPDFContentContext context;
  VKPDFXObject xobject;
  int32_t status = 0;
};

TEST(VKPDFImageSamples, GrayLevelsFollowDecodeFiltersAndSpace) {
  struct Case {
    const char *name;
    std::vector<int32_t> decode;
    std::vector<uint8_t> filters;
    bool blackIs1;
    int32_t family;
    Bytes expected;
  };
  // One-bit samples 1, 0, 1: white, black, white as the image means them.
  const Case cases[] = {
      {"no filter", {}, {}, false, 0, {255, 0, 255}},
      {"Flate", {}, {kVKPDFFilterFlate}, false, 0, {255, 0, 255}},
      {"LZW", {}, {kVKPDFFilterLZW}, false, 0, {255, 0, 255}},
      {"RunLength behind ASCIIHex",
       {},
       {kVKPDFFilterASCIIHex, kVKPDFFilterRunLength},
       false,
       0,
       {255, 0, 255}},
      {"Decode [1 0]", {1, 0}, {kVKPDFFilterFlate}, false, 0, {0, 255, 0}},
      {"CCITT", {}, {kVKPDFFilterCCITTFax}, false, 0, {255, 0, 255}},
      {"CCITT BlackIs1", {}, {kVKPDFFilterCCITTFax}, true, 0, {0, 255, 0}},
      {"JBIG2 (1 = black)", {}, {kVKPDFFilterJBIG2}, false, 0, {0, 255, 0}},
      {"Separation tints", {}, {}, false, kVKPDFFamilySeparation, {0, 255, 0}},
  };
  for (const Case &test : cases) {
    TestImage image(3, 1, kVKPDFImageGray, 1, {0xA0});
    for (size_t index = 0; index < test.filters.size(); ++index) {
      image.xobject.streamParameters.filterKinds[index] = test.filters[index];
    }
    image.xobject.streamParameters.blackIs1 = test.blackIs1;
    image.xobject.colorSpace.family = test.family;
    if (!test.decode.empty()) image.setDecode({test.decode[0], test.decode[1]});
    EXPECT_EQ(image.convert(2), test.expected) << test.name;
    EXPECT_EQ(image.status, 0);
  }
}

TEST(VKPDFImageSamples, SamplesOfEveryDepthSpreadOverEightBits) {
  struct Case {
    int32_t width;
    int32_t bits;
    Bytes samples;
    Bytes expected;
  };
  const Case cases[] = {
      {4, 2, {0x1B}, {0, 85, 170, 255}},
      {3, 4, {0x0F, 0x70}, {0, 255, 119}},
      // Big-endian 16-bit samples.
      {2, 16, {0x12, 0x34, 0xFF, 0xFF}, {0x12, 0xFF}},
  };
  for (const Case &test : cases) {
    TestImage image(test.width, 1, kVKPDFImageGray, test.bits, test.samples);
    EXPECT_EQ(image.convert(2), test.expected) << test.bits;
    image.setDecode({1, 0});
    Bytes inverted = test.expected;
    for (uint8_t &value : inverted) value = static_cast<uint8_t>(255 - value);
    EXPECT_EQ(image.convert(2), inverted) << test.bits;
  }
}

TEST(VKPDFImageSamples, BitmapsAndMasksWriteWhatTheirModeHolds) {
  // Ten pixels 1111 0000 01: bitmap rows have 1 for black, two bytes each.
  TestImage bitmap(10, 2, kVKPDFImageBitmap, 1, {0xF0, 0x40, 0xF0, 0x40});
  EXPECT_EQ(bitmap.convert(1, 1), (Bytes{0x0F, 0x80, 0x0F, 0x80}));
  // Whole bytes flipped or copied, the bits past the row clear: the same
  // as pixel by pixel, with /Decode [1 0] and in gray mode too.
  bitmap.setDecode({1, 0});
  EXPECT_EQ(bitmap.convert(1, 1), (Bytes{0xF0, 0x40, 0xF0, 0x40}));
  EXPECT_EQ(bitmap.convert(2, 1), (Bytes{0x0F, 0x80, 0x0F, 0x80}));
  bitmap.setDecode({0, 1});
  EXPECT_EQ(bitmap.convert(2, 1), (Bytes{0xF0, 0x40, 0xF0, 0x40}));
  // The same as 8-bit palette indexes: black at 0, white at 1.
  EXPECT_EQ(bitmap.convert(255), (Bytes{1, 1, 1, 1, 0, 0, 0, 0, 0, 1,  //
                                        1, 1, 1, 1, 0, 0, 0, 0, 0, 1}));
  // An image mask paints where its sample is 0: gray 0 and opaque there,
  // transparent white elsewhere; /Decode [1 0] paints the 1 samples.
  TestImage mask(3, 1, kVKPDFImageBitmap, 1, {0x40});
  mask.xobject.flags |= kVKPDFXObjectImageMask;
  EXPECT_EQ(mask.convert(2, 8, true), (Bytes{0, 255, 255, 0, 0, 255}));
  EXPECT_EQ(mask.convert(2, 1), (Bytes{0x40}));
  EXPECT_EQ(mask.convert(255), (Bytes{1, 0, 1}));
  mask.setDecode({1, 0});
  EXPECT_EQ(mask.convert(2, 8, true), (Bytes{255, 0, 0, 255, 255, 0}));
  // A stencil in RGB paints its colour.
  mask.xobject.output.stencilColor[0] = 200;
  mask.setDecode({0, 1});
  EXPECT_EQ(mask.convert(3, 8, true), (Bytes{200, 0, 0, 255, 255, 255, 255, 0, 200, 0, 0, 255}));
}

TEST(VKPDFImageSamples, ColourImagesConvertBetweenModes) {
  TestImage rgb(2, 1, kVKPDFImageRGB, 8, {10, 20, 30, 255, 0, 128});
  EXPECT_EQ(rgb.convert(3), (Bytes{10, 20, 30, 255, 0, 128}));
  EXPECT_EQ(rgb.convert(3, 8, true), (Bytes{10, 20, 30, 255, 255, 0, 128, 255}));
  EXPECT_EQ(rgb.convert(4), (Bytes{245, 235, 225, 0, 0, 255, 127, 0}));
  rgb.setDecode({1, 0, 1, 0, 1, 0});
  EXPECT_EQ(rgb.convert(3), (Bytes{245, 235, 225, 0, 255, 127}));

  TestImage cmyk(1, 1, kVKPDFImageCMYK, 8, {0, 255, 255, 0});
  EXPECT_EQ(cmyk.convert(4), (Bytes{0, 255, 255, 0}));
  uint16_t inks[4] = {0, 65535, 65535, 0};
  uint16_t red[3];
  VKCMYK16ToRGB16(inks, red);
  EXPECT_EQ(cmyk.convert(3),
            (Bytes{static_cast<uint8_t>(red[0] / 257), static_cast<uint8_t>(red[1] / 257),
                   static_cast<uint8_t>(red[2] / 257)}));
  // All four inks are inverted before the conversion.
  cmyk.setDecode({1, 0, 1, 0, 1, 0, 1, 0});
  EXPECT_EQ(cmyk.convert(4), (Bytes{255, 0, 0, 255}));

  // Lab white and a mid gray, a and b over [-128 127].
  TestImage lab(2, 1, kVKPDFImageLab, 8, {255, 128, 128, 0, 128, 128});
  const Bytes converted = lab.convert(3);
  ASSERT_EQ(converted.size(), 6u);
  EXPECT_GE(converted[0], 250);
  EXPECT_LE(converted[3], 5);
}

TEST(VKPDFImageSamples, IndexedImagesMapThroughTheirLookup) {
  TestImage rgbBase(3, 1, kVKPDFImageIndexed, 8, {0, 1, 7});
  rgbBase.setLookup(kVKPDFModelRGB, {{{65535, 0, 0, 0}}, {{0, 0, 65535, 0}}});
  EXPECT_EQ(rgbBase.convert(3), (Bytes{255, 0, 0, 0, 0, 255, 0, 0, 255}));
  EXPECT_EQ(rgbBase.convert(255), (Bytes{0, 1, 7}));
  uint16_t colorMap[3 * kVKPDFColorMapEntries];
  VKPDFBuildTIFFColorMap(colorMap, &rgbBase.xobject);
  EXPECT_EQ(colorMap[0], 65535);
  EXPECT_EQ(colorMap[2 * kVKPDFColorMapEntries + 1], 65535);
  EXPECT_EQ(colorMap[2 * kVKPDFColorMapEntries + 0], 0);

  // A gray base holds black ink: entry 0 with no ink is white in both the
  // lookup and the colour map.
  TestImage grayBase(2, 1, kVKPDFImageIndexed, 4, {0x10});
  grayBase.setLookup(kVKPDFModelGray, {{{0, 0, 0, 0}}, {{0, 0, 0, 65535}}});
  EXPECT_EQ(grayBase.convert(3), (Bytes{0, 0, 0, 255, 255, 255}));
  VKPDFBuildTIFFColorMap(colorMap, &grayBase.xobject);
  EXPECT_EQ(colorMap[0], 65535);
  EXPECT_EQ(colorMap[1], 0);

  // A CMYK base gives its inks in CMYK mode.
  TestImage cmykBase(1, 1, kVKPDFImageIndexed, 8, {1});
  cmykBase.setLookup(kVKPDFModelCMYK, {{{0, 0, 0, 0}}, {{65535, 0, 32896, 0}}});
  EXPECT_EQ(cmykBase.convert(4), (Bytes{255, 0, 128, 0}));
}

TEST(VKPDFImageSamples, OneInkImagesPaintTheirInk) {
  // Tints 0, 1/2 and 1 of a magenta spot colour.
  TestImage spot(3, 1, kVKPDFImageGray, 8, {0, 128, 255});
  VKPDFColorSpace &space = spot.xobject.colorSpace;
  space.family = kVKPDFFamilySeparation;
  space.color.flags |= kVKPDFColorSpotColorant;
  space.color.tint = 1;
  const uint16_t magenta[4] = {0, 65535, 0, 0};
  std::copy(magenta, magenta + 4, space.color.cmyk);
  EXPECT_EQ(spot.convert(4), (Bytes{0, 0, 0, 0, 0, 128, 0, 0, 0, 255, 0, 0}));
  const uint16_t rgb[3] = {65535, 0, 65535};
  std::copy(rgb, rgb + 3, space.color.rgb);
  EXPECT_EQ(spot.convert(3), (Bytes{255, 255, 255, 255, 127, 255, 255, 0, 255}));
  // With end colours the ink is their difference: here a tint transform
  // from a light grey (no ink) to cyan and full black.
  space.function.hasEndpoints = 1;
  VKPDFColorEntry &none = space.function.c0;
  VKPDFColorEntry &full = space.function.c1;
  none.tint = full.tint = 1;
  const uint16_t noneCMYK[4] = {0, 0, 0, 13107};
  const uint16_t fullCMYK[4] = {65535, 0, 0, 65535};
  std::copy(noneCMYK, noneCMYK + 4, none.cmyk);
  std::copy(fullCMYK, fullCMYK + 4, full.cmyk);
  EXPECT_EQ(spot.convert(4), (Bytes{0, 0, 0, 0, 128, 0, 0, 102, 255, 0, 0, 204}));
  const uint16_t noneRGB[3] = {52428, 52428, 52428};
  const uint16_t fullRGB[3] = {0, 65535, 65535};
  std::copy(noneRGB, noneRGB + 3, none.rgb);
  std::copy(fullRGB, fullRGB + 3, full.rgb);
  // In RGB white less c0 - c1: only red loses light going from the grey
  // to cyan, so full ink is 255 - 204 in red and white elsewhere.
  EXPECT_EQ(spot.convert(3), (Bytes{255, 255, 255, 153, 255, 255, 51, 255, 255}));
  space.function.hasEndpoints = 0;
  // Without the spot mark the tints become gray levels.
  space.color.flags = 0;
  EXPECT_EQ(spot.convert(2), (Bytes{255, 127, 0}));
}

// PNG-filters rows of rowBytes bytes with the given filter types, bytes
// per pixel apart, as an encoder would.
Bytes PNGFiltered(const Bytes &rows, size_t rowBytes, size_t pixelBytes, const Bytes &types) {
  Bytes filtered;
  Bytes previous(rowBytes, 0);
  for (size_t row = 0; row * rowBytes < rows.size(); ++row) {
    const uint8_t *current = rows.data() + row * rowBytes;
    const uint8_t type = types[row % types.size()];
    filtered.push_back(type);
    for (size_t index = 0; index < rowBytes; ++index) {
      const int left = index >= pixelBytes ? current[index - pixelBytes] : 0;
      const int above = previous[index];
      const int upperLeft = index >= pixelBytes ? previous[index - pixelBytes] : 0;
      int prediction = 0;
      if (type == 1) prediction = left;
      if (type == 2) prediction = above;
      if (type == 3) prediction = (left + above) / 2;
      if (type == 4) {
        const int estimate = left + above - upperLeft;
        const int toLeft = std::abs(estimate - left);
        const int toAbove = std::abs(estimate - above);
        const int toUpperLeft = std::abs(estimate - upperLeft);
        prediction = toLeft <= toAbove && toLeft <= toUpperLeft ? left
                     : toAbove <= toUpperLeft                   ? above
                                                                : upperLeft;
      }
      filtered.push_back(static_cast<uint8_t>(current[index] - prediction));
    }
    previous.assign(current, current + rowBytes);
  }
  return filtered;
}

TEST(VKPDFImageSamples, PredictorsAreUndone) {
  // Three RGB pixels a row, five rows of varied bytes.
  Bytes rows;
  for (int index = 0; index < 45; ++index) rows.push_back(static_cast<uint8_t>(index * 37 % 251));
  // Every PNG predictor value reads a filter-type byte before each row.
  for (uint8_t predictor : {10, 11, 12, 13, 14, 15}) {
    TestImage image(3, 5, kVKPDFImageRGB, 8, PNGFiltered(rows, 9, 3, {0, 1, 2, 3, 4}));
    image.xobject.streamParameters.predictor = predictor;
    image.xobject.streamParameters.colors = 3;
    EXPECT_EQ(image.convert(3), rows) << int{predictor};
  }
  // TIFF predictor 2 on 8-bit RGB and on big-endian 16-bit gray.
  Bytes differences = rows;
  for (size_t row = 0; row < 5; ++row) {
    for (size_t index = 8; index >= 3; --index) {
      differences[row * 9 + index] =
          static_cast<uint8_t>(rows[row * 9 + index] - rows[row * 9 + index - 3]);
    }
  }
  TestImage tiff(3, 5, kVKPDFImageRGB, 8, differences);
  tiff.xobject.streamParameters.predictor = 2;
  EXPECT_EQ(tiff.convert(3), rows);
  TestImage wide(3, 1, kVKPDFImageGray, 16, {0x10, 0x00, 0x01, 0x00, 0xFF, 0x00});
  wide.xobject.streamParameters.predictor = 2;
  // 0x1000, 0x1100 and 0x1000 (the sum modulo 65536).
  EXPECT_EQ(wide.convert(2), (Bytes{0x10, 0x11, 0x10}));
  // Predictor 1 and values without a predictor read rows as stored.
  for (uint8_t predictor : {1, 5}) {
    TestImage plain(3, 5, kVKPDFImageRGB, 8, rows);
    plain.xobject.streamParameters.predictor = predictor;
    EXPECT_EQ(plain.convert(3), rows);
  }
}

TEST(VKPDFImageSamples, ShortBadAndCancelledSources) {
  // Two rows of three samples, one given: the rest reads as 0.
  TestImage shortImage(3, 2, kVKPDFImageGray, 8, {1, 2, 3});
  EXPECT_EQ(shortImage.convert(2), (Bytes{1, 2, 3, 0, 0, 0}));
  // Sizes that cannot be read give no rows.
  struct Case {
    int32_t width;
    int32_t height;
    int32_t bits;
  };
  for (const Case &test : {Case{0, 1, 8}, Case{1, 0, 8}, Case{1, 1, 3}, Case{-5, 1, 8},
                           Case{1 << 20, 1 << 20, 8}, Case{INT32_MAX, 1, 16}}) {
    TestImage bad(test.width, test.height, kVKPDFImageGray, test.bits, {1});
    EXPECT_TRUE(bad.convert(2).empty());
    EXPECT_EQ(bad.status, kVKStatusMemoryFull);
  }
  TestImage cancelled(3, 2, kVKPDFImageGray, 8, {1, 2, 3});
  cancelled.context.cancelFlag = 1;
  EXPECT_TRUE(cancelled.convert(2).empty());
  EXPECT_EQ(cancelled.status, kVKPDFStatusCancelled);
}

TEST(VKPDFImageSamples, FewerComponentsThanTheSpaceNamesStayInTheRow) {
  // A decoder that gives one component (JBIG2) under a three-component
  // space: each pixel's missing components read as 0, never past the row.
  for (const int32_t kind : {kVKPDFImageRGB, kVKPDFImageLab}) {
    TestImage image(8, 2, kind, 1, {0xF0, 0x0F});
    image.xobject.components = 1;
    const Bytes rows = image.convert(3);
    EXPECT_EQ(image.status, 0) << kind;
    ASSERT_EQ(rows.size(), 8u * 2u * 3u) << kind;
    if (kind != kVKPDFImageRGB) continue;
    // Pixel 0 reads samples 0 to 2 (all 1), pixel 7 samples 7 to 9 (0 and
    // two past the row).
    EXPECT_EQ(Bytes(rows.begin(), rows.begin() + 3), Bytes(3, 255));
    EXPECT_EQ(Bytes(rows.begin() + 21, rows.begin() + 24), Bytes(3, 0));
  }
}

// Rows of 8-bit gray, RGB and indexed samples in RGB mode: each pixel's
// colour, an opaque alpha where asked, and 0 for samples past the row.
TEST(VKPDFImageSamples, EightBitRowsInRGBMode) {
  TestImage gray(2, 1, kVKPDFImageGray, 8, {0, 200});
  EXPECT_EQ(gray.convert(3), (Bytes{0, 0, 0, 200, 200, 200}));
  EXPECT_EQ(gray.convert(3, 8, true), (Bytes{0, 0, 0, 255, 200, 200, 200, 255}));

  // Indices past the lookup's last entry take that entry.
  TestImage indexed(3, 1, kVKPDFImageIndexed, 8, {1, 0, 255});
  indexed.setLookup(kVKPDFModelRGB, {{{65535, 0, 0, 0}}, {{0, 32896, 65535, 0}}});
  EXPECT_EQ(indexed.convert(3), (Bytes{0, 128, 255, 255, 0, 0, 0, 128, 255}));

  // One component per pixel under an RGB space: pixel x reads samples x to
  // x + 2.
  TestImage shortRow(3, 1, kVKPDFImageRGB, 8, {10, 20, 30});
  shortRow.xobject.components = 1;
  EXPECT_EQ(shortRow.convert(3), (Bytes{10, 20, 30, 20, 30, 0, 30, 0, 0}));
  EXPECT_EQ(shortRow.status, 0);
}

// Rows of 8-bit gray samples in gray mode, which take a shorter way than
// other depths: the same levels as the 16-bit samples of the same values,
// the alpha byte where asked, and 0 for samples past the row.
TEST(VKPDFImageSamples, EightBitRowsInGrayMode) {
  const Bytes levels = {0, 1, 127, 128, 254, 255};
  Bytes wide;
  for (uint8_t level : levels) wide.insert(wide.end(), {level, level});
  TestImage eight(6, 1, kVKPDFImageGray, 8, levels);
  TestImage sixteen(6, 1, kVKPDFImageGray, 16, wide);
  EXPECT_EQ(eight.convert(2), levels);
  EXPECT_EQ(eight.convert(2), sixteen.convert(2));
  EXPECT_EQ(eight.convert(2, 8, true), sixteen.convert(2, 8, true));
  EXPECT_EQ(eight.convert(2, 8, true),
            (Bytes{0, 255, 1, 255, 127, 255, 128, 255, 254, 255, 255, 255}));
  eight.setDecode({1, 0});
  sixteen.setDecode({1, 0});
  EXPECT_EQ(eight.convert(2), sixteen.convert(2));

  // Two components per pixel under a gray space: pixel x reads sample 2x.
  TestImage twoPerPixel(3, 1, kVKPDFImageGray, 8, {10, 20, 30, 40, 50});
  twoPerPixel.xobject.components = 2;
  EXPECT_EQ(twoPerPixel.convert(2), (Bytes{10, 30, 50}));
  EXPECT_EQ(twoPerPixel.status, 0);
}

// 8-bit gray and RGB rows take shorter ways than 16-bit ones, which spread
// a doubled byte back to that byte: both give the same rows, in RGB and
// gray modes, with and without alpha, at every width.
TEST(VKPDFImageSamples, EightBitRowsMatchSixteenBitRows) {
  for (const int32_t kind : {kVKPDFImageGray, kVKPDFImageRGB, kVKPDFImageCMYK}) {
    for (int32_t width = 1; width <= 5; ++width) {
      const int32_t components = kind == kVKPDFImageRGB ? 3 : kind == kVKPDFImageCMYK ? 4 : 1;
      Bytes eightBit;
      Bytes sixteenBit;
      for (int32_t index = 0; index < width * 2 * components; ++index) {
        const auto value = static_cast<uint8_t>(index * 37 + width);
        eightBit.push_back(value);
        sixteenBit.insert(sixteenBit.end(), {value, value});
      }
      TestImage eight(width, 2, kind, 8, eightBit);
      TestImage sixteen(width, 2, kind, 16, sixteenBit);
      for (const int32_t mode : {2, 3, 4}) {
        for (const bool alpha : {false, true}) {
          const Bytes rows = eight.convert(mode, 8, alpha);
          EXPECT_EQ(rows, sixteen.convert(mode, 8, alpha))
              << "kind " << kind << " width " << width << " mode " << mode << " alpha " << alpha;
          const int32_t pixelBytes = (mode == 2 ? 1 : mode) + (alpha ? 1 : 0);
          EXPECT_EQ(rows.size(), static_cast<size_t>(width * 2 * pixelBytes));
        }
      }
    }
  }
}

// 8-bit indexed rows take shorter ways than 4-bit ones in RGB and CMYK
// modes: the same indexes give the same rows at both depths, past the
// lookup's last entry too, with and without alpha, at every width.
TEST(VKPDFImageSamples, EightBitIndexedRowsMatchFourBitRows) {
  const std::vector<VKPDFSample> entries = {
      {{0, 0, 0, 0}}, {{65535, 0, 32896, 0}}, {{257, 514, 771, 65535}}, {{0, 65535, 0, 0}}};
  for (int32_t width = 1; width <= 6; ++width) {
    Bytes indexes;
    for (int32_t index = 0; index < width * 2; ++index)
      indexes.push_back(static_cast<uint8_t>((index * 7 + width) % 16));
    Bytes eightBit = indexes;
    Bytes fourBit;
    for (int32_t row = 0; row < 2; ++row) {
      for (int32_t x = 0; x < width; x += 2) {
        const uint8_t high = indexes[row * width + x];
        const uint8_t low = x + 1 < width ? indexes[row * width + x + 1] : 0;
        fourBit.push_back(static_cast<uint8_t>(high << 4 | low));
      }
    }
    for (const int32_t base : {kVKPDFModelRGB, kVKPDFModelCMYK}) {
      TestImage eight(width, 2, kVKPDFImageIndexed, 8, eightBit);
      TestImage four(width, 2, kVKPDFImageIndexed, 4, fourBit);
      eight.setLookup(base, entries);
      four.setLookup(base, entries);
      for (const int32_t mode : {3, 4}) {
        for (const bool alpha : {false, true}) {
          const Bytes rows = eight.convert(mode, 8, alpha);
          EXPECT_EQ(rows, four.convert(mode, 8, alpha))
              << "width " << width << " base " << base << " mode " << mode << " alpha " << alpha;
          const int32_t pixelBytes = mode + (alpha ? 1 : 0);
          EXPECT_EQ(rows.size(), static_cast<size_t>(width * 2 * pixelBytes));
        }
      }
    }
  }
}

// Rows of 8-bit samples in CMYK mode: each pixel's inks (an indexed
// image's through a table of its entries), an opaque alpha where asked, and
// the inks of 0 samples past the row.
TEST(VKPDFImageSamples, EightBitRowsInCMYKMode) {
  TestImage gray(2, 1, kVKPDFImageGray, 8, {0, 200});
  EXPECT_EQ(gray.convert(4, 8, true), (Bytes{0, 0, 0, 255, 255, 0, 0, 0, 55, 255}));

  // The same indexes at 8 and at 4 bits (which convert pixel by pixel) give
  // the same inks, past the last entry too, with and without alpha.
  const std::vector<VKPDFSample> entries = {
      {{0, 0, 0, 0}}, {{65535, 0, 32896, 0}}, {{257, 514, 771, 65535}}};
  TestImage eight(5, 1, kVKPDFImageIndexed, 8, {2, 0, 1, 15, 2});
  TestImage four(5, 1, kVKPDFImageIndexed, 4, {0x20, 0x1F, 0x20});
  eight.setLookup(kVKPDFModelCMYK, entries);
  four.setLookup(kVKPDFModelCMYK, entries);
  for (const bool alpha : {false, true}) {
    const Bytes rows = eight.convert(4, 8, alpha);
    EXPECT_EQ(rows, four.convert(4, 8, alpha)) << alpha;
    ASSERT_EQ(rows.size(), 5u * (alpha ? 5 : 4)) << alpha;
    EXPECT_EQ(Bytes(rows.begin(), rows.begin() + 4), (Bytes{1, 2, 3, 255})) << alpha;
  }

  // One component per pixel under an RGB space: pixel x reads samples x to
  // x + 2, the ones past the row as 0.
  TestImage shortRow(3, 1, kVKPDFImageRGB, 8, {10, 20, 30});
  shortRow.xobject.components = 1;
  EXPECT_EQ(shortRow.convert(4), (Bytes{245, 235, 225, 0, 235, 225, 255, 0, 225, 255, 255, 0}));
  EXPECT_EQ(shortRow.status, 0);
}

// Two rows of a patterned 1-bit image of the width, and the same rows as
// 2-bit samples, each set bit spread to 3.
std::pair<Bytes, Bytes> oneAndTwoBitRows(int32_t width) {
  Bytes oneBit;
  Bytes twoBit;
  const int32_t rowBytes = (width + 7) / 8;
  for (int32_t row = 0; row < 2; ++row) {
    for (int32_t index = 0; index < rowBytes; ++index)
      oneBit.push_back(static_cast<uint8_t>(index * 77 + row * 45 + width));
    Bytes wide((width * 2 + 7) / 8, 0);
    for (int32_t x = 0; x < width; ++x) {
      const bool set = ((oneBit[row * rowBytes + x / 8] >> (7 - x % 8)) & 1) != 0;
      if (set) wide[x / 4] |= static_cast<uint8_t>(3 << (6 - 2 * (x % 4)));
    }
    twoBit.insert(twoBit.end(), wide.begin(), wide.end());
  }
  return {oneBit, twoBit};
}

// One-bit bitmaps and masks in RGB mode take a shorter way than 2-bit ones,
// whose samples 0 and 3 read as the same ink: both give the same rows, in a
// stencil colour and, for masks, in a shading, as read or inverted, with
// and without alpha, at widths within and across bytes.
TEST(VKPDFImageSamples, OneBitRowsInRGBModeMatchTwoBitRows) {
  VKPDFStencilShade shade;
  shade.set = true;
  shade.t0 = 0.1;
  shade.tu = 0.7;
  shade.tv = 0.2;
  for (int32_t step = 0; step < kVKPDFStencilShadeSteps; ++step) {
    shade.ramp[step][0] = static_cast<uint8_t>(step);
    shade.ramp[step][1] = static_cast<uint8_t>(255 - step);
    shade.ramp[step][2] = static_cast<uint8_t>(step / 2);
  }
  for (const bool mask : {false, true}) {
    for (const bool shaded : {false, true}) {
      if (shaded && !mask) continue;
      for (const int32_t width : {1, 7, 8, 9, 17}) {
        const auto [oneBit, twoBit] = oneAndTwoBitRows(width);
        TestImage one(width, 2, kVKPDFImageBitmap, 1, oneBit);
        TestImage two(width, 2, kVKPDFImageBitmap, 2, twoBit);
        for (TestImage *image : {&one, &two}) {
          if (mask) image->xobject.flags |= kVKPDFXObjectImageMask;
          image->xobject.output.stencilColor[0] = 200;
          image->xobject.output.stencilColor[2] = 40;
          if (shaded) image->xobject.output.stencilShade = shade;
        }
        for (const bool inverted : {false, true}) {
          if (inverted) {
            one.setDecode({1, 0});
            two.setDecode({1, 0});
          }
          for (const bool alpha : {false, true}) {
            const Bytes rows = one.convert(3, 8, alpha);
            EXPECT_EQ(rows, two.convert(3, 8, alpha))
                << "mask " << mask << " shaded " << shaded << " width " << width << " inverted "
                << inverted << " alpha " << alpha;
            EXPECT_EQ(rows.size(), static_cast<size_t>(width * 2 * (alpha ? 4 : 3)));
          }
        }
      }
    }
  }
}

// A shaded stencil's inked pixel takes the ramp's step nearest its
// position on the ramp, halves rounded up as std::lround rounds them: at
// positions on and around every half step.
TEST(VKPDFImageSamples, ShadedStencilsTakeTheNearestRampStep) {
  VKPDFStencilShade shade;
  shade.set = true;
  for (int32_t step = 0; step < kVKPDFStencilShadeSteps; ++step) {
    shade.ramp[step][0] = static_cast<uint8_t>(step);
    shade.ramp[step][1] = static_cast<uint8_t>(255 - step);
  }
  const double last = kVKPDFStencilShadeSteps - 1;
  for (int32_t half = 0; half < kVKPDFStencilShadeSteps - 1; ++half) {
    for (const double nudge : {-1e-9, 0.0, 1e-9}) {
      shade.t0 = (half + 0.5 + nudge) / last;
      // One inked pixel (sample 0) of a mask.
      TestImage mask(1, 1, kVKPDFImageBitmap, 1, {0x00});
      mask.xobject.flags |= kVKPDFXObjectImageMask;
      mask.xobject.output.stencilShade = shade;
      const auto step = static_cast<uint8_t>(std::lround(shade.t0 * last));
      EXPECT_EQ(mask.convert(3, 8, true), (Bytes{step, static_cast<uint8_t>(255 - step), 0, 255}))
          << half << " " << nudge;
    }
  }
}

// One-bit rows in 8-bit gray mode take a shorter way than 2-bit ones, whose
// samples 0 and 3 spread to the same 0 and 255: both give the same rows for
// gray images, bitmaps and masks, as read or inverted, with and without
// alpha, at widths within and across bytes.
TEST(VKPDFImageSamples, OneBitRowsInGrayModeMatchTwoBitRows) {
  for (const int32_t kind : {kVKPDFImageGray, kVKPDFImageBitmap}) {
    for (const bool mask : {false, true}) {
      for (const int32_t width : {1, 7, 8, 9, 17}) {
        const auto [oneBit, twoBit] = oneAndTwoBitRows(width);
        TestImage one(width, 2, kind, 1, oneBit);
        TestImage two(width, 2, kind, 2, twoBit);
        if (mask) {
          one.xobject.flags |= kVKPDFXObjectImageMask;
          two.xobject.flags |= kVKPDFXObjectImageMask;
        }
        for (const bool inverted : {false, true}) {
          if (inverted) {
            one.setDecode({1, 0});
            two.setDecode({1, 0});
          }
          for (const bool alpha : {false, true}) {
            const Bytes rows = one.convert(2, 8, alpha);
            EXPECT_EQ(rows, two.convert(2, 8, alpha))
                << "kind " << kind << " mask " << mask << " width " << width << " inverted "
                << inverted << " alpha " << alpha;
            EXPECT_EQ(rows.size(), static_cast<size_t>(width * 2 * (alpha ? 2 : 1)));
          }
        }
      }
    }
  }
}

TEST(VKPDFImageSamples, TheSampleLimitOfTheReadingHolds) {
  // Three by two RGB samples: 18 samples.
  const Bytes samples(18, 7);
  for (const auto &[limit, expectedStatus] :
       {std::pair{int64_t{18}, 0}, std::pair{int64_t{17}, kVKStatusMemoryFull}}) {
    TestImage image(3, 2, kVKPDFImageRGB, 8, samples);
    image.context.limits.imageSamples = limit;
    const Bytes rows = image.convert(3);
    EXPECT_EQ(image.status, expectedStatus) << limit;
    EXPECT_EQ(rows.size(), expectedStatus == 0 ? samples.size() : 0u) << limit;
  }
}

}  // namespace
