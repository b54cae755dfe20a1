#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/interpreter/testing/VKPDFInterpreterTesting.h"
#include "engine/pdf/content/objects/VKPDFImageExtraction.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"

namespace {

using ardix::testing::InterpretedPage;
using ardix::testing::onePageFile;

// An unfiltered one-bit image of the size, drawn under the CTM.
std::string inlineImage(const std::string &ctm, int32_t width, int32_t height) {
  const std::string data(static_cast<size_t>((width + 7) / 8 * height), 'x');
  return "q " + ctm + " cm BI /W " + std::to_string(width) + " /H " + std::to_string(height) +
         " /BPC 1 /CS /G ID " + data + "\nEI Q ";
}

std::vector<VKPDFPageObject> images(const InterpretedPage &page) {
  std::vector<VKPDFPageObject> result;
  for (const VKPDFPageObject &record : page.drawings()) {
    if (record.kind == kVKPDFObjectImage) result.push_back(record);
  }
  return result;
}

TEST(VKPDFInlineImageOperators, TheFrameIsTheUnitSquareUnderTheCTM) {
  // The page is 200 x 100: y 20 ... 70 lies at 30 ... 80 from the top.
  InterpretedPage read(onePageFile(inlineImage("100 0 0 50 10 20", 100, 50)));
  const std::vector<VKPDFPageObject> drawn = images(read);
  ASSERT_EQ(drawn.size(), 1u);
  const VKPDFImagePlacement &placement = drawn[0].placement;
  EXPECT_DOUBLE_EQ(placement.frame.left, 10);
  EXPECT_DOUBLE_EQ(placement.frame.right, 110);
  EXPECT_DOUBLE_EQ(placement.frame.top, 30);
  EXPECT_DOUBLE_EQ(placement.frame.bottom, 80);
  EXPECT_EQ(placement.rotation, 0);
  EXPECT_EQ(placement.scaleX, 1);
  EXPECT_EQ(placement.scaleY, 1);
  EXPECT_EQ(placement.xResolution, 72);
  EXPECT_EQ(placement.offsetX, 0);
  EXPECT_EQ(placement.offsetY, 0);
  EXPECT_EQ(placement.flipBits, 0u);
  EXPECT_DOUBLE_EQ(drawn[0].bounds.left, 10);
  EXPECT_DOUBLE_EQ(drawn[0].bounds.bottom, 80);
  EXPECT_EQ(read.page->imageCount, 1);
}

TEST(VKPDFInlineImageOperators, ScalesNearOneSnapAndOthersKeepTheResolution) {
  // 101 samples over 100 points: 73 per inch, a scale of 1.004 snapped.
  InterpretedPage near(onePageFile(inlineImage("100 0 0 50 10 20", 101, 50)));
  ASSERT_EQ(images(near).size(), 1u);
  EXPECT_EQ(images(near)[0].placement.scaleX, 1);
  EXPECT_EQ(images(near)[0].placement.xResolution, 73);
  // 200 samples over 100 points and 50 over 50: 144 per inch; the picture
  // keeps the finer resolution on both axes.
  InterpretedPage dense(onePageFile(inlineImage("100 0 0 50 10 20", 200, 50)));
  const std::vector<VKPDFPageObject> drawn = images(dense);
  ASSERT_EQ(drawn.size(), 1u);
  const VKPDFImagePlacement &placement = drawn[0].placement;
  EXPECT_EQ(placement.xResolution, 144);
  EXPECT_EQ(placement.scaleX, 1);
  EXPECT_DOUBLE_EQ(placement.scaleY, 2);
}

TEST(VKPDFInlineImageOperators, InlineImagesAreNumberedMinusOneDownward) {
  const std::string content =
      inlineImage("20 0 0 20 10 10", 8, 8) + inlineImage("20 0 0 20 50 10", 8, 8);
  InterpretedPage read(onePageFile(content));
  const std::vector<VKPDFPageObject> drawn = images(read);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].image->header.objectRef.number, -1);
  EXPECT_EQ(drawn[1].image->header.objectRef.number, -2);
  EXPECT_EQ(read.context->content->interpreter.inlineImageCounter, -2);
}

TEST(VKPDFInlineImageOperators, AQuarterTurnKeepsTheFrameUpright) {
  // The image's x axis runs up the page for 50 points, its y axis left for
  // 100: the upright frame is 50 wide and 100 high, turned a quarter.
  InterpretedPage read(onePageFile(inlineImage("0 50 -100 0 150 0", 10, 20)));
  const std::vector<VKPDFPageObject> drawn = images(read);
  ASSERT_EQ(drawn.size(), 1u);
  const VKPDFImagePlacement &placement = drawn[0].placement;
  EXPECT_EQ(std::fabs(placement.rotation), 90);
  EXPECT_NEAR(placement.frame.right - placement.frame.left, 50, 1e-9);
  EXPECT_NEAR(placement.frame.bottom - placement.frame.top, 100, 1e-9);
  // The record's bounds are the upright frame, which the picture frame
  // turns about its centre.
  EXPECT_DOUBLE_EQ(drawn[0].bounds.left, placement.frame.left);
  EXPECT_DOUBLE_EQ(drawn[0].bounds.bottom, placement.frame.bottom);
  // The turned frame covers the mapped square: x 50 ... 150, y 0 ... 50.
  EXPECT_NEAR((placement.frame.left + placement.frame.right) / 2, 100, 1e-9);
  EXPECT_NEAR((placement.frame.top + placement.frame.bottom) / 2, 75, 1e-9);
}

TEST(VKPDFInlineImageOperators, AMirroredImageIsAnUprightFrameWithAFlip) {
  // On the page 200 x 100 high, each image covers x 10 ... 110 and y 20 ...
  // 70 (30 ... 80 from the top); its first sample lies at the corner its
  // matrix puts (0, 1) at, which the offsets reach from the frame's.
  const struct {
    const char *ctm;
    uint32_t flips;
    double rotation, originX, originY;
  } cases[] = {
      {"100 0 0 -50 10 70", kVKPDFImageFlipVertical, 0, 10, 80},
      {"-100 0 0 50 110 20", kVKPDFImageFlipHorizontal, 0, 110, 30},
      {"-100 0 0 -50 110 70", 0, 180, 110, 80},
      // A mirror along the diagonal turns the frame a quarter and flips it.
      {"0 50 100 0 10 20", kVKPDFImageFlipVertical, 90, 110, 80},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.ctm);
    InterpretedPage read(onePageFile(inlineImage(test.ctm, 8, 8)));
    const std::vector<VKPDFPageObject> drawn = images(read);
    ASSERT_EQ(drawn.size(), 1u);
    const VKPDFImagePlacement &placement = drawn[0].placement;
    EXPECT_EQ(placement.flipBits, test.flips);
    EXPECT_NEAR(std::fabs(placement.rotation), test.rotation, 1e-9);
    const bool quarter = test.rotation == 90;
    EXPECT_NEAR(placement.frame.right - placement.frame.left, quarter ? 50 : 100, 1e-9);
    EXPECT_NEAR(placement.frame.bottom - placement.frame.top, quarter ? 100 : 50, 1e-9);
    EXPECT_NEAR(drawn[0].bounds.left + placement.offsetX, test.originX, 1e-9);
    EXPECT_NEAR(drawn[0].bounds.top + placement.offsetY, test.originY, 1e-9);
  }
}

TEST(VKPDFInlineImageOperators, AnImageMaskIsAnImageOfItsStencil) {
  // Eight rows of 0xF0 and 0x0F under a red fill: the mask paints where its
  // bit is 0 (no /Decode), as an image mask XObject does.
  std::string rows;
  for (int row = 0; row < 4; ++row) rows += "\xF0\x0F";
  InterpretedPage read(onePageFile(
      "1 0 0 rg q 80 0 0 80 10 10 cm BI /W 8 /H 8 /IM true /BPC 1 ID " + rows + " EI Q"));
  std::vector<VKPDFPageObject> drawn = images(read);
  ASSERT_EQ(drawn.size(), 1u);
  VKPDFPageObject &mask = drawn[0];
  ASSERT_NE(mask.image, nullptr);
  EXPECT_NE(mask.image->flags & kVKPDFXObjectImageMask, 0u);
  EXPECT_GE(mask.paint.fillColorId, 0);
  EXPECT_DOUBLE_EQ(mask.placement.frame.left, 10);
  EXPECT_DOUBLE_EQ(mask.placement.frame.right, 90);
  ASSERT_EQ(VKPDFExtractImage(read.context, &mask), 0);
  const VKPDFImageOutput &output = mask.image->output;
  EXPECT_EQ(output.colorMode, kVKTIFFModeBitmap);
  ASSERT_NE(output.data, nullptr);
  const uint8_t *pixels = output.data->bytes() + output.dataOffset;
  EXPECT_EQ(pixels[0], 0x0F);
  EXPECT_EQ(pixels[1], 0xF0);
}

TEST(VKPDFInlineImageOperators, InlineImageDataIsNeverReadAsOperators) {
  const char *contents[] = {
      // Unfiltered: 16 grey samples that read like operators.
      "BI /W 16 /H 1 /BPC 8 /CS /G ID 1 1 9 9 re f Q q\nEI 0 0 m 10 10 l S",
      // Filtered data is decoded up to EI.
      "BI /W 4 /H 4 /CS /RGB /BPC 8 /F /A85 ID 0 0 9 9 re f ( ~>\nEI 0 0 m 10 10 l S",
  };
  for (const char *content : contents) {
    InterpretedPage read(onePageFile(content));
    const std::vector<VKPDFPageObject> drawings = read.drawings();
    ASSERT_FALSE(drawings.empty()) << content;
    EXPECT_EQ(drawings.back().kind, kVKPDFObjectPath) << content;
    EXPECT_EQ(drawings.size(), images(read).size() + 1) << content;
    EXPECT_EQ(read.page->loopFlags & kVKPDFMarkInlineImage, 0) << content;
  }
}

}  // namespace
