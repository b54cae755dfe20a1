/*
 * Runs posted work in order of due time. A queue built with Forwarding passes its work to the
 * platform's main queue and leaves entries_ empty; one built with a clock keeps the work in
 * entries_ until runDue() is called. The mutex guards entries_ and nextOrder_.
 */
#include "app/values/MainQueue.h"

#include <algorithm>
#include <chrono>

#include "platform/dispatch/MainQueue.h"

MainQueue &MainQueue::shared() {
  static MainQueue queue{Forwarding{}};
  return queue;
}

MainQueue::MainQueue(Clock clock) : clock_(std::move(clock)) {}

MainQueue::MainQueue(Forwarding)
    : clock_([] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
      }),
      forwards_(true) {}

void MainQueue::post(std::function<void()> work) { postAfter(0, std::move(work)); }

void MainQueue::postAfter(double seconds, std::function<void()> work) {
  if (forwards_) {
    // Rounding up keeps work from running early: 0.0004 s becomes 1 ms, not 0.
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(
        std::chrono::duration<double>(std::max(seconds, 0.0)));
    ardix::platform::MainQueue::runAfter(delay, std::move(work));
    return;
  }
  const double due = clock_() + std::max(seconds, 0.0);
  std::lock_guard lock(mutex_);
  entries_.push_back({due, nextOrder_++, std::move(work)});
}

int MainQueue::runDue() {
  if (forwards_) return ardix::platform::MainQueue::drain();
  int count = 0;
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex_);
      // The clock is read again in each round, so work that falls due while another piece runs is
      // included. It is called with the mutex held and must not call runDue() or isEmpty() on this
      // queue.
      const double now = clock_();
      auto next = entries_.end();
      for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->due > now) continue;
        if (next == entries_.end() || entry->due < next->due ||
            (entry->due == next->due && entry->order < next->order)) {
          next = entry;
        }
      }
      if (next == entries_.end()) return count;
      work = std::move(next->work);
      entries_.erase(next);
    }
    work();  // outside the lock: the work may post more
    ++count;
  }
}

bool MainQueue::isEmpty() const {
  if (forwards_) return !ardix::platform::MainQueue::nextDelayedDue().has_value();
  std::lock_guard lock(mutex_);
  return entries_.empty();
}
