/*
 * Exercises the rectangle helpers with tables and short sequences whose results can be worked out
 * by hand. Sides are written top, left, bottom, right, so {0, 0, 100, 0.01} is 100 high and 0.01
 * wide. The cases centre on the borders between empty, thin, touching and overlapping rectangles,
 * and some calls use an input as their output.
 */
#include "engine/foundation/geometry/VKRect.h"

#include <gtest/gtest.h>

namespace {

TEST(VKRect, EmptyZeroAndUnset) {
  struct Case {
    VKRect rect;
    bool zero;
    bool empty;
  };
  // A line has one positive size and is not empty; a point is empty without being zero, and so is
  // a rectangle inverted both ways.
  const Case cases[] = {
      {{0, 0, 0, 0}, true, true},    {{0, 0, 10, 0}, false, false},  // zero width, positive height
      {{0, 0, 0, 10}, false, false}, {{5, 5, 5, 5}, false, true},
      {{10, 10, 0, 0}, false, true}, {{0, 0, 10, 10}, false, false},
  };
  for (const Case &testCase : cases) {
    EXPECT_EQ(VKRectIsZero(&testCase.rect), testCase.zero);
    EXPECT_EQ(VKRectIsEmpty(&testCase.rect), testCase.empty)
        << testCase.rect.top << " " << testCase.rect.left << " " << testCase.rect.bottom << " "
        << testCase.rect.right;
  }
  VKRect unset;
  VKRectInitEmpty(&unset);
  // A null pointer must be ignored rather than written through.
  VKRectInitEmpty(nullptr);
  EXPECT_EQ(unset.top, 2147483647.0);
  EXPECT_EQ(unset.left, 2147483647.0);
  EXPECT_EQ(unset.bottom, -2147483647.0);
  EXPECT_EQ(unset.right, -2147483647.0);
  VKRectClear(&unset);
  EXPECT_TRUE(VKRectIsZero(&unset));
}

TEST(VKRect, UnionFromUnsetAndOffsetAndEquality) {
  VKRect bounds;
  VKRectInitEmpty(&bounds);
  const VKRect first{10, 20, 30, 40};
  const VKRect second{-5, 25, 15, 60};
  // The unset start loses each min and max, so the union equals first; the output is also an
  // operand here.
  VKRectUnion(&bounds, &first, &bounds);
  EXPECT_TRUE(VKRectEqual(&bounds, &first));
  VKRectUnion(&bounds, &second, &bounds);
  const VKRect expected{-5, 20, 30, 60};
  EXPECT_TRUE(VKRectEqual(&bounds, &expected));
  // dx moves left and right, dy moves top and bottom: top goes from -5 to -7 and left from 20 to
  // 21.
  VKRectOffset(&bounds, 1, -2);
  const VKRect moved{-7, 21, 28, 61};
  EXPECT_TRUE(VKRectEqual(&bounds, &moved));
  const VKRect near{-7.01, 21, 28.01, 61};
  EXPECT_FALSE(VKRectEqual(&bounds, &near));
  EXPECT_TRUE(VKRectNearlyEqual(&bounds, &near, 0.02));
  EXPECT_FALSE(VKRectNearlyEqual(&bounds, &near, 0.001));
}

TEST(VKRect, IntersectionOfOverlappingTouchingAndApartRectangles) {
  struct Case {
    const char *name;
    VKRect a;
    VKRect b;
    bool intersects;
    VKRect expected;
  };
  // The shared edge has height 10 and width 0 and still counts; a shared corner has neither size,
  // so the answer is false although out holds that point.
  const Case cases[] = {
      {"overlap", {0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}},
      {"shared edge", {0, 0, 10, 10}, {0, 10, 10, 20}, true, {0, 10, 10, 10}},
      {"shared corner only", {0, 0, 10, 10}, {10, 10, 20, 20}, false, {10, 10, 10, 10}},
      {"apart", {0, 0, 10, 10}, {0, 11, 10, 20}, false, {0, 0, 0, 0}},
      {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
  };
  for (const Case &testCase : cases) {
    // The nines show whether out is really written, in particular cleared when the rectangles are
    // apart.
    VKRect out{9, 9, 9, 9};
    EXPECT_EQ(VKRectIntersection(&testCase.a, &testCase.b, &out), testCase.intersects)
        << testCase.name;
    EXPECT_TRUE(VKRectEqual(&out, &testCase.expected)) << testCase.name;
  }
}

TEST(VKRect, DegenerateRectanglesByMode) {
  struct Case {
    VKRect rect;
    bool bothSides;
    bool eitherSide;
  };
  // 0.01 lies under the 1/72 limit (about 0.0139). The unset rectangle is degenerate in both modes
  // despite its large negative sizes.
  const Case cases[] = {
      {{0, 0, 100, 0.01}, false, true},
      {{0, 0, 0.01, 0.01}, true, true},
      {{0, 0, 100, 100}, false, false},
      {{0, 0, 0, 0}, true, true},
      {{2147483647.0, 2147483647.0, -2147483647.0, -2147483647.0}, true, true},
  };
  for (const Case &testCase : cases) {
    EXPECT_EQ(VKRectIsDegenerate(&testCase.rect, kVKRectDegenerateBothSides), testCase.bothSides);
    EXPECT_EQ(VKRectIsDegenerate(&testCase.rect, kVKRectDegenerateEitherSide), testCase.eitherSide);
  }
}

TEST(VKRect, IntersectRejectsDegenerateInputsAndResults) {
  const VKRect square{0, 0, 10, 10};
  const VKRect neighbour{0, 10, 10, 20};
  const VKRect overlapping{5, 5, 15, 15};
  const VKRect thin{0, 0, 10, 0.005};
  VKRect out;
  EXPECT_TRUE(VKRectIntersect(&square, &overlapping, &out));
  const VKRect expected{5, 5, 10, 10};
  EXPECT_TRUE(VKRectEqual(&out, &expected));
  // The overlap is a line at x = 10 with width 0, which VKRectIntersection would accept.
  EXPECT_FALSE(VKRectIntersect(&square, &neighbour, &out));
  EXPECT_FALSE(VKRectIntersect(&thin, &square, &out));
  // A thin operand is rejected before an overlap is stored, so out is left cleared.
  EXPECT_TRUE(VKRectIsZero(&out));
  // Under the both-sides mode the height of 10 is enough to keep a strip 0.005 wide.
  EXPECT_TRUE(VKRectIntersectWithModes(&thin, kVKRectDegenerateBothSides, &square,
                                       kVKRectDegenerateBothSides, &out));
  out = square;
  EXPECT_TRUE(VKRectIntersect(&out, &overlapping, &out));
  EXPECT_TRUE(VKRectEqual(&out, &expected));
}

TEST(VKShortRect, Operations) {
  VKShortRect rect{1, 2, 3, 4};
  VKShortRectOffset(&rect, 10, -1);
  const VKShortRect moved{0, 12, 2, 14};
  EXPECT_TRUE(VKShortRectEqual(&rect, &moved));
  const VKShortRect near{1, 13, 2, 14};
  EXPECT_FALSE(VKShortRectEqual(&rect, &near));
  EXPECT_TRUE(VKShortRectNearlyEqual(&rect, &near, 1));
  EXPECT_FALSE(VKShortRectNearlyEqual(&rect, &near, 0));
  EXPECT_FALSE(VKShortRectIsEmpty(&rect));
  const VKShortRect point{5, 5, 5, 5};
  // Height 0 but width 4, so it is not empty.
  const VKShortRect line{5, 5, 5, 9};
  EXPECT_TRUE(VKShortRectIsEmpty(&point));
  EXPECT_FALSE(VKShortRectIsEmpty(&line));
  VKShortRectClear(&rect);
  EXPECT_TRUE(VKShortRectIsEmpty(&rect));
}

}  // namespace

TEST(VKRect, FlatWithinNeedsFlatnessAndContainment) {
  const VKRect outer{0, 0, 20, 100};
  struct Case {
    VKRect inner;
    bool flat;
  };
  // The outer rectangle spans y 0 to 20 and x 0 to 100. The third inner overshoots x by 0.2 at
  // each end, the last by 1 on the left.
  const Case cases[] = {
      {{10, 5, 10.2, 95}, true},      // flat within 0.25, inside
      {{10, 5, 12, 95}, false},       // inside but 2 high
      {{10, -0.2, 10, 100.2}, true},  // out by less than the tolerance
      {{10, -1, 10, 50}, false},      // out by more
  };
  for (const Case &c : cases)
    EXPECT_EQ(VKRectFlatWithin(&c.inner, &outer, 0.25), c.flat) << c.inner.bottom;
}
