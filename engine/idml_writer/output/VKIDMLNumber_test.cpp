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
    {-std::numeric_limits<double>::infinity(), "0"},
    {-std::numeric_limits<double>::quiet_NaN(), "0"},
    {-std::numeric_limits<double>::denorm_min(), "-4.940656458412465e-324"},
    {1000000000000000.5, "1000000000000000"},
    {1000000000000001.5, "1000000000000002"},
    {0.0001, "0.0001"},
    {0.00001, "1e-05"},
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

// Whether the number printer writes value as the general form does at that
// precision; a failure names both texts.
bool printsAsGeneralText(int precision, double value) {
  char text[kVKIDMLNumberTextSize];
  VKFormatIDMLNumberInto(precision, value, text);
  const std::string expected = generalText(precision, value);
  if (expected == text) return true;
  ADD_FAILURE() << precision << " digits of " << std::hexfloat << value << ": " << text
                << " instead of " << expected;
  return false;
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
      if (!printsAsGeneralText(precision, value)) return;
    }
  }
}

// The sixteen digits are printed in two groups of eight, and trailing
// zeros are counted over both: values of every count of significant digits
// (the last digit in either group, or on the boundary between them), at
// every place of the decimal point the fixed form has, including those
// where the zeros would reach into the whole part.
TEST(VKFormatIDMLNumber, TrailingZerosOfEitherDigitGroupMatchTheGeneralForm) {
  std::mt19937_64 random(53);
  std::vector<double> values;
  for (int digits = 1; digits <= 17; ++digits) {
    for (int point = -6; point <= 16; ++point) {
      for (int sample = 0; sample < 20; ++sample) {
        // A whole number of that many digits, its last one not zero.
        double whole = static_cast<double>(1 + random() % 9);
        for (int more = 1; more < digits; ++more) {
          whole = whole * 10 + static_cast<double>(random() % 10);
        }
        if (std::fmod(whole, 10) == 0) whole += 1;
        const double value = whole * std::pow(10.0, point - digits + 1);
        values.push_back(value);
        values.push_back(std::nextafter(value, 0.0));
      }
    }
  }
  for (const int precision : {16, 12, 9, 8, 7, 1}) {
    for (const double value : values) {
      if (!printsAsGeneralText(precision, value) || !printsAsGeneralText(precision, -value)) {
        return;
      }
    }
  }
}

// The exact integer way rounds by one or two digits past the last printed
// one and the bits below them: halves that are exact (to the even digit)
// or just above, in both cases; values on either side of each power of ten
// (where the count of whole digits changes, and the fixed form begins or
// ends); the smallest and largest magnitudes it takes and their
// neighbours; and multiples of a power of two, as page coordinates often
// are.
TEST(VKFormatIDMLNumber, RoundingEdgesMatchTheGeneralForm) {
  std::vector<double> values = {1000000000000000.5,
                                1000000000000001.5,
                                1000000000000000.625,
                                1000000000000000.375,
                                1000000000000000.125,
                                1125899906842623.5,
                                562949953421311.75,
                                999999999999999.5,
                                99999999999999.99,
                                0.00012345678901234567,
                                0.0009999999999999999,
                                0.00099999999999999995,
                                std::ldexp(1.0, -67),
                                std::ldexp(1.0, -68),
                                std::ldexp(1.9, -67),
                                std::ldexp(1.0, -120),
                                std::ldexp(1.0, -121),
                                std::ldexp(1.0, 52) - 0.5,
                                std::ldexp(1.0, 53) - 1,
                                std::ldexp(1.0, -1074),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max()};
  for (int power = -8; power <= 18; ++power) {
    const double ten = std::pow(10.0, power);
    for (const double value : {ten, std::nextafter(ten, 0.0), std::nextafter(ten, 1e300),
                               std::nextafter(std::nextafter(ten, 0.0), 0.0)}) {
      values.push_back(value);
    }
  }
  std::mt19937_64 random(43);
  for (int index = 0; index < 20000; ++index) {
    const auto whole = static_cast<double>(random() % (uint64_t{1} << (1 + index % 52)));
    values.push_back(std::ldexp(whole + 0.5, -static_cast<int>(random() % 24)));
    values.push_back(std::ldexp(whole, -static_cast<int>(random() % 60)));
  }
  for (const int precision : {16, 15, 12, 6, 2, 1}) {
    for (const double magnitude : values) {
      // Zero prints as "0" without a sign (a case above), not as the
      // general form's "-0".
      if (magnitude == 0) continue;
      for (const double value : {magnitude, -magnitude}) {
        if (!printsAsGeneralText(precision, value)) return;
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
