#include "platform/dispatch/SerialQueue.h"

#include <utility>

namespace ardix::platform {

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)), state_(std::make_shared<State>()) {}

// The thread keeps the shared state alive and waits for work that never
// comes; it is detached, so the process ends without joining it.
SerialQueue::~SerialQueue() = default;

void SerialQueue::drain(std::shared_ptr<State> state) {
  std::unique_lock<std::mutex> lock(state->mutex);
  for (;;) {
    state->wake.wait(lock, [&] { return !state->work.empty(); });
    std::function<void()> next = std::move(state->work.front());
    state->work.pop_front();
    lock.unlock();
    next();
    next = nullptr;
    lock.lock();
  }
}

void SerialQueue::runAsync(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->work.push_back(std::move(work));
  if (!state_->started) {
    state_->started = true;
    std::thread thread(drain, state_);
    state_->threadId = thread.get_id();
    thread.detach();
  }
  state_->wake.notify_one();
}

bool SerialQueue::isCurrent() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->started && state_->threadId == std::this_thread::get_id();
}

SerialQueueResult SerialQueue::runSync(std::function<void()> work,
                                       std::chrono::milliseconds timeout) {
  if (isCurrent()) {
    work();
    return SerialQueueResult::ran;
  }
  // The caller may give up before the work runs: the flag lives on in the
  // queued closure, and the work itself is owned by that closure.
  struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
  };
  auto completion = std::make_shared<Completion>();
  runAsync([completion, work = std::move(work)] {
    work();
    std::lock_guard<std::mutex> lock(completion->mutex);
    completion->finished = true;
    completion->done.notify_all();
  });
  std::unique_lock<std::mutex> lock(completion->mutex);
  const bool finished =
      completion->done.wait_for(lock, timeout, [&] { return completion->finished; });
  return finished ? SerialQueueResult::ran : SerialQueueResult::timedOut;
}

}  // namespace ardix::platform
