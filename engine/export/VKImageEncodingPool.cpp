#include "engine/export/VKImageEncodingPool.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <system_error>
#include <utility>

#include "engine/foundation/numbers/VKHashMix.h"
#include "platform/FileSystem.h"

namespace {

// Results held ahead of the writer: a window of pictures per thread, and
// at most this many prepared bytes (a worker waits past it until the writer
// takes some).
constexpr size_t kWindowPerThread = 2;
constexpr int64_t kHeldBytesLimit = int64_t{16} << 20;

}  // namespace

VKRef<VKData> VKImageSource::load() const {
  if (data) return data;
  return VKLoadSpilledBytes(spilled);
}

namespace {
constexpr int64_t kImageHeadBytes = 16;
}  // namespace

VKImageInput::VKImageInput(VKData *data, const VKImageSource *source)
    : data_(data), source_(source) {
  if (data_ != nullptr) {
    length_ = data_->bytes() != nullptr ? data_->length() : 0;
    return;
  }
  if (source_ == nullptr) return;
  if (source_->data) {
    data_ = source_->data.get();
    length_ = data_->bytes() != nullptr ? data_->length() : 0;
    return;
  }
  const VKSpilledBytes &spilled = source_->spilled;
  if (spilled.empty()) return;
  head_ = VKRef<VKData>::adopt(
      spilled.file->load(spilled.offset, std::min(spilled.length, kImageHeadBytes)));
  if (head_) length_ = spilled.length;
}

VKData *VKImageInput::whole() {
  if (data_ != nullptr) return data_;
  if (!loaded_ && source_ != nullptr && length_ > 0) {
    loaded_ = source_->load();
    if (loaded_ && loaded_->length() != length_) loaded_ = VKRef<VKData>();
  }
  return loaded_.get();
}

VKScratchImageFile::VKScratchImageFile(VKScratchImageFile &&other) noexcept
    : path_(std::move(other.path_)), size_(other.size_) {
  other.path_.clear();
}

VKScratchImageFile &VKScratchImageFile::operator=(VKScratchImageFile &&other) noexcept {
  if (this != &other) {
    discard();
    path_ = std::move(other.path_);
    size_ = other.size_;
    other.path_.clear();
  }
  return *this;
}

void VKScratchImageFile::discard() {
  if (!path_.empty()) ardix::platform::RemoveItem(path_);
  path_.clear();
}

int VKScratchImageFile::placeAt(const char *path) {
  if (path_.empty() || path == nullptr) return EINVAL;
  // An item that has the name meanwhile (the user's file or link) stays.
  const int error = ardix::platform::RenameItemNoReplace(path_, path);
  if (error == 0) {
    path_.clear();
    return 0;
  }
  if (error == EEXIST || ardix::platform::ItemAttributes(path)) return EEXIST;
  // Another file system, or a name the rename refuses: the bytes are
  // copied, as the writer would write them.
  switch (ardix::platform::CopyFileOfSize(path_, static_cast<uint64_t>(size_), path, false)) {
    case ardix::platform::FileCopyResult::copied:
      return 0;
    case ardix::platform::FileCopyResult::targetExists:
      return EEXIST;
    case ardix::platform::FileCopyResult::sourceUnfit:
    case ardix::platform::FileCopyResult::failed:
      break;
  }
  return error != 0 ? error : EIO;
}

uint64_t VKImageBytesHash(const VKData *data) {
  if (data == nullptr || data->bytes() == nullptr || data->length() <= 0) return 0;
  // The scratch file's own hash, so that the hash it keeps of a spilled
  // picture's bytes serves without reading them.
  return VKSpillFile::hashBytes(data->bytes(), data->length());
}

size_t VKImageEncodingPool::SourceKeyHash::operator()(const SourceKey &key) const {
  size_t seed = std::hash<const void *>{}(key.data);
  seed = VKHashMix(seed, std::hash<const void *>{}(key.file));
  seed = VKHashMix(seed, std::hash<int64_t>{}(key.offset));
  return VKHashMix(seed, std::hash<int64_t>{}(key.length));
}

size_t VKImageEncodingPool::RepeatKeyHash::operator()(const RepeatKey &key) const {
  return VKHashMix(VKHashMix(static_cast<size_t>(key.hash), std::hash<int64_t>{}(key.length)),
                   key.targetFormat);
}

VKImageEncodingPool::SourceKey VKImageEncodingPool::keyOf(const VKImageSource &source) {
  if (source.data) return {source.data.get(), nullptr, 0, 0};
  return {nullptr, source.spilled.file.get(), source.spilled.offset, source.spilled.length};
}

VKImageEncodingPool::VKImageEncodingPool(std::vector<VKPlannedImage> plan, int32_t threads,
                                         VKImageHashFunction hash)
    : plan_(std::move(plan)),
      hash_(hash != nullptr ? hash : VKImageBytesHash),
      states_(plan_.size(), JobState::kWaiting),
      results_(plan_.size()) {
  for (size_t index = 0; index < plan_.size(); ++index) {
    positions_[keyOf(plan_[index].source)].push_back(index);
  }
  const size_t count = static_cast<size_t>(std::max(threads, 1));
  window_ = count * kWindowPerThread;
  if (plan_.empty()) return;
  workers_.reserve(count);
  for (size_t index = 0; index < count; ++index) {
    // A thread the system refuses leaves fewer workers; with none, take
    // makes every file on the writer's thread.
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
      break;
    }
  }
}

VKImageEncodingPool::~VKImageEncodingPool() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  mayStartChanged_.notify_all();
  for (std::thread &worker : workers_) worker.join();
}

bool VKImageEncodingPool::mayStart() const {
  return nextToStart_ < plan_.size() && nextToStart_ < nextToTake_ + window_ &&
         heldBytes_ < kHeldBytesLimit;
}

void VKImageEncodingPool::work() {
  std::unique_lock<std::mutex> guard(lock_);
  while (true) {
    mayStartChanged_.wait(guard, [this] { return stopping_ || mayStart(); });
    if (stopping_) return;
    const size_t index = nextToStart_++;
    // One worker is woken per change: it passes on what it leaves startable.
    if (mayStart()) mayStartChanged_.notify_one();
    if (states_[index] != JobState::kWaiting) continue;
    states_[index] = JobState::kRunning;
    ++running_;
    guard.unlock();
    // A picture that cannot be made here (memory, a codec's refusal) is
    // left to the writer, which makes it itself and reports its failure.
    VKEncodedImage result;
    try {
      result = run(index, true);
    } catch (...) {
      result = VKEncodedImage();
    }
    guard.lock();
    --running_;
    if (states_[index] == JobState::kRunning) {
      heldBytes_ += static_cast<int64_t>(result.file.bytes.size());
      results_[index] = std::move(result);
      states_[index] = JobState::kDone;
    }
    jobEnded_.notify_all();
  }
}

VKEncodedImage VKImageEncodingPool::run(size_t index, bool onWorker) {
  // The plan is not changed while workers run; the reference counts of its
  // objects are the writer's alone, so the bytes are read through plain
  // pointers, and a scratch file's bytes are read into an object of this
  // thread's own.
  const VKImageSource &source = plan_[index].source;
  VKEncodedImage result;
  // A file made while the document was read needs neither its input read
  // again nor encoding; it is keyed by the same hash as the rest.
  std::optional<VKImageFileAhead::File> early;
  if (hash_ == VKImageBytesHash) early = VKTakeImageFileAhead(source, plan_[index].targetFormat, 0);
  VKData *input = source.data.get();
  VKRef<VKData> loaded;
  if (early) {
    result.targetFormat = early->targetFormat;
    result.length = early->length;
    result.hash = early->hash;
  } else {
    if (input == nullptr && !source.spilled.empty()) {
      loaded = VKRef<VKData>::adopt(
          source.spilled.file.get()->load(source.spilled.offset, source.spilled.length));
      input = loaded.get();
    }
    if (input == nullptr) return result;
    result.targetFormat = VKExtractionTarget(input, plan_[index].targetFormat);
    result.length = input->length();
    if (!VKImageFileIsEncoded(input, result.targetFormat)) return result;
    // The hash the scratch file kept of bytes read from it is the same.
    std::optional<uint64_t> stored;
    if (loaded && hash_ == VKImageBytesHash)
      stored = source.spilled.file.get()->storedHash(source.spilled.offset, source.spilled.length);
    result.hash = stored ? *stored : hash_(input);
  }
  const RepeatKey key{result.hash, result.length, result.targetFormat};
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto [entry, added] = firstOfInput_.try_emplace(key, index);
    if (!added) {
      const bool repeated = entry->second < index;
      entry->second = std::min(entry->second, index);
      if (repeated) return result;
    }
  }
  if (early) {
    result.file.status = 0;
    result.file.bytes = std::move(early->bytes);
  } else {
    // Bytes read here are this thread's own and go once decoded.
    result.file = loaded ? VKPrepareOwnedImageFileAs(std::move(loaded), result.targetFormat)
                         : VKPrepareImageFileAs(input, result.targetFormat);
  }
  // Held until the writer takes it: no spare capacity.
  result.file.bytes.shrink_to_fit();
  result.prepared = result.file.status != kVKImageFileNeedsData;
  // The worker writes the file too, so that the writer only names it;
  // where it cannot, the bytes wait for the writer as they are.
  const std::string &folder = plan_[index].scratchFolder;
  if (onWorker && result.file.status == 0 && !folder.empty() && !result.file.bytes.empty()) {
    if (std::optional<std::string> path = ardix::platform::WriteScratchFile(
            folder, result.file.bytes.data(), result.file.bytes.size())) {
      result.scratch =
          VKScratchImageFile(std::move(*path), static_cast<int64_t>(result.file.bytes.size()));
      std::vector<uint8_t>().swap(result.file.bytes);
    }
  }
  return result;
}

std::optional<VKImageFileAhead::File> VKTakeImageFileAhead(const VKImageSource &source,
                                                           uint32_t requestedFormat,
                                                           uint32_t targetFormat) {
  if (!source.ahead || source.data || source.spilled.empty()) return std::nullopt;
  VKImageFileAhead &slot = *source.ahead;
  if (!slot.madeFrom(source.spilled.file.get(), source.spilled.offset, source.spilled.length) ||
      (requestedFormat != 0 && slot.requestedFormat() != requestedFormat)) {
    return std::nullopt;
  }
  std::optional<VKImageFileAhead::File> file = slot.take();
  if (!file || file->length != source.spilled.length ||
      (targetFormat != 0 && file->targetFormat != targetFormat)) {
    return std::nullopt;
  }
  return file;
}

void VKImageEncodingPool::dropBefore(size_t index, std::vector<VKEncodedImage> *dropped) {
  for (size_t position = nextToTake_; position < index; ++position) {
    if (states_[position] == JobState::kDone && results_[position]) {
      heldBytes_ -= static_cast<int64_t>(results_[position]->file.bytes.size());
    }
    if (results_[position]) dropped->push_back(std::move(*results_[position]));
    results_[position].reset();
    states_[position] = JobState::kDropped;
  }
}

std::optional<VKEncodedImage> VKImageEncodingPool::take(const VKImageSource &source) {
  // Skipped results are let go after the lock: one may remove its scratch
  // file, which the workers need not wait for.
  std::vector<VKEncodedImage> dropped;
  std::unique_lock<std::mutex> guard(lock_);
  const SourceKey key = keyOf(source);
  auto found = positions_.find(key);
  if (found == positions_.end()) return std::nullopt;
  size_t &cursor = nextPosition_[key];
  const std::vector<size_t> &indexes = found->second;
  while (cursor < indexes.size() && indexes[cursor] < nextToTake_) ++cursor;
  if (cursor == indexes.size()) return std::nullopt;
  const size_t index = indexes[cursor++];
  dropBefore(index, &dropped);
  nextToTake_ = index + 1;

  if (states_[index] == JobState::kWaiting) {
    // No worker has reached it: made here rather than waited for.

    states_[index] = JobState::kDropped;
    nextToStart_ = std::max(nextToStart_, index + 1);
    const bool startable = mayStart();
    guard.unlock();
    if (startable) mayStartChanged_.notify_one();
    return run(index, false);
  }
  jobEnded_.wait(guard, [&] { return states_[index] == JobState::kDone; });
  std::optional<VKEncodedImage> result = std::move(results_[index]);
  results_[index].reset();
  states_[index] = JobState::kDropped;
  if (result) heldBytes_ -= static_cast<int64_t>(result->file.bytes.size());
  const bool startable = mayStart();
  guard.unlock();
  if (startable) mayStartChanged_.notify_one();
  return result;
}

void VKImageEncodingPool::waitUntilIdle() {
  std::unique_lock<std::mutex> guard(lock_);
  jobEnded_.wait(guard, [this] { return workers_.empty() || (running_ == 0 && !mayStart()); });
}
