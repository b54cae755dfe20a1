#pragma once

// The application's main queue: work posted from any thread that the main
// loop runs in order, at once or after a delay. Without a display the loop
// is the caller's: runDue() runs what is due by the queue's clock. The clock
// can be replaced, so that tests move time by hand.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class MainQueue {
 public:
  using Clock = std::function<double()>;  // seconds from any fixed start

  // The process's main queue, on a monotonic clock.
  static MainQueue &shared();

  explicit MainQueue(Clock clock);
  MainQueue(const MainQueue &) = delete;
  MainQueue &operator=(const MainQueue &) = delete;

  void post(std::function<void()> work);
  void postAfter(double seconds, std::function<void()> work);

  // Runs every piece of work that is due, in the order of its due time (then
  // of posting), including work posted meanwhile that is already due.
  // Returns how many ran.
  int runDue();
  bool isEmpty() const;
  double now() const { return clock_(); }

 private:
  struct Entry {
    double due;
    uint64_t order;
    std::function<void()> work;
  };

  Clock clock_;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  uint64_t nextOrder_ = 0;
};
