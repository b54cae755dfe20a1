#include "engine/images/VKImage.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/images/VKImageSettings.h"
#include "platform/Beep.h"
#include "platform/imageio/ImageCodecs.h"

namespace {

std::vector<uint8_t> pngOf(const ardix::platform::BitmapImage &image) {
  std::vector<uint8_t> png;
  EXPECT_TRUE(ardix::platform::EncodePNG(image, std::nullopt, &png));
  return png;
}

TEST(ColorizeGray, WhiteIsTransparentAndBlackTakesTheFullColour) {
  const uint16_t red[3] = {65535, 0, 0};
  const uint16_t blue[3] = {0, 0, 65535};
  const struct {
    uint8_t gray;
    const uint16_t *color;
    uint8_t rgba[4];
  } cases[] = {
      {255, red, {255, 255, 255, 0}},
      {0, red, {255, 0, 0, 255}},
      {0, blue, {0, 0, 255, 255}},
      // k = 127 / 255: 65535 x k / 257 = 127.
      {128, red, {127, 0, 0, 255}},
      {254, blue, {0, 0, 1, 255}},
  };
  for (const auto &row : cases) {
    uint8_t rgba[4] = {};
    VKColorizeGray(row.gray, row.color, rgba);
    for (int index = 0; index < 4; ++index)
      EXPECT_EQ(rgba[index], row.rgba[index]) << int(row.gray);
  }
}

TEST(Image, PlainAndColourisedImagesOfAPNG) {
  ardix::platform::BitmapImage source;
  ASSERT_TRUE(ardix::platform::AllocateImage(&source, 4, 2));
  for (int32_t x = 0; x < 4; ++x) {
    // Left half black, right half white, all opaque.
    const uint8_t value = x < 2 ? 0 : 255;
    for (int32_t y = 0; y < 2; ++y) {
      uint8_t *pixel = source.row(y) + x * 4;
      pixel[0] = pixel[1] = pixel[2] = value;
      pixel[3] = 255;
    }
  }
  const std::vector<uint8_t> png = pngOf(source);

  auto plain = VKRef<VKImage>::adopt(new VKImage(png.data(), static_cast<int64_t>(png.size())));
  ASSERT_NE(plain->image(), nullptr);
  EXPECT_EQ(plain->status(), -2);
  EXPECT_EQ(plain->image()->pixels, source.pixels);

  const uint16_t red[3] = {65535, 0, 0};
  auto colored =
      VKRef<VKImage>::adopt(new VKImage(png.data(), static_cast<int64_t>(png.size()), red));
  const ardix::platform::BitmapImage *image = colored->image();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->width, 4);
  ASSERT_EQ(image->height, 2);
  const uint8_t *black = image->row(0);
  const uint8_t *white = image->row(1) + 3 * 4;
  EXPECT_EQ(std::vector<uint8_t>(black, black + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(white[3], 0);

  auto none = VKRef<VKImage>::adopt(new VKImage(png.data(), 10, red));
  EXPECT_EQ(none->image(), nullptr);
}

TEST(Image, DeclaredSizesPastThePixelLimitAreNotDecoded) {
  ardix::platform::BitmapImage source;
  ASSERT_TRUE(ardix::platform::AllocateImage(&source, 40, 40));
  const std::vector<uint8_t> png = pngOf(source);
  const int64_t saved = VKImagePixelLimit();
  VKSetImagePixelLimit(1599);
  auto image = VKRef<VKImage>::adopt(new VKImage(png.data(), static_cast<int64_t>(png.size())));
  VKSetImagePixelLimit(saved);
  EXPECT_EQ(image->image(), nullptr);
}

TEST(Beep, TheEngineAlertReachesThePlatform) {
  const int64_t before = ardix::platform::BeepCount();
  VKBeep();
  EXPECT_EQ(ardix::platform::BeepCount(), before + 1);
}

}  // namespace
