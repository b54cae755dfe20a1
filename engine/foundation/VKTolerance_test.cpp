/*
 * Checks percentage snapping near 0 and 100, including values that must stay.
 */
#include "engine/foundation/VKTolerance.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(VKTolerance, SnapPercentSnapsNearZeroAndNearHundred) {
  // The limits themselves do not snap: 0.001, 99.001 and 100.001 come back unchanged.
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
