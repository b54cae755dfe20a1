/*
 * Checks the affine matrix helpers and the curve test for path points with small values worked out
 * by hand. Matrices are compared as six numbers in the order a, b, c, d, tx, ty. The comparisons
 * are exact, which works because these inputs give results that doubles hold without rounding.
 */
#include "engine/foundation/geometry/VKMatrix.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<double> valuesOf(const VKMatrix &matrix) {
  return {matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty};
}

TEST(VKMatrix, NormalizeTurnsOnlySixZerosIntoTheIdentity) {
  struct Case {
    VKMatrix matrix;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0}},
      {{0, 0, 0, 0, 5, 0}, {0, 0, 0, 0, 5, 0}},
      {{2, 0, 0, 2, 0, 0}, {2, 0, 0, 2, 0, 0}},
  };
  // The copy is needed because the table is const and VKMatrixNormalize writes in place.
  for (Case testCase : cases) {
    VKMatrixNormalize(&testCase.matrix);
    EXPECT_EQ(valuesOf(testCase.matrix), testCase.expected);
  }
  VKMatrix matrix{3, 3, 3, 3, 3, 3};
  EXPECT_FALSE(VKMatrixIsIdentity(&matrix));
  VKMatrixSetIdentity(&matrix);
  EXPECT_TRUE(VKMatrixIsIdentity(&matrix));
  EXPECT_TRUE(VKTransformIsIdentity(&matrix));
  // No tolerance applies to the identity test: even 1e-12 in ty makes it false.
  matrix.ty = 1e-12;
  EXPECT_FALSE(VKTransformIsIdentity(&matrix));
}

TEST(VKMatrix, ConcatAppliesInnerFirstAndMayWriteOverAnOperand) {
  const VKMatrix translate{1, 0, 0, 1, 10, 0};
  const VKMatrix scale{2, 0, 0, 3, 0, 0};
  VKMatrix combined;
  VKMatrixConcat(&translate, &scale, &combined);
  EXPECT_EQ(valuesOf(combined), (std::vector<double>{2, 0, 0, 3, 10, 0}));
  // Scaling first takes (1, 1) to (2, 3) and the translation then gives (12, 3); the other order
  // would give x = 22.
  VKPoint point{1, 1};
  VKMatrixApplyToPoint(&combined, &point);
  EXPECT_EQ(point.x, 12);
  EXPECT_EQ(point.y, 3);

  // A quarter turn outside and six different values inside make it visible if the product read a
  // value it had already overwritten. The result is -2, 1, -4, 3, -3, 13.
  const VKMatrix outer{0, 1, -1, 0, 5, 6};
  const VKMatrix inner{1, 2, 3, 4, 7, 8};
  VKMatrix separate;
  VKMatrixConcat(&outer, &inner, &separate);
  VKMatrix intoOuter = outer;
  VKMatrixConcat(&intoOuter, &inner, &intoOuter);
  VKMatrix intoInner = inner;
  VKMatrixConcat(&outer, &intoInner, &intoInner);
  EXPECT_EQ(valuesOf(intoOuter), valuesOf(separate));
  EXPECT_EQ(valuesOf(intoInner), valuesOf(separate));
}

TEST(VKMatrix, ApplyToRectKeepsSidesOrReordersThem) {
  const VKMatrix mirror{-1, 0, 0, 1, 0, 0};
  // Sides are listed top, left, bottom, right. The mirror takes x from 10 and 20 to -10 and -20,
  // so left exceeds right until reorder swaps them.
  VKRect kept{0, 10, 5, 20};
  VKMatrixApplyToRect(&mirror, &kept, false);
  const VKRect keptExpected{0, -10, 5, -20};
  EXPECT_TRUE(VKRectEqual(&kept, &keptExpected));
  VKRect reordered{0, 10, 5, 20};
  VKMatrixApplyToRect(&mirror, &reordered, true);
  const VKRect reorderedExpected{0, -20, 5, -10};
  EXPECT_TRUE(VKRectEqual(&reordered, &reorderedExpected));

  const VKMatrix shift{1, 0, 0, 1, 3, 4};
  VKRect moved{0, 0, 1, 1};
  VKMatrixApplyToRect(&shift, &moved, true);
  const VKRect movedExpected{4, 3, 5, 4};
  EXPECT_TRUE(VKRectEqual(&moved, &movedExpected));
}

TEST(VKMatrix, ApplyToPathPointMapsAllThreePoints) {
  VKPathPoint pathPoint{1, 0, {1, 2}, {0, 2}, {2, 2}};
  // x becomes 2x + 1 and y becomes 2y, so the anchor (1, 2) lands on (3, 4).
  const VKMatrix scale{2, 0, 0, 2, 1, 0};
  VKMatrixApplyToPathPoint(&scale, &pathPoint);
  EXPECT_EQ(pathPoint.anchor.x, 3);
  EXPECT_EQ(pathPoint.anchor.y, 4);
  EXPECT_EQ(pathPoint.leftDirection.x, 1);
  EXPECT_EQ(pathPoint.rightDirection.x, 5);
  EXPECT_EQ(pathPoint.kind, 1);
}

TEST(VKPathPoint, CurvedByMarkOrByDirectionsAwayFromTheAnchor) {
  struct Case {
    VKPathPoint pathPoint;
    bool curved;
  };
  // Offsets of 0.00001 vanish in the rounding to four decimals; 0.0002 survives it.
  const Case cases[] = {
      {{0, 0, {1, 1}, {1, 1}, {1, 1}}, false},
      {{1, 0, {1, 1}, {1, 1}, {1, 1}}, true},
      {{0, 3, {1, 1}, {1, 1}, {1, 1}}, true},
      {{0, 0, {1, 1}, {1.00001, 1}, {1, 0.99999}}, false},
      {{0, 0, {1, 1}, {1.0002, 1}, {1, 1}}, true},
      {{0, 0, {1, 1}, {1, 1}, {1, 1.5}}, true},
  };
  for (const Case &testCase : cases) {
    EXPECT_EQ(VKPathPointIsCurved(&testCase.pathPoint), testCase.curved)
        << testCase.pathPoint.leftDirection.x << " " << testCase.pathPoint.rightDirection.y;
  }
  VKPoint point{4, 5};
  VKPointClear(&point);
  EXPECT_EQ(point.x, 0);
  EXPECT_EQ(point.y, 0);
}

}  // namespace
