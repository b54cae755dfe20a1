/*
 * Tests where inline image data ends, which bytes are delivered up to there and where the lexer
 * stands afterwards. A fixture sets up a context over a short text and a stream record flagged as
 * inline. Most tests read the raw source directly; the last one puts it under a filter chain.
 */
#include "engine/pdf/file/syntax/VKPDFStreamSource.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/pdf/file/codecs/VKPDFDecoderTesting.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFFilterChain.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"

namespace {

// Inline image data read through the lexer from the start of text.
struct InlineData {
  explicit InlineData(std::string text, int32_t firstFilter = kVKPDFFilterNone)
      : bytes(std::move(text)) {
    // The context is given a pointer into bytes, so the text is held as a member and must not
    // change while the context may read it.
    VKPDFContextInit(&context, nullptr, reinterpret_cast<const uint8_t *>(bytes.data()),
                     static_cast<int64_t>(bytes.size()));
    VKPDFFileSeek(&context, 0);
    VKPDFFillWindow(&context);
    VKPDFStreamInit(&stream);
    stream.flags |= kVKPDFStreamInlineImage;
    if (firstFilter != kVKPDFFilterNone) VKPDFStreamAddFilter(&stream, firstFilter);
  }
  ~InlineData() { VKPDFContextRelease(&context); }

  std::string bytes;
  VKPDFContext context;
  VKPDFStream stream;
};

TEST(VKPDFInlineImageSource, EndsAtEIFollowedByWhiteSpace) {
  // The first "EI" is followed by x and stays data; the second is followed by a line feed and ends
  // it. The line feed is consumed, which leaves Q as the next character.
  InlineData data("ab EIx EI\nQ");
  VKPDFInlineImageSource source(&data.context, &data.stream);
  auto output = ardix::testing::ReadAll(&source, 4);
  EXPECT_EQ(output.bytes, "ab EIx EI");
  EXPECT_NE(data.stream.flags & kVKPDFStreamEISeen, 0);
  EXPECT_EQ(VKPDFNextChar(&data.context), 'Q');
}

TEST(VKPDFInlineImageSource, DCTDataEndsAtItsEndMarker) {
  // The carriage return after FF D9 ends the data, so the "EI" behind it is not delivered. Without
  // the DCT filter, reading would go on to that "EI".
  InlineData data("\xff\xd8\x01\xff\xd9\rEI Q", kVKPDFFilterDCT);
  VKPDFInlineImageSource source(&data.context, &data.stream);
  auto output = ardix::testing::ReadAll(&source);
  EXPECT_EQ(output.bytes, "\xff\xd8\x01\xff\xd9");
  EXPECT_NE(data.stream.flags & kVKPDFStreamJPEGEndSeen, 0);
  // E, I and a space inside DCT data end it too.
  InlineData cut("\xff\xd8 EI \xff\xd9\rEI Q", kVKPDFFilterDCT);
  VKPDFInlineImageSource cutSource(&cut.context, &cut.stream);
  EXPECT_EQ(ardix::testing::ReadAll(&cutSource).bytes, "\xff\xd8 EI");
}

TEST(VKPDFInlineImageSource, EndsWithTheInput) {
  // No marker occurs here: the three bytes come out as a short block when the input is exhausted.
  InlineData data("abc");
  VKPDFInlineImageSource source(&data.context, &data.stream);
  EXPECT_EQ(ardix::testing::ReadAll(&source).bytes, "abc");
}

TEST(VKPDFInlineImageSource, DecodersOfInlineDataDrainAtOnce) {
  InlineData data("41 42 43> EI Q", kVKPDFFilterASCIIHex);
  int64_t windowPosition = kVKPDFBlockSize;
  ASSERT_EQ(VKPDFOpenFilterChain(
                &data.stream, std::make_unique<VKPDFInlineImageSource>(&data.context, &data.stream),
                data.context.window, kVKPDFBlockSize, &windowPosition, 0),
            0);
  // The decoded bytes are there without any block having been read, so opening the chain has
  // already decoded the data. 41, 42 and 43 are the hex codes of A, B and C.
  VKData *drained = data.stream.filters.back().decoder->drainedData();
  ASSERT_NE(drained, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(drained->bytes()), drained->length()),
            "ABC");
  // The lexer goes on after the data.
  EXPECT_EQ(VKPDFNextChar(&data.context), 'Q');
  VKPDFFreeFilterChain(&data.stream);
}

}  // namespace
