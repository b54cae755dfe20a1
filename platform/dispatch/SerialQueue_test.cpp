/*
 * Runs real work on queue threads to check order, thread identity, inline nesting and timeouts.
 * Each case ends with a runSync limited to 20 seconds; it returns ran only once everything queued
 * earlier has finished, so the results can be checked without sleeping for a guessed time.
 */
#include "platform/dispatch/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace ardix::platform {
namespace {

using std::chrono::milliseconds;

TEST(SerialQueueTest, RunsWorkInArrivalOrderOnItsOwnThread) {
  SerialQueue queue("test");
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<bool> onCaller{false};
  const std::thread::id caller = std::this_thread::get_id();
  for (int index = 0; index < 20; ++index) {
    // The locals are captured by reference, which holds because the runSync below waits until
    // these pieces are done; index is copied, as the loop moves on before the work runs.
    queue.runAsync([&, index] {
      if (std::this_thread::get_id() == caller) onCaller = true;
      std::lock_guard<std::mutex> lock(mutex);
      order.push_back(index);
    });
  }
  bool nested = false;
  EXPECT_EQ(queue.runSync(
                [&] {
                  // Work that waits for the queue from the queue runs inline.
                  EXPECT_TRUE(queue.isCurrent());
                  EXPECT_EQ(queue.runSync([&] { nested = true; }, milliseconds(10)),
                            SerialQueueResult::ran);
                },
                milliseconds(20000)),
            SerialQueueResult::ran);
  EXPECT_TRUE(nested);
  EXPECT_FALSE(onCaller.load());
  EXPECT_FALSE(queue.isCurrent());
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(order.size(), 20u);
  for (int index = 0; index < 20; ++index) EXPECT_EQ(order[index], index);
}

TEST(SerialQueueTest, AWaitEndsAfterItsTimeoutAndTheWorkStillRuns) {
  SerialQueue queue("test");
  // Shared pointers, because the first closure is still looping when its runSync gives up, so it
  // must own both flags.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto finished = std::make_shared<std::atomic<int>>(0);
  EXPECT_EQ(queue.runSync(
                [release, finished] {
                  while (!release->load()) std::this_thread::sleep_for(milliseconds(1));
                  ++*finished;
                },
                milliseconds(50)),
            SerialQueueResult::timedOut);
  release->store(true);
  EXPECT_EQ(queue.runSync([finished] { ++*finished; }, milliseconds(20000)),
            SerialQueueResult::ran);
  EXPECT_EQ(finished->load(), 2);
}

}  // namespace
}  // namespace ardix::platform
