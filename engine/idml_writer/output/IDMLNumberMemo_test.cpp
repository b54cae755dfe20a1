#include "engine/idml_writer/output/IDMLNumberMemo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

// Kept texts must be the printer's own whatever was kept before: the first
// look-ups (every slot starts with zero's text), both zeros (other bits,
// the same text), numbers whose texts are too long to keep, and many more
// numbers than slots, written over and over in an order that reuses each
// slot for other numbers.
TEST(IDMLNumberMemo, GivesThePrintersTextsWhateverItKept) {
  std::vector<double> values = {0.0,
                                -0.0,
                                1,
                                -1,
                                0.5,
                                612,
                                127.50194552529183,
                                -0.0001234567890123456,
                                -1.234567890123456e-300,
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::infinity()};
  std::mt19937_64 random(47);
  for (int index = 0; index < 5000; ++index) {
    values.push_back(static_cast<double>(random() % 1000000) / 1000.0);
    values.push_back(std::ldexp(static_cast<double>(random() >> 11), -60) - 1000);
  }
  auto memo = std::make_unique<IDMLNumberMemo>();
  for (int round = 0; round < 3; ++round) {
    for (size_t index = 0; index < values.size(); ++index) {
      // Every round another order: forwards, backwards, in strides of two.
      const size_t at = round == 0   ? index
                        : round == 1 ? values.size() - 1 - index
                                     : (index * 2 + 1) % values.size();
      const double value = values[at];
      char expected[kVKIDMLNumberTextSize];
      const int32_t expectedLength = VKFormatIDMLNumberInto(kVKIDMLNumberDigits, value, expected);
      for (int again = 0; again < 2; ++again) {
        char text[kVKIDMLNumberTextSize];
        const int32_t length = memo->formatInto(value, text);
        ASSERT_EQ(length, expectedLength) << value;
        ASSERT_STREQ(text, expected) << value;
      }
    }
  }
}

}  // namespace
