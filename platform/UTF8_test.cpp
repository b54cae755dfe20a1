#include "platform/UTF8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ardix::platform::AppendUTF8;
using ardix::platform::ASCIILowerCase;
using ardix::platform::IsValidUTF8;
using ardix::platform::UTF8SequenceLength;

TEST(UTF8, AcceptsShortestFormsUpToTheLastCodePoint) {
  struct Case {
    std::string text;
    size_t firstLength;  // of the sequence at 0
    bool valid;
  };
  const Case cases[] = {
      {"", 0, true},
      {"a\xE2\x82\xAC", 1, true},      // a, euro sign
      {"\xF0\x9F\x98\x80", 4, true},   // outside the basic plane
      {"\xF4\x8F\xBF\xBF", 4, true},   // U+10FFFF
      {"\xC0\x80", 0, false},          // overlong NUL
      {"\xE0\x80\xAF", 0, false},      // overlong slash
      {"\xED\xA0\x80", 0, false},      // surrogate
      {"\xF4\x90\x80\x80", 0, false},  // past U+10FFFF
      {"\xE2\x82", 0, false},          // cut
      {"\x80", 0, false},              // stray continuation byte
      {"\xC3\xA9\xFF", 2, false},      // good, then a byte never used
  };
  for (const Case &test : cases) {
    EXPECT_EQ(UTF8SequenceLength(test.text, 0), test.firstLength) << test.text;
    EXPECT_EQ(IsValidUTF8(test.text), test.valid) << test.text;
  }
  EXPECT_EQ(UTF8SequenceLength("ab", 2), 0u);
}

TEST(UTF8, AppendWritesShortestFormsAndReplacesWhatIsNoCharacter) {
  const struct {
    char32_t code;
    const char *bytes;
  } cases[] = {
      {U'A', "A"},
      {0xE9, "\xC3\xA9"},
      {0x20AC, "\xE2\x82\xAC"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0xD800, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto &test : cases) {
    std::string out;
    AppendUTF8(out, test.code);
    EXPECT_EQ(out, test.bytes) << static_cast<uint32_t>(test.code);
    EXPECT_TRUE(IsValidUTF8(out));
  }
}

// Only A-Z change: multi-byte sequences (here "É" and the dotted "İ") stay
// whole whatever the locale, so a lowered UTF-8 name stays valid UTF-8.
TEST(UTF8, ASCIILowerCaseLowersOnlyASCIILetters) {
  const struct {
    std::string text, lowered;
  } cases[] = {
      {"IDML", "idml"},
      {"Ardix-URL_2", "ardix-url_2"},
      {"\xC3\x89"
       "COLE",
       "\xC3\x89"
       "cole"},
      {"\xC4\xB0"
       "I",
       "\xC4\xB0"
       "i"},
      {"", ""},
  };
  for (const auto &entry : cases) {
    EXPECT_EQ(ASCIILowerCase(entry.text), entry.lowered) << entry.text;
    EXPECT_TRUE(IsValidUTF8(ASCIILowerCase(entry.text)));
  }
}

}  // namespace
