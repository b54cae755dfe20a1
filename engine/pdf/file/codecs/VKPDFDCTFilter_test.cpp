#include "engine/pdf/file/codecs/VKPDFDCTFilter.h"

#include <gtest/gtest.h>

#include "engine/pdf/file/codecs/VKPDFDecoderTesting.h"
#include "testing/JPEGTesting.h"

namespace {

using ardix::testing::ChunkedSource;
using ardix::testing::ReadAll;

// A source that counts the bytes taken from it.
class CountingSource : public ChunkedSource {
 public:
  explicit CountingSource(std::string bytes) : ChunkedSource(std::move(bytes), kVKPDFBlockSize) {}
  int64_t read(uint8_t *buffer, int64_t capacity) override {
    const int64_t count = ChunkedSource::read(buffer, capacity);
    if (count > 0) taken += count;
    return count;
  }
  int64_t taken = 0;
};

// Opening reads the header alone: a stream opened and then left to another
// reader costs no decoding, which for progressive data would be the whole
// image. The samples come at the first read, as libjpeg gives them.
TEST(VKPDFDCTFilter, OpeningReadsOnlyTheHeader) {
  for (const bool progressive : {true, false}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const std::string data = ardix::testing::MadeJPEG(300, 200, 3, progressive);
    ASSERT_GT(data.size(), size_t{8} * kVKPDFBlockSize);
    CountingSource source(data);
    uint8_t adobe = 9;
    bool overLimit = true;
    std::unique_ptr<VKPDFDecoder> decoder =
        VKPDFDCTFilterCreate(&source, false, int64_t{1} << 30, &adobe, &overLimit);
    ASSERT_NE(decoder, nullptr);
    EXPECT_LE(source.taken, kVKPDFBlockSize);
    EXPECT_EQ(adobe, 0);
    EXPECT_FALSE(overLimit);
    const auto output = ReadAll(decoder.get(), 1000);
    EXPECT_EQ(output.result, kVKPDFEndOfData);
    EXPECT_EQ(output.bytes, ardix::testing::DecodedJPEG(data));
  }
}

// Data libjpeg refuses at the start of decompressing, or that the sample
// limit keeps out, still opens and delivers nothing.
TEST(VKPDFDCTFilter, RefusedImagesOpenAndDeliverNothing) {
  const std::string data = ardix::testing::MadeJPEG(64, 48, 3, true);
  // The second scan names a component the frame lacks: the header reads,
  // starting to decompress (which takes in every scan) fails.
  std::string badScan = data;
  const size_t scan = badScan.find("\xFF\xDA", badScan.find("\xFF\xDA") + 2);
  ASSERT_NE(scan, std::string::npos);
  badScan[scan + 5] = '\x77';
  const struct {
    const char *label;
    std::string bytes;
    int64_t limit;
    bool overLimit;
  } cases[] = {
      {"over the sample limit", data, 64 * 48 * 3 - 1, true},
      {"bad second scan", badScan, int64_t{1} << 30, false},
      {"only the signature", data.substr(0, 2), int64_t{1} << 30, false},
  };
  for (const auto &testCase : cases) {
    SCOPED_TRACE(testCase.label);
    ChunkedSource source(testCase.bytes, kVKPDFBlockSize);
    bool overLimit = !testCase.overLimit;
    std::unique_ptr<VKPDFDecoder> decoder =
        VKPDFDCTFilterCreate(&source, false, testCase.limit, nullptr, &overLimit);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(overLimit, testCase.overLimit);
    const auto output = ReadAll(decoder.get(), 1000);
    EXPECT_TRUE(output.bytes.empty());
    EXPECT_LT(output.result, 0);
  }
}

}  // namespace
