#include "engine/foundation/bytes/VKByteCursor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const uint8_t kCursorBytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0xFF, 0xFE};

TEST(VKByteCursor, ReadsInEitherOrder) {
  struct Case {
    VKByteOrder order;
    uint16_t first16;
    uint32_t next32;
    int16_t signed16;
  };
  for (const Case &c : {Case{VKByteOrder::bigEndian, 0x1234, 0x56789ABC, -2},
                        Case{VKByteOrder::littleEndian, 0x3412, 0xBC9A7856, -257}}) {
    VKByteCursor cursor(kCursorBytes, sizeof kCursorBytes, c.order);
    uint16_t value16 = 0;
    uint32_t value32 = 0;
    uint16_t skipped = 0;
    int16_t negative = 0;
    ASSERT_TRUE(cursor.read16(&value16));
    ASSERT_TRUE(cursor.read32(&value32));
    ASSERT_TRUE(cursor.read16(&skipped));
    ASSERT_TRUE(cursor.readInt16(&negative));
    EXPECT_EQ(value16, c.first16);
    EXPECT_EQ(value32, c.next32);
    EXPECT_EQ(negative, c.signed16);
    EXPECT_TRUE(cursor.atEnd());
    EXPECT_FALSE(cursor.failed());
  }
  VKByteCursor wide(kCursorBytes, sizeof kCursorBytes, VKByteOrder::littleEndian);
  uint64_t value64 = 0;
  ASSERT_TRUE(wide.read64(&value64));
  EXPECT_EQ(value64, 0xF0DEBC9A78563412u);
  EXPECT_EQ(VKLoadBE64(kCursorBytes), 0x123456789ABCDEF0u);
  EXPECT_EQ(VKByteOrderFromMark(0x4949), VKByteOrder::littleEndian);
  EXPECT_EQ(VKByteOrderFromMark(0x4D4D), VKByteOrder::bigEndian);
}

TEST(VKByteCursor, ReadsPastTheEndFailAndChangeNothing) {
  VKByteCursor cursor(kCursorBytes, 3, VKByteOrder::bigEndian);
  uint32_t value32 = 7;
  EXPECT_FALSE(cursor.read32(&value32));
  EXPECT_EQ(value32, 7u);
  EXPECT_EQ(cursor.position(), 0);
  EXPECT_TRUE(cursor.failed());

  uint16_t value16 = 0;
  EXPECT_TRUE(cursor.read16(&value16));
  EXPECT_EQ(value16, 0x1234);
  EXPECT_FALSE(cursor.read16(&value16));
  EXPECT_FALSE(cursor.skip(2));
  EXPECT_FALSE(cursor.skip(-1));
  EXPECT_FALSE(cursor.seek(4));
  EXPECT_FALSE(cursor.seek(-1));
  uint8_t buffer[4] = {};
  EXPECT_FALSE(cursor.readBytes(buffer, 2));
  const uint8_t *view = nullptr;
  EXPECT_FALSE(cursor.take(2, &view));
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(cursor.remaining(), 1);
  EXPECT_TRUE(cursor.seek(3));
  EXPECT_TRUE(cursor.atEnd());

  // Absolute loads check their own bounds, also against offsets that would
  // overflow.
  EXPECT_FALSE(cursor.load32At(0, &value32));
  EXPECT_FALSE(cursor.load16At(2, &value16));
  EXPECT_FALSE(cursor.load16At(INT64_MAX, &value16));
  EXPECT_TRUE(cursor.load16At(1, &value16));
  EXPECT_EQ(value16, 0x3456);
  EXPECT_FALSE(cursor.skip(INT64_MAX));
}

TEST(VKByteCursor, NullOrNegativeLengthIsEmpty) {
  for (VKByteCursor cursor : {VKByteCursor(nullptr, 10, VKByteOrder::bigEndian),
                              VKByteCursor(kCursorBytes, -4, VKByteOrder::bigEndian), VKByteCursor()}) {
    uint8_t value = 0;
    EXPECT_EQ(cursor.length(), 0);
    EXPECT_FALSE(cursor.read8(&value));
    EXPECT_TRUE(cursor.skip(0));
  }
}

TEST(VKByteCursor, PartsAreBoundedByTheirLength) {
  VKByteCursor cursor(kCursorBytes, sizeof kCursorBytes, VKByteOrder::bigEndian);
  ASSERT_TRUE(cursor.skip(2));
  VKByteCursor part;
  ASSERT_TRUE(cursor.takeCursor(4, &part));
  EXPECT_EQ(cursor.position(), 6);
  uint32_t value = 0;
  ASSERT_TRUE(part.read32(&value));
  EXPECT_EQ(value, 0x56789ABCu);
  uint8_t beyond = 0;
  EXPECT_FALSE(part.read8(&beyond));
  EXPECT_FALSE(cursor.takeCursor(5, &part));
}

TEST(VKByteOrder, StoresAndReversals) {
  uint8_t bytes[4] = {};
  VKStoreLE32(bytes, 0x11223344);
  EXPECT_EQ(VKLoadLE32(bytes), 0x11223344u);
  EXPECT_EQ(VKLoadBE32(bytes), 0x44332211u);
  VKStoreBE32(bytes, 0x11223344);
  EXPECT_EQ(VKLoadBE32(bytes), 0x11223344u);
  VKStoreBE16(bytes, 0xABCD);
  EXPECT_EQ(VKLoadLE16(bytes), 0xCDABu);
  VKStoreLE16(bytes, 0xABCD);
  EXPECT_EQ(VKLoadLE16(bytes), 0xABCDu);
  EXPECT_EQ(VKReverseBytes32(0x11223344), 0x44332211u);
  EXPECT_EQ(VKReverseBytes16(0x1122), 0x2211u);
}

}  // namespace
