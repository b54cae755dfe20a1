/*
 * Checks the inflate decoder against data that zlib compresses in the tests. Compressed bytes go
 * behind a ChunkedSource, which splits them into reads of a chosen size; a decoder built over it
 * undrained is then pulled by ReadAll, and both the bytes and the negative result that ended the
 * reading are compared. Sound data must end with kVKPDFEndOfData, and cut, damaged or missing data
 * with kVKPDFDecoderError. Decoders only borrow their source, so it must outlive them.
 */
#include "engine/pdf/file/codecs/VKPDFFlateFilter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/pdf/file/codecs/VKPDFDecoderTesting.h"

using ardix::testing::ChunkedSource;
using ardix::testing::ReadAll;

namespace {

// Text that compresses well but is long enough to span many blocks.
std::string SampleText() {
  std::string text;
  // 37 and 1000 share no factor, so the number takes 1000 values before it repeats. One such cycle
  // is 36890 bytes, longer than deflate's 32 KB window; four cycles make 147560 bytes.
  for (int line = 0; line < 4000; ++line) {
    text += "BT /F1 12 Tf " + std::to_string(line * 37 % 1000) + " 700 Td (Line) Tj ET\n";
  }
  return text;
}

// Deflates text; raw leaves out the zlib header and checksum.
std::string Deflate(const std::string &text, bool raw) {
  z_stream stream = {};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, raw ? -MAX_WBITS : MAX_WBITS, 8,
               Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst case for these settings, so a single deflate call with Z_FINISH
  // is enough; total_out then gives the real length.
  std::string output(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef *>(output.data());
  stream.avail_out = static_cast<uInt>(output.size());
  deflate(&stream, Z_FINISH);
  output.resize(stream.total_out);
  deflateEnd(&stream);
  return output;
}

TEST(VKPDFFlateFilter, InflatesWithAndWithoutHeader) {
  std::string text = SampleText();
  for (bool raw : {false, true}) {
    ChunkedSource source(Deflate(text, raw), 1000);
    auto decoder = VKPDFFlateFilterCreate(&source, false, !raw);
    ASSERT_NE(decoder, nullptr);
    auto output = ReadAll(decoder.get(), 4096);
    EXPECT_TRUE(output.bytes == text);
    EXPECT_EQ(output.result, kVKPDFEndOfData);
  }
}

TEST(VKPDFFlateFilter, BytesAfterTheEndOfTheDataAreIgnored) {
  // topUpInput reads ahead, so the trailing bytes are in the input buffer before inflating starts.
  // The end must come from the deflate data, not from the source running dry.
  ChunkedSource source(Deflate("abc", false) + "\r\nendstream");
  auto decoder = VKPDFFlateFilterCreate(&source, false, true);
  auto output = ReadAll(decoder.get());
  EXPECT_EQ(output.bytes, "abc");
  EXPECT_EQ(output.result, kVKPDFEndOfData);
}

TEST(VKPDFFlateFilter, DamagedDataDeliversWhatWasInflatedBeforeTheDamage) {
  std::string text = SampleText();
  std::string compressed = Deflate(text, false);
  // Cut in the middle: exactly the bytes before the cut come out.
  ChunkedSource truncatedSource(compressed.substr(0, compressed.size() / 2), 4096);
  auto truncated = ReadAll(VKPDFFlateFilterCreate(&truncatedSource, false, true).get(), 4096);
  EXPECT_EQ(truncated.result, kVKPDFDecoderError);
  EXPECT_GT(truncated.bytes.size(), text.size() / 4);
  EXPECT_LT(truncated.bytes.size(), text.size());
  EXPECT_TRUE(text.compare(0, truncated.bytes.size(), truncated.bytes) == 0);
  // Damaged in the middle: the bytes before the damage come out, then the
  // error.
  for (size_t index = compressed.size() / 2; index < compressed.size() / 2 + 64; ++index) {
    compressed[index] = static_cast<char>(index * 7);
  }
  ChunkedSource damagedSource(compressed, 4096);
  auto damaged = ReadAll(VKPDFFlateFilterCreate(&damagedSource, false, true).get(), 4096);
  EXPECT_EQ(damaged.result, kVKPDFDecoderError);
  ASSERT_GT(damaged.bytes.size(), text.size() / 4);
  // Only the first quarter is compared, because altered bits can inflate to wrong bytes for a
  // while before the inflater notices the damage.
  EXPECT_TRUE(text.compare(0, text.size() / 4, damaged.bytes, 0, text.size() / 4) == 0);
}

// Filters made one after another share inflate states: whatever the last
// stream left (abandoned halfway, damaged, the other header kind, still
// open beside it), the next one inflates from a clean start.
TEST(VKPDFFlateFilter, StreamsReadInTurnOrNestedInflateIndependently) {
  const std::string text = SampleText();
  const std::string other = "q 1 0 0 1 0 0 cm /Im0 Do Q\n";
  {
    ChunkedSource abandoned(Deflate(text, false), 4096);
    auto decoder = VKPDFFlateFilterCreate(&abandoned, false, true);
    std::vector<uint8_t> block(100);
    ASSERT_EQ(decoder->read(block.data(), 100), 100);
  }
  std::string damaged = Deflate(text, false);
  for (size_t index = damaged.size() / 2; index < damaged.size() / 2 + 64; ++index) {
    damaged[index] = static_cast<char>(index * 7);
  }
  ChunkedSource damagedSource(damaged, 4096);
  EXPECT_EQ(ReadAll(VKPDFFlateFilterCreate(&damagedSource, false, true).get(), 4096).result,
            kVKPDFDecoderError);
  for (bool raw : {false, true, false}) {
    ChunkedSource outerSource(Deflate(text, raw), 1000);
    auto outer = VKPDFFlateFilterCreate(&outerSource, false, !raw);
    // The inner stream has the other header kind: with raw false, outer has a zlib header and
    // inner has none. Inner runs to its end while outer still holds its own state.
    ChunkedSource innerSource(Deflate(other, !raw), 5);
    auto inner = ReadAll(VKPDFFlateFilterCreate(&innerSource, false, raw).get());
    EXPECT_EQ(inner.bytes, other);
    EXPECT_EQ(inner.result, kVKPDFEndOfData);
    auto output = ReadAll(outer.get(), 4096);
    EXPECT_TRUE(output.bytes == text) << raw;
    EXPECT_EQ(output.result, kVKPDFEndOfData);
  }
}

TEST(VKPDFFlateFilter, NoDataIsAnError) {
  // Without input the first inflate step cannot progress. The text fails at its first byte, 0x6E,
  // which gives compression method 14 where a zlib header needs 8.
  for (const char *data : {"", "not deflate data"}) {
    ChunkedSource source(data);
    auto decoder = VKPDFFlateFilterCreate(&source, false, true);
    auto output = ReadAll(decoder.get());
    EXPECT_EQ(output.bytes, "");
    EXPECT_EQ(output.result, kVKPDFDecoderError);
  }
}

}  // namespace
