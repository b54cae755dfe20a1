/*
 * Checks inflation by packing generated text with zlib itself and comparing what comes back with
 * the text. Whole-buffer calls are tried with enough room, with a cap, with input cut in half and
 * with bytes that are no deflate data, and both the status and the output kept so far are checked.
 * The streaming inflater is then driven in pieces that match neither its input nor its output to
 * the stream, with extra bytes behind the stream's end.
 */
#include "engine/foundation/bytes/VKInflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"

namespace {

// Text that compresses but is not one repeated byte.
std::string inflateSampleText(size_t length) {
  // Multiplying by 7919, which shares no factor with 1000, visits all 1000 numbers before
  // repeating: 0, 919, 838 and so on. The text thus repeats every 8890 bytes, well within
  // deflate's 32 KiB window.
  std::string text;
  for (size_t i = 0; text.size() < length; ++i)
    text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  // The loop stops at or beyond the length, so this only cuts the last line and never pads.
  text.resize(length);
  return text;
}

// Packs the text in one call. The window bits pick the format as in the inflater: negative for raw
// deflate data, positive for the zlib wrapper.
std::vector<uint8_t> deflated(const std::string &text, VKInflateFormat format) {
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, format == VKInflateFormat::raw ? -15 : 15, 8,
               Z_DEFAULT_STRATEGY);
  // Z_FINISH completes in a single call only if the whole result fits, hence a buffer of the bound
  // zlib gives for this stream.
  std::vector<uint8_t> out(deflateBound(&stream, text.size()) + 16);
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string asText(const uint8_t *bytes, int64_t count) {
  return std::string(reinterpret_cast<const char *>(bytes), static_cast<size_t>(count));
}

TEST(VKInflate, WholeBuffersInEitherFormat) {
  const std::string text = inflateSampleText(100000);
  for (VKInflateFormat format : {VKInflateFormat::raw, VKInflateFormat::zlib}) {
    const std::vector<uint8_t> packed = deflated(text, format);
    // The spare 10 bytes keep the buffer from filling up, which would end the loop with full
    // before the stream's end is seen.
    std::vector<uint8_t> out(text.size() + 10);
    int64_t produced = -1;
    EXPECT_EQ(VKInflateToBuffer(packed.data(), static_cast<int64_t>(packed.size()), format,
                                out.data(), static_cast<int64_t>(out.size()), &produced),
              VKInflateStatus::ended);
    EXPECT_EQ(asText(out.data(), produced), text);

    auto data = VKRef<VKData>::adopt(new VKData(1, 0, 16, 0, false));
    // A limit of 0 means no limit.
    EXPECT_EQ(VKInflateAppend(packed.data(), static_cast<int64_t>(packed.size()), format, 0,
                              data.get(), &produced),
              VKInflateStatus::ended);
    EXPECT_EQ(produced, static_cast<int64_t>(text.size()));
    EXPECT_EQ(asText(data->bytes(), data->length()), text);
  }
  // The wrong format is damaged data, not a crash or a success.
  const std::vector<uint8_t> raw = deflated(text, VKInflateFormat::raw);
  std::vector<uint8_t> out(text.size());
  // Inflation looks for a zlib header first and the raw data has none. The null shows that the
  // produced count is optional.
  EXPECT_EQ(VKInflateToBuffer(raw.data(), static_cast<int64_t>(raw.size()), VKInflateFormat::zlib,
                              out.data(), static_cast<int64_t>(out.size()), nullptr),
            VKInflateStatus::damaged);
}

TEST(VKInflate, CapsKeepWhatFits) {
  const std::string text = inflateSampleText(50000);
  const std::vector<uint8_t> packed = deflated(text, VKInflateFormat::zlib);
  std::vector<uint8_t> out(1000);
  int64_t produced = 0;
  EXPECT_EQ(
      VKInflateToBuffer(packed.data(), static_cast<int64_t>(packed.size()), VKInflateFormat::zlib,
                        out.data(), static_cast<int64_t>(out.size()), &produced),
      VKInflateStatus::full);
  EXPECT_EQ(asText(out.data(), produced), text.substr(0, 1000));

  auto data = VKRef<VKData>::adopt(new VKData(1, 0, 16, 0, false));
  // The data passes through a 16 KiB window, so the limit falls inside a step: after a first full
  // window of 16384 bytes, only 3616 of the next are kept.
  EXPECT_EQ(VKInflateAppend(packed.data(), static_cast<int64_t>(packed.size()),
                            VKInflateFormat::zlib, 20000, data.get(), &produced),
            VKInflateStatus::full);
  EXPECT_EQ(asText(data->bytes(), data->length()), text.substr(0, 20000));
}

TEST(VKInflate, TruncatedAndGarbageDataEndWithWhatCameOut) {
  const std::string text = inflateSampleText(60000);
  const std::vector<uint8_t> packed = deflated(text, VKInflateFormat::raw);
  std::vector<uint8_t> out(text.size());
  int64_t produced = 0;
  const int64_t half = static_cast<int64_t>(packed.size()) / 2;
  // Once the half is used up zlib can make no progress, and that stall is reported as truncated,
  // not damaged.
  EXPECT_EQ(VKInflateToBuffer(packed.data(), half, VKInflateFormat::raw, out.data(),
                              static_cast<int64_t>(out.size()), &produced),
            VKInflateStatus::truncated);
  EXPECT_GT(produced, 0);
  EXPECT_LT(produced, static_cast<int64_t>(text.size()));
  EXPECT_EQ(asText(out.data(), produced), text.substr(0, static_cast<size_t>(produced)));

  // As raw data the first byte names block type 3, which deflate does not define. As a zlib header
  // 0xFFFF fails too: its low four bits are not method 8. Neither gets as far as any output.
  const uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x13, 0x37};
  for (VKInflateFormat format : {VKInflateFormat::raw, VKInflateFormat::zlib}) {
    EXPECT_EQ(VKInflateToBuffer(garbage, sizeof garbage, format, out.data(), 100, &produced),
              VKInflateStatus::damaged);
    EXPECT_EQ(produced, 0);
  }
  // No input at all counts as input that ran out.
  EXPECT_EQ(VKInflateToBuffer(nullptr, 0, VKInflateFormat::zlib, out.data(), 100, &produced),
            VKInflateStatus::truncated);
  // A null output is turned down before any inflating, with the status used for output that cannot
  // grow.
  EXPECT_EQ(VKInflateAppend(packed.data(), half, VKInflateFormat::raw, 0, nullptr, &produced),
            VKInflateStatus::noMemory);
}

TEST(VKInflater, StreamsInSmallPiecesAndReportsLeftoverInput) {
  const std::string text = inflateSampleText(30000);
  std::vector<uint8_t> packed = deflated(text, VKInflateFormat::zlib);
  const size_t streamLength = packed.size();
  packed.insert(packed.end(), {'e', 'n', 'd'});
  VKInflater inflater(VKInflateFormat::zlib);
  ASSERT_TRUE(inflater.isReady());
  std::string out;
  size_t given = 0;
  VKInflateStep step = VKInflateStep::progress;
  while (step != VKInflateStep::ended && step != VKInflateStep::damaged) {
    // setInput() drops what is left of the previous input, so a new piece is given only when the
    // last one is used up.
    if (inflater.inputLeft() == 0 && given < packed.size()) {
      const size_t piece = std::min<size_t>(97, packed.size() - given);
      inflater.setInput(packed.data() + given, static_cast<int64_t>(piece));
      given += piece;
    }
    uint8_t buffer[61];
    int64_t made = 0;
    step = inflater.inflate(buffer, sizeof buffer, &made);
    out.append(reinterpret_cast<const char *>(buffer), static_cast<size_t>(made));
    // A stall is fine while pieces remain to be given; after the last one it would repeat forever,
    // so the test ends here.
    ASSERT_FALSE(step == VKInflateStep::stalled && given == packed.size());
  }
  EXPECT_EQ(step, VKInflateStep::ended);
  EXPECT_EQ(out, text);
  // The bytes after the stream's end are left for the caller.
  EXPECT_EQ(static_cast<size_t>(inflater.inputLeft()), given - streamLength);
  // If the stream were 193 bytes long, two pieces of 97 would reach its end with one byte left
  // over, and this pointer would be at offset 193.
  EXPECT_EQ(inflater.nextInput(), packed.data() + streamLength);
}

}  // namespace
