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

VKSpillFile::~VKSpillFile() { close(descriptor_); }

int64_t VKSpillFile::store(const uint8_t *bytes, int64_t length) {
  if (bytes == nullptr || length <= 0) return -1;
  std::lock_guard<std::mutex> guard(lock_);
  const int64_t offset = end_;
  int64_t written = 0;
  while (written < length) {
    const ssize_t step = pwrite(descriptor_, bytes + written, static_cast<size_t>(length - written),
                                static_cast<off_t>(offset + written));
    if (step < 0 && errno == EINTR) continue;
    // A failed or short block leaves end_ where it was: the next block
    // writes over whatever part of this one reached the file.
    if (step <= 0) return -1;
    written += step;
  }
  end_ = offset + length;
  return offset;
}

VKData *VKSpillFile::load(int64_t offset, int64_t length) const {
  if (offset < 0 || length <= 0) return nullptr;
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

VKRef<VKData> VKLoadSpilledBytes(const VKSpilledBytes &spilled) {
  if (spilled.empty()) return {};
  return VKRef<VKData>::adopt(spilled.file->load(spilled.offset, spilled.length));
}
