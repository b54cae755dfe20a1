/*
 * Pins down the sign conventions, fixed points and snapping of the rectangle transforms with small
 * cases that can be worked out by hand. Rectangles are written top, left, bottom, right and points
 * x, y, with y growing downwards, so a positive angle turns counter-clockwise on screen. Building
 * a matrix and taking one apart are checked separately first; the last test then feeds the output
 * of VKMakeTransform to VKTransformRectCorners. The tests share nothing but the rectangle
 * comparison, so their order does not matter.
 */
#include "engine/foundation/geometry/VKTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// EXPECT rather than ASSERT lets one failure report all four sides; the tolerance absorbs rounding
// from sine and cosine.
void expectNearRect(const VKRect &actual, const VKRect &expected) {
  EXPECT_NEAR(actual.top, expected.top, 1e-9);
  EXPECT_NEAR(actual.left, expected.left, 1e-9);
  EXPECT_NEAR(actual.bottom, expected.bottom, 1e-9);
  EXPECT_NEAR(actual.right, expected.right, 1e-9);
}

TEST(VKTransform, RotatePointAboutTheCentre) {
  const VKRect square{0, 0, 10, 10};
  struct Case {
    VKPoint point;
    double angle;
    VKPoint expected;
  };
  // The centre is (5, 5). For 90 degrees the offset (-5, -5) of the top-left corner becomes (-5,
  // 5), which lands on (0, 10), the bottom-left corner. The centre itself must stay put at any
  // angle, and -90 must turn the other way: (10, 5) goes to (5, 10).
  const Case cases[] = {
      {{0, 0}, 90, {0, 10}},   {{0, 10}, 90, {10, 10}}, {{0, 0}, 180, {10, 10}},
      {{3, 7}, 360, {3, 7}},   {{5, 5}, 45, {5, 5}},    {{0, 0}, 0, {0, 0}},
      {{10, 5}, -90, {5, 10}},
  };
  for (const Case &testCase : cases) {
    VKPoint point = testCase.point;
    VKRotatePointAboutRectCenter(&square, &point, testCase.angle, 0);
    EXPECT_NEAR(point.x, testCase.expected.x, 1e-9) << testCase.angle;
    EXPECT_NEAR(point.y, testCase.expected.y, 1e-9) << testCase.angle;
  }
}

TEST(VKTransform, RotatedBoundsOfAQuarterTurnSwapWidthAndHeight) {
  const VKRect wide{0, 0, 10, 20};
  VKRect bounds;
  VKRotatedRectBounds(&wide, &bounds, 90);
  // The rectangle is 20 wide and 10 high about (10, 5). After the turn it reaches 5 to either side
  // and 10 up and down, hence x from 5 to 15 and y from -5 to 15.
  expectNearRect(bounds, VKRect{-5, 5, 15, 15});
  VKRotatedRectBounds(&wide, &bounds, 0);
  expectNearRect(bounds, wide);

  // The bottom-right corner is passed first on purpose: the result must come out with its sides in
  // order whichever corner leads.
  const VKPoint first{20, 10};
  const VKPoint opposite{0, 0};
  VKRectRotateBounds(&first, &opposite, 0, &bounds);
  expectNearRect(bounds, wide);
  // Turned by -90 about (10, 5), (20, 10) goes to (5, 15) and (0, 0) to (15, -5); sorting the
  // sides gives the same box as above.
  VKRectRotateBounds(&first, &opposite, 90, &bounds);
  expectNearRect(bounds, VKRect{-5, 5, 15, 15});
}

TEST(VKTransform, MakeTransformIsIdentityForTinyAnglesAndTurnsAboutTheCentre) {
  const VKRect rect{0, 0, 100, 200};
  // Filled with nines so that a call which left the matrix untouched would fail the identity
  // check.
  VKMatrix matrix{9, 9, 9, 9, 9, 9};
  VKMakeTransform(&rect, &matrix, 0.01, 0, 1, 1, false, false);
  EXPECT_TRUE(VKMatrixIsIdentity(&matrix));

  VKMakeTransform(&rect, &matrix, 90, 0, 1, 1, false, false);
  EXPECT_NEAR(matrix.a, 0, 1e-12);
  EXPECT_NEAR(matrix.b, -1, 1e-12);
  EXPECT_NEAR(matrix.c, 1, 1e-12);
  EXPECT_NEAR(matrix.d, 0, 1e-12);
  // The centre is the fixed point of the turn, so mapping it checks tx and ty without spelling out
  // their values.
  VKPoint centre{100, 50};
  VKMatrixApplyToPoint(&matrix, &centre);
  EXPECT_NEAR(centre.x, 100, 1e-9);
  EXPECT_NEAR(centre.y, 50, 1e-9);

  // The flip shows up as the sign of a, so a scale of 2 becomes -2 while d keeps its 3.
  VKMakeTransform(&rect, &matrix, 0, 0, 2, 3, true, false);
  EXPECT_EQ(matrix.a, -2);
  EXPECT_EQ(matrix.d, 3);
  EXPECT_EQ(matrix.tx, 0);
  EXPECT_EQ(matrix.ty, 0);
}

TEST(VKTransform, DecomposesRotationScaleSkewFlipsAndTranslation) {
  const double slant = std::tan(30 * M_PI / 180);
  struct Case {
    const char *name;
    VKMatrix matrix;
    bool adjustForFlips;
    double rotation, skew, scaleX, scaleY;
    int32_t horizontalFlip, verticalFlip;
  };
  // The quarter turn is the matrix that VKMakeTransform gives for 90, yet it reads back as -90:
  // the two functions count angles in opposite directions. The scale 2.00001 lies within the
  // tolerance of 0.001 and snaps to 2. A mirror reads as a flip plus a half turn until
  // adjustForFlips folds the half turn away, and two negative scales count as a plain rotation
  // with no flip.
  const Case cases[] = {
      {"identity", {1, 0, 0, 1, 0, 0}, false, 0, 0, 1, 1, 0, 0},
      {"quarter turn", {0, -1, 1, 0, 0, 0}, false, -90, 0, 1, 1, 0, 0},
      {"scaled", {2.00001, 0, 0, 3, 0, 0}, false, 0, 0, 2, 3, 0, 0},
      {"skewed", {1, 0, slant, 1, 0, 0}, false, 0, 30, 1, 1, 0, 0},
      {"mirrored", {-1, 0, 0, 1, 0, 0}, false, 180, 0, 1, 1, 1, 0},
      {"mirrored, folded", {-1, 0, 0, 1, 0, 0}, true, 0, 0, 1, 1, 1, 0},
      {"flipped vertically, folded", {1, 0, 0, -1, 0, 0}, true, 0, 0, 1, 1, 0, 1},
      {"both flips are a half turn", {-1, 0, 0, -1, 0, 0}, true, 180, 0, 1, 1, 0, 0},
  };
  // Off the origin and with unequal sides, so that a mix-up of width and height or of corners
  // would show.
  const VKRect rect{10, 20, 30, 60};
  for (const Case &testCase : cases) {
    VKTransformedRect out;
    VKTransformRectCorners(&rect, &testCase.matrix, 0.001, &out, testCase.adjustForFlips);
    EXPECT_NEAR(out.rotation, testCase.rotation, 1e-9) << testCase.name;
    EXPECT_NEAR(out.skew, testCase.skew, 1e-9) << testCase.name;
    EXPECT_NEAR(out.scaleX, testCase.scaleX, 1e-9) << testCase.name;
    EXPECT_NEAR(out.scaleY, testCase.scaleY, 1e-9) << testCase.name;
    EXPECT_EQ(out.horizontalFlip, testCase.horizontalFlip) << testCase.name;
    EXPECT_EQ(out.verticalFlip, testCase.verticalFlip) << testCase.name;
  }

  // A pure shift moves each corner by (5, 7): the top-right corner (60, 10) goes to (65, 17). The
  // sums are small whole numbers, so the corners are compared exactly.
  const VKMatrix shift{1, 0, 0, 1, 5, 7};
  VKTransformedRect out;
  VKTransformRectCorners(&rect, &shift, 0.001, &out, false);
  EXPECT_EQ(out.translation.x, 5);
  EXPECT_EQ(out.translation.y, 7);
  EXPECT_EQ(out.topRight.x, 65);
  EXPECT_EQ(out.topRight.y, 17);
  EXPECT_EQ(out.bottomLeft.x, 25);
  EXPECT_EQ(out.bottomLeft.y, 37);
  expectNearRect(out.bounds, VKRect{17, 25, 37, 65});
}

TEST(VKTransform, MadeTransformDecomposesBackToItsParts) {
  const VKRect rect{0, 0, 100, 200};
  struct Case {
    double rotation, scaleX, scaleY;
  };
  // The angles go past a quarter turn both ways, where a rotation could be mistaken for a pair of
  // flips.
  const Case cases[] = {{30, 1, 1}, {-45, 2, 2}, {120, 1, 1}, {-150, 0.5, 0.5}};
  for (const Case &testCase : cases) {
    VKMatrix matrix;
    VKMakeTransform(&rect, &matrix, testCase.rotation, 0, testCase.scaleX, testCase.scaleY, false,
                    false);
    VKTransformedRect out;
    VKTransformRectCorners(&rect, &matrix, 0.0001, &out, true);
    // The sign is reversed because of the opposite angle directions: a matrix built with 30
    // decomposes to -30.
    EXPECT_NEAR(out.rotation, -testCase.rotation, 1e-6) << testCase.rotation;
    EXPECT_NEAR(out.skew, 0, 1e-6) << testCase.rotation;
    EXPECT_NEAR(out.scaleX, testCase.scaleX, 1e-9) << testCase.rotation;
    EXPECT_NEAR(out.scaleY, testCase.scaleY, 1e-9) << testCase.rotation;
    EXPECT_EQ(out.horizontalFlip, 0) << testCase.rotation;
    EXPECT_EQ(out.verticalFlip, 0) << testCase.rotation;
  }
}

}  // namespace
