#include "engine/foundation/strings/VKUnicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string encoded(uint32_t codePoint) {
  char bytes[kVKUTF8MaxCharLength + 1];
  int length = VKEncodeUTF8Char(codePoint, bytes);
  EXPECT_EQ(bytes[length], 0);
  return std::string(bytes, length);
}

std::vector<uint32_t> decodedValues(const char *text) {
  std::vector<uint32_t> values;
  int64_t position = 0;
  while (text[position] != 0) values.push_back(VKDecodeUTF8Char(text, &position));
  return values;
}

TEST(VKUnicode, EncodeUTF8CharFollowsTheEncodingRanges) {
  struct Case {
    uint32_t codePoint;
    std::string bytes;
  };
  const Case cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFE, "\xEF\xBF\xBE"},
      {0xFFFF, ""},
      {0xD800, ""},
      {0xDFFF, ""},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFE, "\xF4\x8F\xBF\xBE"},
      {0x10FFFF, ""},
      {0x110000, ""},
  };
  for (const Case &c : cases) EXPECT_EQ(encoded(c.codePoint), c.bytes) << std::hex << c.codePoint;
}

TEST(VKUnicode, DecodeUTF8CharIsLenientWithMalformedSequences) {
  struct Case {
    const char *text;
    std::vector<uint32_t> values;
  };
  const Case cases[] = {
      {"A\xC3\xA9", {0x41, 0xE9}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      // A sequence cut short gives what it has read, then the next byte.
      {"\xE2\x82"
       "A",
       {0x02 * 64 + 0x02, 0x41}},
      // A stray continuation byte starts at itself + 0x40 and takes one more.
      {"\x80"
       "A",
       {0xC0, 0x41}},
      {"\x80\x81", {0xC0 * 64 + 0x01}},
  };
  for (const Case &c : cases) EXPECT_EQ(decodedValues(c.text), c.values) << c.text;
}

TEST(VKUnicode, UTF16PairsRoundTrip) {
  char16_t units[2];
  ASSERT_EQ(VKEncodeUTF16Char(0x1F600, units), 2);
  EXPECT_EQ(units[0], 0xD83D);
  EXPECT_EQ(units[1], 0xDE00);
  int64_t index = 0;
  EXPECT_EQ(VKDecodeUTF16Char(units, 2, &index), 0x1F600u);
  EXPECT_EQ(index, 2);

  // A high surrogate at the end of the range stays alone.
  index = 0;
  EXPECT_EQ(VKDecodeUTF16Char(units, 1, &index), 0xD83Du);
  EXPECT_EQ(index, 1);
  const char16_t reversed[] = {0xDE00, 0xD83D};
  index = 0;
  EXPECT_EQ(VKDecodeUTF16Char(reversed, 2, &index), 0xDE00u);
}

TEST(VKUnicode, CutLengthsNeverSplitACharacter) {
  // "ab" then a 4-byte character at 2 ... 5.
  const char text[] = "ab\xF0\x9F\x98\x80z";
  const int64_t expected[] = {0, 1, 2, 2, 2, 2, 6};
  for (int64_t limit = 0; limit < 7; ++limit) {
    EXPECT_EQ(VKUTF8CutLength(text, limit), expected[limit]) << limit;
  }
  // Continuation bytes that follow a complete character or plain text belong
  // to nothing: the cut stays at the limit.
  EXPECT_EQ(VKUTF8CutLength("\xC3\xA9\x80\x80", 3), 3);
  EXPECT_EQ(VKUTF8CutLength("a\x80\x80\x80\x80\x80", 5), 5);

  const char16_t units[] = {u'a', 0xD83D, 0xDE00, u'b'};
  EXPECT_EQ(VKUTF16CutLength(units, 1), 1);
  EXPECT_EQ(VKUTF16CutLength(units, 2), 1);
  EXPECT_EQ(VKUTF16CutLength(units, 3), 3);
}

}  // namespace
