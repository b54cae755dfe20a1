#include "engine/foundation/io/VKSpillFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::string scratchFolder() {
  const char *folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// An unnamed file in the folder; where the file system cannot make one, a
// named one removed at once. -1 when neither can be made.
int openScratchFile(const std::string &folder) {
#ifdef O_TMPFILE
  const int unnamed =
      open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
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
  // A block handed to another thread to fill is waited for: that thread
  // holds no reference of its own.
  {
    std::unique_lock<std::mutex> guard(lock_);
    filled_.wait(guard, [this] { return pending_.empty(); });
  }
  close(descriptor_);
}

bool VKSpillFile::write(int64_t offset, const uint8_t *bytes, int64_t length) const {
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
  std::lock_guard<std::mutex> guard(lock_);
  const int64_t offset = end_;
  // A failed or short block leaves end_ where it was: the next block
  // writes over whatever part of this one reached the file.
  if (!write(offset, bytes, length)) return -1;
  end_ = offset + length;
  return offset;
}

int64_t VKSpillFile::reserve(int64_t length) {
  if (length <= 0) return -1;
  std::lock_guard<std::mutex> guard(lock_);
  const int64_t offset = end_;
  end_ = offset + length;
  pending_.insert(offset);
  return offset;
}

bool VKSpillFile::fill(int64_t offset, const uint8_t *bytes, int64_t length) {
  bool kept = bytes != nullptr && length > 0 && write(offset, bytes, length);
  std::vector<uint8_t> copy;
  if (!kept && bytes != nullptr && length > 0) {
    try {
      copy.assign(bytes, bytes + length);
      kept = true;
    } catch (const std::bad_alloc &) {
      kept = false;
    }
  }
  std::lock_guard<std::mutex> guard(lock_);
  // The block stops being waited for whatever happens below: this may run
  // on a detached worker, where nothing may throw.
  pending_.erase(offset);
  try {
    if (!copy.empty()) kept_.emplace(offset, std::move(copy));
  } catch (const std::bad_alloc &) {
    kept = false;
  }
  if (!kept) {
    try {
      lost_.insert(offset);
    } catch (const std::bad_alloc &) {
    }
  }
  filled_.notify_all();
  return kept;
}

VKData *VKSpillFile::load(int64_t offset, int64_t length) const {
  if (offset < 0 || length <= 0) return nullptr;
  const std::vector<uint8_t> *kept = nullptr;
  {
    std::unique_lock<std::mutex> guard(lock_);
    if (!pending_.empty()) {
      filled_.wait(guard, [&] { return pending_.count(offset) == 0; });
    }
    if (!lost_.empty() && lost_.count(offset) != 0) return nullptr;
    if (!kept_.empty()) {
      auto found = kept_.find(offset);
      // Kept blocks are never removed, so the pointer holds unlocked.
      if (found != kept_.end()) kept = &found->second;
    }
  }
  if (kept != nullptr) {
    // Any leading part is served, as from the file: a reader may want only
    // the first bytes to name the format.
    if (length > static_cast<int64_t>(kept->size())) return nullptr;
    auto *data = new (std::nothrow) VKData(kept->data(), length);
    if (data != nullptr && data->bytes() == nullptr) {
      data->release();
      return nullptr;
    }
    return data;
  }
  auto *data = new (std::nothrow) VKData(1, length, 0, 0, false);
  if (data == nullptr) return nullptr;
  if (data->bytes() == nullptr) {
    data->release();
    return nullptr;
  }
  int64_t done = 0;
  while (done < length) {
    const ssize_t step =
        pread(descriptor_, data->bytes() + done, static_cast<size_t>(length - done),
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

bool VKReserveSpilledBytes(VKRef<VKSpillFile> *file, int64_t length, VKSpilledBytes *spilled) {
  if (file == nullptr || spilled == nullptr || length <= 0) return false;
  if (!*file) *file = VKRef<VKSpillFile>::adopt(VKSpillFile::create());
  if (!*file) return false;
  const int64_t offset = (*file)->reserve(length);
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
