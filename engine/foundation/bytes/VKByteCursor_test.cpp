/*
 * Checks the bounded cursor and the byte-order loads and stores beneath it against one ten-byte
 * table. The table's bytes all differ, so a wrong order or a wrong offset shows up in the value
 * read. Each cursor starts at position 0 and is moved by the calls made on it, so the expected
 * values within a test depend on the order of its calls. Failed reads matter as much as good ones
 * here: the tests look at the value, the position and the failed mark after them. The last test
 * works on plain buffers without a cursor.
 */
#include "engine/foundation/bytes/VKByteCursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The last two bytes make a negative 16-bit number in either order: 0xFFFE is -2 and 0xFEFF is
// 65279 - 65536 = -257.
const uint8_t kCursorBytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0xFF, 0xFE};

TEST(VKByteCursor, ReadsInEitherOrder) {
  struct Case {
    VKByteOrder order;
    uint16_t first16;
    uint32_t next32;
    int16_t signed16;
  };
  // The reads take 2, 4, 2 and 2 bytes, which uses up the ten exactly; the third only steps over
  // DE F0 to bring the signed read to offset 8.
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
  // Both bytes of a mark are equal, so it reads the same before the order is known.
  EXPECT_EQ(VKByteOrderFromMark(0x4949), VKByteOrder::littleEndian);
  EXPECT_EQ(VKByteOrderFromMark(0x4D4D), VKByteOrder::bigEndian);
}

// The failed mark stays set after the first read, yet later reads that fit still succeed: the mark
// reports a failure and does not block the cursor.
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
  // One byte is left at position 2, so every two-byte request from here fails and the position
  // stays put, as remaining() confirms below.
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
  // The offset is compared with the length before anything is subtracted from it, and no sum of
  // offset and size is formed that could wrap.
  EXPECT_FALSE(cursor.load16At(INT64_MAX, &value16));
  EXPECT_TRUE(cursor.load16At(1, &value16));
  EXPECT_EQ(value16, 0x3456);
  // The count is compared with remaining(), so the position is never added to a huge count.
  EXPECT_FALSE(cursor.skip(INT64_MAX));
  EXPECT_EQ(cursor.value16At(1), 0x3456);
  EXPECT_EQ(cursor.value16At(2), 0);
  EXPECT_EQ(cursor.value32At(-1), 0u);
  EXPECT_EQ(cursor.byteAt(2), 0x56);
  EXPECT_EQ(cursor.byteAt(3), 0);
}

TEST(VKByteCursor, NextReadsFillWithZerosAndNeverStall) {
  // From each start, a 32-bit and a 16-bit next read: what is left, 0 for
  // the rest, the position at the end at worst.
  struct Case {
    int64_t start;
    uint32_t value32;
    uint16_t value16;
    int64_t position;
    bool failed;
  };
  // From 6 the four bytes DE F0 FF FE fit, and only the 16-bit read after them fails. From 7 three
  // bytes are left, so the missing fourth, the highest in little-endian order, is 0: 0x00FEFFF0.
  for (const Case &c : {Case{0, 0x78563412, 0xBC9A, 6, false}, Case{6, 0xFEFFF0DE, 0, 10, true},
                        Case{7, 0x00FEFFF0, 0, 10, true}, Case{10, 0, 0, 10, true}}) {
    VKByteCursor cursor(kCursorBytes, sizeof kCursorBytes, VKByteOrder::littleEndian);
    cursor.moveTo(c.start);
    EXPECT_EQ(cursor.next32(), c.value32) << c.start;
    EXPECT_EQ(cursor.next16(), c.value16) << c.start;
    EXPECT_EQ(cursor.position(), c.position) << c.start;
    EXPECT_EQ(cursor.failed(), c.failed) << c.start;
  }
  VKByteCursor big(kCursorBytes, 3, VKByteOrder::bigEndian);
  EXPECT_EQ(big.next8(), 0x12);
  EXPECT_EQ(big.next16(), 0x3456);
  EXPECT_FALSE(big.failed());
  EXPECT_EQ(big.next8(), 0);
  EXPECT_TRUE(big.failed());
  // A default cursor holds a null pointer, and the read copies nothing from it.
  EXPECT_EQ(VKByteCursor().next32(), 0u);
}

TEST(VKByteCursor, MoveToHoldsThePositionWithinTheBytes) {
  VKByteCursor cursor(kCursorBytes, sizeof kCursorBytes, VKByteOrder::bigEndian);
  for (const auto &[target, expected] : {std::pair<int64_t, int64_t>{4, 4},
                                         {11, 10},
                                         {INT64_MAX, 10},
                                         {-1, 0},
                                         {INT64_MIN, 0},
                                         {10, 10}}) {
    cursor.moveTo(target);
    EXPECT_EQ(cursor.position(), expected) << target;
  }
  // Targets outside the bytes were clamped, which unlike seek() does not count as a failure.
  EXPECT_FALSE(cursor.failed());
}

TEST(VKByteCursor, NullOrNegativeLengthIsEmpty) {
  for (VKByteCursor cursor :
       {VKByteCursor(nullptr, 10, VKByteOrder::bigEndian),
        VKByteCursor(kCursorBytes, -4, VKByteOrder::bigEndian), VKByteCursor()}) {
    uint8_t value = 0;
    EXPECT_EQ(cursor.length(), 0);
    EXPECT_FALSE(cursor.read8(&value));
    // Skipping nothing fits even in an empty cursor that has already failed.
    EXPECT_TRUE(cursor.skip(0));
  }
}

// The part covers offsets 2 to 5. Its fifth read byte fails although the parent has more bytes
// behind it, and the parent, with 4 left at position 6, cannot give 5.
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
  // 0.5 is 0x3FE0000000000000 as a double, and 0.25 is 0x3E800000 as a float, stored below with
  // its lowest byte first.
  const uint8_t half[] = {0x3F, 0xE0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(VKLoadFloat64(half, VKByteOrder::bigEndian), 0.5);
  const uint8_t quarter[] = {0, 0, 0x80, 0x3E};
  EXPECT_EQ(VKLoadFloat32(quarter, VKByteOrder::littleEndian), 0.25f);
}

}  // namespace
