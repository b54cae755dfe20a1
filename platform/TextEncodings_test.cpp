/*
 * Exercises decoding and the Mac mapping through the public functions. Known samples cover both
 * the iconv route and the program's own tables, a plain ASCII text is run through the full list of
 * available encodings, and further cases pin down what counts as failure.
 */
#include "platform/TextEncodings.h"

#include <gtest/gtest.h>

#include <vector>

namespace ardix::platform {
namespace {

// Takes a vector so that the tests can write the bytes as a braced list; the vector then converts
// to the span that DecodeString expects.
std::optional<std::u16string> decode(std::vector<uint8_t> bytes, StringEncoding encoding) {
  return DecodeString(bytes, encoding);
}

TEST(TextEncodings, SamplesDecodeExactly) {
  struct Sample {
    StringEncoding encoding;
    std::vector<uint8_t> bytes;
    std::u16string text;
  };
  const Sample samples[] = {
      {kStringEncodingMacRoman,
       {0x46, 0x8A, 0x72, 0x67, 0x20, 0x63, 0x61, 0x66, 0x8E},
       u"Färg café"},
      {kStringEncodingWindowsCyrillic, {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}, u"Привет"},
      {kStringEncodingDOSJapanese,
       {0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA, 0x83, 0x65, 0x83, 0x4C, 0x83, 0x58, 0x83, 0x67},
       u"日本語テキスト"},
      {kStringEncodingMacJapanese, {0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA}, u"日本語"},
      // Our own tables.
      {kStringEncodingMacGreek, {0xB0, 0xF5, 0xDC, 0xEE, 0xE1}, u"Αθήνα"},
      {kStringEncodingMacTurkish, {0x41, 0xDB, 0x61, 0x8D}, u"Ağaç"},
      {kStringEncodingMacIcelandic, {0xDE, 0x97, 0x72, 0xDD, 0x75, 0x72}, u"Þórður"},
      {kStringEncodingUTF8, {0xC3, 0xA4}, u"ä"},
  };
  for (const Sample &sample : samples) {
    SCOPED_TRACE(sample.encoding);
    std::optional<std::u16string> text = decode(sample.bytes, sample.encoding);
    // Stops the test here on failure, since the next line dereferences the optional.
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, sample.text);
  }
}

// The byte tells Mac Roman apart from Windows Latin 1, where 0x8A is S with caron.
TEST(TextEncodings, MacRoman8AIsAWithDiaeresis) {
  EXPECT_EQ(decode({0x8A}, kStringEncodingMacRoman), std::u16string(u"\u00E4"));
}

TEST(TextEncodings, EveryAvailableEncodingDecodesASCII) {
  // An assertion rather than an expectation, because front() on an empty span is undefined.
  ASSERT_FALSE(AvailableStringEncodings().empty());
  EXPECT_EQ(AvailableStringEncodings().front(), kStringEncodingMacRoman);
  EXPECT_EQ(SystemStringEncoding(), kStringEncodingMacRoman);
  for (StringEncoding encoding : AvailableStringEncodings()) {
    SCOPED_TRACE(encoding);
    EXPECT_TRUE(IsAvailableStringEncoding(encoding));
    EXPECT_EQ(decode({'L', 'a', 'y', 'e', 'r', ' ', '1'}, encoding), std::u16string(u"Layer 1"));
  }
}

TEST(TextEncodings, InvalidBytesAndUnknownEncodingsGiveNothing) {
  // A lead byte of Shift-JIS with nothing after it.
  EXPECT_FALSE(decode({0x41, 0x93}, kStringEncodingDOSJapanese).has_value());
  // 0xC3 opens a two-byte sequence whose second byte is absent.
  EXPECT_FALSE(decode({0xC3}, kStringEncodingUTF8).has_value());
  // ASCII ends at 0x7F, so 0x80 is refused rather than replaced.
  EXPECT_FALSE(decode({0x80}, kStringEncodingASCII).has_value());
  // Mac Hebrew has a number but no row among the available encodings, so even a plain letter is
  // refused. The mapping test below still accepts it as its own best match.
  EXPECT_FALSE(decode({0x41}, kStringEncodingMacHebrew).has_value());
  EXPECT_FALSE(decode({0x41}, kStringEncodingInvalid).has_value());
  EXPECT_EQ(decode({}, kStringEncodingMacRoman), std::u16string());
}

TEST(TextEncodings, NearestMacEncodings) {
  struct Case {
    StringEncoding encoding;
    bool known;
    StringEncoding best;
    StringEncoding alternate;
  };
  const Case cases[] = {
      {kStringEncodingMacHebrew, true, kStringEncodingMacHebrew, kStringEncodingInvalid},
      {kStringEncodingMacGaelic, true, kStringEncodingMacGaelic, kStringEncodingMacRoman},
      {kStringEncodingWindowsCyrillic, true, kStringEncodingMacCyrillic, kStringEncodingInvalid},
      {kStringEncodingDOSNordic, true, kStringEncodingMacRoman, kStringEncodingMacRoman},
      {0x7777, false, kStringEncodingInvalid, kStringEncodingInvalid},
  };
  for (const Case &testCase : cases) {
    SCOPED_TRACE(testCase.encoding);
    // Zero is the number of Mac Roman, not the invalid value, so the row for 0x7777 passes only if
    // the function writes both outputs when it fails.
    StringEncoding best = 0;
    StringEncoding alternate = 0;
    EXPECT_EQ(NearestMacTextEncodings(testCase.encoding, &best, &alternate), testCase.known);
    EXPECT_EQ(best, testCase.best);
    EXPECT_EQ(alternate, testCase.alternate);
  }
}

}  // namespace
}  // namespace ardix::platform
