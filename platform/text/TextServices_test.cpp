/*
 * Checks case mapping, including characters whose full mapping would change the length, and word
 * counts for empty, blank, mixed and ideographic text.
 */
#include "platform/text/TextServices.h"

#include <gtest/gtest.h>

namespace ardix::platform {
namespace {

TEST(TextServices, CaseMappingKeepsTheLength) {
  EXPECT_EQ(UpperCaseKeepingLength(u"stra\u00dfe \u00e9t\u00e9"), u"STRA\u00dfE \u00c9T\u00c9");
  // Full lower-casing of U+0130 would give an i and a combining dot, two units for one.
  EXPECT_EQ(LowerCaseKeepingLength(u"\u0130STANBUL ABC"), u"istanbul abc") << "the simple mapping";
  // A character outside the Basic Multilingual Plane maps as one: Deseret.
  EXPECT_EQ(UpperCaseKeepingLength(u"\U00010428"), u"\U00010400");
  EXPECT_TRUE(IsLowerCaseLetter(U'e'));
  EXPECT_FALSE(IsLowerCaseLetter(U'E'));
  EXPECT_FALSE(IsLowerCaseLetter(U'1'));
}

TEST(TextServices, WordsAreCountedByWordBreaks) {
  EXPECT_EQ(CountWords(u""), 0);
  EXPECT_EQ(CountWords(u"  \r\t"), 0);
  // The four are Hello, wörld, It's and 2024.
  EXPECT_EQ(CountWords(u"Hello, w\u00f6rld! It's 2024."), 4);
  EXPECT_EQ(CountWords(u"\u65e5\u672c\u8a9e"), 1) << "ideographs without a dictionary";
}

}  // namespace
}  // namespace ardix::platform
