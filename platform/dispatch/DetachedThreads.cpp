/*
 * Keeps a small pool of detached threads per process and feeds it from a queue. post() pushes a
 * task under lock_ and wakes one thread, which takes tasks from the front in work(). shared()
 * builds the pool on first use and compares its generation_ with a fork counter, so a forked child
 * makes a new pool rather than post to threads it did not inherit.
 */
#include "platform/dispatch/DetachedThreads.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

namespace ardix::platform {

int32_t StartDetachedThreads(int32_t count, const std::function<void()> &work) {
  int32_t started = 0;
  for (; started < count; ++started) {
    try {
      std::thread(work).detach();
    } catch (const std::system_error &) {
      break;
    }
  }
  return started;
}

namespace {

constexpr unsigned kMostHelpers = 3;

std::atomic<uint64_t> forks{0};

}  // namespace

uint64_t ForkGeneration() {
  static const bool counting = [] {
    pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1, std::memory_order_relaxed); });
    return true;
  }();
  (void)counting;
  return forks.load(std::memory_order_relaxed);
}

HelperThreads &HelperThreads::shared() {
  // Never destroyed: its threads wait for work for the process's life.
  static std::atomic<HelperThreads *> helpers{nullptr};
  static std::mutex making;
  const uint64_t generation = ForkGeneration();
  HelperThreads *current = helpers.load(std::memory_order_acquire);
  if (current != nullptr && current->generation_ == generation) return *current;
  std::lock_guard<std::mutex> guard(making);
  current = helpers.load(std::memory_order_acquire);
  if (current == nullptr || current->generation_ != generation) {
    // hardware_concurrency() may return 0, which max lifts to 1: 0 or 1 gives no helpers, 2 gives
    // one, 8 gives min(7, 3) = 3.
    current = new HelperThreads(static_cast<int32_t>(
        std::min(std::max(1u, std::thread::hardware_concurrency()) - 1, kMostHelpers)));
    // Set before the release store, so a caller on the lock-free path above reads a finished
    // generation_.
    current->generation_ = generation;
    helpers.store(current, std::memory_order_release);
  }
  return *current;
}

HelperThreads::HelperThreads(int32_t threads) {
  threads_ = static_cast<size_t>(StartDetachedThreads(threads, [this] { work(); }));
}

void HelperThreads::post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void HelperThreads::work() {
  std::unique_lock<std::mutex> guard(lock_);
  while (true) {
    ready_.wait(guard, [this] { return !tasks_.empty(); });
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    guard.unlock();
    task();
    // Destroys the task's captures before lock_ is retaken, since a destructor among them may call
    // post().
    task = nullptr;
    guard.lock();
  }
}

}  // namespace ardix::platform
