/*
 * Checks the main queue without a real event loop: the test's thread plays the main thread and
 * calls drain, drainFor or pump itself. Adapters that do nothing or only count wake-ups make the
 * queue hold work until then, and tests with no adapter cover the inline path and delayed work.
 * Worker threads stand for the callers that hop to the main thread. The fixture resets the queue
 * around each test because its state is global to the process.
 */
#include "platform/dispatch/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ardix::platform {
namespace {

class MainQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The thread running the test must be the main one, since drain() and pump() return 0 on
    // others.
    MainQueue::setMainThread();
    MainQueue::reset();
  }
  void TearDown() override { MainQueue::reset(); }
};

// Pumps until the flag is set, with an upper bound so a fault fails instead of hanging.
void PumpUntil(const std::atomic<bool> &flag) {
  // Each round waits up to 2 ms, so the waiting is bounded at about 10 seconds.
  for (int round = 0; round < 5000 && !flag.load(); ++round)
    MainQueue::pump(std::chrono::milliseconds(2));
}

TEST_F(MainQueueTest, SyncFromWorkerRunsOnTheMainThreadWhileItPumps) {
  PlainMainLoop loop;
  MainQueue::attach(&loop);
  std::atomic<bool> finished{false};
  bool ranOnMain = false;
  MainQueueResult result = MainQueueResult::notRun;
  std::thread worker([&] {
    result = MainQueue::runSync([&] { ranOnMain = MainQueue::isMainThread(); });
    finished = true;
  });
  // The worker stays blocked in runSync until this thread pumps, so joining first would hang.
  PumpUntil(finished);
  worker.join();
  EXPECT_EQ(result, MainQueueResult::ran);
  EXPECT_TRUE(ranOnMain);
}

TEST_F(MainQueueTest, SyncOnTheMainThreadRunsInline) {
  PlainMainLoop loop;
  MainQueue::attach(&loop);
  bool ran = false;
  EXPECT_EQ(MainQueue::runSync([&] { ran = true; }), MainQueueResult::ran);
  EXPECT_TRUE(ran);
  // The call above ran its work directly and queued nothing.
  EXPECT_EQ(MainQueue::drain(), 0);
}

TEST_F(MainQueueTest, WithoutALoopWorkRunsInlineOnTheCaller) {
  std::thread::id ranOn;
  // A separate thread is needed because on the main thread runSync is inline with or without a
  // loop.
  std::thread worker([&] {
    EXPECT_EQ(MainQueue::runSync([&] { ranOn = std::this_thread::get_id(); }),
              MainQueueResult::ran);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
  });
  worker.join();
}

// A loop that only counts its wake-ups: work queued for it runs only when
// the test drains.
class CountingLoop : public MainLoopAdapter {
 public:
  void wakeUp() override { ++wakeUps; }
  std::atomic<int> wakeUps{0};
};

// A worker waits on work the main thread never runs; shutting down or
// detaching answers it with notRun, so it can be joined.
TEST_F(MainQueueTest, WaitingWorkerGetsNotRunWhenTheQueueEnds) {
  for (bool viaShutdown : {true, false}) {
    MainQueue::reset();
    CountingLoop loop;
    MainQueue::attach(&loop);
    bool ran = false;
    // Starts as the opposite of the expected answer, so a result that is not written fails the
    // test.
    MainQueueResult result = MainQueueResult::ran;
    std::thread worker([&] { result = MainQueue::runSync([&] { ran = true; }); });
    for (int round = 0; round < 5000 && loop.wakeUps.load() == 0; ++round)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // wakeUp() is called with the queue's lock held after the task is queued, and the worker gives
    // that lock up only by waiting, so the shutdown or detach below finds it waiting.
    ASSERT_EQ(loop.wakeUps.load(), 1);
    if (viaShutdown) {
      MainQueue::shutdown();
    } else {
      MainQueue::detach();
    }
    worker.join();
    EXPECT_EQ(result, MainQueueResult::notRun) << (viaShutdown ? "shutdown" : "detach");
    EXPECT_FALSE(ran);
    EXPECT_EQ(MainQueue::drain(), 0);
  }
}

TEST_F(MainQueueTest, AfterShutdownWorkersGetNotRunAtOnce) {
  MainQueue::shutdown();
  bool ran = false;
  MainQueueResult result = MainQueueResult::ran;
  std::thread([&] { result = MainQueue::runSync([&] { ran = true; }); }).join();
  EXPECT_EQ(result, MainQueueResult::notRun);
  EXPECT_FALSE(ran);
}

TEST_F(MainQueueTest, ASlicedDrainRunsAtLeastOnePieceAndLeavesTheRestInOrder) {
  PlainMainLoop loop;
  MainQueue::attach(&loop);
  std::vector<int> order;
  for (int piece = 0; piece < 3; ++piece)
    MainQueue::runAsync([&, piece] { order.push_back(piece); });
  // A spent budget still runs one piece, so the queue always moves.
  EXPECT_EQ(MainQueue::drainFor(std::chrono::steady_clock::duration::zero()), 1);
  EXPECT_TRUE(MainQueue::hasQueuedWork());
  // The budget is far larger than the work needs, so both remaining pieces run in this call.
  EXPECT_EQ(MainQueue::drainFor(std::chrono::seconds(60)), 2);
  EXPECT_FALSE(MainQueue::hasQueuedWork());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(MainQueueTest, AsyncWorkWaitsForTheLoopAndRunsInOrder) {
  PlainMainLoop loop;
  MainQueue::attach(&loop);
  std::vector<int> order;
  std::thread worker([&] {
    MainQueue::runAsync([&] { order.push_back(1); });
    MainQueue::runAsync([&] { order.push_back(2); });
  });
  worker.join();
  MainQueue::runAsync([&] {
    order.push_back(3);
    // Queued from inside: runs on the next drain, not this one.
    MainQueue::runAsync([&] { order.push_back(4); });
  });
  EXPECT_TRUE(order.empty());
  // The third piece adds a fourth, but the drain fixed its count at 3 when it began.
  EXPECT_EQ(MainQueue::drain(), 3);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(MainQueue::pump(), 1);
  EXPECT_EQ(order.back(), 4);
  MainQueue::shutdown();
  MainQueue::runAsync([&] { order.push_back(5); });
  EXPECT_EQ(order.size(), 4u);
}

TEST_F(MainQueueTest, DrainOffTheMainThreadRunsNothing) {
  PlainMainLoop loop;
  MainQueue::attach(&loop);
  MainQueue::runAsync([] {});
  int drained = -1;
  std::thread([&] { drained = MainQueue::drain(); }).join();
  EXPECT_EQ(drained, 0);
  // The drain on the other thread left the task queued, so it is still here to run.
  EXPECT_EQ(MainQueue::drain(), 1);
}

TEST_F(MainQueueTest, DelayedWorkWaitsForItsTimeEvenWithoutALoop) {
  std::vector<int> ran;
  // With no adapter runAsync would run at once, but runAfter stores the entry until a drain finds
  // it due.
  MainQueue::runAfter(std::chrono::milliseconds(30), [&] { ran.push_back(2); });
  MainQueue::runAfter(std::chrono::milliseconds(0), [&] { ran.push_back(1); });
  EXPECT_EQ(MainQueue::drain(), 1);
  EXPECT_EQ(ran, std::vector<int>{1});
  // pump waits for the delayed work to fall due.
  for (int round = 0; round < 100 && ran.size() < 2; ++round) {
    // Returns once the 30 ms entry has fallen due rather than waiting the full 50 ms.
    MainQueue::pump(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // Shutting down drops delayed work.
  MainQueue::runAfter(std::chrono::milliseconds(1), [&] { ran.push_back(3); });
  MainQueue::shutdown();
  EXPECT_FALSE(MainQueue::nextDelayedDue().has_value());
}

}  // namespace
}  // namespace ardix::platform
