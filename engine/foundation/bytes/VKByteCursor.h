#pragma once

// Bounded reads over bytes held in memory, in either byte order. A read that
// does not fit in what is left reads nothing, leaves the position and the
// value as they were, answers false and marks the cursor failed (failed()
// stays set), so that a reader may read a run of fields and check once.
// The cursor never reads outside [bytes, bytes + length).

#include <cstdint>
#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"

class VKByteCursor {
 public:
  VKByteCursor() = default;
  VKByteCursor(const uint8_t *bytes, int64_t length, VKByteOrder order)
      : bytes_(length > 0 ? bytes : nullptr),
        length_(bytes != nullptr && length > 0 ? length : 0),
        order_(order) {}

  VKByteOrder order() const { return order_; }
  bool isLittleEndian() const { return order_ == VKByteOrder::littleEndian; }
  void setOrder(VKByteOrder order) { order_ = order; }

  int64_t length() const { return length_; }
  int64_t position() const { return position_; }
  int64_t remaining() const { return length_ - position_; }
  bool atEnd() const { return position_ >= length_; }
  bool has(int64_t count) const { return count >= 0 && count <= remaining(); }
  // The bytes from the position on (remaining() of them).
  const uint8_t *current() const { return bytes_ + position_; }
  // Set by the first read, skip or seek that did not fit.
  bool failed() const { return failed_; }

  bool skip(int64_t count) {
    if (!fits(count)) return false;
    position_ += count;
    return true;
  }
  // Moves to an absolute position from 0 to length().
  bool seek(int64_t position) {
    if (position < 0 || position > length_) return fail();
    position_ = position;
    return true;
  }

  // Moves to the position held within 0 to length(), without failing: for
  // walks that jump by lengths read from the data, where a jump past the end
  // leaves nothing more to read.
  void moveTo(int64_t position) {
    position_ = position < 0 ? 0 : (position > length_ ? length_ : position);
  }

  // The next value from the bytes that are left, those missing read as 0;
  // the position moves past what was read (to the end at worst), and a
  // value cut short marks the cursor failed.
  uint8_t next8() { return nextValue<uint8_t>(); }
  uint16_t next16() { return nextValue<uint16_t>(); }
  uint32_t next32() { return nextValue<uint32_t>(); }

  bool read8(uint8_t *value) {
    if (!fits(1)) return false;
    *value = bytes_[position_++];
    return true;
  }
  bool read16(uint16_t *value) { return readWith(value, 2, &VKLoad16); }
  bool read32(uint32_t *value) { return readWith(value, 4, &VKLoad32); }
  bool read64(uint64_t *value) { return readWith(value, 8, &VKLoad64); }
  bool readInt16(int16_t *value) { return readSigned<uint16_t>(value, &VKByteCursor::read16); }
  bool readInt32(int32_t *value) { return readSigned<uint32_t>(value, &VKByteCursor::read32); }
  bool readInt64(int64_t *value) { return readSigned<uint64_t>(value, &VKByteCursor::read64); }

  // Copies count bytes.
  bool readBytes(void *destination, int64_t count) {
    if (!fits(count)) return false;
    if (count > 0) std::memcpy(destination, bytes_ + position_, static_cast<size_t>(count));
    position_ += count;
    return true;
  }
  // Points *bytes at the next count bytes and steps over them.
  bool take(int64_t count, const uint8_t **bytes) {
    if (!fits(count)) return false;
    *bytes = bytes_ + position_;
    position_ += count;
    return true;
  }
  // A cursor over the next count bytes (in the same order), stepped over.
  bool takeCursor(int64_t count, VKByteCursor *part) {
    const uint8_t *start = nullptr;
    if (!take(count, &start)) return false;
    *part = VKByteCursor(start, count, order_);
    return true;
  }

  // Reads at an absolute offset, without moving or marking the cursor.
  bool load8At(int64_t offset, uint8_t *value) const { return loadAt(offset, 1, value); }
  bool load16At(int64_t offset, uint16_t *value) const { return loadAt(offset, 2, value); }
  bool load32At(int64_t offset, uint32_t *value) const { return loadAt(offset, 4, value); }
  // The same, answering 0 for a field that does not fit (fixed-layout
  // records whose missing fields read as 0).
  uint8_t byteAt(int64_t offset) const { return valueAt<uint8_t>(offset); }
  uint16_t value16At(int64_t offset) const { return valueAt<uint16_t>(offset); }
  uint32_t value32At(int64_t offset) const { return valueAt<uint32_t>(offset); }

 private:
  bool fail() {
    failed_ = true;
    return false;
  }
  bool fits(int64_t count) { return has(count) || fail(); }
  template <typename T>
  bool readWith(T *value, int64_t size, T (*load)(const uint8_t *, VKByteOrder)) {
    if (!fits(size)) return false;
    *value = load(bytes_ + position_, order_);
    position_ += size;
    return true;
  }
  template <typename U, typename S>
  bool readSigned(S *value, bool (VKByteCursor::*read)(U *)) {
    U bits = 0;
    if (!(this->*read)(&bits)) return false;
    *value = static_cast<S>(bits);
    return true;
  }
  template <typename T>
  bool loadAt(int64_t offset, int64_t size, T *value) const {
    if (offset < 0 || offset > length_ || size > length_ - offset) return false;
    const uint8_t *at = bytes_ + offset;
    if constexpr (sizeof(T) == 1) {
      *value = *at;
    } else if constexpr (sizeof(T) == 2) {
      *value = VKLoad16(at, order_);
    } else {
      *value = VKLoad32(at, order_);
    }
    return true;
  }

  template <typename T>
  T nextValue() {
    uint8_t bytes[sizeof(T)] = {};
    const int64_t count = remaining() < int64_t{sizeof(T)} ? remaining() : int64_t{sizeof(T)};
    if (count > 0) std::memcpy(bytes, bytes_ + position_, static_cast<size_t>(count));
    position_ += count > 0 ? count : 0;
    if (count < int64_t{sizeof(T)}) failed_ = true;
    if constexpr (sizeof(T) == 1) {
      return bytes[0];
    } else if constexpr (sizeof(T) == 2) {
      return VKLoad16(bytes, order_);
    } else {
      return VKLoad32(bytes, order_);
    }
  }

  template <typename T>
  T valueAt(int64_t offset) const {
    T value = 0;
    loadAt(offset, sizeof(T), &value);
    return value;
  }

  const uint8_t *bytes_ = nullptr;
  int64_t length_ = 0;
  int64_t position_ = 0;
  VKByteOrder order_ = VKByteOrder::bigEndian;
  bool failed_ = false;
};
