#include "engine/foundation/io/VKSpillFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <system_error>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Bytes that may wait for the writer thread at once.
constexpr int64_t kVKSpillQueueLimit = int64_t{2} << 20;

std::string scratchFolder() {
  const char *folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// An unnamed file in the folder; where the file system cannot make one, a
// named one removed at once. -1 when neither can be made.
int openScratchFile(const std::string &folder) {
#ifdef O_TMPFILE
  const int unnamed = open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (unnamed >= 0) return unnamed;
#endif
  std::string name = folder + "/ardix-spill-XXXXXX";
  const int named = mkostemp(name.data(), O_CLOEXEC);
  if (named < 0) return -1;
  unlink(name.c_str());
  return named;
}

}  // namespace

VKSpillFile *VKSpillFile::create() {
  const int descriptor = openScratchFile(scratchFolder());
  if (descriptor < 0) return nullptr;
  auto *file = new (std::nothrow) VKSpillFile(descriptor);
  if (file == nullptr) close(descriptor);
  return file;
}

VKSpillFile::~VKSpillFile() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
  for (Block &block : queue_) std::free(block.bytes);
  for (auto &[offset, block] : kept_) std::free(block.bytes);
  close(descriptor_);
}

bool VKSpillFile::writeAt(const uint8_t *bytes, int64_t length, int64_t offset) const {
  int64_t written = 0;
  while (written < length) {
    const ssize_t step = pwrite(descriptor_, bytes + written, static_cast<size_t>(length - written),
                                static_cast<off_t>(offset + written));
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) return false;
    written += step;
  }
  return true;
}

int64_t VKSpillFile::store(const uint8_t *bytes, int64_t length) {
  if (bytes == nullptr || length <= 0) return -1;
  // Written under the lock: a failed or short block leaves end_ where it
  // was, and the next block writes over whatever part of it reached the
  // file.
  std::lock_guard<std::mutex> guard(lock_);
  const int64_t offset = end_;
  if (!writeAt(bytes, length, offset)) return -1;
  end_ = offset + length;
  return offset;
}

bool VKSpillFile::startWriter() {
  std::lock_guard<std::mutex> guard(lock_);
  if (writer_.joinable()) return true;
  if (writerFailed_) return false;
  try {
    writer_ = std::thread([this] { writeBlocks(); });
  } catch (const std::system_error &) {
    writerFailed_ = true;
    return false;
  }
  return true;
}

int64_t VKSpillFile::storeBlock(uint8_t *block, int64_t length) {
  if (block == nullptr || length <= 0) return -1;
  if (!startWriter()) return -1;
  std::unique_lock<std::mutex> guard(lock_);
  // The blocks waiting stay within a bound (one larger block may wait
  // alone), so that memory is let go about as fast as it is spilled.
  changed_.wait(guard, [&] {
    return queuedBytes_ == 0 || queuedBytes_ + length <= kVKSpillQueueLimit;
  });
  const int64_t offset = end_;
  end_ = offset + length;
  queue_.push_back({offset, length, block});
  queuedBytes_ += length;
  changed_.notify_all();
  return offset;
}

void VKSpillFile::writeBlocks() {
  std::unique_lock<std::mutex> guard(lock_);
  while (true) {
    changed_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
    // A file let go needs none of its blocks any more.
    if (stopping_) return;
    // The block stays first in the queue while it is written, so that a
    // reader of its range waits for it.
    const Block block = queue_.front();
    guard.unlock();
    const bool written = writeAt(block.bytes, block.length, block.offset);
    if (written) std::free(block.bytes);
    guard.lock();
    if (!written) kept_[block.offset] = block;
    queue_.pop_front();
    queuedBytes_ -= block.length;
    changed_.notify_all();
  }
}

VKData *VKSpillFile::loadFromMemory(int64_t offset, int64_t length) const {
  auto found = kept_.upper_bound(offset);
  if (found == kept_.begin()) return nullptr;
  const Block &block = std::prev(found)->second;
  if (offset + length > block.offset + block.length) return nullptr;
  auto *data = new (std::nothrow) VKData(1, length, 0, 0, false);
  if (data == nullptr) return nullptr;
  if (data->bytes() == nullptr) {
    data->release();
    return nullptr;
  }
  std::memcpy(data->bytes(), block.bytes + (offset - block.offset), static_cast<size_t>(length));
  return data;
}

VKData *VKSpillFile::load(int64_t offset, int64_t length) const {
  if (offset < 0 || length <= 0) return nullptr;
  {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [&] {
      for (const Block &block : queue_) {
        if (block.offset < offset + length && offset < block.offset + block.length) return false;
      }
      return true;
    });
    if (!kept_.empty()) {
      if (VKData *kept = loadFromMemory(offset, length)) return kept;
    }
  }
  auto *data = new (std::nothrow) VKData(1, length, 0, 0, false);
  if (data == nullptr) return nullptr;
  if (data->bytes() == nullptr) {
    data->release();
    return nullptr;
  }
  int64_t done = 0;
  while (done < length) {
    const ssize_t step = pread(descriptor_, data->bytes() + done, static_cast<size_t>(length - done),
                               static_cast<off_t>(offset + done));
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) {
      data->release();
      return nullptr;
    }
    done += step;
  }
  return data;
}

bool VKSpillBytes(VKRef<VKSpillFile> *file, const VKData *data, VKSpilledBytes *spilled) {
  if (file == nullptr || data == nullptr || spilled == nullptr || data->bytes() == nullptr ||
      data->length() <= 0) {
    return false;
  }
  if (!*file) *file = VKRef<VKSpillFile>::adopt(VKSpillFile::create());
  if (!*file) return false;
  const int64_t offset = (*file)->store(data->bytes(), data->length());
  if (offset < 0) return false;
  spilled->file = *file;
  spilled->offset = offset;
  spilled->length = data->length();
  return true;
}

bool VKSpillOwnedBytes(VKRef<VKSpillFile> *file, VKData *data, VKSpilledBytes *spilled) {
  if (file == nullptr || data == nullptr || spilled == nullptr || data->bytes() == nullptr ||
      data->length() <= 0) {
    return false;
  }
  // Only the sole holder's block may go: no one else could read it then.
  if (data->retainCount() != 1) return VKSpillBytes(file, data, spilled);
  if (!*file) *file = VKRef<VKSpillFile>::adopt(VKSpillFile::create());
  if (!*file) return false;
  // Without a writer thread the bytes are written here.
  if (!(*file)->startWriter()) return VKSpillBytes(file, data, spilled);
  const int64_t length = data->length();
  const int64_t offset = (*file)->storeBlock(data->takeBytes(), length);
  if (offset < 0) return false;
  spilled->file = *file;
  spilled->offset = offset;
  spilled->length = length;
  return true;
}

VKRef<VKData> VKLoadSpilledBytes(const VKSpilledBytes &spilled) {
  if (spilled.empty()) return {};
  return VKRef<VKData>::adopt(spilled.file->load(spilled.offset, spilled.length));
}
