/*
 * Writes bytes through a C stdio file and passes results to finishWith, which stores and returns
 * them. The little-endian writers go through the virtual write. The status follows the latest
 * operation, while errorNumber_ keeps the first failure. Since stdio buffers, a failure may show
 * only in close.
 */
#include "engine/foundation/io/VKOutputStream.h"

#include <cerrno>

#include "engine/foundation/io/VKFilePath.h"

VKOutputStream::VKOutputStream() = default;

VKOutputStream::VKOutputStream(VKFilePath *path) : filePath_(path) {
  const char *name = path != nullptr ? path->UTF8String() : nullptr;
  if (name != nullptr) file_ = std::fopen(name, "wb");
  if (file_ == nullptr) {
    // Without a name fopen was not called, and errno would tell of something else.
    if (name != nullptr) noteError();
    setStatus(-1);
  }
}

void VKOutputStream::noteError() {
  // EIO stands in for an errno of 0, so that a failure is never recorded as none.
  if (errorNumber_ == 0) errorNumber_ = errno != 0 ? errno : EIO;
}

VKOutputStream::~VKOutputStream() {
  if (file_ != nullptr) std::fclose(file_);
}

int VKOutputStream::write(const void *bytes, int64_t n) {
  if (file_ == nullptr) return finishWith(-1);
  // Must precede the cast: a negative count would become a huge size_t.
  if (n <= 0) return finishWith(0);
  const size_t written = std::fwrite(bytes, 1, static_cast<size_t>(n), file_);
  if (written < static_cast<size_t>(n)) {
    noteError();
    return finishWith(1);
  }
  return finishWith(0);
}

int VKOutputStream::getPosition(int64_t *position) {
  const int64_t current = file_ != nullptr ? ftello(file_) : -1;
  if (current < 0) return finishWith(-1);
  if (position != nullptr) *position = current;
  return finishWith(0);
}

int VKOutputStream::seek(int64_t offset) {
  if (file_ == nullptr) return finishWith(-1);
  return finishWith(fseeko(file_, offset, SEEK_SET) == 0 ? 0 : -1);
}

int64_t VKOutputStream::length() {
  int64_t start = 0;
  int64_t end = 0;
  if (getPosition(&start) != 0) return 0;
  if (file_ == nullptr || fseeko(file_, 0, SEEK_END) != 0 || getPosition(&end) != 0) return 0;
  seek(start);
  return end;
}

int VKOutputStream::setLength(int64_t) { return finishWith(0); }

int VKOutputStream::close() {
  if (file_ == nullptr) return finishWith(-1);
  // ferror remembers a failed earlier write, which a successful fflush would not show.
  const bool flushed = std::fflush(file_) == 0 && std::ferror(file_) == 0;
  if (!flushed) noteError();
  const bool closed = std::fclose(file_) == 0;
  if (!closed) noteError();
  // Cleared even when fclose fails, since the handle is gone and the destructor would close it
  // again.
  file_ = nullptr;
  return finishWith(flushed && closed ? 0 : -1);
}

uint8_t *VKOutputStream::borrowRoom(int64_t *available) {
  if (available != nullptr) *available = 0;
  return nullptr;
}

int VKOutputStream::commitRoom(int64_t) { return -1; }

int VKOutputStream::writeUInt16LE(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return write(bytes, 2);
}

int VKOutputStream::writeUInt32LE(uint32_t value) {
  const int low = writeUInt16LE(static_cast<uint16_t>(value));
  // Written even after a failed low half, whose status is then restored. 0x04030201 goes out as
  // 0x0201, then 0x0403.
  const int high = writeUInt16LE(static_cast<uint16_t>(value >> 16));
  return finishWith(low != 0 ? low : high);
}
