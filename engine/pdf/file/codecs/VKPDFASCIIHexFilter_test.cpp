/*
 * Checks the hex decoder from encoded text to the bytes and final result, and its digit function
 * alone. Every case must finish with the end of data, since decode itself never marks a failure.
 */
#include "engine/pdf/file/codecs/VKPDFASCIIHexFilter.h"

#include <gtest/gtest.h>

#include "engine/pdf/file/codecs/VKPDFDecoderTesting.h"

using ardix::testing::ChunkedSource;
using ardix::testing::ReadAll;

namespace {

TEST(VKPDFASCIIHexFilter, DecodesPairsSkippingOtherBytes) {
  // In "41 6a 7>" the lone 7 gives 7 * 16 + 0 = 0x70; in "zz4g1>" the digits 4 and 1 still pair up
  // across the skipped "g".
  const std::pair<const char *, std::string> cases[] = {
      {"41 6a>", "\x41\x6a"},
      {"41 6a 7>", "\x41\x6a\x70"},
      {"4\n1\t6 A\r\n7", "\x41\x6a\x70"},
      {"", ""},
      {">", ""},
      {"zz4g1>", "\x41"},
      // ">" ends the data; what follows it (here from a /Length that is too
      // long) is not decoded.
      {"41>\nendstream", "\x41"},
  };
  for (const auto &[encoded, decoded] : cases) {
    ChunkedSource source(encoded, 1);
    auto decoder = VKPDFASCIIHexFilterCreate(&source, false);
    ASSERT_NE(decoder, nullptr);
    auto output = ReadAll(decoder.get());
    EXPECT_EQ(output.bytes, decoded) << encoded;
    EXPECT_EQ(output.result, kVKPDFEndOfData) << encoded;
  }
}

TEST(VKPDFASCIIHexFilter, Digits) {
  EXPECT_EQ(VKPDFASCIIHexDigit('0'), 0);
  EXPECT_EQ(VKPDFASCIIHexDigit('9'), 9);
  EXPECT_EQ(VKPDFASCIIHexDigit('a'), 10);
  EXPECT_EQ(VKPDFASCIIHexDigit('F'), 15);
  EXPECT_EQ(VKPDFASCIIHexDigit('g'), -1);
  EXPECT_EQ(VKPDFASCIIHexDigit('>'), -1);
}

}  // namespace
