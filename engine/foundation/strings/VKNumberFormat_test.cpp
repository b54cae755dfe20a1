/*
 * Compares the texts written for doubles, integers and hexadecimal values with literal results,
 * including rounding, very large values and the ends of the integer ranges.
 */
#include "engine/foundation/strings/VKNumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/foundation/strings/VKCString.h"

namespace {

TEST(VKNumberFormat, FormatDoubleDropsTrailingZeros) {
  struct Case {
    double value;
    int32_t decimals;
    const char *text;
  };
  // Exact halves go to the even digit: 0.125 gives "0.12" and -7.25 gives "-7.2". The -4 decimals
  // count as 0, so 2.5 gives "2".
  const Case cases[] = {
      {0.0, 3, "0"},
      {1.0, 5, "1"},
      {-1.0, 0, "-1"},
      {2.5, 3, "2.5"},
      {3.0001, 2, "3"},
      {-0.0001, 2, "0"},
      {12.34, 3, "12.34"},
      {100.0, 2, "100"},
      {1500.0, 0, "1500"},
      {0.125, 2, "0.12"},
      {-7.25, 1, "-7.2"},
      {1e-7, 4, "0"},
      {123456.789, 2, "123456.79"},
      {2.5, -4, "2"},
      {0.1, 20, "0.10000000000000000555"},
  };
  for (const Case &c : cases) {
    char text[kVKCStringBufferSize];
    VKFormatDouble(text, c.decimals, c.value);
    EXPECT_STREQ(text, c.text) << c.value << " with " << c.decimals;
  }
}

TEST(VKNumberFormat, FormatDoubleKeepsHugeValuesWithinTheCap) {
  char text[kVKCStringBufferSize];
  // 1e308 is whole, so however many decimals are printed, they are zeros and get trimmed, leaving
  // 309 digits.
  VKFormatDouble(text, 2000, 1e308);
  EXPECT_LE(VKStrLen(text), kVKCStringMaxLength);
  EXPECT_EQ(std::string(text, 4), "1000");
  // "inf" has no separator, so the trimming leaves it alone.
  VKFormatDouble(text, 2, HUGE_VAL);
  EXPECT_STREQ(text, "inf");
}

TEST(VKNumberFormat, IntegersAndHex) {
  char text[kVKNumberTextBufferSize];
  VKFormatInt(0, text);
  EXPECT_STREQ(text, "0");
  VKFormatInt(-1234, text);
  EXPECT_STREQ(text, "-1234");
  VKFormatInt(INT32_MIN, text);
  EXPECT_STREQ(text, "-2147483648");
  VKFormatHex(0, text);
  EXPECT_STREQ(text, "0");
  VKFormatHex(0xBEEF, text);
  EXPECT_STREQ(text, "beef");
  VKFormatHex(UINT32_MAX, text);
  EXPECT_STREQ(text, "ffffffff");
}

}  // namespace
