#include "platform/dispatch/DetachedThreads.h"

#include <algorithm>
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
}  // namespace

HelperThreads &HelperThreads::shared() {
  // Never destroyed: its threads wait for work for the process's life.
  static HelperThreads *helpers = new HelperThreads(static_cast<int32_t>(
      std::min(std::max(1u, std::thread::hardware_concurrency()) - 1, kMostHelpers)));
  return *helpers;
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
    task = nullptr;
    guard.lock();
  }
}

}  // namespace ardix::platform
