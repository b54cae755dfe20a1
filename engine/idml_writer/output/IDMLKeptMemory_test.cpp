#include "engine/idml_writer/output/IDMLKeptMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Kept bytes are copies (the recording room they came from is reused), and
// maps on the memory can be filled again after each drop: dropping remakes
// them before the memory goes, so no bucket or node of theirs is left in
// released blocks (which the address sanitizer would report on the next
// insertion). Far more than a block's worth is kept between drops.
TEST(IDMLKeptMemory, KeepsCopiesAndRefillsMapsAfterEachDrop) {
  IDMLKeptMemory memory;
  std::pmr::unordered_map<int, std::string_view> first{&memory};
  std::pmr::unordered_map<int, std::string_view> second{&memory};
  std::string room;
  for (int round = 0; round < 3; ++round) {
    for (int key = 0; key < 5000; ++key) {
      room = "<Range Key=\"" + std::to_string(key * (round + 1)) + "\">";
      first.emplace(key, memory.keep(room));
      second.emplace(key, memory.keep(room + room));
    }
    room.assign(room.size(), 'x');
    for (int key = 0; key < 5000; ++key) {
      const std::string expected = "<Range Key=\"" + std::to_string(key * (round + 1)) + "\">";
      ASSERT_EQ(first.at(key), expected);
      ASSERT_EQ(second.at(key), expected + expected);
    }
    memory.dropAll(first, second);
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());
  }
  EXPECT_TRUE(memory.keep({}).empty());
}

}  // namespace
