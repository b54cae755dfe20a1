#include "engine/export/VKImageFileCopier.h"

#include <cerrno>
#include <system_error>
#include <utility>

namespace {

// Files handed over and not yet copied, each an open descriptor: the writer
// waits past them. A page of many equal pictures hands over its files
// faster than they are copied; a few pages' worth keeps the writer from
// waiting, far below the descriptors a process may hold.
constexpr size_t kMaxQueuedCopies = 128;
// The thread is woken once for a few copies rather than for each: a wake
// costs the writer about as much as the copy would.
constexpr size_t kCopiesPerWake = 8;

}  // namespace

VKImageFileCopier::VKImageFileCopier() {
  waiting_.reserve(kMaxQueuedCopies);
  done_.reserve(kMaxQueuedCopies);
}

VKImageFileCopier::~VKImageFileCopier() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  queued_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool VKImageFileCopier::start() {
  if (thread_.joinable()) return true;
  if (threadRefused_) return false;
  try {
    thread_ = std::thread([this] { work(); });
  } catch (const std::system_error &) {
    threadRefused_ = true;
    return false;
  }
  return true;
}

void VKImageFileCopier::copyLater(Copy copy) {
  bool wake = false;
  {
    std::unique_lock<std::mutex> guard(lock_);
    finished_.wait(guard, [this] { return waiting_.size() + copying_ < kMaxQueuedCopies; });
    waiting_.push_back(std::move(copy));
    wake = waiting_.size() >= kCopiesPerWake;
  }
  if (wake) queued_.notify_one();
}

void VKImageFileCopier::takeFinished(bool wait, std::vector<Outcome> *finished) {
  finished->clear();
  // Asked before every file: nothing to take is known without the lock.
  if (!wait && !anyFinished_.load(std::memory_order_acquire)) return;
  std::unique_lock<std::mutex> guard(lock_);
  if (wait && !waiting_.empty()) queued_.notify_one();
  if (wait) finished_.wait(guard, [this] { return waiting_.empty() && copying_ == 0; });
  finished->swap(done_);
  anyFinished_.store(false, std::memory_order_relaxed);
}

VKImageFileCopier::Outcome VKImageFileCopier::copyNow(Copy job) {
  Outcome outcome;
  outcome.ticket = job.ticket;
  outcome.file = std::move(job.file);
  switch (outcome.file->copyFrom(*job.from, job.size)) {
    case ardix::platform::FileCopyResult::copied:
      // A file that does not close whole is removed by finish.
      outcome.status = outcome.file->finish();
      break;
    case ardix::platform::FileCopyResult::sourceUnfit:
      outcome.status = ENOENT;
      break;
    case ardix::platform::FileCopyResult::failed:
    case ardix::platform::FileCopyResult::targetExists:
      outcome.status = EIO;
      break;
  }
  // Emptied again for the writer to make (a file the restart fails for
  // stays open: the writer's own write reports that).
  if (outcome.status != 0 && outcome.file->isOpen()) outcome.file->restart();
  return outcome;
}

void VKImageFileCopier::work() {
  std::vector<Copy> taken;
  taken.reserve(kMaxQueuedCopies);
  std::vector<Outcome> made;
  made.reserve(kMaxQueuedCopies);
  std::unique_lock<std::mutex> guard(lock_);
  while (true) {
    queued_.wait(guard, [this] { return stopping_ || !waiting_.empty(); });
    // What was handed over is copied before the thread ends.
    if (waiting_.empty()) return;
    // All that waits is taken at once, so that the lock is taken twice for
    // a few files rather than for each.
    taken.swap(waiting_);
    copying_ = taken.size();
    guard.unlock();
    for (Copy &next : taken) made.push_back(copyNow(std::move(next)));
    taken.clear();
    guard.lock();
    copying_ = 0;
    for (Outcome &outcome : made) done_.push_back(std::move(outcome));
    made.clear();
    anyFinished_.store(true, std::memory_order_release);
    finished_.notify_all();
  }
}
