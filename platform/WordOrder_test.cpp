// The word comparison that text-extraction tests use against pdftotext.

#include "testing/WordOrder.h"

#include <gtest/gtest.h>

namespace {

using ardix::testing::comparisonWords;
using ardix::testing::wordsInOrder;

// Braces around the two iterators still pick the range constructor, because a pointer to a
// literal's pointer cannot turn into a std::u32string. Each literal is copied, so the result does
// not depend on the list's lifetime.
std::vector<std::u32string> words(std::initializer_list<const char32_t *> list) {
  return {list.begin(), list.end()};
}

// Each row gives UTF-8 bytes and the words expected from them. Literals are split after an escape
// such as \x83 because a following hex digit, here the c of "cient", would be read as part of the
// escape.
TEST(WordOrder, NormalisesBothSidesAlike) {
  const struct {
    const char *text;
    std::vector<std::u32string> expected;
  } cases[] = {
      {"e\xEF\xAC\x83"
       "cient",
       words({U"efficient"})},  // ligature U+FB03
      {"co\xC2\xAD"
       "operate",
       words({U"cooperate"})},  // soft hyphen
      {"inter-\nnational  law", words({U"international", U"law"})},
      {"inter\xC2\xAD\nnational", words({U"international"})},  // soft hyphen drawn at a line end
      {"well - known", words({U"well", U"-", U"known"})},
      {"Title . . . . . 12", words({U"Title", U".", U"12"})},
      {"Title.........12", words({U"Title", U".", U"12"})},
      {"a~b \t\n c", words({U"ab", U"c"})},
      {"end.", words({U"end."})},
      {"\xE2\x80\xAB\xD7\x90\xD7\x91\xE2\x80\xAC x",
       words({U"\u05D0\u05D1", U"x"})},                               // RLE ... PDF
      {"\xE3\x81\x82\n\xE3\x81\x84", words({U"\u3042", U"\u3044"})},  // vertical: one per line
      {"\xE6\xA0\xAA(1301)", words({U"\u682A", U"(1301)"})},
  };
  for (const auto &test : cases) EXPECT_EQ(comparisonWords(test.text), test.expected) << test.text;
}

// Every score is a share of the reference, the second argument, so the order of the arguments
// matters.
TEST(WordOrder, CountsTheReferenceWordsHeldInOrder) {
  const auto reference = words({U"a", U"b", U"c", U"d"});
  EXPECT_DOUBLE_EQ(wordsInOrder(reference, reference), 1.0);
  // With b and a exchanged, three of the four reference words can still be read in order (b c d,
  // or a c d): 3 / 4 = 0.75.
  EXPECT_DOUBLE_EQ(wordsInOrder(words({U"b", U"a", U"c", U"d"}), reference), 0.75);
  EXPECT_DOUBLE_EQ(wordsInOrder({}, reference), 0.0);
  // An empty reference has no word to miss and scores 1, whatever the other side holds; there is
  // no division by its zero length to rely on.
  EXPECT_DOUBLE_EQ(wordsInOrder(reference, {}), 1.0);
}

}  // namespace
