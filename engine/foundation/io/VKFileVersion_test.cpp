/*
 * Runs a table of versions whose minors shrink to 0 or 1, stay negative, or carry the sum past 32
 * bits.
 */
#include "engine/foundation/io/VKFileVersion.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(VKFileVersion, MinorAddsZeroOrOne) {
  struct Case {
    FileVersion version;
    double expected;
  };
  // 25 shrinks to 2 and then 0, adding nothing; 100 shrinks to 10 and then 1.
  const Case cases[] = {
      {{16, 0}, 16.0},   {{16, 4}, 16.0},
      {{16, 1}, 17.0},   {{16, 15}, 17.0},
      {{16, 10}, 17.0},  {{16, 25}, 16.0},
      {{16, 100}, 17.0}, {{16, -3}, 13.0},
      {{0, 0}, 0.0},     {{std::numeric_limits<int32_t>::max(), 1}, 2147483648.0},
  };
  for (const Case &testCase : cases) {
    EXPECT_EQ(VKFileVersionToDouble(testCase.version), testCase.expected)
        << testCase.version.major << "." << testCase.version.minor;
  }
}

}  // namespace
