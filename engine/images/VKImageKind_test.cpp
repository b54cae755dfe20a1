/*
 * Feeds short byte sequences to the signature test and compares the kinds, including inputs that
 * are too short, empty or null.
 */
#include "engine/images/VKImageKind.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// TIFF's 42 must follow its byte-order mark: II with 2A 00 is accepted, while II with 00 2A gives
// 0.
TEST(ImageKind, FirstBytesGiveTheKind) {
  const struct {
    std::vector<uint8_t> bytes;
    uint32_t kind;
  } cases[] = {
      {{'M', 'M', 0x00, 0x2A}, kVKImageKindTIFF},
      {{'I', 'I', 0x2A, 0x00}, kVKImageKindTIFF},
      {{'I', 'I', 0x00, 0x2A}, 0},
      {{0xFF, 0xD8, 0xFF, 0xE0}, kVKImageKindJPEG},
      {{'%', 'P', 'D', 'F'}, kVKImageKindPDF},
      {{'%', '!', 'P', 'S'}, kVKImageKindEPS},
      {{0xC5, 0xD0, 0xD3, 0xC6}, kVKImageKindEPS},
      {{'8', 'B', 'P', 'S'}, kVKImageKindPhotoshop},
      {{0x89, 'P', 'N', 'G'}, kVKImageKindPNG},
      {{'G', 'I', 'F', '8'}, kVKImageKindGIF},
      {{'B', 'M', 0x36, 0x00}, kVKImageKindBMP},
      {{'P', 'C', 0x05, 0x01}, kVKImageKindPCX},
      {{'B'}, 0},
      {{}, 0},
      {{'h', 'e', 'l', 'l', 'o'}, 0},
  };
  for (const auto &row : cases) {
    EXPECT_EQ(VKImageKindFromSignature(row.bytes.data(), static_cast<int64_t>(row.bytes.size())),
              row.kind)
        << std::hex << row.kind;
  }
  // The length claims four bytes, so the null pointer itself has to be noticed.
  EXPECT_EQ(VKImageKindFromSignature(nullptr, 4), 0u);
}

}  // namespace
