#pragma once

// The application's main queue: work posted from any thread that the main
// loop runs in order, at once or after a delay. The shared queue is the
// platform's main queue (platform/dispatch), so that the desktop's loop runs
// its work and its delayed work; a queue made with a clock of its own keeps
// its work until runDue() runs what is due by that clock, so that tests
// move time by hand.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class MainQueue {
 public:
  using Clock = std::function<double()>;  // seconds from any fixed start

  // The process's main queue: the platform's, on a monotonic clock.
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

  struct Forwarding {};
  explicit MainQueue(Forwarding);

  Clock clock_;
  // Work goes to the platform's main queue.
  bool forwards_ = false;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  uint64_t nextOrder_ = 0;
};
