#pragma once

// One growable buffer of fixed-size elements, the base of the library's
// sequences (object arrays, 8-bit and UTF-16 strings, dictionaries). Storage
// is zeroed when it is allocated; growth keeps the reserve as headroom.
// "used" counts the elements in use, a string's terminator included, while
// count() is the length the class reports.
//
// A growth that cannot be had (overflow, no memory) leaves the buffer as it
// was and answers null.

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKObject.h"

class ArrayBase : public VKObject {
 public:
  int64_t count() const { return count_; }
  int64_t elementSize() const { return elementSize_; }

 protected:
  ArrayBase() = default;

  // count and used = count; capacity for count + reserve elements.
  uint8_t *setup(int64_t elementSize, int64_t count, int64_t reserve);
  // count and used grow by n; new elements are zero.
  uint8_t *grow(int64_t n);
  // grow(n), then the elements from i to the old end move up by n.
  uint8_t *insertGap(int64_t n, int64_t i);
  // Elements i to i + n - 1 leave; the rest moves down and the vacated end
  // is zeroed.
  uint8_t *removeRange(int64_t i, int64_t n);
  // count and used become n (the elements past n are zeroed).
  uint8_t *setCount(int64_t n) { return setUsed(n, n); }
  // The same with a count that leaves out a terminator.
  uint8_t *setUsed(int64_t used, int64_t count);
  void copyIn(const void *source, int64_t sourceIndex, int64_t destinationIndex, int64_t n);

  uint8_t *storage() { return storage_.data(); }
  const uint8_t *storage() const { return storage_.data(); }
  int64_t used() const { return used_; }
  void setCountOnly(int64_t count) { count_ = count; }

 private:
  bool ensureCapacity(int64_t elements);

  std::vector<uint8_t> storage_;
  int64_t count_ = 0;
  int64_t used_ = 0;
  int64_t elementSize_ = 1;
  int64_t reserve_ = 0;
};
