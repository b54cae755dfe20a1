#include "engine/foundation/strings/VKNumberParse.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "testing/GermanNumericLocale.h"

namespace {

TEST(VKNumberParse, ParseDoubleReadsTheLongestNumericPrefix) {
  struct Case {
    const char *text;
    double value;
  };
  const Case cases[] = {
      {"", 0},
      {"0", 0},
      {"1", 1},
      {"1.0", 1},
      {"-1", -1},
      {"-1.0", -1},
      {"1.50", 1.5},
      {"  \t+2.25", 2.25},
      {"-0.5e2", -50},
      {"3.5cm", 3.5},
      {"1,5", 1},
      {"abc", 0},
      {"+-2", 0},
      {".25", 0.25},
      {"1e999", HUGE_VAL},
  };
  for (const Case &c : cases) EXPECT_EQ(VKParseDouble(c.text), c.value) << c.text;
  EXPECT_EQ(VKParseDouble(nullptr), 0);
}

TEST(VKNumberParse, ParseIntReadsDecimalsAndKeepsTo32Bits) {
  struct Case {
    const char *text;
    int32_t value;
  };
  const Case cases[] = {
      {"42", 42},
      {"  -17px", -17},
      {"+8", 8},
      {"x12", 0},
      {"12.9", 12},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"3000000000", INT32_MAX},
      {"-99999999999999999999", INT32_MIN},
  };
  for (const Case &c : cases) {
    int32_t value = -1;
    VKParseInt(c.text, &value);
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(VKNumberParse, ParseDecimalReadsAtMostThreeFractionDigits) {
  struct Case {
    const char *text;
    int64_t position;
    int64_t count;
    double value;
  };
  const Case cases[] = {
      {" +3.14159", 0, 20, 3.141}, {"-.5", 0, 3, -0.5},  {"12a", 0, 3, 12},
      {"2.71828", 0, 7, 2.718},    {"1,5", 0, 3, 1},     {"1.2.3", 0, 5, 1.2},
      {"12345", 0, 3, 123},        {"x=42;", 2, 10, 42}, {"", 0, 5, 0},
      {"9.99", 0, -1, 0},
  };
  for (const Case &c : cases) {
    EXPECT_DOUBLE_EQ(VKParseDecimal(c.text, c.position, c.count), c.value) << c.text;
  }
}

TEST(VKNumberParse, HexDigits) {
  EXPECT_EQ(VKHexPairToByte('4', '1'), 0x41);
  EXPECT_EQ(VKHexPairToByte('f', 'F'), 0xFF);
  EXPECT_EQ(VKHexPairToByte('a', '0'), 0xA0);
  EXPECT_EQ(VKHexPairToByte('g', '1'), 0x01);
  EXPECT_TRUE(VKIsHexDigit(u'9'));
  EXPECT_TRUE(VKIsHexDigit(u'c'));
  EXPECT_FALSE(VKIsHexDigit(u'G'));
  EXPECT_FALSE(VKIsHexDigit(0xFF10));  // full-width digit zero
}

TEST(VKNumberParse, ParsingAndFormattingIgnoreTheProcessLocale) {
  ardix::testing::GermanNumericLocale german;
  if (!german.active()) GTEST_SKIP() << "no German locale available";
  ASSERT_EQ(std::atof("2.5"), 2.0) << "the process locale should read a decimal comma";

  EXPECT_EQ(VKParseDouble("2.5"), 2.5);
  EXPECT_EQ(VKParseDouble("2,5"), 2.0);
  int32_t value = 0;
  VKParseInt(" 1234", &value);
  EXPECT_EQ(value, 1234);

  char text[kVKCStringBufferSize];
  VKFormatDouble(text, 3, 12.34);
  EXPECT_STREQ(text, "12.34");
}

}  // namespace
