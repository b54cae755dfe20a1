/*
 * Checks the number readers against fixed tables, against the C library and under a German process
 * locale. The tables cover where a reading stops, what unreadable text gives and how out-of-range
 * values end. The comparison with strtod exists because VKParseDouble has two routes, its own for
 * short plain decimals and strtod_l for the rest, and both must give the same bits. The locale
 * test also covers VKFormatDouble, so that reading and writing agree on '.'.
 */
#include "engine/foundation/strings/VKNumberParse.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "testing/GermanNumericLocale.h"

namespace {

TEST(VKNumberParse, ParseDoubleReadsTheLongestNumericPrefix) {
  struct Case {
    const char *text;
    double value;
  };
  // The comma ends "1,5" after the 1, "+-2" has no numeric prefix and gives 0, and "1e999"
  // overflows to infinity.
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

// Plain decimals are read without strtod: every text gives strtod's value,
// bit for bit (the sign of a zero too).
TEST(VKNumberParse, ParseDoubleAgreesWithStrtod) {
  // The fixed texts surround the limits of the plain route: "123456789012345" has 15 digits and
  // stays on it, "1234567890123456" has 16 and goes to strtod_l, as do exponents, a second point
  // and a lone sign. "9007199254740993" is 2^53 + 1, which no double holds exactly.
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "-0.0",
                                    "0.1",
                                    "0.3",
                                    "-.5",
                                    "5.",
                                    "-5.",
                                    "123456789012345",
                                    "1234567890123456",
                                    "0.000000000000001",
                                    "999999999999999",
                                    "9007199254740993",
                                    "1.7976931348623157",
                                    "0.1000000000000000055511",
                                    "612.000",
                                    "-0.0001",
                                    "1.2.3",
                                    "12-3",
                                    ".",
                                    "-",
                                    "--1",
                                    "0x10",
                                    "1e5",
                                    "inf",
                                    "nan",
                                    "1 2"};
  // Numbers as content streams write them: up to 15 digits, any point.
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (int index = 0; index < 20000; ++index) {
    // A linear congruential step in wrapping 64-bit arithmetic; with its fixed start it yields the
    // same texts on every run, so a failure can be repeated.
    state = state * 6364136223846793005u + 1442695040888963407u;
    // Gives 1 to 16 digits, so some texts exceed the 15 digits of the plain route and exercise the
    // fallback.
    const int digitCount = 1 + static_cast<int>((state >> 33) % 16);
    std::string text = (state >> 60) % 2 == 0 ? "" : "-";
    uint64_t digits = state ^ (state >> 17);
    // Ranges from 0 to digitCount: 0 puts the point before the first digit, and digitCount is
    // never reached in the loop below, which gives a text without a point.
    const int point = static_cast<int>((state >> 40) % static_cast<uint64_t>(digitCount + 1));
    for (int digit = 0; digit < digitCount; ++digit) {
      if (digit == point) text += '.';
      text += static_cast<char>('0' + digits % 10);
      digits /= 10;
    }
    texts.push_back(text);
  }
  for (const std::string &text : texts) {
    const double expected = std::strtod(text.c_str(), nullptr);
    const double value = VKParseDouble(text.c_str());
    // Bytes are compared because == would treat 0 and -0 as equal and a NaN as different from
    // itself.
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text;
  }
}

TEST(VKNumberParse, ParseIntReadsDecimalsAndKeepsTo32Bits) {
  struct Case {
    const char *text;
    int32_t value;
  };
  // "3000000000" fits a long long and is then clamped to INT32_MAX. The 20-digit negative exceeds
  // even that type, so strtoll_l gives its minimum, which is clamped to INT32_MIN.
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
    // Starts at -1 so that the 0 expected for "x12" must have been written by the call.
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
  // The count starts after blanks and sign, so "12345" with 3 gives 123, and a negative count
  // reads no digit and gives 0.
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
  // Shows that the German locale is really in force: atof stops at the '.', so the checks below
  // would fail for a reader that followed the process locale.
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
