/*
 * Table-driven checks of the image signature probes on streams made from short byte strings. Each
 * row runs several probes on one stream, so the tests also depend on every probe rewinding before
 * it reads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bridge/facade/VKDocumentRecognizers.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/io/VKInputStream.h"

namespace {

TEST(ImageRecognizers, SignaturesOfJPEGBMPAndGIF) {
  const struct {
    // The rows include signatures with nothing after them, which must match, and ones cut a byte
    // short, which must not.
    std::string bytes;
    int32_t jpeg, bmp, gif;
  } cases[] = {
      {std::string("\xFF\xD8\xFF\xE0 JFIF", 9), 0, -1, -1},
      {std::string("\xFF\xD9\xFF\xE0", 4), -1, -1, -1},
      {std::string("\xFF\xD8", 2), 0, -1, -1},
      {std::string("\xFF", 1), -1, -1, -1},
      {"BM6\0\0\0", -1, 0, -1},
      {"BA", -1, -1, -1},
      {"B", -1, -1, -1},
      {"GIF87a", -1, -1, 0},
      {"GIF89a", -1, -1, 0},
      {"GIF", -1, -1, 0},
      {"GI", -1, -1, -1},
      {"", -1, -1, -1},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.bytes);
    // The stream is given a pointer to the row's bytes; the row outlives it, since the stream ends
    // with each pass of the loop.
    auto stream = VKRef<VKInputStream>::adopt(
        new VKInputStream(row.bytes.data(), static_cast<int64_t>(row.bytes.size()), 0x4D4D));
    EXPECT_EQ(VKRecognizeJPEG(stream.get(), 0), row.jpeg);
    EXPECT_EQ(VKRecognizeBMP(stream.get(), 0), row.bmp);
    EXPECT_EQ(VKRecognizeGIF(stream.get(), 0), row.gif);
  }
}

TEST(ImageRecognizers, JPEG2000BySignature) {
  // Rows with zero bytes need the explicit length: a string made from the bare literal would end
  // at the first zero.
  const struct {
    std::string bytes;
    int32_t jpeg2000;
  } cases[] = {
      {std::string("\x00\x00\x00\x0CjP  \x0D\x0A\x87\x0A", 12), 0},  // JP2 and JPX files
      {std::string("\xFF\x4F\xFF\x51\x00\x2F", 6), 0},               // a bare codestream
      {std::string("\x00\x00\x00\x0CjP ", 7), -1},
      {std::string("\xFF\x4F\xFF\x52", 4), -1},
      {std::string("\xFF\xD8\xFF\xE0", 4), -1},
      {"", -1},
  };
  for (const auto &row : cases) {
    auto stream = VKRef<VKInputStream>::adopt(
        new VKInputStream(row.bytes.data(), static_cast<int64_t>(row.bytes.size()), 0x4D4D));
    EXPECT_EQ(VKRecognizeJPEG2000(stream.get(), 0), row.jpeg2000);
    // rfind at position 0 is a prefix test, so JPEG is expected in the "\xFF\xD8" row alone.
    EXPECT_EQ(VKRecognizeJPEG(stream.get(), 0), row.bytes.rfind("\xFF\xD8", 0) == 0 ? 0 : -1);
  }
}

}  // namespace
