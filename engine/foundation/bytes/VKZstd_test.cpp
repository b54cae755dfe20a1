/*
 * Packs sample text with libzstd and checks that the whole-buffer decoders and the streaming
 * decoder give the same text back. The whole-buffer tests go mainly through decompressed, which
 * turns the result into a string; the decoder tests call decode directly and follow its steps and
 * positions. Limits, cut frames, trailing garbage and null input are covered too, and the last
 * test decodes after two decoders were dropped on the same thread.
 */
#include "engine/foundation/bytes/VKZstd.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"

namespace {

// The text depends on length alone, so a shorter sample is the start of a longer one. It begins
// word0 word190 word380, since 104729 % 977 is 190, and repeats after 977 words.
std::string zstdSampleText(size_t length) {
  std::string text;
  for (size_t i = 0; text.size() < length; ++i)
    text += "word" + std::to_string(i * 104729 % 977) + ' ';
  text.resize(length);
  return text;
}

// The buffer starts at the compress bound so that the frame fits, then shrinks to the size
// ZSTD_compress returns; leftover zero bytes would count as input after the frame.
std::string zstdFrame(const std::string &text) {
  std::string out(ZSTD_compressBound(text.size()), '\0');
  out.resize(ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3));
  return out;
}

// Adopting takes over the reference the caller owns, so the data is given back on return. The
// (null) text lets a test tell no result from an empty one.
std::string decompressed(const std::string &packed, int64_t limit, bool *limited) {
  auto data =
      VKRef<VKData>::adopt(VKZstdDecompress(reinterpret_cast<const uint8_t *>(packed.data()),
                                            static_cast<int64_t>(packed.size()), limit, limited));
  if (!data) return "(null)";
  return std::string(reinterpret_cast<const char *>(data->bytes()),
                     static_cast<size_t>(data->length()));
}

TEST(VKZstd, FramesDecodeOneAfterTheOther) {
  const std::string first = zstdSampleText(400000);
  const std::string second = zstdSampleText(1000);
  // Starts as true so that the check below proves the call wrote false.
  bool limited = true;
  EXPECT_EQ(decompressed(zstdFrame(first) + zstdFrame(second), INT64_MAX, &limited),
            first + second);
  EXPECT_FALSE(limited);
}

TEST(VKZstd, LimitCutsAndSaysSo) {
  const std::string text = zstdSampleText(300000);
  bool limited = false;
  EXPECT_EQ(decompressed(zstdFrame(text), 5000, &limited), text.substr(0, 5000));
  EXPECT_TRUE(limited);
}

TEST(VKZstd, TruncatedOrGarbageDataKeepsWhatCameBefore) {
  const std::string text = zstdSampleText(600000);
  const std::string packed = zstdFrame(text);
  bool limited = false;
  // Half the frame cannot give the whole text. How much comes out depends on where the blocks end,
  // so only a shorter, matching beginning is asked for.
  const std::string cut = decompressed(packed.substr(0, packed.size() / 2), INT64_MAX, &limited);
  EXPECT_LT(cut.size(), text.size());
  EXPECT_EQ(cut, text.substr(0, cut.size()));
  EXPECT_EQ(decompressed("not zstd at all", INT64_MAX, &limited), "");
  EXPECT_EQ(decompressed(packed + "trailing garbage", INT64_MAX, &limited), text);
  EXPECT_EQ(VKZstdDecompress(nullptr, 10, 100, &limited), nullptr);
  // The whole-payload form answers as the range form does.
  auto payload =
      VKRef<VKData>::adopt(new VKData(packed.data(), static_cast<int64_t>(packed.size())));
  auto whole = VKRef<VKData>::adopt(VKDecompressZstd(payload.get(), INT64_MAX, &limited));
  ASSERT_TRUE(whole);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(whole->bytes()),
                        static_cast<size_t>(whole->length())),
            text);
  EXPECT_EQ(VKDecompressZstd(nullptr, INT64_MAX, &limited), nullptr);
}

TEST(VKZstdDecoder, StepsReportFrameEnds) {
  const std::string text = zstdSampleText(2000);
  const std::string packed = zstdFrame(text);
  VKZstdDecoder decoder;
  ASSERT_TRUE(decoder.isReady());
  // Room for exactly the text: the frame's end must be reported although the output is full by
  // then.
  std::vector<uint8_t> out(text.size());
  int64_t inputPosition = 0;
  int64_t outputPosition = 0;
  VKZstdStep step = VKZstdStep::progress;
  // The bound on rounds ends the test should decode keep answering progress.
  for (int round = 0; round < 100 && step == VKZstdStep::progress; ++round) {
    step = decoder.decode(reinterpret_cast<const uint8_t *>(packed.data()),
                          static_cast<int64_t>(packed.size()), &inputPosition, out.data(),
                          static_cast<int64_t>(out.size()), &outputPosition);
  }
  EXPECT_EQ(step, VKZstdStep::frameEnded);
  EXPECT_EQ(inputPosition, static_cast<int64_t>(packed.size()));
  EXPECT_EQ(std::string(out.begin(), out.end()), text);
  // A position one past the input has to be refused.
  int64_t bad = static_cast<int64_t>(packed.size()) + 1;
  EXPECT_EQ(
      decoder.decode(reinterpret_cast<const uint8_t *>(packed.data()),
                     static_cast<int64_t>(packed.size()), &bad, out.data(), 10, &outputPosition),
      VKZstdStep::damaged);
}

}  // namespace

namespace {

// A decoder left in the middle of a frame, or after damaged input, hands
// its stream on: the next decoder of the thread starts clean.
TEST(VKZstdDecoder, NextDecoderStartsCleanAfterOneLeftMidFrameOrDamaged) {
  const std::string text = zstdSampleText(300000);
  const std::string packed = zstdFrame(text);
  const auto *bytes = reinterpret_cast<const uint8_t *>(packed.data());
  std::vector<uint8_t> out(1000);
  {
    VKZstdDecoder decoder;
    int64_t inputPosition = 0;
    int64_t outputPosition = 0;
    // Half the input and room for 1000 of 300000 bytes cannot finish the frame, so the decoder is
    // destroyed in the middle of it.
    EXPECT_EQ(decoder.decode(bytes, static_cast<int64_t>(packed.size()) / 2, &inputPosition,
                             out.data(), static_cast<int64_t>(out.size()), &outputPosition),
              VKZstdStep::progress);
  }
  {
    VKZstdDecoder decoder;
    const std::string garbage = "not zstd at all";
    int64_t inputPosition = 0;
    int64_t outputPosition = 0;
    EXPECT_EQ(decoder.decode(reinterpret_cast<const uint8_t *>(garbage.data()),
                             static_cast<int64_t>(garbage.size()), &inputPosition, out.data(),
                             static_cast<int64_t>(out.size()), &outputPosition),
              VKZstdStep::damaged);
  }
  bool limited = true;
  EXPECT_EQ(decompressed(packed, INT64_MAX, &limited), text);
  EXPECT_FALSE(limited);
}

}  // namespace
