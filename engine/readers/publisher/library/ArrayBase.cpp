/*
 * Manages a byte vector as an array of fixed-size elements, zeroing new and vacated slots. setup
 * sets the element size that scales every offset. Growth goes through ensureCapacity, which may
 * move the storage, so callers must continue with the returned pointer. A null from grow,
 * insertGap or setUsed leaves the counts as they were.
 */
#include "engine/readers/publisher/library/ArrayBase.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

namespace {
constexpr int64_t kMaximumBytes = std::numeric_limits<int32_t>::max();
}

bool ArrayBase::ensureCapacity(int64_t elements) {
  // Dividing the limit avoids overflow in the multiplication below.
  if (elements < 0 || reserve_ < 0 || elements > kMaximumBytes / elementSize_ - reserve_) {
    return false;
  }
  const int64_t needed = elements * elementSize_;
  // One spare element always follows the needed ones. With 4-byte elements and a reserve of 2,
  // asking for 3 needs 16 bytes; if they are lacking, the storage becomes 24.
  if (needed + elementSize_ <= static_cast<int64_t>(storage_.size())) return true;
  try {
    storage_.resize(static_cast<size_t>((elements + reserve_) * elementSize_ + elementSize_), 0);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

uint8_t *ArrayBase::setup(int64_t elementSize, int64_t count, int64_t reserve) {
  elementSize_ = elementSize > 0 ? elementSize : 1;
  reserve_ = reserve > 0 ? reserve : 0;
  storage_.clear();
  count_ = used_ = 0;
  if (!ensureCapacity(count)) return nullptr;
  count_ = used_ = count;
  return storage();
}

uint8_t *ArrayBase::grow(int64_t n) {
  if (n < 0 || used_ > kMaximumBytes - n || !ensureCapacity(used_ + n)) return nullptr;
  count_ += n;
  used_ += n;
  return storage();
}

uint8_t *ArrayBase::insertGap(int64_t n, int64_t i) {
  if (i < 0 || i > used_) return nullptr;
  // grow changes used_, and the tail to move is measured from the old end.
  const int64_t oldUsed = used_;
  if (grow(n) == nullptr) return nullptr;
  uint8_t *bytes = storage();
  std::memmove(bytes + (i + n) * elementSize_, bytes + i * elementSize_,
               static_cast<size_t>((oldUsed - i) * elementSize_));
  std::memset(bytes + i * elementSize_, 0, static_cast<size_t>(n * elementSize_));
  return bytes;
}

uint8_t *ArrayBase::removeRange(int64_t i, int64_t n) {
  if (i < 0 || n <= 0 || i >= used_) return storage();
  if (n > used_ - i) n = used_ - i;
  uint8_t *bytes = storage();
  std::memmove(bytes + i * elementSize_, bytes + (i + n) * elementSize_,
               static_cast<size_t>((used_ - i - n) * elementSize_));
  // Removing 2 of 5 elements at index 1 moves two down and clears slots 3 and 4.
  std::memset(bytes + (used_ - n) * elementSize_, 0, static_cast<size_t>(n * elementSize_));
  count_ -= n;
  used_ -= n;
  return bytes;
}

uint8_t *ArrayBase::setUsed(int64_t used, int64_t count) {
  if (used < 0 || !ensureCapacity(used)) return nullptr;
  if (used < used_) {
    std::memset(storage() + used * elementSize_, 0,
                static_cast<size_t>((used_ - used) * elementSize_));
  }
  used_ = used;
  count_ = count;
  return storage();
}

void ArrayBase::copyIn(const void *source, int64_t sourceIndex, int64_t destinationIndex,
                       int64_t n) {
  // Nothing grows here, so the caller makes room first.
  if (source == nullptr || n <= 0) return;
  std::memmove(storage() + destinationIndex * elementSize_,
               static_cast<const uint8_t *>(source) + sourceIndex * elementSize_,
               static_cast<size_t>(n * elementSize_));
}
