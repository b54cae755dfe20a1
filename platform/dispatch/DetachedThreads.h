#pragma once

// Threads of worker pools that live as long as the process: started once,
// detached, never joined.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace ardix::platform {

// Starts up to count threads, each running work; a thread the system
// refuses leaves fewer. How many started.
int32_t StartDetachedThreads(int32_t count, const std::function<void()> &work);

// How many forks lie between the process that first asked and this one. A
// process forked from one whose pools had started holds those pools without
// their threads, so a pool is made again where this count has changed
// since it was made; the old one is left as it is.
uint64_t ForkGeneration();

// A few helper threads shared by every part of the process that splits one
// job across threads (TIFF strips, image tiles): started on first use, kept
// for the process's life, one fewer than the processors and at most three.
// A task waits for a free helper, so a job's own thread works on it too
// rather than wait on a busy helper.
class HelperThreads {
 public:
  static HelperThreads &shared();

  // How many helpers started; 0 on a single processor.
  size_t count() const { return threads_; }
  void post(std::function<void()> task);

 private:
  explicit HelperThreads(int32_t threads);
  void work();

  uint64_t generation_ = 0;

  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  size_t threads_ = 0;
};

}  // namespace ardix::platform
