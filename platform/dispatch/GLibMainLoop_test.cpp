/*
 * Runs the main queue through a real GLib context, with the test's own thread as the main thread.
 * Each test attaches a GLibMainLoop to a private context, posts work from a worker or with a
 * delay, and iterates the context so that the adapter's sources drain the queue. The checks cover
 * the order of the work, the thread it runs on, the sharing of the loop with other sources, and
 * what the adapter's destructor leaves behind.
 */
#include "platform/dispatch/GLibMainLoop.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace ardix::platform {
namespace {

class GLibMainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainQueue::reset();
    MainQueue::setMainThread();
    context_ = g_main_context_new();
  }
  void TearDown() override {
    MainQueue::reset();
    g_main_context_unref(context_);
  }
  // Iterates the context until done is set or a generous wall-clock bound
  // passes: a count of rounds can run out on a loaded machine before the
  // worker thread has even queued its work, leaving it blocked forever.
  void iterateUntil(const std::atomic<bool> &done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done.load() && std::chrono::steady_clock::now() < deadline) {
      // Does not block, so the deadline is checked again even when no source is ready.
      g_main_context_iteration(context_, FALSE);
      std::this_thread::yield();
    }
  }
  GMainContext *context_ = nullptr;
};

TEST_F(GLibMainLoopTest, WorkFromAnotherThreadRunsWhenTheLoopIterates) {
  GLibMainLoop loop(context_);
  MainQueue::attach(&loop);
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> syncDone{false};
  std::atomic<int> order{0};
  int asyncOrder = -1;
  int syncOrder = -1;
  MainQueueResult syncResult = MainQueueResult::notRun;
  std::thread worker([&] {
    MainQueue::runAsync([&] { asyncOrder = order++; });
    syncResult = MainQueue::runSync([&] {
      ranOnMain = MainQueue::isMainThread();
      syncOrder = order++;
    });
    syncDone = true;
  });
  // The worker is blocked in runSync until this thread drains, so iterating must come before
  // join().
  iterateUntil(syncDone);
  worker.join();
  EXPECT_EQ(syncResult, MainQueueResult::ran);
  EXPECT_TRUE(ranOnMain.load());
  EXPECT_EQ(asyncOrder, 0);
  EXPECT_EQ(syncOrder, 1);
}

TEST_F(GLibMainLoopTest, WorkQueuedByWorkRunsOnALaterIteration) {
  GLibMainLoop loop(context_);
  MainQueue::attach(&loop);
  std::atomic<bool> second{false};
  std::thread worker(
      [&] { MainQueue::runAsync([&] { MainQueue::runAsync([&] { second = true; }); }); });
  // runAsync does not wait once a loop is attached, so the worker can be joined before the loop
  // has run anything.
  worker.join();
  // The first drain counts one task and runs it; the inner one, queued meanwhile, is left for a
  // further dispatch.
  iterateUntil(second);
  EXPECT_TRUE(second.load());
}

TEST_F(GLibMainLoopTest, DelayedWorkRunsFromTheLoopWhenDue) {
  GLibMainLoop loop(context_);
  MainQueue::attach(&loop);
  std::atomic<int> order{0};
  int later = -1;
  int sooner = -1;
  std::atomic<bool> done{false};
  // Queued first but due last: delayed work is ordered by due time, so the 5 ms work takes order 0
  // and this one 1.
  MainQueue::runAfter(std::chrono::milliseconds(40), [&] {
    later = order++;
    done = true;
  });
  MainQueue::runAfter(std::chrono::milliseconds(5), [&] { sooner = order++; });
  EXPECT_TRUE(MainQueue::nextDelayedDue().has_value());
  // Blocking iterations: only the timers can wake the context.
  for (int round = 0; round < 100 && !done.load(); ++round)
    g_main_context_iteration(context_, TRUE);
  EXPECT_EQ(sooner, 0);
  EXPECT_EQ(later, 1);
  EXPECT_FALSE(MainQueue::nextDelayedDue().has_value());
}

TEST_F(GLibMainLoopTest, ALongQueueLetsTheLoopsOtherSourcesRunBetweenSlices) {
  GLibMainLoop loop(context_);
  MainQueue::attach(&loop);
  std::vector<int> order;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int piece = 0; piece < 6; ++piece) {
      MainQueue::runAsync([&order, &done, piece] {
        // Longer than the adapter's 10 ms slice, so each dispatch runs one piece and then wakes
        // the loop again.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        order.push_back(piece);
        if (piece == 5) done = true;
      });
    }
  });
  worker.join();
  // Another source of the same priority, as a D-Bus call or an input event.
  struct Seen {
    std::vector<int> *order;
    size_t ranBefore = 0;
    bool fired = false;
  } seen{&order};
  GSource *other = g_idle_source_new();
  g_source_set_priority(other, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      other,
      [](gpointer data) -> gboolean {
        auto *state = static_cast<Seen *>(data);
        // The adapter's wake-up was attached first at equal priority, so piece 0 has run by now
        // and ranBefore becomes 1, not 6.
        state->ranBefore = state->order->size();
        state->fired = true;
        return G_SOURCE_REMOVE;
      },
      &seen, nullptr);
  g_source_attach(other, context_);
  g_source_unref(other);
  iterateUntil(done);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "the slices keep the queue's order";
  ASSERT_TRUE(seen.fired);
  EXPECT_LT(seen.ranBefore, 6u) << "the other source waited for the whole queue";
}

TEST_F(GLibMainLoopTest, DestroyingTheAdapterDetachesItAndLeavesNoSource) {
  {
    GLibMainLoop loop(context_);
    MainQueue::attach(&loop);
    std::thread worker([] { MainQueue::runAsync([] {}); });
    // Joining here ensures that an undispatched idle source is on the context when loop is
    // destroyed.
    worker.join();
  }
  EXPECT_FALSE(MainQueue::isAttached());
  // The wake-up source went with the adapter: iterating finds nothing to do.
  EXPECT_FALSE(g_main_context_iteration(context_, FALSE));
}

}  // namespace
}  // namespace ardix::platform
