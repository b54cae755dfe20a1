/*
 * Checks the tolerance tests, snaps and roundings at and just beyond the edges of their bands,
 * including negative input, whole values, NaN and infinity. Single-argument operations share one
 * table of function pointers; angles and percentages have tables of their own.
 */
#include "engine/foundation/geometry/VKTolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

TEST(VKTolerance, DifferenceWithinIsInclusiveAndFalseForNaN) {
  struct Case {
    double a, b, tolerance;
    bool expected;
  };
  // 2 - 1.5 equals its tolerance of 0.5 and still counts. A NaN in any position gives false, the
  // tolerance included.
  const Case cases[] = {
      {1.0, 1.02, 0.025, true}, {1.0, 1.03, 0.025, false}, {1.03, 1.0, 0.025, false},
      {2.0, 1.5, 0.5, true},    {NAN, 1.0, 0.5, false},    {1.0, NAN, 0.5, false},
      {1.0, 1.0, NAN, false},
  };
  for (const Case &testCase : cases) {
    EXPECT_EQ(VKDifferenceWithin(testCase.a, testCase.b, testCase.tolerance), testCase.expected)
        << testCase.a << " " << testCase.b;
    EXPECT_EQ(VKNearlyEqual(testCase.a, testCase.b, testCase.tolerance), testCase.expected);
  }
}

TEST(VKTolerance, SnapsAndRoundings) {
  struct Case {
    const char *name;
    double (*operation)(double);
    double input;
    double expected;
  };
  // Lambdas without captures convert to plain function pointers, so functions that take a
  // tolerance can join the table with it fixed. 0.0625 is exact in binary, so 62.5 is a true half
  // and rounds to 63.
  const Case cases[] = {
      {"near zero at the band's edge", VKSnapNearZero, 0.025, 0},
      {"near zero just outside", VKSnapNearZero, 0.0251, 0.0251},
      {"near zero negative", VKSnapNearZero, -0.02, 0},
      {"to zero", [](double x) { return VKSnapToZero(x, 0.5); }, -0.5, 0},
      {"to zero outside", [](double x) { return VKSnapToZero(x, 0.5); }, 0.6, 0.6},
      {"to whole floor", [](double x) { return VKSnapToWhole(x, 0.01); }, 2.005, 2},
      {"to whole ceiling", [](double x) { return VKSnapToWhole(x, 0.01); }, 2.995, 3},
      {"to whole negative", [](double x) { return VKSnapToWhole(x, 0.01); }, -2.995, -3},
      {"to whole outside", [](double x) { return VKSnapToWhole(x, 0.01); }, 2.5, 2.5},
      {"3 decimals keeps whole", VKRoundTo3Decimals, 2.0, 2.0},
      {"3 decimals negative", VKRoundTo3Decimals, -1.23456, -1.235},
      {"3 decimals half away from zero", VKRoundTo3Decimals, 0.0625, 0.063},
      {"3 decimals large whole", VKRoundTo3Decimals, 1e12, 1e12},
      {"1 decimal", VKRoundTo1Decimal, 0.05, 0.1},
      {"1 decimal negative", VKRoundTo1Decimal, -0.25, -0.3},
      {"away from zero of zero", VKRoundAwayFromZero, 0, 0},
      {"away from zero positive", VKRoundAwayFromZero, 2.1, 3},
      {"away from zero negative", VKRoundAwayFromZero, -2.1, -3},
      {"away from zero whole", VKRoundAwayFromZero, -4, -4},
      {"degrees to radians", VKDegreesToRadians, 180, M_PI},
  };
  for (const Case &testCase : cases) {
    // EXPECT_DOUBLE_EQ allows a few units in the last place for the scaling and division.
    EXPECT_DOUBLE_EQ(testCase.operation(testCase.input), testCase.expected) << testCase.name;
  }
  EXPECT_TRUE(VKSameWholeNumber(2.1, 2.9));
  EXPECT_FALSE(VKSameWholeNumber(2.0, 2.1));
  // -0.5 rounds to -1 and 0.5 to 1, so values on either side of 0 differ.
  EXPECT_FALSE(VKSameWholeNumber(-0.5, 0.5));
  EXPECT_FALSE(VKSameWholeNumber(NAN, NAN));
}

TEST(VKTolerance, NormalizeAngleLandsInTheHalfOpenTurnAndSnapsQuarters) {
  struct Case {
    double degrees, tolerance, expected;
  };
  // -1e9 leaves -280 once whole turns are removed, hence 80. 0.01 becomes 0 through the fixed snap
  // of 0.01745, although it lies outside the tolerance of 0.001.
  const Case cases[] = {
      {450, 0.01, 90},   {-90, 0.01, -90},    {180, 0.01, 180},   {270, 0.01, -90},
      {-180, 0.01, 180}, {0.01, 0.001, 0},    {89.995, 0.01, 90}, {89.9, 0.01, 89.9},
      {720, 0.01, 0},    {359.5, 0.01, -0.5}, {-1e9, 0.01, 80},   {181, 0.01, -179},
  };
  for (const Case &testCase : cases) {
    EXPECT_NEAR(VKNormalizeAngle(testCase.degrees, testCase.tolerance), testCase.expected, 1e-9)
        << testCase.degrees;
  }
  // fmod of infinity is NaN, which fails the later comparisons and is returned.
  EXPECT_TRUE(std::isnan(VKNormalizeAngle(INFINITY, 0.01)));
}

TEST(VKTolerance, SnapPercentSnapsNearZeroAndNearHundred) {
  // The limits 0.001, 99.001 and 100.001 are excluded and stay as they are; 99.5 lies inside the
  // upper band and becomes 100.
  const std::pair<double, double> cases[] = {
      {0.0005, 0},        {-0.0009, 0},     {0.001, 0.001},  {99.5, 100},
      {100.001, 100.001}, {99.001, 99.001}, {100.0005, 100}, {50, 50},
  };
  for (const auto &[input, expected] : cases) {
    double value = input;
    VKSnapPercent(&value);
    EXPECT_EQ(value, expected) << input;
  }
}

}  // namespace
