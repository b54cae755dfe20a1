#include "engine/pdf/file/codecs/VKPDFASCII85Filter.h"

#include <gtest/gtest.h>

#include "engine/pdf/file/codecs/VKPDFDecoderTesting.h"

using ardix::testing::ChunkedSource;
using ardix::testing::ReadAll;

namespace {

struct ASCII85Case {
  const char *encoded;
  std::string decoded;
  int64_t result;
};

TEST(VKPDFASCII85Filter, DecodesGroupsAndEnds) {
  const ASCII85Case cases[] = {
      {"z~>", std::string(4, '\0'), kVKPDFEndOfData},
      {"9j~>", "M", kVKPDFEndOfData},
      {"87cURD]i,\"Ebo80~>", "Hello World!", kVKPDFEndOfData},
      // Final partial groups of two, three and four characters.
      {"87cURD]i,\"Ebo7~>", "Hello World", kVKPDFEndOfData},
      {"87cURD]i,\"Ebk~>", "Hello Worl", kVKPDFEndOfData},
      // Control characters and spaces anywhere; "z" between groups.
      {"87c\nUR D]\ti,\"\r\x01 Ebo80 z~>", std::string("Hello World!") + std::string(4, '\0'),
       kVKPDFEndOfData},
      // "~" ends the data: nothing after it is decoded.
      {"9j~>87cUR", "M", kVKPDFEndOfData},
      // The source ends without "~>".
      {"87cUR", "Hell", kVKPDFEndOfData},
      // A single final character gives nothing.
      {"87cURD~>", "Hell", kVKPDFEndOfData},
      // "z" inside a group, a character past "u", a group above 2^32 - 1.
      {"87cURD]zi~>", "Hell", kVKPDFDecoderError},
      {"87cUR{~>", "Hell", kVKPDFDecoderError},
      {"87cURuuuuu~>", "Hell", kVKPDFDecoderError},
  };
  for (const ASCII85Case &test : cases) {
    ChunkedSource source(test.encoded);
    auto decoder = VKPDFASCII85FilterCreate(&source, false);
    ASSERT_NE(decoder, nullptr);
    auto output = ReadAll(decoder.get());
    EXPECT_EQ(output.bytes, test.decoded) << test.encoded;
    EXPECT_EQ(output.result, test.result) << test.encoded;
  }
}

TEST(VKPDFASCII85Filter, DrainedDecoderKeepsItsOutput) {
  ChunkedSource source("87cURD]i,\"Ebo80~>");
  auto decoder = VKPDFASCII85FilterCreate(&source, true);
  ASSERT_NE(decoder, nullptr);
  ASSERT_NE(decoder->drainedData(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(decoder->drainedData()->bytes()),
                        decoder->drainedData()->length()),
            "Hello World!");
  uint8_t byte;
  EXPECT_EQ(decoder->read(&byte, 1), kVKPDFEndOfData);
}

}  // namespace
