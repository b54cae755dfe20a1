/*
 * Runs the caret code lookup over known codes, near misses and null.
 */
#include "engine/foundation/strings/VKSpecialCharCode.h"

#include <gtest/gtest.h>

namespace {

TEST(VKSpecialCharCode, WholeTextLookup) {
  struct Case {
    const char *text;
    int code;
  };
  // The -1 rows miss a code by case, a trailing space or missing characters.
  const Case cases[] = {
      {"^S", 0},  {"^p", 9},   {"^>", 12}, {"^&gt;", 12}, {"^x", 15},
      {"^P", -1}, {"^p ", -1}, {"", -1},   {"^", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(VKSpecialCharCode(c.text), c.code) << c.text;
  EXPECT_EQ(VKSpecialCharCode(nullptr), -1);
}

}  // namespace
