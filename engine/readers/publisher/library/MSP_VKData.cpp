/*
 * Holds a byte string in a header-prefixed block and grows it through the MSP_Bytes functions. A
 * successful growth may move the bytes, so bytes_ takes the new address at once. length_ is kept
 * equal to the block's count, because the block appends at its count while this class copies to
 * its length.
 */
#include "engine/readers/publisher/library/MSP_VKData.h"

#include <cstddef>
#include <cstring>

#include "engine/readers/publisher/library/MSP_MemBlock.h"
#include "engine/readers/publisher/library/MSP_VKInputStream.h"

void MSP_VKData::allocate(int64_t length, int64_t capacity) {
  if (length < 0 || capacity < length) return;
  bytes_ = MSP_AllocBytes(length, capacity - length);
  if (bytes_ == nullptr) return;
  std::memset(bytes_, 0, static_cast<size_t>(length));
  length_ = length;
  capacity_ = capacity;
}

MSP_VKData::MSP_VKData(int64_t capacity) { allocate(0, capacity < 0 ? 0 : capacity); }

MSP_VKData::MSP_VKData(int64_t length, int64_t extra) {
  if (length >= 0 && extra >= 0 && length <= INT64_MAX / 2 - extra)
    allocate(length, length + extra);
}

MSP_VKData::MSP_VKData(MSP_VKInputStream *stream, int64_t n) {
  // Starts as n zero bytes; a read that answers 0 cuts the length to what came, and a failed one
  // leaves it at n.
  allocate(n, n);
  if (bytes_ == nullptr || stream == nullptr) return;
  int64_t got = 0;
  if (stream->read(bytes_, n, &got) == 0 && got >= 0 && got <= n) truncate(got);
}

MSP_VKData::~MSP_VKData() { MSP_BytesFree(bytes_); }

uint8_t *MSP_VKData::extend(int64_t n) {
  if (bytes_ == nullptr || n < 0) return nullptr;
  uint8_t *bytes = MSP_BytesAppend(bytes_, n, true);
  if (bytes == nullptr) return nullptr;
  bytes_ = bytes;
  length_ += n;
  if (capacity_ < length_) capacity_ = length_;
  return bytes_;
}

void MSP_VKData::appendBytes(const void *bytes, int64_t n) {
  if (bytes == nullptr || n <= 0) return;
  // Taken before extend, which advances length_ by n.
  const int64_t oldLength = length_;
  if (extend(n) != nullptr) std::memcpy(bytes_ + oldLength, bytes, static_cast<size_t>(n));
}

bool MSP_VKData::insertBytes(const void *bytes, int64_t n, int64_t offset) {
  if (bytes_ == nullptr || bytes == nullptr || n <= 0 || offset < 0 || offset > length_) {
    return false;
  }
  uint8_t *moved = MSP_BytesInsert(bytes_, offset, n);
  if (moved == nullptr) return false;
  bytes_ = moved;
  std::memcpy(bytes_ + offset, bytes, static_cast<size_t>(n));
  length_ += n;
  if (capacity_ < length_) capacity_ = length_;
  return true;
}

void MSP_VKData::truncate(int64_t n) {
  if (bytes_ == nullptr || n < 0 || n > length_) return;
  // Without this, cutting 10 bytes to 4 and appending 3 would take the block's count to 13 while
  // the length says 7.
  MSP_MemBlockSetCount(MSP_BytesOwner(bytes_), n);
  length_ = n;
}
