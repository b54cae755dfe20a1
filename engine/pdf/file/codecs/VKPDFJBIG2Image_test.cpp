#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/pdf/file/codecs/VKPDFJBIG2Image.h"

namespace {

void appendNumber(std::string *bytes, uint32_t value, int size) {
  for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
    bytes->push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// Embedded JBIG2 data of one page information segment for a page of the
// given size, followed by its end-of-page segment.
std::string pageOfSize(uint32_t width, uint32_t height) {
  std::string bytes;
  appendNumber(&bytes, 0, 4);   // segment number
  bytes.push_back(48);          // page information
  bytes.push_back(0);           // no referred-to segments
  bytes.push_back(1);           // page 1
  appendNumber(&bytes, 19, 4);  // data length
  appendNumber(&bytes, width, 4);
  appendNumber(&bytes, height, 4);
  appendNumber(&bytes, 0, 4);  // resolutions
  appendNumber(&bytes, 0, 4);
  bytes.push_back(0);          // flags
  appendNumber(&bytes, 0, 2);  // striping
  appendNumber(&bytes, 1, 4);
  bytes.push_back(49);  // end of page
  bytes.push_back(0);
  bytes.push_back(1);
  appendNumber(&bytes, 0, 4);
  return bytes;
}

// A page whose sizes do not fit the image record is refused like one over
// the sample limit, never stored with a wrapped width or stride.
TEST(VKPDFJBIG2Image, RefusesPagesWhoseSizesDoNotFit) {
  struct Case {
    uint32_t width;
    uint32_t height;
    bool decoded;
  };
  for (const Case &test : {Case{16, 4, true}, Case{0x80000001u, 0, false}}) {
    const std::string data = pageOfSize(test.width, test.height);
    VKPDFJBIG2Image image;
    const bool decoded =
        VKPDFDecodeJBIG2Data(reinterpret_cast<const uint8_t *>(data.data()),
                             static_cast<int64_t>(data.size()), nullptr, 0, 1 << 20, &image);
    EXPECT_EQ(decoded, test.decoded) << test.width;
    EXPECT_GE(image.width, 0);
    EXPECT_GE(image.stride, 0);
    if (test.decoded) {
      EXPECT_EQ(image.width, static_cast<int32_t>(test.width));
    }
  }
}

}  // namespace
