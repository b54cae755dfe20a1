#include "engine/model/text/VKObjectPlaces.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

using Places = VKObjectPlaces<40, 8>;

// Places taken at once are distinct, aligned and do not overlap, over more
// than one block; a place given back is the next one taken.
TEST(VKObjectPlaces, DistinctPlacesAndReuse) {
  Places places;
  std::vector<unsigned char *> taken;
  for (int count = 0; count < 3000; ++count) {
    auto *place = static_cast<unsigned char *>(places.take());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(place) % 8, 0u);
    // Writing the whole place must not disturb any other.
    std::memset(place, count & 0xFF, 40);
    taken.push_back(place);
  }
  EXPECT_GE(places.capacity(), taken.size());
  for (size_t index = 0; index < taken.size(); ++index)
    ASSERT_EQ(taken[index][39], static_cast<unsigned char>(index & 0xFF)) << index;
  EXPECT_EQ(std::set<unsigned char *>(taken.begin(), taken.end()).size(), taken.size());

  const size_t capacity = places.capacity();
  places.give(taken[17]);
  places.give(taken[5]);
  EXPECT_EQ(places.take(), taken[5]);
  EXPECT_EQ(places.take(), taken[17]);
  places.give(nullptr);
  for (unsigned char *place : taken) places.give(place);
  // Every place given back serves again before a block is added.
  for (size_t count = 0; count < taken.size(); ++count) places.take();
  EXPECT_EQ(places.capacity(), capacity);
}

// Threads taking and giving at once never share a place, and places given
// back on one thread serve another.
TEST(VKObjectPlaces, ThreadsNeverShareAPlace) {
  Places places;
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::vector<std::vector<void *>> kept(kThreads);
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&, thread] {
      std::vector<void *> held;
      for (int round = 0; round < kRounds; ++round) {
        auto *place = static_cast<int32_t *>(places.take());
        *place = thread;
        held.push_back(place);
        if (round % 3 == 2) {
          // The place still holds what this thread wrote: no one else took it.
          EXPECT_EQ(*static_cast<int32_t *>(held.front()), thread);
          places.give(held.front());
          held.erase(held.begin());
        }
      }
      kept[thread] = held;
    });
  }
  for (std::thread &thread : threads) thread.join();
  std::set<void *> all;
  size_t count = 0;
  for (int thread = 0; thread < kThreads; ++thread) {
    for (void *place : kept[thread]) {
      EXPECT_EQ(*static_cast<int32_t *>(place), thread);
      all.insert(place);
      ++count;
    }
  }
  EXPECT_EQ(all.size(), count);
  // Fewer places were made than taken: those given back served again.
  EXPECT_LT(places.capacity(), static_cast<size_t>(kThreads * kRounds));
}

}  // namespace
