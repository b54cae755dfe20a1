/*
 * Passes finished image files from an encoding thread to the writer, holding them in memory or in
 * a scratch file in between. A slot goes from waiting to running to done through begin and finish,
 * and take ends it from whichever state it finds. The slot's lock guards that state and the result
 * fields, while the store's own lock guards the memory count, the set of inputs and the file
 * pointer. File reads and writes happen outside both locks, so a slow disk does not hold up other
 * threads.
 */
#include "engine/foundation/images/VKImageFileAhead.h"

#include <utility>

#include "engine/foundation/io/VKSpillFile.h"

VKImageFileAheadStore::VKImageFileAheadStore(int64_t memoryLimit) : memoryLimit_(memoryLimit) {}

VKImageFileAheadStore::~VKImageFileAheadStore() {
  // The store holds the file's only reference, so it may go on any thread.
  if (file_ != nullptr) file_->release();
}

bool VKImageFileAheadStore::keep(std::vector<uint8_t> bytes, Held *held) {
  const auto length = static_cast<int64_t>(bytes.size());
  VKSpillFile *file = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The bound is tested for each file on its own. With a limit of 100 and 60 in use, a file of
    // 50 goes to the scratch file, but a later one of 40 still fits in memory.
    if (inMemory_ + length <= memoryLimit_) {
      inMemory_ += length;
      held->bytes = std::move(bytes);
      held->bytes.shrink_to_fit();
      held->offset = -1;
      held->length = length;
      return true;
    }
    // Created under the lock so that two threads cannot each make a file. If creation fails the
    // pointer stays null and the next overflow tries again.
    if (file_ == nullptr) file_ = VKSpillFile::create();
    file = file_;
  }
  // The file appends under its own lock; it lives as long as this store.
  // The bytes are a finished file, most often compressed already: written
  // as they are.
  const int64_t offset = file != nullptr ? file->store(bytes.data(), length, false) : -1;
  // Nothing has been added to inMemory_ on this path, so there is nothing to undo.
  if (offset < 0) return false;
  held->bytes.clear();
  held->offset = offset;
  held->length = length;
  return true;
}

std::optional<std::vector<uint8_t>> VKImageFileAheadStore::give(Held *held) {
  if (held->offset < 0) {
    std::lock_guard<std::mutex> guard(lock_);
    // Must come before the move, which takes the size away with the bytes.
    inMemory_ -= static_cast<int64_t>(held->bytes.size());
    held->length = 0;
    return std::move(held->bytes);
  }
  VKSpillFile *file = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    file = file_;
  }
  const int64_t offset = held->offset;
  const int64_t length = held->length;
  // Reset before the read can fail, so held no longer points into the file whatever the outcome.
  held->offset = -1;
  held->length = 0;
  if (file == nullptr) return std::nullopt;
  VKData *data = file->load(offset, length);
  if (data == nullptr) return std::nullopt;
  std::vector<uint8_t> bytes(data->bytes(), data->bytes() + length);
  data->release();
  return bytes;
}

void VKImageFileAheadStore::discard(Held *held) {
  // Bytes in the scratch file were not counted in inMemory_, so there is nothing to subtract for
  // them.
  if (held->offset < 0 && !held->bytes.empty()) {
    std::lock_guard<std::mutex> guard(lock_);
    inMemory_ -= static_cast<int64_t>(held->bytes.size());
  }
  // Swapping with an empty vector gives the memory back; clear would keep the capacity.
  std::vector<uint8_t>().swap(held->bytes);
  held->offset = -1;
  held->length = 0;
}

int64_t VKImageFileAheadStore::bytesInMemory() const {
  std::lock_guard<std::mutex> guard(lock_);
  return inMemory_;
}

bool VKImageFileAheadStore::firstOfInput(uint64_t hash, int64_t length, uint32_t format) {
  std::lock_guard<std::mutex> guard(lock_);
  // Asking also records the input: the same three values asked a second time answer false, whether
  // or not the first file was ever made.
  return inputs_.emplace(hash, length, format).second;
}

VKImageFileAhead::VKImageFileAhead(const void *source, int64_t offset, int64_t length,
                                   uint32_t requestedFormat,
                                   std::shared_ptr<VKImageFileAheadStore> store)
    : source_(source),
      offset_(offset),
      length_(length),
      requestedFormat_(requestedFormat),
      store_(std::move(store)) {}

VKImageFileAhead::~VKImageFileAhead() {
  // made_ is still set only when the result was not taken, so the store's count is lowered once,
  // here or in give.
  if (made_ && store_) store_->discard(&held_);
}

bool VKImageFileAhead::madeFrom(const void *source, int64_t offset, int64_t length) const {
  // The source pointer serves as an identity and is not read through; a null one matches no slot.
  return source != nullptr && source == source_ && offset == offset_ && length == length_;
}

bool VKImageFileAhead::begin() {
  std::lock_guard<std::mutex> guard(lock_);
  if (state_ != State::kWaiting) return false;
  state_ = State::kRunning;
  return true;
}

void VKImageFileAhead::finish(std::optional<File> file) {
  bool made = false;
  VKImageFileAheadStore::Held held;
  // Done before the slot's lock is taken because keep may write to disk. If the store cannot keep
  // the bytes, the slot ends as not made.
  if (file && store_) made = store_->keep(std::move(file->bytes), &held);
  {
    std::lock_guard<std::mutex> guard(lock_);
    made_ = made;
    if (made) {
      targetFormat_ = file->targetFormat;
      hash_ = file->hash;
      inputLength_ = file->length;
      held_ = std::move(held);
    }
    // Set under the same lock as the fields, so a taker that sees kDone also sees the whole
    // result. A begun slot has to get here even when encoding fails, or take would wait for ever.
    state_ = State::kDone;
  }
  finished_.notify_all();
}

std::optional<VKImageFileAhead::File> VKImageFileAhead::take() {
  std::unique_lock<std::mutex> guard(lock_);
  if (state_ == State::kWaiting || state_ == State::kTaken) {
    // From here on begin answers false, so the writer and an encoder cannot both make this file. A
    // second take also ends here with nothing.
    state_ = State::kTaken;
    return std::nullopt;
  }
  finished_.wait(guard, [this] { return state_ == State::kDone; });
  state_ = State::kTaken;
  if (!made_) return std::nullopt;
  // Hands ownership of held_ to this call, so the destructor will not discard it as well.
  made_ = false;
  // give may read from disk. held_ can be used without the lock now, since finish is over and
  // kTaken keeps begin from starting another.
  guard.unlock();
  std::optional<std::vector<uint8_t>> bytes = store_->give(&held_);
  if (!bytes) return std::nullopt;
  File file;
  file.targetFormat = targetFormat_;
  file.hash = hash_;
  file.length = inputLength_;
  file.bytes = std::move(*bytes);
  return file;
}
