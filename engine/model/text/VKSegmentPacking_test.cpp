#include "engine/model/text/VKSegmentPacking.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Record {
  int32_t type;
  int32_t start;
  int32_t end;
  uint8_t flags;
  uint8_t padding[3];
  const void *pointer;
};

VKRef<VKData> listOf(const std::vector<Record> &records) {
  auto list = VKRef<VKData>::adopt(
      new VKData(sizeof(Record), 0, static_cast<int64_t>(records.size()), 8, false));
  if (!records.empty())
    memcpy(list->appendElements(static_cast<int64_t>(records.size()), false), records.data(),
           records.size() * sizeof(Record));
  return list;
}

// A list like a story's: open, text and close records in turn whose ranges
// move on, with one pointer shared by many records.
std::vector<Record> storyLikeRecords(int count) {
  static int anchor;
  std::vector<Record> records;
  for (int index = 0; index < count; ++index) {
    Record record = {};
    record.type = 1 + index % 5;
    record.start = index / 5 * 7;
    record.end = record.start + 7;
    record.flags = static_cast<uint8_t>(index % 3 == 0 ? 4 : 0);
    record.padding[1] =
        static_cast<uint8_t>(index * 37);  // bytes that belong to no field come back too
    record.pointer = index % 2 == 0 ? &anchor : nullptr;
    records.push_back(record);
  }
  return records;
}

VKRef<VKData> bytesOf(std::vector<uint8_t> bytes) {
  return VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
}

TEST(SegmentPacking, UnpackingGivesBackEveryByte) {
  for (int count : {2, 5, 64, 1000}) {
    VKRef<VKData> list = listOf(storyLikeRecords(count));
    auto packed = VKRef<VKData>::adopt(VKPackSegmentList(list.get()));
    ASSERT_TRUE(packed) << count;
    EXPECT_LT(packed->length() * 2, list->length()) << count;
    EXPECT_EQ(packed->capacity(), packed->length()) << "a kept list holds no spare room";
    auto unpacked = VKRef<VKData>::adopt(VKUnpackSegmentList(packed.get(), sizeof(Record), 64));
    ASSERT_TRUE(unpacked) << count;
    EXPECT_EQ(unpacked->count(), count);
    EXPECT_EQ(unpacked->capacity(), count);
    EXPECT_EQ(unpacked->elementSize(), static_cast<int64_t>(sizeof(Record)));
    EXPECT_EQ(memcmp(unpacked->bytes(), list->bytes(), static_cast<size_t>(list->length())), 0)
        << count;
  }
}

// Record sizes that end inside an eight-byte group, records that change a
// few bytes anywhere (the last byte too) and bases further back than the
// record before.
TEST(SegmentPacking, OddSizedRecordsComeBackWhole) {
  for (int64_t size : {1, 7, 13, 83}) {
    const int64_t count = 300;
    std::vector<uint8_t> bytes(static_cast<size_t>(size * count), 0);
    uint32_t seed = 12345;
    for (int64_t index = 0; index < count; ++index) {
      uint8_t *record = bytes.data() + index * size;
      if (index >= 3) memcpy(record, record - 3 * size, static_cast<size_t>(size));
      for (int change = 0; change < 3; ++change) {
        seed = seed * 1103515245u + 12345u;
        record[(seed >> 8) % static_cast<uint32_t>(size)] = static_cast<uint8_t>(seed >> 24);
      }
      record[size - 1] = static_cast<uint8_t>(index % 4 == 0 ? 0x80 : record[size - 1]);
    }
    auto list = VKRef<VKData>::adopt(new VKData(size, 0, count, 8, false));
    memcpy(list->appendElements(count, false), bytes.data(), bytes.size());
    auto packed = VKRef<VKData>::adopt(VKPackSegmentList(list.get()));
    if (!packed) {
      EXPECT_LE(size, 7) << "only tiny records may fail to shrink";
      continue;
    }
    auto unpacked = VKRef<VKData>::adopt(VKUnpackSegmentList(packed.get(), size, 64));
    ASSERT_TRUE(unpacked) << size;
    ASSERT_EQ(unpacked->count(), count);
    EXPECT_EQ(memcmp(unpacked->bytes(), bytes.data(), bytes.size()), 0) << size;
  }
}

TEST(SegmentPacking, ListsThatDoNotShrinkStayWhole) {
  EXPECT_EQ(VKPackSegmentList(nullptr), nullptr);
  VKRef<VKData> empty = listOf({});
  EXPECT_EQ(VKPackSegmentList(empty.get()), nullptr);
  // Records that share no byte with zero or with each other.
  std::vector<Record> distinct;
  for (int index = 0; index < 3; ++index) {
    Record record;
    memset(&record, 0x11 * (index + 1), sizeof(record));
    distinct.push_back(record);
  }
  VKRef<VKData> list = listOf(distinct);
  EXPECT_EQ(VKPackSegmentList(list.get()), nullptr);
  // The largest records, every byte differing from zero and from each
  // other: the form outgrows the list within its first or second record.
  for (int64_t count : {1, 2}) {
    constexpr int64_t kLargest = 1024;
    auto large = VKRef<VKData>::adopt(new VKData(kLargest, 0, count, 8, false));
    auto *bytes = static_cast<uint8_t *>(large->appendElements(count, false));
    for (int64_t index = 0; index < kLargest * count; ++index)
      bytes[index] = static_cast<uint8_t>(index < kLargest ? 0xff : 0x7f);
    EXPECT_EQ(VKPackSegmentList(large.get()), nullptr) << count;
  }
}

TEST(SegmentPacking, DamagedPackedBytesGiveNoList) {
  VKRef<VKData> list = listOf(storyLikeRecords(40));
  auto packed = VKRef<VKData>::adopt(VKPackSegmentList(list.get()));
  ASSERT_TRUE(packed);
  const std::vector<uint8_t> good(packed->bytes(), packed->bytes() + packed->length());
  std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  std::vector<uint8_t> tooMany = good;
  tooMany[0] = 0xff;  // more records than the bytes can hold
  tooMany.insert(tooMany.begin() + 1, 0x7f);
  std::vector<uint8_t> baseBeforeStart = good;
  baseBeforeStart[1] = 1;  // the first record cannot take a base
  const std::vector<uint8_t> endlessCount(12, 0xff);
  for (const std::vector<uint8_t> &bytes :
       {truncated, longer, tooMany, baseBeforeStart, endlessCount}) {
    VKRef<VKData> damaged = bytesOf(bytes);
    EXPECT_EQ(VKUnpackSegmentList(damaged.get(), sizeof(Record), 64), nullptr);
  }
  EXPECT_EQ(VKUnpackSegmentList(packed.get(), 0, 64), nullptr);
  EXPECT_EQ(VKUnpackSegmentList(nullptr, sizeof(Record), 64), nullptr);
}

}  // namespace
