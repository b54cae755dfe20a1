#include "engine/foundation/numbers/VKHashMix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

uint64_t stepKey(const std::vector<uint64_t> &fields) {
  uint64_t key = 0;
  for (const uint64_t field : fields) key = VKHashStep(key, field);
  return VKHashFinish(key);
}

// Keys made with the cheap step stand for records of many fields: no field
// may drop out of them, not its high bits, not its place among the others.
TEST(VKHashStep, EveryFieldBitAndPlaceChangesTheKey) {
  const std::vector<uint64_t> record = {0, 7, 0x3FF0000000000000ull, 0, 42, ~0ull, 0};
  const uint64_t original = stepKey(record);
  std::set<uint64_t> keys = {original};
  for (size_t field = 0; field < record.size(); ++field) {
    for (int bit = 0; bit < 64; ++bit) {
      std::vector<uint64_t> changed = record;
      changed[field] ^= uint64_t{1} << bit;
      keys.insert(stepKey(changed));
    }
  }
  EXPECT_EQ(keys.size(), 1 + record.size() * 64);
  std::vector<uint64_t> swapped = record;
  std::swap(swapped[1], swapped[4]);
  EXPECT_NE(stepKey(swapped), original);
  // A zero field still counts, first or last: records of another length
  // differ.
  std::vector<uint64_t> longer = record;
  longer.push_back(0);
  EXPECT_NE(stepKey(longer), original);
  EXPECT_NE(stepKey({0, 7}), stepKey({7}));
  EXPECT_NE(stepKey({0}), stepKey({}));
}

// Tables mask the low bits of a key: records that differ in a high bit
// alone (a double's sign or exponent) spread over them.
TEST(VKHashStep, HighBitDifferencesReachTheLowBits) {
  std::set<uint64_t> slots;
  for (uint64_t exponent = 0; exponent < 256; ++exponent)
    slots.insert(stepKey({1, exponent << 52, 2}) & 1023);
  EXPECT_GT(slots.size(), 200u);
}

}  // namespace
