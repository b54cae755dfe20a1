#include "engine/idml_writer/output/VKIDMLNumber.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "testing/GermanNumericLocale.h"

namespace {

struct NumberCase {
  double value;
  const char *text;
};

const NumberCase kNumberCases[] = {
    {72, "72"},
    {0.5, "0.5"},
    {1.0 / 3.0, "0.3333333333333333"},
    {0.30000000000000004, "0.3"},
    {1e-20, "9.999999999999999e-21"},
    {1.5e-20, "1.5e-20"},
    {1e11, "100000000000"},
    {1e21, "1e+21"},
    {-0.0, "0"},
    {0, "0"},
    {1, "1"},
    {-1, "-1"},
    {12, "12"},
    {0.1, "0.1"},
    {612, "612"},
    {2.5, "2.5"},
    {-2.25, "-2.25"},
    {127.50194552529183, "127.5019455252918"},
    {std::numeric_limits<double>::quiet_NaN(), "0"},
    {std::numeric_limits<double>::infinity(), "0"},
};

// The general form ("%.*g") with trailing fraction zeros and a bare
// decimal point removed: what the writer's text must be.
std::string generalText(int precision, double value) {
  char general[kVKIDMLNumberTextSize + 16];
  const auto result = std::to_chars(general, general + sizeof general, value,
                                    std::chars_format::general, precision);
  std::string expected(general, result.ptr);
  if (const size_t separator = expected.find('.');
      separator != std::string::npos && expected.find('e') == std::string::npos) {
    expected.erase(expected.find_last_not_of('0') + 1);
    if (expected.back() == '.') expected.pop_back();
  }
  return expected;
}

void expectNumberTexts() {
  for (const NumberCase &test : kNumberCases) {
    SCOPED_TRACE(test.text);
    EXPECT_EQ(VKFormatIDMLNumber(kVKIDMLNumberDigits, test.value), test.text);
    char text[kVKIDMLNumberTextSize];
    EXPECT_EQ(VKFormatIDMLNumberInto(kVKIDMLNumberDigits, test.value, text),
              static_cast<int32_t>(std::strlen(test.text)));
    EXPECT_STREQ(text, test.text);
  }
}

// The longest texts, at the most digits, fit the buffer with their zero.
TEST(VKFormatIDMLNumber, LongestTextsFitTheBuffer) {
  for (double value : {-1.2345678901234567e-308, -std::numeric_limits<double>::denorm_min(),
                       -std::numeric_limits<double>::max(), -1.0 / 3.0}) {
    char text[kVKIDMLNumberTextSize];
    const int32_t length = VKFormatIDMLNumberInto(99, value, text);
    EXPECT_GT(length, 20) << value;
    EXPECT_LT(length, kVKIDMLNumberTextSize) << value;
    EXPECT_EQ(text, VKFormatIDMLNumber(99, value)) << value;
  }
}

TEST(VKFormatIDMLNumber, ShortestExactText) { expectNumberTexts(); }

// Whole numbers take a shorter way: the text must be the general form's
// own, at every precision, around the limits of digits and of exactness.
TEST(VKFormatIDMLNumber, WholeNumbersMatchTheGeneralForm) {
  const double values[] = {2,
                           -7,
                           10,
                           99,
                           100,
                           -1000,
                           123456,
                           9999999,
                           1e7,
                           -12345678,
                           1e14,
                           999999999999999,
                           1e15,
                           -1e15,
                           1e16,
                           12345678901234567.0,
                           9007199254740992.0,
                           4503599627370497.0,
                           1e300,
                           -2.0e17,
                           65536,
                           5};
  for (const int precision : {1, 2, 3, 6, 15, 16, 17, 40}) {
    for (const double value : values) {
      SCOPED_TRACE(testing::Message() << precision << " digits, " << value);
      char text[kVKIDMLNumberTextSize];
      VKFormatIDMLNumberInto(precision, value, text);
      EXPECT_EQ(text, generalText(precision, value));
    }
  }
}

// Fractions take an exact integer way: its text must be the general form's
// own, at the edges of rounding (halves that go to the even digit, nines
// that carry into a new digit), of the fixed form (exponents -4 and
// precision - 1) and for many values of every kind.
TEST(VKFormatIDMLNumber, FractionsMatchTheGeneralForm) {
  std::vector<double> values = {0.07,
                                0.009,
                                0.069,
                                1e-4,
                                -1.5e-4,
                                9.99999999999999e-5,
                                0.1 + 0.2,
                                1.0 / 3.0,
                                -2.675,
                                9.9999999999999995,
                                9.999999999999998,
                                0.99999999999999994,
                                0.9999999999999999,
                                99999.99999999999,
                                123456789012345.25,
                                123456789012345.75,
                                -123456789012344.5,
                                1234567890123456.5,
                                1234567890123457.5,
                                999999999999999.94,
                                4503599627370495.5,
                                1.0000000000000002,
                                0.5000000000000001,
                                std::ldexp(1.0, -30),
                                std::ldexp(1.0, -60),
                                std::numeric_limits<double>::denorm_min(),
                                127.50194552529183,
                                -0.7275000235125617};
  std::mt19937_64 random(41);
  for (int index = 0; index < 40000; ++index) {
    // Any bit pattern from about 1e-6 to 1e17.
    const uint64_t bits = (uint64_t{1003 + random() % 80} << 52) | (random() >> 12);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(index % 2 == 0 ? value : -value);
    // Short decimals, as coordinates of a page often are, and their
    // neighbours.
    const double decimal = static_cast<double>(random() % 10000000) /
                           std::pow(10.0, static_cast<double>(random() % 8));
    values.push_back(decimal);
    values.push_back(std::nextafter(decimal, 1e300));
  }
  for (const int precision : {16, 15, 12, 6, 1}) {
    for (const double value : values) {
      char text[kVKIDMLNumberTextSize];
      VKFormatIDMLNumberInto(precision, value, text);
      const std::string expected = generalText(precision, value);
      if (expected != text) {
        ADD_FAILURE() << precision << " digits of " << std::hexfloat << value << ": " << text
                      << " instead of " << expected;
        return;
      }
    }
  }
}

TEST(VKFormatIDMLNumber, IgnoresTheProcessLocale) {
  ardix::testing::GermanNumericLocale german;
  if (!german.active()) GTEST_SKIP() << "no German locale available";
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 0.5);
  ASSERT_STREQ(printed, "0,5") << "the process locale should write a decimal comma";
  expectNumberTexts();
}

TEST(VKIDMLFormatHex, LowerCaseThirtyTwoBitPattern) {
  EXPECT_EQ(VKIDMLFormatHex(499), "1f3");
  EXPECT_EQ(VKIDMLFormatHex(0), "0");
  EXPECT_EQ(VKIDMLFormatHex(-1), "ffffffff");
}

}  // namespace
