/*
 * Serves reads at any position of one compound-file entry out of its chain of sectors or mini
 * sectors. The constructor retains the reader and resolves the chain once; the length is the
 * smaller of the entry's size and what the chain holds. readAt copies through a buffer of one
 * unit, so small reads in sequence load a unit once. When a unit cannot be read, the buffer is
 * marked empty and -1 is returned, with the bytes copied so far in got.
 */
#include "engine/readers/publisher/library/OLEStream.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/foundation/io/VKInputStream.h"
#include "engine/readers/publisher/library/OLEReader.h"

OLEStream::OLEStream(OLEReader *reader, const OLEDirectoryEntry &entry)
    : reader_(reader), entry_(entry) {
  reader_->retain();
  chain_ = reader_->unitChain(entry_, &mini_);
  unitSize_ = mini_ ? reader_->miniSectorSize() : reader_->sectorSize();
  unit_.assign(static_cast<size_t>(std::max<int64_t>(reader_->sectorSize(), unitSize_)), 0);
  setLength(std::min(entry_.streamSize(), static_cast<int64_t>(chain_.size()) * unitSize_));
  if (reader_->stream() != nullptr) setByteSwap(reader_->stream()->byteSwap());
}

OLEStream::~OLEStream() { VKReleaseAndNull(&reader_); }

MSP_VKInputStream *OLEStream::openStream(const char *path) {
  return reader_->openStream(path, nullptr);
}

int64_t OLEStream::streamSize(const char *path) { return reader_->streamSize(path); }

int OLEStream::readAt(void *buffer, int64_t position, int64_t count, int64_t *got) {
  *got = 0;
  if (buffer == nullptr || position < 0) return -1;
  // A read over the end is shortened, not refused: at length 700, 100 bytes from 650 become 50.
  // From the end onwards nothing is copied and the result is still 0.
  if (count > length() - position) count = length() - position;
  int64_t taken = 0;
  auto *destination = static_cast<uint8_t *>(buffer);
  while (taken < count) {
    const int64_t at = position + taken;
    if (at < cachedStart_ || at >= cachedEnd_) {
      const int64_t index = at / unitSize_;
      if (index >= static_cast<int64_t>(chain_.size()) ||
          reader_->readUnit(chain_[static_cast<size_t>(index)], unit_.data(), mini_) != 0) {
        cachedStart_ = cachedEnd_ = 0;
        *got = taken;
        return -1;
      }
      cachedStart_ = index * unitSize_;
      cachedEnd_ = cachedStart_ + unitSize_;
    }
    const int64_t n = std::min(count - taken, cachedEnd_ - at);
    std::memcpy(destination + taken, unit_.data() + (at - cachedStart_), static_cast<size_t>(n));
    taken += n;
  }
  *got = taken;
  return 0;
}

OLEInputStream::OLEInputStream(VKInputStream *engineStream) { setSource(engineStream); }
