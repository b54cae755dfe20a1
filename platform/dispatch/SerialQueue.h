#pragma once

// A serial queue: work handed to it runs one piece at a time, in the order
// it arrives, on the queue's own thread (never the caller's, so never the
// main thread). A caller that waits does so for a bounded time: work that
// has not finished by then is answered as timed out and still runs (or
// keeps running) on the queue, ahead of what arrives later.
//
// The thread starts with the first piece of work and lives as long as the
// process; a queue is meant to be made once and kept.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ardix::platform {

enum class SerialQueueResult { ran, timedOut };

class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  SerialQueue(const SerialQueue &) = delete;
  SerialQueue &operator=(const SerialQueue &) = delete;
  // Never destroyed while work may run: the thread holds the queue's state.
  ~SerialQueue();

  const std::string &label() const { return label_; }

  // Queues the work and waits until it has run or `timeout` has passed.
  // Work that may outlive the wait must own what it touches (shared
  // pointers, copies), never the caller's locals by reference.
  // Called from the queue's own thread (work that queues work), it runs the
  // work inline, since waiting for the queue there would wait for itself.
  SerialQueueResult runSync(std::function<void()> work, std::chrono::milliseconds timeout);
  // Queues the work without waiting.
  void runAsync(std::function<void()> work);
  // Whether the calling thread is the queue's.
  bool isCurrent() const;

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> work;
    std::thread::id threadId;
    bool started = false;
  };
  static void drain(std::shared_ptr<State> state);

  std::string label_;
  std::shared_ptr<State> state_;
};

}  // namespace ardix::platform
