#include "platform/imageio/CairoImageSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ardix::platform {
namespace {

// Straight RGBA into cairo's premultiplied words and back, pixel by pixel
// as the conversions are defined: opaque rows, rows with one pixel of
// another alpha among opaque ones (at either end and inside), and rows of
// transparent and partly covered pixels only.
TEST(CairoImageSurface, ConvertsEachPixelAsItsAlphaAsks) {
  constexpr int32_t kWidth = 37;  // not a multiple of any vector width
  const uint8_t alphas[] = {255, 0, 1, 128, 254};
  BitmapImage image;
  ASSERT_TRUE(AllocateImage(&image, kWidth, 6));
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      uint8_t *pixel = image.row(y) + static_cast<size_t>(x) * 4;
      pixel[0] = static_cast<uint8_t>(x * 7 + y);
      pixel[1] = static_cast<uint8_t>(255 - x * 5);
      pixel[2] = static_cast<uint8_t>(x * 3 + 40 * y);
      uint8_t alpha = 255;
      if (y == 1 && (x == 0 || x == kWidth - 1 || x == 17)) alpha = 128;
      if (y == 2) alpha = alphas[x % 5];
      if (y == 3) alpha = alphas[1 + x % 4];
      if (y == 4 && x == 31) alpha = 0;
      pixel[3] = alpha;
    }
  const CairoImageSurface surface(image);
  ASSERT_NE(surface.surface(), nullptr);
  cairo_surface_flush(surface.surface());
  const uint8_t *data = cairo_image_surface_get_data(surface.surface());
  const int stride = cairo_image_surface_get_stride(surface.surface());
  for (int32_t y = 0; y < image.height; ++y) {
    std::vector<uint8_t> back(static_cast<size_t>(kWidth) * 4);
    CairoImageSurface::CopyRow(surface.surface(), y, back.data());
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint8_t *pixel = image.row(y) + static_cast<size_t>(x) * 4;
      const uint32_t alpha = pixel[3];
      uint32_t word = 0;
      std::memcpy(&word, data + static_cast<ptrdiff_t>(y) * stride + x * 4, sizeof word);
      const uint32_t expected = alpha << 24 | PremultiplySample(pixel[0], alpha) << 16 |
                                PremultiplySample(pixel[1], alpha) << 8 |
                                PremultiplySample(pixel[2], alpha);
      ASSERT_EQ(word, expected) << x << ", " << y;
      for (int c = 0; c < 3; ++c) {
        const uint32_t premultiplied = expected >> (16 - 8 * c) & 0xFF;
        ASSERT_EQ(back[x * 4 + c], alpha == 255 ? pixel[c] : StraightenSample(premultiplied, alpha))
            << x << ", " << y << " sample " << c;
      }
      ASSERT_EQ(back[x * 4 + 3], alpha) << x << ", " << y;
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * 3);
    CairoImageSurface::CopyRowRGB(surface.surface(), y, rgb.data());
    for (int32_t x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(rgb[x * 3 + c], back[x * 4 + c]) << x << ", " << y << " sample " << c;
  }
  EXPECT_FALSE(CairoImageSurface::IsOpaque(surface.surface()));
  // Opaque once the rows with other alphas are left out; the last pixel
  // alone not opaque is found.
  BitmapImage opaque;
  ASSERT_TRUE(AllocateImage(&opaque, kWidth, 3));
  for (size_t at = 3; at < opaque.pixels.size(); at += 4) opaque.pixels[at] = 255;
  EXPECT_TRUE(CairoImageSurface::IsOpaque(CairoImageSurface(opaque).surface()));
  opaque.pixels.back() = 254;
  EXPECT_FALSE(CairoImageSurface::IsOpaque(CairoImageSurface(opaque).surface()));
}

// A row without its alphas is the RGBA row's samples in order at every
// width, whole groups of four pixels or not, nothing written past its end,
// and a translucent pixel in any place of a group is straightened as in the
// RGBA row.
TEST(CairoImageSurface, RowsWithoutAlphaKeepTheRGBARowsSamples) {
  for (const int32_t width : {1, 2, 3, 4, 5, 7, 8, 9, 13}) {
    for (const int32_t translucent : {-1, 0, 1, 2, 3, 5, width - 1}) {
      SCOPED_TRACE(::testing::Message() << width << " pixels, translucent " << translucent);
      BitmapImage image;
      ASSERT_TRUE(AllocateImage(&image, width, 1));
      for (int32_t x = 0; x < width; ++x) {
        uint8_t *pixel = image.row(0) + static_cast<size_t>(x) * 4;
        pixel[0] = static_cast<uint8_t>(11 + x * 29);
        pixel[1] = static_cast<uint8_t>(200 - x * 13);
        pixel[2] = static_cast<uint8_t>(x * 71);
        pixel[3] = x == translucent ? 100 : 255;
      }
      const CairoImageSurface surface(image);
      ASSERT_NE(surface.surface(), nullptr);
      cairo_surface_flush(surface.surface());
      std::vector<uint8_t> rgba(static_cast<size_t>(width) * 4);
      std::vector<uint8_t> rgb(static_cast<size_t>(width) * 3 + 1, 0xA5);
      CairoImageSurface::CopyRow(surface.surface(), 0, rgba.data());
      CairoImageSurface::CopyRowRGB(surface.surface(), 0, rgb.data());
      for (int32_t x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(rgb[x * 3 + c], rgba[x * 4 + c]) << x << " " << c;
      EXPECT_EQ(rgb.back(), 0xA5) << "written past the row";
    }
  }
}

}  // namespace
}  // namespace ardix::platform
