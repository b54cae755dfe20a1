/*
 * Pins down the number parsers: how much of a text they read, what they give for text without a
 * number, and how they treat overflow. Most tests run tables of texts and expected values. The
 * last one switches the process to a decimal-comma locale through a guard object, to show that
 * parsing and formatting keep using the point.
 */
#include "engine/foundation/VKNumberParse.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/foundation/VKCString.h"
#include "engine/foundation/VKNumberFormat.h"

namespace {

TEST(VKNumberParse, ParseDoubleReadsTheLongestNumericPrefix) {
  struct Case {
    const char *text;
    double value;
  };
  // Reading stops at the first character that cannot continue the number: "1,5" gives 1, and "+-2"
  // gives 0 because the second sign comes before any digit. An overflowing exponent gives
  // infinity.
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
  // Values outside 32 bits are clamped, not wrapped: 3000000000 gives 2147483647.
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
    // Preset to a value no case expects, so "x12" shows that 0 is really written.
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
  // Further fraction digits are dropped, not rounded: 2.71828 gives 2.718. The count limits the
  // characters read, so "12345" with 3 gives 123, and a negative count gives 0.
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
  // A character that is no hex digit counts as 0 in its half of the byte.
  EXPECT_EQ(VKHexPairToByte('g', '1'), 0x01);
  EXPECT_TRUE(VKIsHexDigit(u'9'));
  EXPECT_TRUE(VKIsHexDigit(u'c'));
  EXPECT_FALSE(VKIsHexDigit(u'G'));
  EXPECT_FALSE(VKIsHexDigit(0xFF10));  // full-width digit zero
}

// Switches the numeric locale to German (decimal comma) for its lifetime,
// compiling that locale into a temporary folder when the system lacks it.
class GermanNumericLocale {
 public:
  GermanNumericLocale() {
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
      active_ = true;
      return;
    }
    // The process id keeps test processes running at the same time out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("ardix-locale-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    std::string command =
        "localedef -i de_DE -f UTF-8 -c '" + folder_.string() + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
    // Must be set before the next setlocale call, which searches this folder for the compiled
    // locale.
    setenv("LOCPATH", folder_.c_str(), 1);
    active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  }
  ~GermanNumericLocale() {
    std::setlocale(LC_NUMERIC, "C");
    // Empty when the system had the locale; then there is neither a variable nor a folder to undo.
    if (!folder_.empty()) {
      unsetenv("LOCPATH");
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }
  bool active() const { return active_; }

 private:
  std::filesystem::path folder_;
  bool active_ = false;
};

TEST(VKNumberParse, ParsingAndFormattingIgnoreTheProcessLocale) {
  GermanNumericLocale german;
  if (!german.active()) GTEST_SKIP() << "no German locale available";
  // Proves that the switch took effect: atof stops at the point and gives 2. Without this the
  // checks below could pass under the C locale.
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
