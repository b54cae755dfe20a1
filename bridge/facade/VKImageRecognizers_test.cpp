#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bridge/facade/VKDocumentRecognizers.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/io/VKInputStream.h"

namespace {

TEST(ImageRecognizers, SignaturesOfJPEGBMPAndGIF) {
  const struct {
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
    auto stream = VKRef<VKInputStream>::adopt(
        new VKInputStream(row.bytes.data(), static_cast<int64_t>(row.bytes.size()), 0x4D4D));
    EXPECT_EQ(VKRecognizeJPEG(stream.get(), 0), row.jpeg);
    EXPECT_EQ(VKRecognizeBMP(stream.get(), 0), row.bmp);
    EXPECT_EQ(VKRecognizeGIF(stream.get(), 0), row.gif);
  }
}

}  // namespace
