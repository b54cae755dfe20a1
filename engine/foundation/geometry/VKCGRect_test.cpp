/*
 * Checks intersection, union and the conversions against values worked out by hand. The numbers
 * are small integers, which doubles hold exactly, so exact comparison is enough.
 */
#include "engine/foundation/geometry/VKCGRect.h"

#include <gtest/gtest.h>

namespace {

bool sameCGRect(const VKCGRect &a, const VKCGRect &b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(VKCGRect, IntersectionNeedsPositiveOverlapAndLeavesOutAloneOtherwise) {
  struct Case {
    VKCGRect a;
    VKCGRect b;
    bool intersects;
    VKCGRect expected;
  };
  // Prefilled into out before each call, so a failed intersection that wrote anything would show.
  const VKCGRect untouched{9, 9, 9, 9};
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, true, {5, 5, 5, 5}},
      {{0, 0, 10, 10}, {10, 0, 10, 10}, false, untouched},
      {{0, 0, 10, 10}, {20, 20, 1, 1}, false, untouched},
      {{0, 0, 10, 10}, {2, 3, 1, 1}, true, {2, 3, 1, 1}},
  };
  for (const Case &testCase : cases) {
    VKCGRect out = untouched;
    EXPECT_EQ(VKCGRectIntersection(&testCase.a, &testCase.b, &out), testCase.intersects);
    EXPECT_TRUE(sameCGRect(out, testCase.expected));
    // A null out asks just the yes-or-no question and must give the same answer.
    EXPECT_EQ(VKCGRectIntersection(&testCase.a, &testCase.b, nullptr), testCase.intersects);
  }
}

TEST(VKCGRect, ConversionsUnionAndZeroSize) {
  const VKCGRect platform{1, 2, 3, 4};
  VKRect rect;
  VKCGRectToRect(&platform, &rect);
  const VKRect expected{2, 1, 6, 4};
  EXPECT_TRUE(VKRectEqual(&rect, &expected));
  VKCGRect back;
  VKRectToCGRect(&rect, &back);
  EXPECT_TRUE(sameCGRect(back, platform));

  const VKCGRect other{10, -2, 1, 1};
  VKCGRect both;
  VKCGRectUnion(&platform, &other, &both);
  // The union spans x from 1 to 11 and y from -2 to 6, hence width 10 and height 8.
  EXPECT_TRUE(sameCGRect(both, VKCGRect{1, -2, 10, 8}));

  EXPECT_FALSE(VKCGRectHasZeroSize(&platform));
  VKCGRectClear(&both);
  EXPECT_TRUE(VKCGRectHasZeroSize(&both));
  // A line has one zero side, and zero size needs both.
  const VKCGRect line{0, 0, 5, 0};
  EXPECT_FALSE(VKCGRectHasZeroSize(&line));
}

}  // namespace
