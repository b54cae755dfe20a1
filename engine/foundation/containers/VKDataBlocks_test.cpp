/*
 * Checks allocating, resizing and releasing blocks on both sides of the size from which they are
 * mapped. The tests use the detail functions with a small threshold, and pass the same threshold
 * and the block's current size to later calls, since these decide how a block is handled. Blocks
 * are filled with a seeded byte pattern, so lost or shifted contents show after a resize.
 */
#include "engine/foundation/containers/VKDataBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using vk_data_blocks_detail::allocate;
using vk_data_blocks_detail::release;
using vk_data_blocks_detail::resize;

// With 4 KiB pages this is two pages: 8193 and 8292 bytes both round up to three, which gives the
// case that stays within its last page.
constexpr size_t kMappedFrom = 8192;

// The pattern wraps every 256 bytes, as the cast keeps the low 8 bits.
void fill(void *block, size_t size, uint8_t seed) {
  auto *bytes = static_cast<uint8_t *>(block);
  for (size_t index = 0; index < size; ++index) bytes[index] = static_cast<uint8_t>(seed + index);
}

bool holds(const void *block, size_t size, uint8_t seed) {
  const auto *bytes = static_cast<const uint8_t *>(block);
  for (size_t index = 0; index < size; ++index) {
    if (bytes[index] != static_cast<uint8_t>(seed + index)) return false;
  }
  return true;
}

// Every change of size keeps the bytes both sizes hold, whether the block
// stays with the allocator, stays mapped or moves between the two.
TEST(VKDataBlocks, ResizingKeepsTheBytesAcrossTheMappedSize) {
  struct Step {
    const char *name;
    size_t from;
    size_t to;
  };
  const Step steps[] = {
      {"allocator to allocator", 100, 4000},
      {"allocator to mapped", 4000, kMappedFrom},
      {"mapped to larger mapped", kMappedFrom + 1, 5 * kMappedFrom + 3},
      {"mapped, within its last page", kMappedFrom + 1, kMappedFrom + 100},
      {"mapped to smaller mapped", 5 * kMappedFrom, kMappedFrom + 7},
      {"mapped to allocator", 3 * kMappedFrom, kMappedFrom - 1},
      // Blocks of 8 MiB and more ask for huge pages.
      {"mapped into huge pages", size_t{1} << 20, (size_t{9} << 20) + 3},
      {"huge pages to larger huge pages", size_t{9} << 20, (size_t{17} << 20) + 1},
      {"huge pages to small pages", (size_t{9} << 20) + 3, (size_t{1} << 20) + 5},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    void *block = allocate(step.from, false, kMappedFrom);
    ASSERT_NE(block, nullptr);
    fill(block, step.from, 7);
    void *resized = resize(block, step.from, step.to, kMappedFrom);
    ASSERT_NE(resized, nullptr);
    // Only the bytes that both sizes hold can be compared; the rest of a grown block has no
    // promised contents.
    const size_t kept = step.from < step.to ? step.from : step.to;
    EXPECT_TRUE(holds(resized, kept, 7));
    // The whole new size is usable.
    fill(resized, step.to, 3);
    EXPECT_TRUE(holds(resized, step.to, 3));
    // The block now has the new size, and that size decides between unmapping and freeing.
    release(resized, step.to, kMappedFrom);
  }
}

TEST(VKDataBlocks, ZeroFilledBlocksReadZeroOnBothSides) {
  for (const size_t size : {size_t{64}, kMappedFrom, 3 * kMappedFrom + 5, (size_t{9} << 20) + 1}) {
    void *block = allocate(size, true, kMappedFrom);
    ASSERT_NE(block, nullptr);
    const std::vector<uint8_t> zeros(size, 0);
    EXPECT_EQ(std::memcmp(block, zeros.data(), size), 0) << size;
    release(block, size, kMappedFrom);
  }
  // Releasing a null block does nothing, even with a size that would count as mapped.
  release(nullptr, kMappedFrom, kMappedFrom);
}

TEST(VKDataBlocks, ABlockTooLargeForTheSystemIsRefused) {
  // Half of SIZE_MAX can still be rounded up to whole pages, so the refusal comes from the
  // system's mapping call and not from the rounding check.
  EXPECT_EQ(allocate(SIZE_MAX / 2, false, kMappedFrom), nullptr);
  void *block = allocate(kMappedFrom, false, kMappedFrom);
  ASSERT_NE(block, nullptr);
  fill(block, kMappedFrom, 9);
  EXPECT_EQ(resize(block, kMappedFrom, SIZE_MAX / 2, kMappedFrom), nullptr);
  // A refused resize leaves the block as it was.
  EXPECT_TRUE(holds(block, kMappedFrom, 9));
  release(block, kMappedFrom, kMappedFrom);
}

}  // namespace
