/*
 * Checks the byte helpers on small buffers whose results can be worked out by hand, including the
 * calls that must leave memory untouched.
 */
#include "engine/foundation/containers/VKBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

TEST(VKBytes, MoveBytesHandlesOverlapInBothDirections) {
  std::string forward = "abcdefgh";
  // A plain copy from low to high would overwrite c and d before reading them and give "abababgh".
  VKMoveBytes(forward.data(), forward.data() + 2, 4);
  EXPECT_EQ(forward, "ababcdgh");
  std::string down = "abcdefgh";
  VKMoveBytes(down.data() + 2, down.data(), 4);
  EXPECT_EQ(down, "cdefefgh");
  // Negative lengths name the ends of the ranges.
  std::string backwardUp = "abcdefgh";
  // The pointers mark the ends, so bytes 0 to 3 land on 2 to 5, as in the first case.
  VKMoveBytes(backwardUp.data() + 4, backwardUp.data() + 6, -4);
  EXPECT_EQ(backwardUp, "ababcdgh");
  std::string backwardDown = "abcdefgh";
  VKMoveBytes(backwardDown.data() + 6, backwardDown.data() + 4, -4);
  EXPECT_EQ(backwardDown, "cdefefgh");

  VKMoveBytes(nullptr, forward.data(), 4);
  VKCopyBytes(forward.data(), nullptr, 4);
  EXPECT_EQ(forward, "ababcdgh");
}

TEST(VKBytes, SwapsReverseBytesButKeepZeroDoubles) {
  uint16_t shortValue = 0x1234;
  VKSwap16(&shortValue);
  EXPECT_EQ(shortValue, 0x3412);
  uint32_t longValue = 0x12345678;
  VKSwap32(&longValue);
  EXPECT_EQ(longValue, 0x78563412u);

  double one = 1.0;
  VKSwapDouble(&one);
  uint8_t bytes[8];
  std::memcpy(bytes, &one, 8);
  // 1.0 has 0x3F as its highest byte, which a little-endian machine stores last until the swap.
  EXPECT_EQ(bytes[0], 0x3F);
  EXPECT_EQ(bytes[1], 0xF0);
  VKSwapDouble(&one);
  EXPECT_EQ(one, 1.0);
  double negativeZero = -0.0;
  VKSwapDouble(&negativeZero);
  // 0.0 and -0.0 compare equal, so only the sign bit shows that the value was left alone.
  EXPECT_TRUE(std::signbit(negativeZero));
  EXPECT_EQ(negativeZero, 0.0);
}

TEST(VKBytes, FillBytesAndShorts) {
  uint8_t bytes[4] = {1, 2, 3, 4};
  // Only the low byte of 0x1AB, 0xAB, is written.
  VKFillBytes(bytes, 3, 0x1AB);
  EXPECT_EQ(bytes[0], 0xAB);
  EXPECT_EQ(bytes[2], 0xAB);
  EXPECT_EQ(bytes[3], 4);
  VKFillBytes(nullptr, 3, 0);
  VKFillBytes(bytes, -1, 0);
  EXPECT_EQ(bytes[0], 0xAB);

  uint16_t shorts[3] = {1, 2, 3};
  VKFillShorts(shorts, 2, 0xBEEF);
  EXPECT_EQ(shorts[0], 0xBEEF);
  EXPECT_EQ(shorts[1], 0xBEEF);
  EXPECT_EQ(shorts[2], 3);
  VKFillShorts(shorts, 0, 0);
  VKFillShorts(nullptr, 2, 0);
  EXPECT_EQ(shorts[0], 0xBEEF);
}

}  // namespace
