/*
 * Pins down the limits of the fixed-buffer string functions: where a copy or an append stops,
 * which sign a comparison gives, and which odd inputs the predicates refuse. The cap tests fill a
 * buffer to just below 1024 bytes and then add text that does not fit. The others run small tables
 * of cases, with the inputs printed when one fails.
 */
#include "engine/foundation/strings/VKCString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VKCString, CopyMaxAndCatStopAtTheCap) {
  std::string longText(2000, 'x');
  char buffer[kVKCStringBufferSize + 8];
  VKStrCopyMax(buffer, longText.c_str());
  EXPECT_EQ(VKStrLen(buffer), 1024);

  std::string base(1020, 'a');
  VKStrCopy(buffer, base.c_str());
  VKStrCat(buffer, "0123456789");
  // 1020 bytes leave room for 4, so "0123" is taken and the rest dropped.
  EXPECT_EQ(std::string(buffer), base + "0123");

  // A full destination stays unchanged.
  VKStrCat(buffer, "more");
  EXPECT_EQ(VKStrLen(buffer), 1024);
}

TEST(VKCString, CapsEndOnACharacterBoundary) {
  // 1022 bytes then a 3-byte character: only 2 bytes of room are left.
  std::string text = std::string(1022, 'a') + "\xE2\x82\xAC" + "b";
  char buffer[kVKCStringBufferSize];
  VKStrCopyMax(buffer, text.c_str());
  EXPECT_EQ(std::string(buffer), std::string(1022, 'a'));

  VKStrCopy(buffer, std::string(1021, 'a').c_str());
  // The room is 3 bytes: the first character takes 2, and the 4-byte one behind it is left out
  // whole instead of giving up one byte.
  VKStrCat(buffer, "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(std::string(buffer), std::string(1021, 'a') + "\xC3\xA9");
}

TEST(VKCString, ComparisonsGiveOneWhenTheFirstSortsFirst) {
  struct Case {
    const char *a;
    const char *b;
    int exact;
    int ignoringCase;
  };
  // The 0xE9 row holds only if bytes compare as unsigned, where 0xE9 is above 'z' (0x7A). In the
  // last row 'a' (0x61) sorts after 'A' (0x41), and folding makes the two equal.
  const Case cases[] = {
      {"abc", "abd", 1, 1},  {"abd", "abc", -1, -1}, {"ab", "abc", 1, 1},
      {"abc", "ab", -1, -1}, {"abc", "abc", 0, 0},   {"ABC", "abc", 1, 0},
      {"", "", 0, 0},        {"\xE9", "z", -1, -1},  {"a_", "A_", -1, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(VKStrCompare(c.a, c.b), c.exact) << c.a << " / " << c.b;
    EXPECT_EQ(VKStrCaseCompare(c.a, c.b), c.ignoringCase) << c.a << " / " << c.b;
  }
}

TEST(VKCString, Equality) {
  EXPECT_TRUE(VKStrEqual("Cyan", "cyan", true));
  EXPECT_FALSE(VKStrEqual("Cyan", "cyan", false));
  EXPECT_FALSE(VKStrEqual("Cyan", "Cyans", true));
  // Only ASCII letters fold.
  EXPECT_FALSE(VKStrEqual("\xC3\xA9", "\xC3\x89", true));
  // The given lengths decide, not the 0 in the middle, so the letters behind it are compared too.
  EXPECT_TRUE(VKBytesEqual("a\0b", "A\0B", 3, 3, true));
  EXPECT_FALSE(VKBytesEqual("ab", "ab", 2, 1, false));
  EXPECT_EQ(VKStrLength64("four"), 4);
  EXPECT_EQ(VKStrLength64(nullptr), 0);
}

TEST(VKCString, HasPrefix) {
  EXPECT_TRUE(VKHasPrefix("Helvetica-Bold", "helvetica", true));
  EXPECT_FALSE(VKHasPrefix("Helvetica-Bold", "helvetica", false));
  EXPECT_TRUE(VKHasPrefix("Helvetica-Bold", "Helvetica", false));
  // The text ends inside the prefix, which must count as a mismatch.
  EXPECT_FALSE(VKHasPrefix("Helv", "Helvetica", true));
  EXPECT_FALSE(VKHasPrefix("Helvetica", "", false));
  EXPECT_FALSE(VKHasPrefix("Helvetica", nullptr, false));
}

TEST(VKCString, IsNumberString) {
  struct Case {
    const char *text;
    bool number;
  };
  const Case cases[] = {{"12.5", true}, {"12.", false}, {"-3", true},   {"1,000", true},
                        {"", false},    {"-", false},   {"1e5", false}, {"7", true}};
  for (const Case &c : cases) EXPECT_EQ(VKIsNumberString(c.text), c.number) << c.text;
}

}  // namespace
