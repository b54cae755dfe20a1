#include "engine/foundation/images/VKPlaceholderImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/io/VKPathNames.h"
#include "engine/foundation/strings/VKCString.h"
#include "platform/imageio/BitmapContext.h"
#include "platform/imageio/ImageCodecs.h"

namespace {

using ardix::platform::BitmapContext;

// The placeholder drawn whole, as the picture it stands for would be: grey,
// with the file name in red in a white box at the centre.
std::vector<uint8_t> WholePlaceholder(int32_t width, int32_t height, const char *path) {
  auto context = BitmapContext::Create(width, height);
  if (!context) return {};
  context->fillRect(0, 0, width, height, {0.6, 0.6, 0.6});
  if (path != nullptr && *path != '\0') {
    VKUniStr1024 name;
    VKUniStrSetCString(&name, path);
    VKUniStrFileName(&name, false);
    char text[kVKCStringBufferSize];
    VKUniStrToUTF8(&name, text);
    const auto advance = context->measureText(text, "LucidaGrande", 12);
    const double x = width / 2 - advance.width / 2;
    const double y = height / 2 - advance.height / 2 - 3;
    context->strokeRect(x - 6, y - 6, advance.width + 12, 22, 2, {0, 0, 0});
    context->fillRect(x - 6, y - 6, advance.width + 12, 22, {1, 1, 1});
    context->drawText(text, "LucidaGrande", 12, x, y, {0.8, 0, 0});
  }
  std::vector<uint8_t> encoded;
  if (!ardix::platform::EncodeTIFF(context->image(), true, std::nullopt, &encoded)) return {};
  return encoded;
}

TEST(PlaceholderImage, HasTheBytesOfThePlaceholderDrawnWhole) {
  struct Case {
    int32_t width;
    int32_t height;
    const char *path;
  };
  // Small ones lie within the label's band; large ones are mostly plain
  // rows; a label wider than its image and one near the band's edges.
  const Case cases[] = {
      {1, 1, "/Links/a.tif"},
      {200, 100, "/Volumes/Work/Links/logo.eps"},
      {37, 613, "/Links/narrow.psd"},
      {1200, 901, "/Links/photo.jpg"},
      {3786, 1024, "/Links/Ünïcødé ça.tif"},
      {640, 480, nullptr},
      {640, 480, ""},
      {90, 130, "/Links/a name far wider than the picture it names.jpg"},
      {300, 121, "/Links/b.png"},
      {300, 120, "/Links/b.png"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(std::to_string(test.width) + "x" + std::to_string(test.height) + " " +
                 (test.path != nullptr ? test.path : "(no label)"));
    VKUniStr1024 label;
    VKUniStrSetCString(&label, test.path != nullptr ? test.path : "");
    VKRef<VKData> made = VKRef<VKData>::adopt(
        VKMakePlaceholderImage(test.width, test.height, test.path != nullptr ? &label : nullptr));
    ASSERT_TRUE(made);
    const std::vector<uint8_t> expected = WholePlaceholder(test.width, test.height, test.path);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(static_cast<size_t>(made->length()), expected.size());
    EXPECT_EQ(std::memcmp(made->bytes(), expected.data(), expected.size()), 0);
  }
}

// A missing link's placeholder is the placeholder at preview size: a picture
// up to kVKPlaceholderPreviewSide pixels a side is the placeholder itself;
// a larger one is drawn smaller, the other side in proportion, with a
// resolution that keeps its size in points.
TEST(PlaceholderImage, LinkPlaceholdersArePreviewSized) {
  struct Case {
    int32_t width, height;
    int32_t pixelWidth, pixelHeight;
  };
  const Case cases[] = {
      {300, 200, 300, 200},    {1024, 1024, 1024, 1024}, {3786, 4096, 947, 1024},
      {4096, 3963, 1024, 991}, {20000, 3, 1024, 1},      {1025, 10, 1024, 10},
  };
  VKUniStr1024 label;
  VKUniStrSetCString(&label, "/Links/missing.tif");
  for (const Case &test : cases) {
    SCOPED_TRACE(std::to_string(test.width) + "x" + std::to_string(test.height));
    VKRef<VKData> made =
        VKRef<VKData>::adopt(VKMakeLinkPlaceholderImage(test.width, test.height, &label));
    ASSERT_TRUE(made);
    ardix::platform::BitmapImage image;
    ASSERT_TRUE(
        ardix::platform::DecodeTIFF(made->bytes(), static_cast<size_t>(made->length()), &image));
    EXPECT_EQ(image.width, test.pixelWidth);
    EXPECT_EQ(image.height, test.pixelHeight);
    // The file keeps the resolution as a fraction: to a hundredth of a point.
    EXPECT_NEAR(image.width * 72 / image.horizontalResolution, test.width, 0.01);
    EXPECT_NEAR(image.height * 72 / image.verticalResolution, test.height, 0.01);
    if (test.pixelWidth == test.width && test.pixelHeight == test.height) {
      VKRef<VKData> plain =
          VKRef<VKData>::adopt(VKMakePlaceholderImage(test.width, test.height, &label));
      ASSERT_TRUE(plain);
      ASSERT_EQ(plain->length(), made->length());
      EXPECT_EQ(std::memcmp(plain->bytes(), made->bytes(), static_cast<size_t>(made->length())), 0);
    }
  }
  EXPECT_EQ(VKMakeLinkPlaceholderImage(0, 5000, &label), nullptr);
}

TEST(PlaceholderImage, RefusesSizesItCannotHold) {
  VKUniStr1024 label;
  VKUniStrSetCString(&label, "/Links/a.tif");
  EXPECT_EQ(VKMakePlaceholderImage(0, 10, &label), nullptr);
  EXPECT_EQ(VKMakePlaceholderImage(10, -1, &label), nullptr);
  // Larger than any image is allowed to be, although only a band is drawn.
  EXPECT_EQ(VKMakePlaceholderImage(100000, 100000, &label), nullptr);
}

}  // namespace
