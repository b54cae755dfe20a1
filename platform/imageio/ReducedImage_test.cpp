#include "platform/imageio/ReducedImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/imageio/CairoImageSurface.h"
#include "platform/imageio/ImageCodecs.h"
#include "platform/imageio/ImageDecoder.h"
#include "testing/JPEGTesting.h"
#include "testing/SharedFiles.h"

namespace ardix::platform {
namespace {

// Smooth ramps, so that a reduction by any method lands near the mean of
// the pixels it stands for.
BitmapImage Ramps(int32_t width, int32_t height) {
  BitmapImage image;
  EXPECT_TRUE(AllocateImage(&image, width, height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t *pixel = image.row(y) + x * 4;
      pixel[0] = static_cast<uint8_t>(x * 255 / (width - 1));
      pixel[1] = static_cast<uint8_t>(y * 255 / (height - 1));
      pixel[2] = 128;
      pixel[3] = 255;
    }
  }
  return image;
}

// The mean of the source pixels under each reduced pixel, by its share of
// the source: how far the reduced image strays from what it stands for.
double MeanDistance(const BitmapImage &source, const BitmapImage &reduced) {
  double total = 0;
  for (int32_t y = 0; y < source.height; ++y) {
    const int32_t ry = static_cast<int32_t>(int64_t{y} * reduced.height / source.height);
    for (int32_t x = 0; x < source.width; ++x) {
      const int32_t rx = static_cast<int32_t>(int64_t{x} * reduced.width / source.width);
      for (int c = 0; c < 3; ++c)
        total += std::abs(source.row(y)[x * 4 + c] - reduced.row(ry)[rx * 4 + c]);
    }
  }
  return total / (3.0 * source.width * source.height);
}

TEST(ReducedImage, SidesAreTheFewestWholeBlocksNeverBelowTheWant) {
  const struct {
    int32_t size, want, side;
  } cases[] = {
      {2550, 612, 638},                     // blocks of 4 (5 would give 510)
      {10, 3, 4},                           // blocks of 3, the last of 1
      {1000, 500, 500}, {1000, 501, 1000},  // no block of under 2 pixels
      {10, 10, 10},     {10, 20, 10},      {7, 1, 1}, {7, 0, 1}, {1, 1, 1}, {0, 5, 0},
  };
  for (const auto &row : cases)
    EXPECT_EQ(ReducedSide(row.size, row.want), row.side) << row.size << " for " << row.want;
}

TEST(ReducedImage, BlocksAverageAndTransparentPixelsGiveNoColour) {
  // 5 x 2: blocks of columns [0, 2) and [2, 5), both rows.
  BitmapImage source;
  ASSERT_TRUE(AllocateImage(&source, 5, 2));
  const uint8_t pixels[2][5][4] = {
      {{10, 0, 0, 255}, {30, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 0}, {255, 0, 0, 255}},
      {{20, 0, 0, 255}, {40, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 0}, {255, 0, 0, 255}},
  };
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 5; ++x)
      for (int c = 0; c < 4; ++c) source.row(y)[x * 4 + c] = pixels[y][x][c];
  const auto row = [&source](int32_t y, uint8_t *) -> const uint8_t * { return source.row(y); };
  BitmapImage reduced;
  ASSERT_TRUE(ReduceImageRows(5, 2, 4, row, false, 2, 1, &reduced));
  ASSERT_EQ(reduced.width, 2);
  ASSERT_EQ(reduced.height, 1);
  const std::vector<uint8_t> expected = {25, 0, 0, 255, 255, 0, 0, 170};
  EXPECT_EQ(reduced.pixels, expected);
  // Opaque sums leave alpha out and give the same colours where it is 255.
  ASSERT_TRUE(ReduceImageRows(5, 2, 4, row, true, 1, 2, &reduced));
  EXPECT_EQ((std::vector<uint8_t>(reduced.pixels.begin(), reduced.pixels.begin() + 4)),
            (std::vector<uint8_t>{110, 51, 0, 255}));
  // An opaque row among rows with clear pixels weighs as they do.
  const uint8_t mixed[2][8] = {{200, 0, 0, 255, 100, 0, 0, 255}, {0, 0, 0, 0, 50, 0, 0, 255}};
  const auto mixedRow = [&mixed](int32_t y, uint8_t *) -> const uint8_t * { return mixed[y]; };
  ASSERT_TRUE(ReduceImageRows(2, 2, 4, mixedRow, false, 1, 1, &reduced));
  EXPECT_EQ(reduced.pixels, (std::vector<uint8_t>{117, 0, 0, 191}));
  // Grey and RGB rows, given where they lie, are opaque.
  const uint8_t gray[2][3] = {{0, 10, 20}, {30, 40, 51}};
  const auto grayRow = [&gray](int32_t y, uint8_t *) -> const uint8_t * { return gray[y]; };
  ASSERT_TRUE(ReduceImageRows(3, 2, 1, grayRow, false, 1, 1, &reduced));
  EXPECT_EQ(reduced.pixels, (std::vector<uint8_t>{25, 25, 25, 255}));
  const uint8_t rgb[1][6] = {{0, 100, 201, 10, 0, 0}};
  const auto rgbRow = [&rgb](int32_t y, uint8_t *) -> const uint8_t * { return rgb[y]; };
  ASSERT_TRUE(ReduceImageRows(2, 1, 3, rgbRow, false, 1, 1, &reduced));
  EXPECT_EQ(reduced.pixels, (std::vector<uint8_t>{5, 50, 101, 255}));

  // Blocks of more rows than narrower sums hold (grey, and weighted RGBA
  // half clear) still average exactly.
  const uint8_t tallGray[1] = {255};
  const auto tallGrayRow = [&tallGray](int32_t, uint8_t *) -> const uint8_t * { return tallGray; };
  ASSERT_TRUE(ReduceImageRows(1, 70000, 1, tallGrayRow, false, 1, 1, &reduced));
  EXPECT_EQ(reduced.pixels, (std::vector<uint8_t>{255, 255, 255, 255}));
  const uint8_t halves[2][4] = {{200, 100, 0, 255}, {0, 0, 0, 0}};
  const auto halfRow = [&halves](int32_t y, uint8_t *) -> const uint8_t * { return halves[y % 2]; };
  ASSERT_TRUE(ReduceImageRows(1, 70000, 4, halfRow, false, 1, 1, &reduced));
  EXPECT_EQ(reduced.pixels, (std::vector<uint8_t>{200, 100, 0, 128}));

  EXPECT_FALSE(ReduceImageRows(5, 2, 4, row, false, 6, 1, &reduced));
  EXPECT_FALSE(ReduceImageRows(5, 2, 4, row, false, 0, 1, &reduced));
  EXPECT_FALSE(ReduceImageRows(5, 2, 2, row, false, 1, 1, &reduced));
  EXPECT_FALSE(ReduceImageRows(5, 2, 4, nullptr, false, 1, 1, &reduced));
}

TEST(ReducedImage, JPEGTakesTheSmallestDCTScaleAtLeastTheSizeAsked) {
  const BitmapImage source = Ramps(100, 60);
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(EncodeJPEG(source, 95, ImageResolution{144, 144}, &jpeg));
  const struct {
    int32_t minWidth, minHeight, width, height;
  } cases[] = {
      {100, 60, 100, 60}, {0, 0, 100, 60}, {400, 10, 100, 60},  // whole
      {50, 30, 50, 30},                                         // 4/8
      {13, 8, 13, 8},     {1, 1, 13, 8},                        // 1/8, rounded up
      {14, 8, 25, 15},                                          // 2/8
      {51, 1, 63, 38},                                          // 5/8
      {1, 53, 88, 53},                                          // 7/8 for the height
  };
  for (const auto &row : cases) {
    BitmapImage image;
    ASSERT_TRUE(DecodeJPEGAtLeast(jpeg.data(), jpeg.size(), row.minWidth, row.minHeight, &image));
    EXPECT_EQ(image.width, row.width) << row.minWidth << " x " << row.minHeight;
    EXPECT_EQ(image.height, row.height) << row.minWidth << " x " << row.minHeight;
    EXPECT_NEAR(image.horizontalResolution, 144.0 * row.width / 100, 1e-9);
    EXPECT_NEAR(image.verticalResolution, 144.0 * row.height / 60, 1e-9);
    // A ramp strays from its block means by up to a few levels at 1/8.
    EXPECT_LT(MeanDistance(source, image), 8) << row.minWidth << " x " << row.minHeight;
  }
  // Whole, it is DecodeJPEG's image.
  BitmapImage whole, atLeast;
  ASSERT_TRUE(DecodeJPEG(jpeg.data(), jpeg.size(), &whole));
  ASSERT_TRUE(DecodeJPEGAtLeast(jpeg.data(), jpeg.size(), 100, 60, &atLeast));
  EXPECT_EQ(whole.pixels, atLeast.pixels);
  // Damaged data is refused, not read past its end.
  BitmapImage damaged;
  EXPECT_FALSE(DecodeJPEGAtLeast(jpeg.data(), 20, 10, 10, &damaged));
}

std::vector<uint8_t> MadeJPEGFile(int components, int32_t width, int32_t height) {
  const std::string made = ardix::testing::MadeJPEG(width, height, components, false);
  return std::vector<uint8_t>(made.begin(), made.end());
}

// Decoded straight into a surface, a JPEG gives the pixels of the image
// DecodeJPEGAtLeast makes at every scale, also from data cut short and from
// CMYK data; data libjpeg refuses gives no surface.
TEST(ReducedImage, JPEGDecodesIntoASurfaceAsIntoAnImage) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> sources;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(EncodeJPEG(Ramps(100, 60), 90, std::nullopt, &rgb));
  sources.emplace_back("rgb", rgb);
  sources.emplace_back("rgb cut short",
                       std::vector<uint8_t>(rgb.begin(), rgb.begin() + rgb.size() * 2 / 3));
  sources.emplace_back("grey", MadeJPEGFile(1, 90, 50));
  std::ifstream photo(ardix::testing::corpusFile("jpeg/pillow-flower.jpg"), std::ios::binary);
  if (photo)
    sources.emplace_back("photo", std::vector<uint8_t>(std::istreambuf_iterator<char>(photo), {}));
  const struct {
    int32_t minWidth, minHeight;
  } sizes[] = {{0, 0}, {400, 400}, {50, 30}, {13, 8}, {51, 1}};
  for (const auto &[name, bytes] : sources) {
    for (const auto &size : sizes) {
      SCOPED_TRACE(name + " at " + std::to_string(size.minWidth) + " x " +
                   std::to_string(size.minHeight));
      BitmapImage image;
      ASSERT_TRUE(
          DecodeJPEGAtLeast(bytes.data(), bytes.size(), size.minWidth, size.minHeight, &image));
      const CairoImageSurface expected(image);
      const std::unique_ptr<CairoImageSurface> surface =
          DecodeJPEGSurfaceAtLeast(bytes.data(), bytes.size(), size.minWidth, size.minHeight);
      ASSERT_TRUE(surface && surface->surface());
      const BitmapImage made = CairoImageSurface::ToImage(surface->surface());
      EXPECT_EQ(made.width, image.width);
      EXPECT_EQ(made.height, image.height);
      EXPECT_EQ(made.pixels, CairoImageSurface::ToImage(expected.surface()).pixels);
    }
  }
  EXPECT_FALSE(DecodeJPEGSurfaceAtLeast(rgb.data(), 20, 10, 10));
  // CMYK data goes into the surface as its colours, whole and reduced, and
  // the image decoder's surfaces take the same road.
  const std::vector<uint8_t> cmyk = MadeJPEGFile(4, 40, 20);
  for (const auto &size : {std::pair(0, 0), std::pair(9, 5)}) {
    SCOPED_TRACE("cmyk at " + std::to_string(size.first));
    BitmapImage cmykImage;
    ASSERT_TRUE(DecodeJPEGAtLeast(cmyk.data(), cmyk.size(), size.first, size.second, &cmykImage));
    const BitmapImage expected = CairoImageSurface::ToImage(CairoImageSurface(cmykImage).surface());
    for (const auto &cmykSurface :
         {DecodeJPEGSurfaceAtLeast(cmyk.data(), cmyk.size(), size.first, size.second),
          DecodeImageSurfaceAtLeast(cmyk.data(), cmyk.size(), size.first, size.second)}) {
      ASSERT_TRUE(cmykSurface && cmykSurface->surface());
      const BitmapImage made = CairoImageSurface::ToImage(cmykSurface->surface());
      EXPECT_EQ(std::pair(made.width, made.height), std::pair(cmykImage.width, cmykImage.height));
      EXPECT_EQ(made.pixels, expected.pixels);
    }
  }
}

TEST(ReducedImage, PlainTIFFAveragesItsOwnRowsAndOtherDataDecodesWhole) {
  BitmapImage source = Ramps(90, 61);
  // A clear white pixel, whose colour must not show in its block.
  uint8_t *clear = source.row(0);
  clear[0] = clear[1] = clear[2] = 255;
  clear[3] = 0;
  std::vector<uint8_t> plain, lzw, png;
  ASSERT_TRUE(EncodeTIFF(source, false, ImageResolution{300, 300}, &plain));
  ASSERT_TRUE(EncodeTIFF(source, true, std::nullopt, &lzw));
  ASSERT_TRUE(EncodePNG(source, std::nullopt, &png));

  std::optional<BitmapImage> reduced = DecodeImageAtLeast(plain.data(), plain.size(), 20, 20);
  ASSERT_TRUE(reduced);
  EXPECT_EQ(reduced->width, 23);   // blocks of 4
  EXPECT_EQ(reduced->height, 21);  // blocks of 3
  EXPECT_NEAR(reduced->horizontalResolution, 300.0 * 23 / 90, 1e-9);
  EXPECT_LT(MeanDistance(source, *reduced), 4);
  // The first block is 3 x 2 pixels (blocks of 3 or 4 columns, 2 or 3
  // rows, spread evenly), one of them clear; the others' reds are 2, 5, 0,
  // 2 and 5.
  EXPECT_EQ(reduced->row(0)[3], (5 * 255 + 3) / 6);
  EXPECT_EQ(reduced->row(0)[0], 3);
  for (const std::vector<uint8_t> *whole : {&lzw, &png}) {
    std::optional<BitmapImage> image = DecodeImageAtLeast(whole->data(), whole->size(), 20, 20);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, DecodeImage(whole->data(), whole->size())->pixels);
  }
  // Opaque RGB samples, averaged where they lie, give what their RGBA rows
  // give.
  const BitmapImage opaque = Ramps(90, 61);
  std::vector<uint8_t> rgba, rgb;
  ASSERT_TRUE(EncodeTIFF(opaque, false, std::nullopt, &rgba));
  ASSERT_TRUE(EncodeTIFFWithoutOpaqueAlpha(opaque, false, std::nullopt, &rgb));
  ASSERT_NE(rgba.size(), rgb.size());
  EXPECT_EQ(DecodeImageAtLeast(rgb.data(), rgb.size(), 20, 20)->pixels,
            DecodeImageAtLeast(rgba.data(), rgba.size(), 20, 20)->pixels);
  // Asked for its own size or more, the plain file is DecodeImage's.
  EXPECT_EQ(DecodeImageAtLeast(plain.data(), plain.size(), 90, 61)->pixels,
            DecodeImage(plain.data(), plain.size())->pixels);
  EXPECT_FALSE(DecodeImageAtLeast(plain.data(), plain.size() / 2, 20, 20));
  EXPECT_FALSE(DecodeImageAtLeast(nullptr, 0, 20, 20));
}

}  // namespace
}  // namespace ardix::platform
