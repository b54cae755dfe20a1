/*
 * Checks how a directory read treats complete, truncated and foreign data. A small builder makes
 * little-endian files whose declared entry count may exceed the entries present, and a big-endian
 * file written out by hand covers values stored outside their entry. The first test reads three
 * files with the same object, so it also shows that a new read replaces the entries and flags of
 * the last one.
 */
#include "engine/foundation/images/VKTIFFDirectory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A little-endian TIFF whose directory at 8 declares `declared` entries and
// holds `held` of them: tag 256 + index, type SHORT, count 1, value index.
std::vector<uint8_t> littleTIFF(uint16_t declared, uint16_t held) {
  // The count's high byte is fixed at 0, so declared has to stay below 256. The offset 8 in bytes
  // 4 to 7 points just past the header, at the count itself.
  std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0, static_cast<uint8_t>(declared), 0};
  for (uint16_t index = 0; index < held; ++index) {
    const uint16_t tag = 256 + index;
    const std::vector<uint8_t> entry = {static_cast<uint8_t>(tag),
                                        static_cast<uint8_t>(tag >> 8),
                                        3,
                                        0,
                                        1,
                                        0,
                                        0,
                                        0,
                                        static_cast<uint8_t>(index),
                                        0,
                                        0,
                                        0};
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  return bytes;
}

TEST(TIFFDirectory, EntriesInsideTheBytesOnly) {
  VKTIFFDirectory tiff;
  const std::vector<uint8_t> whole = littleTIFF(3, 3);
  ASSERT_TRUE(tiff.read(whole.data(), static_cast<int64_t>(whole.size())));
  EXPECT_TRUE(tiff.littleEndian());
  EXPECT_EQ(tiff.magic(), 42u);
  EXPECT_EQ(tiff.declaredCount(), 3u);
  ASSERT_EQ(tiff.entries().size(), 3u);
  ASSERT_NE(tiff.find(258), nullptr);
  EXPECT_EQ(tiff.number(*tiff.find(258)), 2u);
  EXPECT_EQ(tiff.find(259), nullptr);

  // A directory that runs past the data keeps what is inside it.
  const std::vector<uint8_t> cut = littleTIFF(5, 2);
  // Two entries end at byte 34, while five would need 70; the declared count is still reported as
  // 5.
  ASSERT_TRUE(tiff.read(cut.data(), static_cast<int64_t>(cut.size())));
  EXPECT_EQ(tiff.declaredCount(), 5u);
  EXPECT_EQ(tiff.entries().size(), 2u);

  // A directory offset past the data: no entries, and no directory.
  std::vector<uint8_t> lost = littleTIFF(1, 1);
  // The file is 22 bytes long, so offset 200 lies outside it. The byte order mark is still valid,
  // which is why read succeeds.
  lost[4] = 200;
  ASSERT_TRUE(tiff.read(lost.data(), static_cast<int64_t>(lost.size())));
  EXPECT_FALSE(tiff.hasDirectory());
  EXPECT_TRUE(tiff.entries().empty());
}

TEST(TIFFDirectory, OtherMarksAndShortDataAreNoTIFF) {
  VKTIFFDirectory tiff;
  const uint8_t notTIFF[] = {'X', 'X', 42, 0, 8, 0, 0, 0};
  EXPECT_FALSE(tiff.read(notTIFF, sizeof notTIFF));
  EXPECT_FALSE(tiff.read(notTIFF, 4));
  EXPECT_FALSE(tiff.read(nullptr, 8));
}

TEST(TIFFDirectory, ValuesAtAnOffsetAreReadOnlyInsideTheBytes) {
  // Big-endian, one LONG entry with two values stored at offset 26.
  std::vector<uint8_t> bytes = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,  1, 2,
                                0,   4,   0, 0,  0, 2, 0, 0, 0, 26, 0, 0};
  // The zeros added up to 26 complete the next-directory offset, so the values would start exactly
  // where the data ends.
  bytes.resize(26);
  VKTIFFDirectory tiff;
  ASSERT_TRUE(tiff.read(bytes.data(), static_cast<int64_t>(bytes.size())));
  const VKTIFFEntry &entry = tiff.entries().at(0);
  EXPECT_TRUE(VKTIFFValueIsOffset(entry));
  int64_t size = 0;
  EXPECT_EQ(tiff.valueBytes(entry, &size), nullptr);
  // The size is reported even when the pointer is null: 2 LONGs of 4 bytes.
  EXPECT_EQ(size, 8);
  EXPECT_EQ(tiff.number(entry), 0u);
  bytes.insert(bytes.end(), {0, 0, 0, 7, 0, 0, 0, 9});
  // The directory borrows the bytes and the insertion may have moved them, so they are read again
  // and the entry is fetched anew instead of through the old reference.
  ASSERT_TRUE(tiff.read(bytes.data(), static_cast<int64_t>(bytes.size())));
  EXPECT_EQ(tiff.number(tiff.entries().at(0)), 7u);
}

}  // namespace
