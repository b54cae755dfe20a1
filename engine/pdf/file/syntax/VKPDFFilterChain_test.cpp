#include "engine/pdf/file/syntax/VKPDFFilterChain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/pdf/file/codecs/VKPDFDecoderTesting.h"

using ardix::testing::ChunkedSource;

namespace {

// A stream with the given filter kinds over encoded bytes, reading into its
// own window.
struct OpenStream {
  VKPDFStream stream;
  uint8_t window[kVKPDFBlockSize + 2] = {};
  int64_t windowPosition = kVKPDFBlockSize;
  int32_t openResult = 0;

  OpenStream(std::initializer_list<int32_t> kinds, const std::string &encoded,
             int32_t columns = 1728) {
    VKPDFStreamInit(&stream);
    stream.parameters.columns = columns;
    for (int32_t kind : kinds) VKPDFStreamAddFilter(&stream, kind);
    openResult = VKPDFOpenFilterChain(&stream, std::make_unique<ChunkedSource>(encoded, 100),
                                      window, kVKPDFBlockSize, &windowPosition,
                                      static_cast<int64_t>(encoded.size()));
  }
  ~OpenStream() { VKPDFFreeFilterChain(&stream); }

  // Every block up to the end of the data.
  std::string readAll() {
    std::string bytes;
    while (VKPDFReadFilteredBlock(&stream) == 0) {
      bytes.append(reinterpret_cast<const char *>(window + windowPosition),
                   static_cast<size_t>(kVKPDFBlockSize - windowPosition));
    }
    return bytes;
  }
};

TEST(VKPDFFilterChain, DecodesThroughEveryFilterInOrder) {
  // "Hi" run-length encoded, then as hex, then as ASCII85.
  OpenStream stream({kVKPDFFilterASCII85, kVKPDFFilterASCIIHex, kVKPDFFilterRunLength},
                    "0JPCD2E<`N~>");
  EXPECT_EQ(stream.openResult, 0);
  EXPECT_EQ(stream.readAll(), "Hi");
  EXPECT_NE(stream.stream.flags & kVKPDFStreamEndOfData, 0);
  EXPECT_EQ(VKPDFReadFilteredBlock(&stream.stream), -1);
}

TEST(VKPDFFilterChain, BlocksAreRightAligned) {
  std::string text(kVKPDFBlockSize + 10, 'a');
  text.back() = 'z';
  OpenStream stream({}, text);
  ASSERT_EQ(VKPDFReadFilteredBlock(&stream.stream), 0);
  EXPECT_EQ(stream.windowPosition, 0);
  ASSERT_EQ(VKPDFReadFilteredBlock(&stream.stream), 0);
  EXPECT_EQ(stream.windowPosition, kVKPDFBlockSize - 10);
  EXPECT_EQ(stream.window[kVKPDFBlockSize - 1], 'z');
  EXPECT_EQ(VKPDFReadFilteredBlock(&stream.stream), -1);
}

TEST(VKPDFFilterChain, ImageDataOfOtherReadersPassesUndecoded) {
  // JBIG2 and JPX data are left to the image adapters; the Illustrator kind
  // has no decoder.
  for (int32_t kind : {kVKPDFFilterJBIG2, kVKPDFFilterJPX, kVKPDFFilterZStandard}) {
    OpenStream stream({kVKPDFFilterASCIIHex, kind}, "4142");
    EXPECT_EQ(stream.openResult, 0);
    EXPECT_EQ(stream.readAll(), "AB");
  }
  // A decoder that cannot be made (CCITT data without columns) leaves the
  // chain short and answers -5.
  OpenStream stream({kVKPDFFilterASCIIHex, kVKPDFFilterCCITTFax, kVKPDFFilterRunLength}, "4142", 0);
  EXPECT_EQ(stream.openResult, kVKPDFDecoderError);
  EXPECT_EQ(stream.readAll(), "AB");
}

TEST(VKPDFFilterChain, DecodingStopsAtTheLimit) {
  OpenStream stream({kVKPDFFilterRunLength}, std::string("\x81x\x81y\x80", 5));
  stream.stream.decodedLimit = 200;
  EXPECT_EQ(stream.readAll(), std::string(128, 'x') + std::string(72, 'y'));
  EXPECT_NE(stream.stream.flags & kVKPDFStreamLimitReached, 0);
  // Data that ends exactly at the limit is not cut.
  OpenStream exact({kVKPDFFilterRunLength}, std::string("\x81x\x80", 3));
  exact.stream.decodedLimit = 128;
  EXPECT_EQ(exact.readAll(), std::string(128, 'x'));
  EXPECT_EQ(exact.stream.flags & kVKPDFStreamLimitReached, 0);
}

TEST(VKPDFFilterChain, FilterSlots) {
  VKPDFStream stream;
  VKPDFStreamInit(&stream);
  EXPECT_EQ(stream.parameters.k, -1);
  EXPECT_EQ(stream.parameters.columns, 1728);
  EXPECT_EQ(stream.parameters.earlyChange, 1);
  for (int32_t index = 0; index < 16; ++index) VKPDFStreamAddFilter(&stream, 1 + index % 14);
  EXPECT_EQ(stream.parameters.filterKinds[0], 1);
  EXPECT_EQ(stream.parameters.filterKinds[14], 1);
  // Without a window nothing is read.
  EXPECT_EQ(VKPDFReadFilteredBlock(&stream), -39);
  EXPECT_EQ(VKPDFReadFilteredBlock(nullptr), -39);
}

TEST(VKPDFFilterChain, EveryDecoderEndsOnNoise) {
  const int32_t kinds[] = {kVKPDFFilterFlate,    kVKPDFFilterFlateRaw, kVKPDFFilterASCII85,
                           kVKPDFFilterASCIIHex, kVKPDFFilterLZW,      kVKPDFFilterLZWDetect,
                           kVKPDFFilterRunLength};
  uint32_t seed = 7;
  for (int round = 0; round < 40; ++round) {
    std::string noise;
    size_t length = static_cast<size_t>(round * round * 7);
    for (size_t index = 0; index < length; ++index) {
      seed = seed * 1664525 + 1013904223;
      noise += static_cast<char>(seed >> 24);
    }
    for (int32_t kind : kinds) {
      OpenStream stream({kind}, noise);
      // Reading ends within each decoder's bound: an LZW code gives at most
      // 4096 bytes, deflate expands at most 1032 times.
      EXPECT_LE(stream.readAll().size(), 4096 * (noise.size() + 1)) << kind;
    }
  }
}

}  // namespace
