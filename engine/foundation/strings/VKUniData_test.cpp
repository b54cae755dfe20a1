/*
 * Checks both conversions against each other on texts up to four-byte characters, then on
 * malformed, long and null input. The two helpers also check the element size and the final 0 on
 * each call.
 */
#include "engine/foundation/strings/VKUniData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string decoded(const char *text) {
  VKRef<VKData> data = VKRef<VKData>::adopt(VKUTF8ToUniData(text));
  EXPECT_EQ(data->elementSize(), 2);
  auto *units = reinterpret_cast<const char16_t *>(data->bytes());
  EXPECT_EQ(units[data->count() - 1], 0);
  // The length comes from the count, not from a search for 0, so a stray early 0 would show as a
  // difference.
  return std::u16string(units, data->count() - 1);
}

std::string encoded(const std::u16string &units) {
  VKRef<VKData> data =
      VKRef<VKData>::adopt(VKUniToUTF8Data(units.data(), static_cast<int64_t>(units.size())));
  EXPECT_EQ(data->elementSize(), 1);
  auto *bytes = reinterpret_cast<const char *>(data->bytes());
  EXPECT_EQ(bytes[data->count() - 1], 0);
  return std::string(bytes, data->count() - 1);
}

TEST(VKUniData, UTF8AndUTF16RoundTripBeyondTheBasicPlane) {
  struct Case {
    std::string bytes;
    std::u16string units;
  };
  const Case cases[] = {
      {"", u""},
      {"Cyan", u"Cyan"},
      {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"a\xF4\x8F\xBF\xBD"
       "b",
       u"a\xDBFF\xDFFD"
       u"b"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(decoded(c.bytes.c_str()), c.units) << c.bytes;
    EXPECT_EQ(encoded(c.units), c.bytes) << c.bytes;
  }
}

TEST(VKUniData, LoneSurrogatesAndMalformedBytes) {
  EXPECT_EQ(encoded(u"a\xD83D"
                    u"b\xDE00"),
            "ab");
  // The explicit length of 5 keeps the 0 inside the string; conversion must stop there and drop
  // "cd".
  EXPECT_EQ(encoded(std::u16string(u"ab\0cd", 5)), "ab");
  EXPECT_EQ(decoded("\xE2\x82"
                    "A"),
            u"\x0082"
            u"A");
  // Many more three-byte characters than the initial room holds.
  std::u16string euros(500, u'\u20AC');
  std::string bytes;
  for (int index = 0; index < 500; ++index) bytes += "\xE2\x82\xAC";
  // The 1501 bytes needed exceed the 2 x 500 + 64 = 1064 requested at construction.
  EXPECT_EQ(encoded(euros), bytes);
  EXPECT_EQ(decoded(bytes.c_str()), euros);
}

TEST(VKUniData, NullInput) {
  EXPECT_EQ(decoded(nullptr), u"");
  VKRef<VKData> data = VKRef<VKData>::adopt(VKUniToUTF8Data(nullptr, 4));
  // The count of 4 is ignored for null units, leaving only the final 0 byte.
  EXPECT_EQ(data->count(), 1);
  EXPECT_EQ(VKUniLength(nullptr), 0);
  EXPECT_EQ(VKUniLength(u"abc"), 3);
}

}  // namespace
