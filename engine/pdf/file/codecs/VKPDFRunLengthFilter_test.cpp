#include "engine/pdf/file/codecs/VKPDFRunLengthFilter.h"

#include <gtest/gtest.h>

#include "engine/pdf/file/codecs/VKPDFDecoderTesting.h"

using ardix::testing::ChunkedSource;
using ardix::testing::ReadAll;

namespace {

TEST(VKPDFRunLengthFilter, DecodesRuns) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string("\x02"
                   "abc"
                   "\xfd"
                   "x"
                   "\x80",
                   7),
       "abcxxxx"},
      // 128 ends the data: bytes after it are not decoded.
      {std::string("\x02"
                   "abc"
                   "\x80"
                   "\x01"
                   "zz",
                   8),
       "abc"},
      // Longest runs: 128 literal bytes, 128 repeats.
      {std::string("\x7f") + std::string(128, 'q') + "\x81r",
       std::string(128, 'q') + std::string(128, 'r')},
      // The source ends inside a literal run and before a repeat byte.
      {std::string("\x05"
                   "ab",
                   3),
       "ab"},
      {std::string("\x00"
                   "a"
                   "\xfe",
                   3),
       "a"},
      {"", ""},
  };
  for (const auto &[encoded, decoded] : cases) {
    ChunkedSource source(encoded);
    auto decoder = VKPDFRunLengthFilterCreate(&source, false);
    ASSERT_NE(decoder, nullptr);
    auto output = ReadAll(decoder.get(), 5);
    EXPECT_EQ(output.bytes, decoded);
    EXPECT_EQ(output.result, kVKPDFEndOfData);
  }
}

}  // namespace
