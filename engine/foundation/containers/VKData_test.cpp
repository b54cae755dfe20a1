/*
 * Pins down how the buffer sizes and moves its block, and what its reads do on whole, short and
 * shortened data. Most tests build a small buffer, change or read it, then compare contents,
 * capacity and position with worked values. Tables of cases cover the grow steps, edits, byte
 * orders and short reads. Buffers are held through VKRef, which takes over the reference that new
 * or readData hands out.
 */
#include "engine/foundation/containers/VKData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Owns a byte buffer for one test.
VKRef<VKData> makeBytes(const std::vector<uint8_t> &bytes) {
  // The buffer copies the bytes, so the vector may go away afterwards. Its capacity equals its
  // count, so the next append has to grow it.
  return VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
}

// Covers the bytes in use only, not the spare capacity.
std::vector<uint8_t> contentsOf(const VKData &data) {
  return std::vector<uint8_t>(data.bytes(), data.bytes() + data.length());
}

TEST(VKData, EmptyByteBufferHasCapacityOneAndIsAtEnd) {
  auto data = VKRef<VKData>::adopt(new VKData(1, 0, 0, 64, false));
  EXPECT_EQ(data->capacity(), 1);
  EXPECT_EQ(data->length(), 0);
  EXPECT_EQ(data->allocatedLength(), 1);
  EXPECT_TRUE(data->isAtEnd());
  EXPECT_EQ(data->byteOrder(), kVKByteOrderLittleEndian);
}

TEST(VKData, ConstructorSizesAndZeroFillsTheWholeBlock) {
  // A count of 3 and 2 extra give 5 elements of 4 bytes: 12 bytes in use, 20 allocated.
  auto data = VKRef<VKData>::adopt(new VKData(4, 3, 2, 0, true));
  EXPECT_EQ(data->count(), 3);
  EXPECT_EQ(data->capacity(), 5);
  EXPECT_EQ(data->length(), 12);
  EXPECT_EQ(data->allocatedLength(), 20);
  // Runs over the allocated length, so the spare 8 bytes are checked for zero as well.
  for (int64_t index = 0; index < data->allocatedLength(); ++index) {
    EXPECT_EQ(data->bytes()[index], 0) << index;
  }
}

TEST(VKData, AppendingOneByteAtATimeGrowsByTheGrowStep) {
  struct Case {
    int64_t growStep;
    std::vector<std::pair<int, int64_t>> capacityAfterAppend;  // (appends, capacity)
  };
  // Growth gives the needed count plus the step. With 64, the 2nd append makes 2 + 64 = 66, the
  // 67th makes 131 and the 132nd makes 196. A step of 0 acts as 64, and a step of 10 gives 12 and
  // then 23.
  const Case cases[] = {
      {64, {{1, 1}, {2, 66}, {66, 66}, {67, 131}, {131, 131}, {132, 196}}},
      {0, {{1, 1}, {2, 66}, {67, 131}}},
      {10, {{1, 1}, {2, 12}, {12, 12}, {13, 23}}},
  };
  for (const Case &testCase : cases) {
    auto data = VKRef<VKData>::adopt(new VKData(1, 0, 0, testCase.growStep, false));
    int appended = 0;
    for (const auto &[appends, capacity] : testCase.capacityAfterAppend) {
      while (appended < appends) data->appendByte(static_cast<uint8_t>(appended++));
      EXPECT_EQ(data->capacity(), capacity)
          << "grow step " << testCase.growStep << " after " << appends << " appends";
    }
    // At most 132 bytes are appended, so the values fit in a byte and show that the contents
    // survived the moves.
    for (int index = 0; index < appended; ++index) EXPECT_EQ(data->bytes()[index], index);
  }
}

TEST(VKData, GrowthThatWouldOverflowFailsAndKeepsTheData) {
  auto data = VKRef<VKData>::adopt(new VKData(8, 2, 0, 64, true));
  // About 2^61 elements: the count fits in 64 bits, but 8 bytes for each do not, so the byte size
  // is refused in reserve. The largest int64_t below fails earlier, when the grow step is added.
  const int64_t huge = std::numeric_limits<int64_t>::max() / 4;
  EXPECT_EQ(data->setCount(huge), kVKStatusMemoryFull);
  EXPECT_EQ(data->setCount(std::numeric_limits<int64_t>::max()), kVKStatusMemoryFull);
  EXPECT_EQ(data->setCount(-1), kVKStatusMemoryFull);
  EXPECT_EQ(data->count(), 2);
  EXPECT_EQ(data->length(), 16);
  EXPECT_EQ(data->capacity(), 2);
  // The old count plus huge still fits, so the refusal comes from setCount, before anything is
  // moved or cleared.
  EXPECT_EQ(data->appendElements(huge, true), nullptr);
  EXPECT_EQ(data->insertElements(huge, 0, true), nullptr);
  EXPECT_EQ(data->count(), 2);
  // The refused calls leave the buffer usable: an ordinary append still grows it.
  EXPECT_NE(data->appendElements(1, true), nullptr);
  EXPECT_EQ(data->count(), 3);
}

TEST(VKData, ConstructorThatWouldOverflowGivesAnEmptyBufferWithoutBlock) {
  // About 2^60 elements of 16 bytes overflow the byte size, so the constructor returns before it
  // allocates.
  auto data =
      VKRef<VKData>::adopt(new VKData(16, std::numeric_limits<int64_t>::max() / 8, 0, 64, true));
  EXPECT_EQ(data->bytes(), nullptr);
  EXPECT_EQ(data->currentBytes(), nullptr);
  EXPECT_EQ(data->count(), 0);
  EXPECT_EQ(data->length(), 0);
  EXPECT_EQ(data->readByte(), 0);
  EXPECT_EQ(data->readUInt32(), 0u);
  // Index 0 equals the count here, so the request is cut to nothing before the missing block is
  // used.
  data->removeElements(1, 0);
  // Growing from no block at all works like a first allocation, here for 1 + 64 elements.
  data->appendByte(7);
  ASSERT_NE(data->bytes(), nullptr);
  EXPECT_EQ(data->count(), 1);
}

TEST(VKData, SetCountShrinksWithoutGivingMemoryBack) {
  auto data = makeBytes({1, 2, 3, 4, 5});
  EXPECT_EQ(data->setCount(2), 0);
  EXPECT_EQ(data->length(), 2);
  EXPECT_EQ(data->capacity(), 5);
  // The count goes back up within the old capacity, so no new block is needed.
  EXPECT_EQ(data->setCount(5), 0);
  EXPECT_EQ(data->capacity(), 5);
}

TEST(VKData, ShrinkToFitKeepsTheElementsAndGrowsAgain) {
  // Room for 16 elements of 4 bytes, so the three appends fit without growing and the trim has
  // something to give back.
  auto data = VKRef<VKData>::adopt(new VKData(4, 0, 16, 8, true));
  for (uint8_t value = 1; value <= 3; ++value) {
    auto *element = static_cast<uint8_t *>(data->appendElements(1, true));
    element[0] = value;
  }
  // A byte position inside the second element, to show that trimming leaves it alone.
  data->seek(5);
  data->shrinkToFit();
  EXPECT_EQ(data->capacity(), 3);
  EXPECT_EQ(data->count(), 3);
  EXPECT_EQ(data->position(), 5);
  EXPECT_EQ(contentsOf(*data), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
  // Appending after the trim grows by the grow step again.
  ASSERT_NE(data->appendElements(1, true), nullptr);
  // The fourth element does not fit in 3, so the capacity becomes 4 + 8 = 12. Byte 12 is the first
  // one of that new element.
  EXPECT_EQ(data->capacity(), 12);
  EXPECT_EQ(data->bytes()[12], 0);

  // An empty list keeps room for one element; a full one is left alone.
  auto empty = VKRef<VKData>::adopt(new VKData(8, 0, 64, 0, false));
  empty->shrinkToFit();
  EXPECT_EQ(empty->capacity(), 1);
  ASSERT_NE(empty->bytes(), nullptr);
  auto full = makeBytes({1, 2});
  const uint8_t *before = full->bytes();
  full->shrinkToFit();
  // The same address shows that a buffer with no spare room is not reallocated.
  EXPECT_EQ(full->bytes(), before);
  EXPECT_EQ(full->capacity(), 2);
}

// A list appended to many times grows by half its count at least, by what
// is asked when that is more, and not at all while the room is there.
TEST(VKData, ReserveToAppendGrowsByHalfTheCountAtLeast) {
  VKRef<VKData> data = VKRef<VKData>::adopt(new VKData(4, 0, 8, 8, true));
  ASSERT_NE(data->appendElements(8, true), nullptr);
  // The cases run on one buffer, so their order matters. Adding 1 to 8 full elements gives max(9,
  // 12) = 12; adding 2 then fits in the 4 free; adding 10 gives max(18, 12) = 18. The count stays
  // 8 because reserving adds no elements.
  for (const auto &[added, capacity] :
       {std::pair<int64_t, int64_t>{0, 8}, {1, 12}, {2, 12}, {10, 18}}) {
    EXPECT_EQ(data->reserveToAppend(added), 0) << added;
    EXPECT_EQ(data->capacity(), capacity) << added;
    EXPECT_EQ(data->count(), 8) << added;
  }
  // Refused by the check on the sum, before any byte size is worked out.
  EXPECT_EQ(data->reserveToAppend(std::numeric_limits<int64_t>::max()), kVKStatusMemoryFull);
  EXPECT_EQ(data->capacity(), 18);
}

TEST(VKData, InsertAndRemoveElements) {
  struct Case {
    const char *name;
    void (*change)(VKData *);
    std::vector<uint8_t> expected;
  };
  // The edits cover both ways a range can miss the data. An insert at 20 becomes an append, while
  // a removal at 11 or -1 is ignored; a removal of 5 from index 8 is cut to the last 2.
  const Case cases[] = {
      {"insert two in the middle, zeroed",
       [](VKData *data) { data->insertElements(2, 3, true); },
       {0, 1, 2, 0, 0, 3, 4, 5, 6, 7, 8, 9}},
      {"insert at the start",
       [](VKData *data) { static_cast<uint8_t *>(data->insertElements(1, 0, false))[0] = 42; },
       {42, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"insert past the end appends",
       [](VKData *data) { data->insertElements(2, 20, true); },
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0}},
      {"remove from the middle",
       [](VKData *data) { data->removeElements(3, 2); },
       {0, 1, 5, 6, 7, 8, 9}},
      {"remove running past the end is cut",
       [](VKData *data) { data->removeElements(5, 8); },
       {0, 1, 2, 3, 4, 5, 6, 7}},
      {"remove beyond the count does nothing",
       [](VKData *data) { data->removeElements(1, 11); },
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"remove at a negative index does nothing",
       [](VKData *data) { data->removeElements(1, -1); },
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case &testCase : cases) {
    // A new buffer for each case, so one edit does not affect the next.
    auto data = makeBytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    testCase.change(data.get());
    EXPECT_EQ(contentsOf(*data), testCase.expected) << testCase.name;
  }
}

TEST(VKData, InsertMovesWholeElementsOfLargerSize) {
  auto data = VKRef<VKData>::adopt(new VKData(4, 0, 0, 64, false));
  for (uint32_t value : {10u, 20u, 30u}) {
    std::memcpy(data->appendElements(1, false), &value, 4);
  }
  const uint32_t inserted = 15;
  // Index 1 is byte offset 4: the 8 bytes of 20 and 30 move up to offset 8, and 15 goes into the
  // gap. An offset counted in bytes instead of elements would break the values.
  std::memcpy(data->insertElements(1, 1, false), &inserted, 4);
  std::vector<uint32_t> values(4);
  std::memcpy(values.data(), data->bytes(), 16);
  EXPECT_EQ(values, (std::vector<uint32_t>{10, 15, 20, 30}));
}

TEST(VKData, SeekAndSkipClampToTheData) {
  auto data = makeBytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  data->seek(5);
  data->skip(-100);
  EXPECT_EQ(data->position(), 0);
  data->seek(1000);
  EXPECT_EQ(data->position(), 10);
  EXPECT_TRUE(data->isAtEnd());
  data->seek(-3);
  EXPECT_EQ(data->position(), 0);
  // From position 0 this sum does not overflow; the clamp in seek brings it down to 10.
  data->skip(std::numeric_limits<int64_t>::max());
  EXPECT_EQ(data->position(), 10);
  data->seek(4);
  data->skip(2);
  EXPECT_EQ(data->position(), 6);
  // The bytes equal their own offsets, so the value read shows where the position is.
  EXPECT_EQ(*data->currentBytes(), 6);
  EXPECT_EQ(data->readByte(), 6);
  EXPECT_EQ(data->position(), 7);
}

TEST(VKData, ReadBytesPastTheEndCopiesWhatRemainsAndZeroesTheRest) {
  struct Case {
    int64_t size;
    int64_t position;
    int64_t request;
    int result;
    int64_t copied;
    int64_t positionAfter;
  };
  // The fields follow the struct: size, position, request, status, copied, position after. In 10,
  // 8, 4 two bytes remain, so the status is 1, two are copied and the position ends at 10. A
  // request for exactly what remains still succeeds, and a request for 0 succeeds without moving.
  const Case cases[] = {
      {10, 0, 4, 0, 4, 4},   {10, 6, 4, 0, 4, 10}, {10, 8, 4, 1, 2, 10}, {3, 0, 4, 1, 3, 3},
      {10, 10, 4, 1, 0, 10}, {10, 3, 0, 0, 0, 3},  {0, 0, 1, 1, 0, 0},
  };
  for (const Case &testCase : cases) {
    std::vector<uint8_t> bytes;
    for (int64_t index = 0; index < testCase.size; ++index) {
      bytes.push_back(static_cast<uint8_t>(index + 1));
    }
    auto data = makeBytes(bytes);
    data->seek(testCase.position);
    // The filler differs from both the data and the zero fill, so untouched bytes can be told
    // apart.
    std::vector<uint8_t> destination(8, 0xEE);
    int64_t copied = -1;
    EXPECT_EQ(data->readBytes(destination.data(), testCase.request, &copied), testCase.result);
    EXPECT_EQ(copied, testCase.copied);
    EXPECT_EQ(data->position(), testCase.positionAfter);
    for (int64_t index = 0; index < testCase.request; ++index) {
      // The byte at offset p holds p + 1, so the copied bytes start at position + 1 and the rest
      // must be 0.
      const uint8_t expected =
          index < testCase.copied ? static_cast<uint8_t>(testCase.position + index + 1) : 0;
      EXPECT_EQ(destination[index], expected) << "size " << testCase.size << " byte " << index;
    }
    // The byte just past the request must keep its filler; the zero fill stops at the requested
    // count.
    EXPECT_EQ(destination[testCase.request], 0xEE);
  }
}

TEST(VKData, TypedReadsOfShortDataGiveZero) {
  auto data = makeBytes({1, 2, 3});
  EXPECT_EQ(data->readUInt32(), 0u);
  EXPECT_TRUE(data->isAtEnd());

  // Six bytes are too few for an 8-byte value, and the four that would make a whole word must not
  // leak into the result. The failed read goes to the end, so the position is set back before the
  // next try.
  auto sixBytes = makeBytes({1, 2, 3, 4, 5, 6});
  EXPECT_EQ(sixBytes->readDouble(), 0.0);
  sixBytes->seek(0);
  EXPECT_EQ(sixBytes->readInt64(), 0);
  // One byte is left, so the 16-bit read gives 0 rather than 6 and uses that byte up.
  sixBytes->seek(5);
  EXPECT_EQ(sixBytes->readUInt16(), 0);
  EXPECT_EQ(sixBytes->readByte(), 0);
  EXPECT_EQ(sixBytes->position(), 6);
}

TEST(VKData, TypedReadsFollowTheByteOrderMark) {
  struct Case {
    uint16_t mark;
    int16_t uint16;
    uint32_t uint32;
    int64_t int64;
  };
  // Bytes 01 02 03 04 05 06 07 08, then FF FF.
  const Case cases[] = {
      {0x4949, 0x0201, 0x04030201u, 0x0403020108070605},
      {0x4D4D, 0x0102, 0x01020304u, 0x0102030405060708},
      {0x0000, 0x0102, 0x01020304u, 0x0102030405060708},
  };
  // A mark of 0 reads as big-endian, like any mark other than the little-endian one. The 64-bit
  // value keeps its first word as the high half under both orders, so only the bytes inside the
  // words swap.
  for (const Case &testCase : cases) {
    auto data = makeBytes({1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0xFF});
    data->setByteOrder(testCase.mark);
    EXPECT_EQ(data->readUInt16(), testCase.uint16) << testCase.mark;
    data->seek(0);
    EXPECT_EQ(data->readUInt32(), testCase.uint32) << testCase.mark;
    data->seek(0);
    EXPECT_EQ(data->readInt64(), testCase.int64) << testCase.mark;
    // The 64-bit read stops at offset 8. FF FF is the same in both orders and gives -1 because the
    // result is signed.
    EXPECT_EQ(data->readUInt16(), -1) << testCase.mark;
    EXPECT_TRUE(data->isAtEnd());
  }
}

TEST(VKData, ReadDoubleInBothByteOrdersAndNaNGivesZero) {
  struct Case {
    uint16_t mark;
    std::vector<uint8_t> bytes;
    double expected;
  };
  // The same 1.0 is written in both orders, and so is a NaN, which must read as 0. Infinity is not
  // a NaN and passes through unchanged.
  const Case cases[] = {
      {0x4949, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 1.0},
      {0x4D4D, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}, 1.0},
      {0x4949, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, -2.5},
      {0x4D4D, {0x7F, 0xF8, 0, 0, 0, 0, 0, 0}, 0.0},
      {0x4949, {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}, 0.0},
      {0x4949, {0, 0, 0, 0, 0, 0, 0xF0, 0x7F}, std::numeric_limits<double>::infinity()},
  };
  for (const Case &testCase : cases) {
    auto data = makeBytes(testCase.bytes);
    data->setByteOrder(testCase.mark);
    EXPECT_EQ(data->readDouble(), testCase.expected);
  }
}

// Copies the host's own layout, so the bytes are little-endian only on a little-endian host. That
// matches the default mark of the buffers made from them.
std::vector<uint8_t> littleEndianDoubles(const std::vector<double> &values) {
  std::vector<uint8_t> bytes(values.size() * 8);
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

TEST(VKData, ReadPointRectAndMatrixInFieldOrder) {
  // Two values for the point, four for the rectangle and six for the matrix. They are all
  // different, so swapped fields would show.
  auto data = makeBytes(littleEndianDoubles({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  VKPoint point;
  data->readPoint(&point);
  EXPECT_EQ(point.x, 1);
  EXPECT_EQ(point.y, 2);
  VKRect rect;
  data->readRect(&rect);
  EXPECT_EQ(rect.top, 3);
  EXPECT_EQ(rect.left, 4);
  EXPECT_EQ(rect.bottom, 5);
  EXPECT_EQ(rect.right, 6);
  VKMatrix matrix;
  data->readMatrix(&matrix);
  EXPECT_EQ(matrix.a, 7);
  EXPECT_EQ(matrix.b, 8);
  EXPECT_EQ(matrix.c, 9);
  EXPECT_EQ(matrix.d, 10);
  EXPECT_EQ(matrix.tx, 11);
  EXPECT_EQ(matrix.ty, 12);
}

TEST(VKData, ReadMatrixWithZeroLinearPartGivesTheIdentity) {
  struct Case {
    std::vector<double> values;
    VKMatrix expected;
  };
  // Only a, b, c and d decide. With these at 0 an offset of 5, 7 is dropped along with them, while
  // a single d of 2 keeps the six values as read.
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0}},
      {{0, 0, 0, 0, 5, 7}, {1, 0, 0, 1, 0, 0}},
      {{0, 0, 0, 2, 5, 7}, {0, 0, 0, 2, 5, 7}},
  };
  for (const Case &testCase : cases) {
    auto data = makeBytes(littleEndianDoubles(testCase.values));
    // Starts from nines, so a field that was not written would show.
    VKMatrix matrix{9, 9, 9, 9, 9, 9};
    data->readMatrix(&matrix);
    EXPECT_EQ(matrix.a, testCase.expected.a);
    EXPECT_EQ(matrix.b, testCase.expected.b);
    EXPECT_EQ(matrix.c, testCase.expected.c);
    EXPECT_EQ(matrix.d, testCase.expected.d);
    EXPECT_EQ(matrix.tx, testCase.expected.tx);
    EXPECT_EQ(matrix.ty, testCase.expected.ty);
  }
}

TEST(VKData, ReadDataCopiesBytesAndByteOrderOrGivesNull) {
  auto data = makeBytes({1, 2, 3, 4, 5});
  data->setByteOrder(0x4D4D);
  data->seek(1);
  auto part = VKRef<VKData>::adopt(data->readData(3));
  ASSERT_TRUE(part);
  EXPECT_EQ(contentsOf(*part), (std::vector<uint8_t>{2, 3, 4}));
  EXPECT_EQ(part->byteOrder(), 0x4D4D);
  // The caller holds the one reference to the new buffer; adopting it adds none.
  EXPECT_EQ(part->retainCount(), 1);
  // Started at 1 and read 3 bytes, so the source has moved past them.
  EXPECT_EQ(data->position(), 4);

  // A negative count returns at once and leaves the position at 4, whereas the oversized request
  // after it moves to the end.
  EXPECT_EQ(data->readData(-1), nullptr);
  EXPECT_EQ(data->readData(std::numeric_limits<int64_t>::max()), nullptr);
  EXPECT_TRUE(data->isAtEnd());
  // Zero bytes at the end of the data are not a short read, so this gives an empty buffer instead
  // of null.
  auto empty = VKRef<VKData>::adopt(data->readData(0));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->length(), 0);
}

TEST(VKData, ReadsCopeWithAPositionBeyondAShrunkenCount) {
  auto data = makeBytes({1, 2, 3, 4, 5, 6, 7, 8});
  data->seek(6);
  // Shortening the data does not move the position, which now lies 2 bytes beyond the end.
  data->setCount(4);
  EXPECT_EQ(data->position(), 6);
  EXPECT_TRUE(data->isAtEnd());
  // The address is clamped to the new end, although position() still gives 6.
  EXPECT_EQ(data->currentBytes(), data->bytes() + 4);
  EXPECT_EQ(data->readByte(), 0);
  uint8_t destination[2] = {9, 9};
  int64_t copied = -1;
  // Nothing remains, so both bytes are zeroed. Unlike readByte, this short read brings the
  // position back to the new length of 4.
  EXPECT_EQ(data->readBytes(destination, 2, &copied), kVKStatusShortData);
  EXPECT_EQ(copied, 0);
  EXPECT_EQ(destination[0], 0);
  EXPECT_EQ(data->position(), 4);
  EXPECT_EQ(data->readData(1), nullptr);
}

}  // namespace
