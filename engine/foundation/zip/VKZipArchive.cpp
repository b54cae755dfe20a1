#include "engine/foundation/zip/VKZipArchive.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/foundation/io/VKOutputStream.h"

namespace {

constexpr uint32_t kEndOfCentralDirectorySignature = 0x06054b50;
constexpr int64_t kMaximumEntries = 0xFFFF;
constexpr uint64_t kFieldLimit = uint64_t{1} << 32;
constexpr int kMostCompressionThreads = 8;
// Uncompressed bytes kept for entries waiting to be written, beyond which
// the caller waits for the oldest.
constexpr int64_t kMostPendingBytes = int64_t{64} << 20;
// Entries below this many bytes are compressed in batches of about
// kBatchBytes, one job each.
constexpr int64_t kBatchedEntryBytes = int64_t{64} << 10;
constexpr int64_t kBatchBytes = int64_t{256} << 10;

}  // namespace

// The jobs of one kept entry (one, or one per block): the last to end
// frees a split entry's data, which its blocks read, and gives the entry's
// status, the first failure among them.
class VKZipArchive::EntryCompletion {
 public:
  EntryCompletion(VKZipEntry *entry, int64_t blocks)
      : entry_(entry), split_(blocks > 0), remaining_(std::max<int64_t>(blocks, 1)) {}
  std::future<int> future() { return done_.get_future(); }
  void jobEnded(int status) {
    int none = 0;
    if (status != 0) failure_.compare_exchange_strong(none, status);
    if (remaining_.fetch_sub(1) != 1) return;
    if (split_) entry_->releaseSplitData();
    done_.set_value(failure_.load());
  }

 private:
  VKZipEntry *entry_;
  bool split_;
  std::atomic<int64_t> remaining_;
  std::atomic<int> failure_{0};
  std::promise<int> done_;
};

// A set of threads taking jobs in the order they came, started as the work
// waiting grows: another thread starts only while the bytes queued exceed
// kBytesPerThread for each thread there is (counting the archive's thread
// as one where it helps, see runQueuedJob). Each thread costs its stack,
// its deflate state and wake-ups, so a small package gets fewer threads than
// it has blocks, or none. Jobs never wait for one another, so any number may
// be queued.
class VKZipArchive::CompressionPool {
 public:
  // helped: the caller runs queued jobs whenever it waits for them, so no
  // job waits forever without a thread.
  CompressionPool(int threads, bool helped) : mostThreads_(threads), helped_(helped) {}

  ~CompressionPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    jobAdded_.notify_all();
    // Jobs no thread took run here: their entries wait for them.
    while (runQueuedJob()) {
    }
    for (std::thread &thread : threads_) thread.join();
  }

  // Queues the job, which deflates about bytes bytes, starting another
  // thread when the work waiting calls for one; runs it here when it cannot
  // be queued, or when no thread can be had and no one helps.
  template <typename Job>
  void run(Job &job, int64_t bytes, bool wake = true) {
    std::unique_lock<std::mutex> lock(mutex_);
    try {
      jobs_.push_back(QueuedJob{std::function<void()>(job), bytes});
    } catch (const std::bad_alloc &) {
      lock.unlock();
      job();
      return;
    }
    queuedBytes_ += bytes;
    const auto takers = static_cast<int64_t>(threads_.size()) + (helped_ ? 1 : 0);
    if (queuedBytes_ > kBytesPerThread * takers &&
        static_cast<int>(threads_.size()) < mostThreads_) {
      try {
        threads_.reserve(static_cast<size_t>(mostThreads_));
        threads_.emplace_back([this] { work(); });
        // Free to take a job from now on, before it first waits.
        ++idleThreads_;
      } catch (const std::exception &) {
        // std::system_error without a thread, or no room to keep one.
        mostThreads_ = static_cast<int>(threads_.size());
      }
    }
    if (threads_.empty() && !helped_) {
      queuedBytes_ -= bytes;
      jobs_.pop_back();
      lock.unlock();
      job();
      return;
    }
    if (!wake) {
      ++owedWakes_;
      return;
    }
    const bool waking = idleThreads_ > 0;
    lock.unlock();
    if (waking) jobAdded_.notify_one();
  }

  // Wakes the idle threads for the jobs queued without a wake: one here,
  // and each thread woken wakes the next while jobs wait (see work), so
  // the caller pays for one wake.
  void wakeOwed() {
    std::unique_lock<std::mutex> lock(mutex_);
    const int64_t owed = std::min(
        {owedWakes_, static_cast<int64_t>(idleThreads_), static_cast<int64_t>(jobs_.size())});
    owedWakes_ = 0;
    if (owed == 0) return;
    chainedWakes_ = owed - 1;
    lock.unlock();
    jobAdded_.notify_one();
  }

  // Takes the oldest queued job and runs it on the calling thread; false when
  // none is queued.
  bool runQueuedJob() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (jobs_.empty()) return false;
    std::function<void()> job = takeJob();
    lock.unlock();
    job();
    return true;
  }

  // Whether a worker thread was ever started (only the archive's thread
  // starts them).
  bool started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !threads_.empty();
  }

 private:
  // Bytes of queued work that make another thread worth its start.
  static constexpr int64_t kBytesPerThread = int64_t{1} << 20;

  struct QueuedJob {
    std::function<void()> run;
    int64_t bytes;
  };

  // With the lock held and a job queued.
  std::function<void()> takeJob() {
    QueuedJob job = std::move(jobs_.front());
    jobs_.pop_front();
    queuedBytes_ -= job.bytes;
    return std::move(job.run);
  }

  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      jobAdded_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --idleThreads_;
      if (jobs_.empty()) return;
      std::function<void()> job = takeJob();
      bool wakeNext = false;
      if (chainedWakes_ > 0) {
        --chainedWakes_;
        wakeNext = !jobs_.empty() && idleThreads_ > 0;
      }
      lock.unlock();
      if (wakeNext) jobAdded_.notify_one();
      job();
      lock.lock();
      ++idleThreads_;
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable jobAdded_;
  std::deque<QueuedJob> jobs_;
  std::vector<std::thread> threads_;
  int64_t queuedBytes_ = 0;
  int mostThreads_;
  // Threads started and not running a job.
  int idleThreads_ = 0;
  // Jobs queued without a wake since the last wakeOwed, and the wakes a
  // woken thread still passes on.
  int64_t owedWakes_ = 0;
  int64_t chainedWakes_ = 0;
  bool helped_;
  bool stopping_ = false;
};

VKZipArchive::VKZipArchive() = default;

VKZipArchive::~VKZipArchive() {
  // Held entries are compressed by another archive's workers, which this
  // one's do not wait for: the entries stay until that is over.
  for (PendingEntry &entry : pending_) {
    if (entry.held && entry.compressed.valid()) entry.compressed.wait();
  }
}

int VKZipArchive::setOutputStream(VKOutputStream *stream) {
  outputStream_ = VKRef<VKOutputStream>::retain(stream);
  return 0;
}

int VKZipArchive::defaultCompressionThreads() {
  // At least two even on one core: with two or more, an entry over 1 MiB is
  // deflated in blocks, so a package's bytes do not depend on the machine.
  return static_cast<int>(
      std::clamp<unsigned>(std::thread::hardware_concurrency(), 2, kMostCompressionThreads));
}

int VKZipArchive::openEntry(VKZipEntry *entry) {
  if (entry == nullptr || !outputStream_) return -1;
  if (currentEntry_ != nullptr) return kVKZipStatusEntryOpen;
  if (entry->isLocalHeaderWritten() || entry->isInArchive()) return kVKZipStatusHeaderWritten;
  if (entryCount() >= kMaximumEntries) return kVKZipStatusTooLarge;
  if (!addEntry(entry)) return kVKStatusMemoryFull;
  currentEntry_ = entry;
  entry->setOutputStream(outputStream_.get());
  if (compressionThreads_ > 1) {
    // Its local header is written when its turn comes.
    entry->setKept(true);
    return 0;
  }
  const int status = entry->writeLocalHeader();
  recordFailure(status);
  return status;
}

bool VKZipArchive::addEntry(VKZipEntry *entry) {
  if (!entries_) entries_ = VKRef<VKArray>::adopt(new VKArray());
  const int64_t count = entries_->count();
  entries_->addObject(entry);
  if (entries_->count() == count) return false;
  entry->setInArchive();
  entry->release();
  return true;
}

std::future<int> VKZipArchive::compressHeldEntry(VKZipEntry *entry, bool wake) {
  std::promise<int> refused;
  if (entry == nullptr || !entry->isKept()) {
    refused.set_value(-1);
    return refused.get_future();
  }
  if (!heldSpillTried_) {
    heldSpillTried_ = true;
    heldSpill_ = VKRef<VKSpillFile>::adopt(VKSpillFile::create());
  }
  if (heldSpill_) entry->setSpillFile(heldSpill_.get());
  const int64_t blocks =
      entry->keptLength() > kVKZipMostKeptEntryBytes ? 0 : entry->splitKeptData();
  std::shared_ptr<EntryCompletion> completion;
  std::future<int> compressed;
  try {
    if (!pool_) {
      // Nobody waiting for these entries helps with them.
      pool_ = std::make_unique<CompressionPool>(std::max(compressionThreads_, 1), false);
    }
    completion = std::make_shared<EntryCompletion>(entry, blocks);
    compressed = completion->future();
  } catch (const std::bad_alloc &) {
    int status = compressKeptHere(entry, blocks);
    if (blocks > 0) entry->releaseSplitData();
    refused.set_value(status);
    return refused.get_future();
  }
  queueKeptCompression(entry, completion, blocks, wake);
  return compressed;
}

void VKZipArchive::wakeForHeldEntries() {
  if (pool_) pool_->wakeOwed();
}

int VKZipArchive::addHeldEntry(VKZipEntry *entry, std::future<int> compressed) {
  if (!compressed.valid()) return -1;
  // A refused entry stays the caller's, who may let it go at once: its
  // compression is over first.
  auto refuse = [&compressed](int status) {
    compressed.wait();
    return status;
  };
  if (entry == nullptr || !outputStream_) return refuse(-1);
  if (currentEntry_ != nullptr) return refuse(kVKZipStatusEntryOpen);
  if (entry->isLocalHeaderWritten() || entry->isInArchive()) {
    return refuse(kVKZipStatusHeaderWritten);
  }
  if (entryCount() >= kMaximumEntries) return refuse(kVKZipStatusTooLarge);
  try {
    pending_.push_back(PendingEntry{entry, std::move(compressed), 0, true});
  } catch (const std::bad_alloc &) {
    return refuse(kVKStatusMemoryFull);
  }
  if (!addEntry(entry)) {
    compressed = std::move(pending_.back().compressed);
    pending_.pop_back();
    return refuse(kVKStatusMemoryFull);
  }
  entry->setOutputStream(outputStream_.get());
  writePending(false);
  return 0;
}

uint64_t VKZipArchive::closeCurrentEntry() {
  if (currentEntry_ == nullptr) return 0;
  VKZipEntry *entry = currentEntry_;
  currentEntry_ = nullptr;
  if (entry->isKept()) {
    const int64_t kept = entry->keptLength();
    const int64_t blocks = entry->splitKeptData();
    std::shared_ptr<EntryCompletion> completion;
    try {
      if (!pool_) pool_ = std::make_unique<CompressionPool>(compressionThreads_, true);
      completion = std::make_shared<EntryCompletion>(entry, blocks);
      pending_.push_back(PendingEntry{entry, completion->future(), kept, false});
    } catch (const std::bad_alloc &) {
      // Without room to queue it, the entry is compressed and written now.
      writePending(true);
      int status = compressKeptHere(entry, blocks);
      if (status == 0) {
        status = entry->writeKept();
        if (keptEntryFailure_ == 0) keptEntryFailure_ = status;
      }
      recordFailure(status);
      return 0;
    }
    pendingBytes_ += kept;
    // Until a worker has started, entries gather in the batch while it stays
    // below a batch's size: a package that small is deflated on this thread
    // when it is closed, without starting a thread for it.
    if (blocks == 0 &&
        (kept < kBatchedEntryBytes || (!pool_->started() && batchBytes_ + kept < kBatchBytes))) {
      addToBatch(entry, completion, kept);
      writePending(false);
      return 0;
    }
    // Jobs are taken in the order they come: the batch of the entries
    // before goes first.
    submitBatch();
    queueKeptCompression(entry, completion, blocks);
    writePending(false);
    return 0;
  }
  const int finished = entry->finish();
  const int patched = entry->patchLocalHeader();
  recordFailure(finished != 0 ? finished : patched);
  return entry->compressedSize();
}

int VKZipArchive::close() {
  if (!entries_ || entries_->count() == 0) return kVKZipStatusNoEntries;
  closeCurrentEntry();
  writePending(true);
  if (firstFailure_ != 0) return firstFailure_;
  VKOutputStream &stream = *outputStream_;
  int64_t start = 0;
  if (int status = stream.getPosition(&start); status != 0) return status;
  centralDirectoryOffset_ = static_cast<uint64_t>(start);
  for (int64_t index = 0; index < entries_->count(); ++index) {
    auto *entry = static_cast<VKZipEntry *>(entries_->objectAtIndex(index));
    if (int status = entry->writeCentralHeader(); status != 0) return status;
  }
  int64_t end = 0;
  if (int status = stream.getPosition(&end); status != 0) return status;
  centralDirectorySize_ = static_cast<uint64_t>(end - start);
  if (int status = writeEndOfCentralDirectory(); status != 0) return status;
  int64_t length = 0;
  if (int status = stream.getPosition(&length); status != 0) return status;
  if (int status = stream.setLength(length); status != 0) return status;
  return stream.close();
}

int VKZipArchive::limitKeptEntry() {
  if (currentEntry_ == nullptr || !currentEntry_->isKept() ||
      currentEntry_->keptLength() <= kVKZipMostKeptEntryBytes) {
    return 0;
  }
  writePending(true);
  const int status = currentEntry_->streamKeptData();
  recordFailure(status);
  return status;
}

int VKZipArchive::compressKeptHere(VKZipEntry *entry, int64_t blocks) {
  int status = blocks > 0 ? 0 : entry->compressKept();
  for (int64_t index = 0; status == 0 && index < blocks; ++index) {
    status = entry->compressKeptBlock(index);
  }
  return status;
}

void VKZipArchive::queueKeptCompression(VKZipEntry *entry,
                                        const std::shared_ptr<EntryCompletion> &completion,
                                        int64_t blocks, bool wake) {
  // A job that cannot be queued runs here instead (the pool's rule).
  if (blocks == 0) {
    auto job = [entry, completion] { completion->jobEnded(entry->compressKept()); };
    pool_->run(job, entry->keptLength(), wake);
  }
  for (int64_t index = 0; index < blocks; ++index) {
    auto job = [entry, completion, index] {
      completion->jobEnded(entry->compressKeptBlock(index));
    };
    pool_->run(job, kVKZipDeflateBlockBytes, wake);
  }
}

void VKZipArchive::addToBatch(VKZipEntry *entry, const std::shared_ptr<EntryCompletion> &completion,
                              int64_t keptBytes) {
  try {
    batch_.push_back(BatchedEntry{entry, completion});
  } catch (const std::bad_alloc &) {
    completion->jobEnded(entry->compressKept());
    return;
  }
  batchBytes_ += keptBytes;
  if (batchBytes_ >= kBatchBytes) submitBatch();
}

void VKZipArchive::compressBatchHere() {
  for (const BatchedEntry &batched : batch_) {
    batched.completion->jobEnded(batched.entry->compressKept());
  }
  batch_.clear();
  batchBytes_ = 0;
}

void VKZipArchive::submitBatch(bool waiting) {
  if (batch_.empty()) return;
  // The caller waits for the batch and no worker runs: deflating it here
  // takes no longer and spares starting a thread.
  if (waiting && (!pool_ || !pool_->started())) {
    compressBatchHere();
    return;
  }
  const int64_t bytes = batchBytes_;
  std::shared_ptr<std::vector<BatchedEntry>> entries;
  try {
    entries = std::make_shared<std::vector<BatchedEntry>>(std::move(batch_));
  } catch (const std::bad_alloc &) {
    compressBatchHere();
    return;
  }
  batch_.clear();
  batchBytes_ = 0;
  auto job = [entries] {
    for (const BatchedEntry &batched : *entries) {
      batched.completion->jobEnded(batched.entry->compressKept());
    }
  };
  pool_->run(job, bytes);
}

void VKZipArchive::writePending(bool all) {
  while (!pending_.empty()) {
    PendingEntry &front = pending_.front();
    // Only the bytes kept bound the entries waiting: the pool queues any
    // number of jobs, and entries are written in their order whichever
    // finishes first, so the caller goes on making entries meanwhile.
    const bool mustWait = all || pendingBytes_ > kMostPendingBytes;
    if (!mustWait &&
        front.compressed.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      return;
    }
    if (mustWait) {
      // The entry waited for may still be in the batch.
      submitBatch(true);
      // Instead of sleeping, this thread deflates queued jobs (the oldest
      // first, which are the front entry's) until the front entry is done.
      while (front.compressed.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
             pool_ && pool_->runQueuedJob()) {
      }
    }
    int status = front.compressed.get();
    if (status == 0) {
      status = front.entry->writeKept();
      if (keptEntryFailure_ == 0) keptEntryFailure_ = status;
    }
    recordFailure(status);
    pendingBytes_ -= front.keptBytes;
    pending_.pop_front();
  }
}

int VKZipArchive::writeEndOfCentralDirectory() {
  if (!outputStream_) return -1;
  const int64_t count = entryCount();
  if (count > kMaximumEntries || centralDirectoryOffset_ >= kFieldLimit ||
      centralDirectorySize_ >= kFieldLimit) {
    return kVKZipStatusTooLarge;
  }
  VKOutputStream &stream = *outputStream_;
  int status = stream.writeUInt32LE(kEndOfCentralDirectorySignature);
  if (status == 0) status = stream.writeUInt16LE(0);  // this disk
  if (status == 0) status = stream.writeUInt16LE(0);  // disk of the central directory
  if (status == 0) status = stream.writeUInt16LE(static_cast<uint16_t>(count));
  if (status == 0) status = stream.writeUInt16LE(static_cast<uint16_t>(count));
  if (status == 0) status = stream.writeUInt32LE(static_cast<uint32_t>(centralDirectorySize_));
  if (status == 0) status = stream.writeUInt32LE(static_cast<uint32_t>(centralDirectoryOffset_));
  if (status == 0) status = stream.writeUInt16LE(commentLength_);
  return status;
}
