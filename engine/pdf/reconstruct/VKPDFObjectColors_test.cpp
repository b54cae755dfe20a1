/*
 * Checks the angle rule against a table of directions, the fallback to the default colour, and the
 * stops built from two paints. The colour tests run on a fixture context without a colour list, so
 * lookups end at the default id, while the gradient test gives its paints document colour ids
 * directly and expects them unchanged in the stops.
 */
#include "engine/pdf/reconstruct/VKPDFObjectColors.h"

#include <gtest/gtest.h>

#include "engine/pdf/content/interpreter/VKPDFGradient.h"
#include "engine/pdf/reconstruct/VKPDFConverterColors.h"
#include "engine/pdf/reconstruct/VKPDFConverterTesting.h"

namespace {

using ardix::testing::ConverterDocument;
using ardix::testing::kTestDefaultColorId;

TEST(VKPDFObjectColors, DirectionAngles) {
  struct Case {
    VKPoint a;
    VKPoint b;
    double angle;
  };
  // In the nearly level case dy is 0.5, within the one-unit limit, so the slope is dropped and the
  // result is exactly 270.
  const Case cases[] = {
      {{0, 0}, {100, 0}, 90},      // left to right
      {{0, 0}, {0, 100}, 0},       // straight down
      {{0, 0}, {0, -100}, 180},    // straight up
      {{0, 0}, {-50, -50}, 225},   // up and to the left
      {{0, 0}, {-100, 0.5}, 270},  // right to left, nearly level
      {{0, 0}, {50, 50}, 45},
  };
  for (const Case &c : cases) {
    EXPECT_NEAR(VKPDFDirectionAngle(c.a, c.b), c.angle, 1e-9) << c.b.x << "," << c.b.y;
  }
}

TEST(VKPDFObjectColors, UnresolvableColoursTakeTheDefaultOnce) {
  ConverterDocument fixture;
  VKPDFPaint paint{};
  paint.flags = kVKPDFPaintFill | kVKPDFPaintStroke;
  // Both second ids start as positive values that are not the default, so the expectations fail if
  // either one is left as it was.
  paint.fillColorId = -1;
  paint.fillColorSecondId = 77;
  paint.strokeColorId = 3;  // no colour list: the default too
  paint.strokeColorSecondId = 78;
  VKPDFResolveObjectColors(&fixture.context(), &paint);
  EXPECT_EQ(paint.fillColorSecondId, kTestDefaultColorId);
  EXPECT_EQ(paint.strokeColorSecondId, kTestDefaultColorId);
  EXPECT_NE(paint.flags & kVKPDFPaintColorsResolved, 0);

  // The resolved flag is still set, so the second call must return before it touches the id: 99
  // stays.
  paint.fillColorSecondId = 99;
  VKPDFResolveObjectColors(&fixture.context(), &paint);
  EXPECT_EQ(paint.fillColorSecondId, 99);
  EXPECT_EQ(VKPDFColorIdAt(&fixture.context(), 5), kTestDefaultColorId);
}

TEST(VKPDFObjectColors, TwoStopGradientsFollowTheBlendKind) {
  ConverterDocument fixture;
  VKPDFPaint red{}, blue{};
  red.fillColorId = 1;
  red.fillColorSecondId = 101;
  red.fillTint = 1;
  red.fillAlpha = 0.5;
  blue.fillColorId = 2;
  blue.fillColorSecondId = 102;
  blue.fillTint = 0.8;
  blue.fillAlpha = 1;

  struct Case {
    int32_t kind;
    std::vector<int32_t> colors;
    std::vector<double> locations;
    std::vector<double> midpoints;
  };
  // The first kind returns to the red colour with a third stop; the other two kinds give the plain
  // pair. The number of midpoints equals the number of stops, so the last stop has one too.
  const Case cases[] = {
      {27672, {101, 102, 101}, {0, 0.5, 1.0}, {0.25, 0.75, 0.5}},
      {27675, {101, 102}, {0, 1.0}, {0.5, 0.5}},
      {10000, {101, 102}, {0, 1.0}, {0.5, 0.5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    red.blendKind = c.kind;
    VKPDFMakeTwoStopGradient(&fixture.context(), &red, &blue);
    VKPDFGradient *gradient = VKPDFGradientOf(red.gradientList);
    ASSERT_NE(gradient, nullptr);
    EXPECT_NE(red.flags & kVKPDFPaintGradientList, 0);
    EXPECT_EQ(gradient->kind, c.kind);
    int64_t count = 0;
    VKPDFGradientStop *stops = VKPDFGradientStops(gradient, &count);
    ASSERT_EQ(count, static_cast<int64_t>(c.colors.size()));
    EXPECT_EQ(gradient->stopCount, count);
    for (int64_t index = 0; index < count; ++index) {
      EXPECT_EQ(stops[index].colorId, c.colors[index]);
      EXPECT_EQ(stops[index].location, c.locations[index]);
      EXPECT_EQ(stops[index].midpoint, c.midpoints[index]);
    }
    // Opacity comes from the paint's alpha and tint from its fill tint: red's 0.5 on the first
    // stop, blue's 0.8 on the second.
    EXPECT_EQ(stops[0].opacity, 0.5);
    EXPECT_EQ(stops[1].tint, 0.8);
  }
  VKPDFReleaseGradientList(&red.gradientList);
}

}  // namespace
