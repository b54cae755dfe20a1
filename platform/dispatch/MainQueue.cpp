/*
 * Hands work from other threads to one main thread through a mutex-guarded queue. runSync and
 * runAsync push a Task and wake the attached adapter, while runAfter stores entries with a due
 * time that a later drain moves into the task queue. DrainQueued pops tasks in order and runs each
 * with the mutex released, then marks it done and signals changed, which is what a runSync caller
 * waits on. detach and shutdown release waiting callers by marking their unstarted tasks notRun.
 */
#include "platform/dispatch/MainQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ardix::platform {

namespace {

enum class TaskState { queued, running, done, notRun };

struct Task {
  // Synchronous work belongs to the waiting caller; asynchronous work is kept.
  const std::function<void()> *syncWork = nullptr;
  std::function<void()> asyncWork;
  // Read and written under Queue::mutex; queued leads to running and then done, or straight to
  // notRun when the task is abandoned.
  TaskState state = TaskState::queued;
};

using Clock = std::chrono::steady_clock;

struct DelayedWork {
  Clock::time_point due;
  // Breaks ties between equal due times, so such work runs in the order it was queued.
  uint64_t order;
  std::function<void()> work;
};

struct Queue {
  std::mutex mutex;
  // Work waiting for its time, in no particular order.
  std::vector<DelayedWork> delayed;
  uint64_t nextOrder = 0;
  // Signalled when work arrives, when work finishes and when waiters must stop.
  std::condition_variable changed;
  std::deque<std::shared_ptr<Task>> tasks;
  MainLoopAdapter *adapter = nullptr;
  bool shutDown = false;
};

Queue &TheQueue() {
  static Queue queue;
  return queue;
}

// Static initialisation runs on the thread that starts the program.
std::atomic<std::thread::id> gMainThread{std::this_thread::get_id()};

// Answers every queued synchronous caller with notRun and removes its work;
// asynchronous work is removed too when dropAsync is set.
void AbandonQueuedWork(Queue &queue, bool dropAsync) {
  std::deque<std::shared_ptr<Task>> kept;
  for (auto &task : queue.tasks) {
    if (task->syncWork != nullptr) {
      // Only tasks still in the queue get here; one already running was popped and ends as done.
      task->state = TaskState::notRun;
    } else if (!dropAsync) {
      kept.push_back(task);
    }
  }
  queue.tasks.swap(kept);
  queue.changed.notify_all();
}

// Moves the delayed work that is due to the end of the task queue, earliest
// first (then in the order it was queued).
void PromoteDueWork(Queue &queue) {
  if (queue.delayed.empty()) return;
  const Clock::time_point now = Clock::now();
  std::vector<DelayedWork> due;
  std::vector<DelayedWork> waiting;
  for (DelayedWork &entry : queue.delayed) {
    (entry.due <= now ? due : waiting).push_back(std::move(entry));
  }
  queue.delayed.swap(waiting);
  std::sort(due.begin(), due.end(), [](const DelayedWork &a, const DelayedWork &b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  for (DelayedWork &entry : due) {
    auto task = std::make_shared<Task>();
    task->asyncWork = std::move(entry.work);
    queue.tasks.push_back(std::move(task));
  }
}

std::optional<Clock::time_point> EarliestDue(const Queue &queue) {
  std::optional<Clock::time_point> earliest;
  for (const DelayedWork &entry : queue.delayed) {
    if (!earliest || entry.due < *earliest) earliest = entry.due;
  }
  return earliest;
}

}  // namespace

namespace MainQueue {

bool isMainThread() { return std::this_thread::get_id() == gMainThread.load(); }

void setMainThread() { gMainThread.store(std::this_thread::get_id()); }

MainQueueResult runSync(const std::function<void()> &work) {
  if (!work) return MainQueueResult::notRun;
  // Queueing here would deadlock, since the thread that waits is the one that must drain.
  if (isMainThread()) {
    work();
    return MainQueueResult::ran;
  }
  Queue &queue = TheQueue();
  std::unique_lock<std::mutex> lock(queue.mutex);
  if (queue.shutDown) return MainQueueResult::notRun;
  if (queue.adapter == nullptr) {
    // Released so that the work may itself call into the queue.
    lock.unlock();
    work();
    return MainQueueResult::ran;
  }
  auto task = std::make_shared<Task>();
  // A pointer suffices: this call does not return before the task is done or removed, so work
  // outlives its use.
  task->syncWork = &work;
  queue.tasks.push_back(task);
  queue.adapter->wakeUp();
  queue.changed.notify_all();
  // The wait releases the mutex, which lets the main thread take the task. A running task keeps
  // the caller here even if detach or shutdown comes meanwhile.
  queue.changed.wait(
      lock, [&task] { return task->state == TaskState::done || task->state == TaskState::notRun; });
  return task->state == TaskState::done ? MainQueueResult::ran : MainQueueResult::notRun;
}

void runAsync(std::function<void()> work) {
  if (!work) return;
  Queue &queue = TheQueue();
  std::unique_lock<std::mutex> lock(queue.mutex);
  if (queue.shutDown) return;
  if (queue.adapter == nullptr) {
    lock.unlock();
    work();
    return;
  }
  auto task = std::make_shared<Task>();
  task->asyncWork = std::move(work);
  queue.tasks.push_back(std::move(task));
  queue.adapter->wakeUp();
  queue.changed.notify_all();
}

void runAfter(std::chrono::milliseconds delay, std::function<void()> work) {
  if (!work) return;
  Queue &queue = TheQueue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  if (queue.shutDown) return;
  if (delay.count() < 0) delay = std::chrono::milliseconds(0);
  queue.delayed.push_back({Clock::now() + delay, queue.nextOrder++, std::move(work)});
  // Without an adapter the entry just waits; a later attach sets a timer for the earliest one.
  if (queue.adapter != nullptr) queue.adapter->wakeUpAfter(delay);
  queue.changed.notify_all();
}

std::optional<std::chrono::milliseconds> nextDelayedDue() {
  Queue &queue = TheQueue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  const std::optional<Clock::time_point> earliest = EarliestDue(queue);
  if (!earliest) return std::nullopt;
  // Rounded up so that a timer set from it does not come before the work is due: 4.2 ms left gives
  // 5. Overdue work gives zero or less, which the max below turns into 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*earliest - Clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

void attach(MainLoopAdapter *adapter) {
  Queue &queue = TheQueue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  if (queue.shutDown) return;
  queue.adapter = adapter;
  // Tasks kept by detach had their wake-up sent to the former adapter, so the new one must be
  // woken for them.
  if (adapter != nullptr && !queue.tasks.empty()) adapter->wakeUp();
  if (adapter != nullptr) {
    if (const auto earliest = EarliestDue(queue)) {
      adapter->wakeUpAfter(
          std::max(std::chrono::ceil<std::chrono::milliseconds>(*earliest - Clock::now()),
                   std::chrono::milliseconds(0)));
    }
  }
}

void detach() {
  Queue &queue = TheQueue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  queue.adapter = nullptr;
  AbandonQueuedWork(queue, false);
}

bool isAttached() {
  Queue &queue = TheQueue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  return queue.adapter != nullptr;
}

namespace {

int DrainQueued(std::optional<std::chrono::steady_clock::duration> budget) {
  if (!isMainThread()) return 0;
  Queue &queue = TheQueue();
  std::unique_lock<std::mutex> lock(queue.mutex);
  PromoteDueWork(queue);
  const auto started = std::chrono::steady_clock::now();
  // Only what is queued now: work queued by the work itself waits for the
  // next drain, so a task that queues itself cannot hold the loop.
  size_t count = queue.tasks.size();
  int ran = 0;
  // The second test matters because detach or shutdown can remove tasks while one runs with the
  // mutex released.
  while (count-- > 0 && !queue.tasks.empty()) {
    // Checked between pieces, not during one: with a 10 ms budget and 15 ms pieces, one call runs
    // a single piece.
    if (budget && ran > 0 && std::chrono::steady_clock::now() - started >= *budget) break;
    std::shared_ptr<Task> task = queue.tasks.front();
    queue.tasks.pop_front();
    task->state = TaskState::running;
    lock.unlock();
    // Its destructor retakes the mutex before marking the task done, also when the work throws, so
    // a synchronous caller is still released.
    struct Finish {
      Queue &queue;
      Task &task;
      std::unique_lock<std::mutex> &lock;
      ~Finish() {
        lock.lock();
        task.state = TaskState::done;
        queue.changed.notify_all();
      }
    } finish{queue, *task, lock};
    if (task->syncWork != nullptr) {
      (*task->syncWork)();
    } else {
      task->asyncWork();
    }
    ++ran;
  }
  return ran;
}

}  // namespace

int drain() { return DrainQueued(std::nullopt); }

int drainFor(std::chrono::steady_clock::duration budget) { return DrainQueued(budget); }

bool hasQueuedWork() {
  Queue &queue = TheQueue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  return !queue.tasks.empty();
}

int pump(std::chrono::milliseconds timeout) {
  if (!isMainThread()) return 0;
  if (timeout.count() > 0) {
    Queue &queue = TheQueue();
    std::unique_lock<std::mutex> lock(queue.mutex);
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
      if (!queue.tasks.empty() || queue.shutDown) break;
      const std::optional<Clock::time_point> earliest = EarliestDue(queue);
      const Clock::time_point now = Clock::now();
      if ((earliest && *earliest <= now) || now >= deadline) break;
      // Sleeps until the nearer of the two times: with a 50 ms timeout and work due in 30 ms it
      // wakes after about 30 ms, the loop ends and drain runs the work. A new task signals changed
      // and ends the wait early.
      queue.changed.wait_until(lock, earliest ? std::min(*earliest, deadline) : deadline);
    }
  }
  return drain();
}

void shutdown() {
  Queue &queue = TheQueue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  // Set under the same lock that empties the queue, so no work can slip in between the two.
  queue.shutDown = true;
  queue.adapter = nullptr;
  AbandonQueuedWork(queue, true);
  queue.delayed.clear();
}

bool isShutDown() {
  Queue &queue = TheQueue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  return queue.shutDown;
}

void reset() {
  Queue &queue = TheQueue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  // Callers still waiting are answered notRun; clearing the tasks alone would leave them blocked.
  AbandonQueuedWork(queue, true);
  queue.delayed.clear();
  queue.shutDown = false;
  queue.adapter = nullptr;
}

}  // namespace MainQueue

}  // namespace ardix::platform
