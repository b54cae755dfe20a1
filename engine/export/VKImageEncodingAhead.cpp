#include "engine/export/VKImageEncodingAhead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "engine/export/VKExtractDocumentImages.h"
#include "engine/export/VKImageEncodingPool.h"
#include "engine/export/VKImageFileSession.h"
#include "platform/dispatch/DetachedThreads.h"

namespace {

// Input bytes handed over and not yet taken by a worker; a reader handing
// over more waits for the workers.
constexpr int64_t kWaitingInputLimit = int64_t{8} << 20;
// Image areas reserved and not yet written take no memory while they wait,
// but they do take address space the system may refuse: bounded too.
constexpr int64_t kWaitingAreaLimit = int64_t{256} << 20;
// A job of fewer bytes than this (an icon, a rule, a small logo) may wait
// for a worker still running one rather than have one woken for it.
constexpr int64_t kShortJobBytes = int64_t{64} << 10;

class EncodingAhead {
 public:
  static EncodingAhead &shared() {
    // Never destroyed: its workers wait for work for the process's life,
    // and no exit may find them joined half way. A process forked from one
    // that had made it makes its own, with threads of its own.
    static std::mutex making;
    const uint64_t generation = ardix::platform::ForkGeneration();
    EncodingAhead *pool = started().load(std::memory_order_acquire);
    if (pool != nullptr && pool->generation_ == generation) return *pool;
    std::lock_guard<std::mutex> guard(making);
    pool = started().load(std::memory_order_acquire);
    if (pool == nullptr || pool->generation_ != generation) {
      pool = new EncodingAhead(VKImageFileSession::defaultThreadCount());
      pool->generation_ = generation;
      started().store(pool, std::memory_order_release);
    }
    return *pool;
  }

  // The pool once it has been made; null before: waiting for a pool that
  // was never needed starts none.
  static std::atomic<EncodingAhead *> &started() {
    static std::atomic<EncodingAhead *> pool{nullptr};
    return pool;
  }

  // The pool this process made, if it made one (not one it was forked with).
  static EncodingAhead *madeHere() {
    EncodingAhead *pool = started().load(std::memory_order_acquire);
    return pool != nullptr && pool->generation_ == ardix::platform::ForkGeneration() ? pool
                                                                                     : nullptr;
  }

  void add(std::shared_ptr<VKImageFileAhead> slot, VKRef<VKData> input, uint32_t format,
           VKSpillFile *spill, int64_t spillOffset, std::unique_ptr<VKImageBytesFill> fill) {
    // Bytes a fill still holds (its undecoded input) wait with the picture's;
    // the area it has still to write takes no memory until it runs.
    const int64_t area =
        fill ? std::clamp<int64_t>(fill->pendingBytes(), 0, input->length()) : int64_t{0};
    const int64_t length = input->length() - area + (fill ? fill->heldBytes() : 0);
    // Complete bytes (no fill) name their format at once: a writer reaching
    // the picture before a worker writes its block reads them from memory
    // rather than wait for that write, which comes after the file's making.
    if (spill != nullptr && !fill)
      spill->keepFirstBytes(spillOffset, input->bytes(), input->length());
    Job job{std::move(slot), std::move(input), format,         length, area,
            spill,           spillOffset,      std::move(fill)};
    std::unique_lock<std::mutex> guard(lock_);
    if (workers_ > 0) {
      // One large input is let in alone; more wait for room.
      roomOrIdle_.wait(guard, [&] {
        return (waitingBytes_ == 0 || waitingBytes_ + length <= kWaitingInputLimit * scale_) &&
               (waitingArea_ == 0 || waitingArea_ + area <= kWaitingAreaLimit * scale_);
      });
      try {
        // Begun as it is queued: a writer reaching the picture before a
        // worker does would wait for this job to write the scratch block
        // anyway, then read it back and make the file again; it waits for
        // the file instead. A failed push leaves the job as it was (and a
        // begun slot is ended below).
        job.begun = job.slot->begin();
        jobs_.push_back(std::move(job));
        waitingBytes_ += length;
        waitingArea_ += area;
        // A worker woken already and not yet at the queue takes this job or
        // wakes another for it (work); so does one still running a job when
        // this one is short and only a few wait (the wait for them short
        // too). The reader then does not pay a wake-up for each picture it
        // hands over. One is woken once the lock is let go so that it does
        // not wait for the lock again.
        const bool behindRunning = length + area < kShortJobBytes &&
                                   static_cast<int64_t>(jobs_.size()) <= 2 * int64_t{running_};
        const bool wake = wakesPending_ == 0 && sleeping_ > 0 && !behindRunning;
        if (wake) ++wakesPending_;
        guard.unlock();
        if (wake) jobAdded_.notify_one();
        return;
      } catch (const std::bad_alloc &) {
      }
    }
    // No worker, or no room to queue: the block is written here and the
    // writer makes the file.
    guard.unlock();
    if (job.fill) job.fill->run();
    if (job.spill != nullptr)
      job.spill->fill(job.spillOffset, job.input->bytes(), job.input->length());
    job.slot->begin();
    job.slot->finish(std::nullopt);
  }

  // At least `threads` workers, with the waiting bounds grown as the
  // workers are: none when the setting asked for none.
  void grow(int32_t threads) {
    std::lock_guard<std::mutex> guard(lock_);
    if (workers_ <= 0 || threads <= workers_) return;
    workers_ += ardix::platform::StartDetachedThreads(threads - workers_, [this] { work(); });
    scale_ = std::max<int64_t>(1, workers_ / initialWorkers_);
    roomOrIdle_.notify_all();
  }

  void waitUntilIdle() {
    std::unique_lock<std::mutex> guard(lock_);
    roomOrIdle_.wait(guard, [this] { return jobs_.empty() && running_ == 0; });
  }

 private:
  struct Job {
    std::shared_ptr<VKImageFileAhead> slot;
    VKRef<VKData> input;
    uint32_t format = 0;
    int64_t length = 0;  // counted against the waiting bound
    int64_t area = 0;    // reserved and not yet written
    VKSpillFile *spill = nullptr;
    int64_t spillOffset = -1;
    std::unique_ptr<VKImageBytesFill> fill;
    bool begun = false;  // the slot, when the job was queued
  };

  // One thread or fewer means none: the writer encodes every file itself.
  explicit EncodingAhead(int32_t threads) {
    if (threads <= 1) return;
    workers_ = ardix::platform::StartDetachedThreads(threads, [this] { work(); });
    initialWorkers_ = std::max(workers_, 1);
  }

  void work() {
    std::unique_lock<std::mutex> guard(lock_);
    while (true) {
      while (jobs_.empty()) {
        ++sleeping_;
        jobAdded_.wait(guard);
        --sleeping_;
        // Woken, or woken spuriously: either way one wake fewer is owed,
        // and counting too few only wakes a worker more.
        if (wakesPending_ > 0) --wakesPending_;
      }
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      waitingBytes_ -= job.length;
      waitingArea_ -= job.area;
      ++running_;
      // Jobs left behind this one get the next worker, woken here rather
      // than by the reader that queued them.
      const bool wake = !jobs_.empty() && wakesPending_ == 0 && sleeping_ > 0;
      if (wake) ++wakesPending_;
      guard.unlock();
      if (wake) jobAdded_.notify_one();
      // The room the job leaves is for a reader waiting to hand over more.
      roomOrIdle_.notify_all();
      run(std::move(job));
      guard.lock();
      --running_;
      if (running_ == 0 && jobs_.empty()) roomOrIdle_.notify_all();
    }
  }

  // The worker holds the input's only reference, so letting it go here
  // touches no count another thread uses.
  static void run(Job job) {
    // A slot given up before the job was queued is left to the writer.
    if (job.fill) {
      job.fill->run();
      job.fill.reset();
      // The completed bytes name their format before the file is made.
      if (job.spill != nullptr)
        job.spill->keepFirstBytes(job.spillOffset, job.input->bytes(), job.input->length());
    }
    // The file is made before the bytes go to the scratch file: the writer
    // soon waits for the file, while the block is read, if at all, only
    // where the file was not made. The scratch file is given the hash made
    // here rather than make it again, and its block is filled whatever
    // happens to the file; without one, the input goes as the file is made.
    VKRef<VKData> input = job.spill != nullptr ? job.input : VKRef<VKData>();
    std::optional<uint64_t> hash;
    if (job.begun) makeFile(&job, &hash);
    if (job.spill != nullptr)
      job.spill->fill(job.spillOffset, input->bytes(), input->length(), nullptr, hash);
  }

  // Makes the job's file into its begun slot and ends the slot; *hash is
  // the input's hash where it was made. The job's own reference to the
  // input is let go.
  static void makeFile(Job *job, std::optional<uint64_t> *hash) {
    // A picture that is gone (its document was let go) has nobody to take
    // the file.
    if (job->slot.use_count() == 1) {
      job->input = VKRef<VKData>();
      job->slot->finish(std::nullopt);
      return;
    }
    std::optional<VKImageFileAhead::File> file;
    try {
      VKData *input = job->input.get();
      const uint32_t target = VKExtractionTarget(input, job->format);
      if (VKImageFileIsEncoded(input, target)) {
        VKImageFileAhead::File made;
        made.targetFormat = target;
        made.hash = VKImageBytesHash(input);
        *hash = made.hash;
        made.length = input->length();
        // A repeated picture's file is the first one's, copied by the writer.
        if (!job->slot->firstOfInput(made.hash, made.length, target)) {
          job->input = VKRef<VKData>();
          job->slot->finish(std::nullopt);
          return;
        }
        VKPreparedImageFile prepared = VKPrepareOwnedImageFileAs(std::move(job->input), target);
        if (prepared.status == 0) {
          made.bytes = std::move(prepared.bytes);
          file = std::move(made);
        }
      }
    } catch (...) {
      // Memory or a codec's refusal: the writer makes the file itself.
      file.reset();
    }
    job->input = VKRef<VKData>();
    job->slot->finish(std::move(file));
  }

  std::mutex lock_;
  // Workers wait for jobs; readers wait for room to hand over more, or for
  // the workers to be idle.
  std::condition_variable jobAdded_;
  std::condition_variable roomOrIdle_;
  std::deque<Job> jobs_;
  int32_t workers_ = 0;  // threads started
  int32_t initialWorkers_ = 1;
  // The waiting bounds' multiple: workers over the first workers.
  int64_t scale_ = 1;
  int64_t waitingBytes_ = 0;
  int64_t waitingArea_ = 0;
  int32_t running_ = 0;
  // Workers waiting for a job, and of them those woken and not yet back at
  // the queue (never more than are on their way: it may count too few).
  int32_t sleeping_ = 0;
  int32_t wakesPending_ = 0;
  uint64_t generation_ = 0;  // of the process that made it
};

}  // namespace

void VKEncodeImageFileAhead(std::shared_ptr<VKImageFileAhead> slot, VKRef<VKData> input,
                            uint32_t requestedFormat, VKSpillFile *spill, int64_t spillOffset,
                            std::unique_ptr<VKImageBytesFill> fill) {
  if (!input || input->bytes() == nullptr || input->length() <= 0 || !slot) {
    if (fill) fill->run();
    if (spill != nullptr) spill->fill(spillOffset, nullptr, 0);
    if (slot) {
      slot->begin();
      slot->finish(std::nullopt);
    }
    return;
  }
  EncodingAhead::shared().add(std::move(slot), std::move(input), requestedFormat, spill,
                              spillOffset, std::move(fill));
}

void VKEncodeImageFilesAheadOnAtLeast(int32_t threads) { EncodingAhead::shared().grow(threads); }

void VKWaitForImageFilesAhead() {
  if (EncodingAhead *pool = EncodingAhead::madeHere()) pool->waitUntilIdle();
}
