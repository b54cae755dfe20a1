#include "platform/text/Hyphenation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace ardix::platform {
namespace {

// Words break where the patterns allow, whatever their case, with at least
// two letters on either side; short words and words with other characters
// stay whole.
TEST(Hyphenation, PointsFollowThePatterns) {
  const std::vector<size_t> points = HyphenationPoints(u"internationalization");
  if (points.empty()) GTEST_SKIP() << "no hyphenation patterns (hyphen-en-us)";
  EXPECT_NE(std::find(points.begin(), points.end(), 13u), points.end()) << "international-";
  for (const size_t point : points) {
    EXPECT_GE(point, 2u);
    EXPECT_LE(point, 18u);
  }
  EXPECT_EQ(HyphenationPoints(u"INTERNATIONALIZATION"), points);
  EXPECT_EQ(HyphenationPoints(u"Internationalization"), points);
  EXPECT_FALSE(HyphenationPoints(u"hyphenation").empty());
  const std::u16string_view wholes[] = {u"word",         u"",       u"e-mail", u"hyphen1ation",
                                        u"hyphen ation", u"a\u00e9"};
  for (size_t index = 0; index < std::size(wholes); ++index)
    EXPECT_TRUE(HyphenationPoints(wholes[index]).empty()) << index;
  // A word past libhyphen's length stays whole, a lone surrogate too.
  EXPECT_TRUE(HyphenationPoints(std::u16string(150, u'a')).empty());
  std::u16string lone = u"hyphen";
  lone += static_cast<char16_t>(0xD800);
  lone += u"ation";
  EXPECT_TRUE(HyphenationPoints(lone).empty());
}

}  // namespace
}  // namespace ardix::platform
