#pragma once

// A growable block of bytes (a header-prefixed memory block). Storage that
// cannot be had leaves the data empty (no bytes, length 0).

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

class MSP_VKInputStream;

class MSP_VKData : public VKObject {
 public:
  // Empty, with room for capacity bytes.
  explicit MSP_VKData(int64_t capacity);
  // length zero bytes, with room for extra more.
  MSP_VKData(int64_t length, int64_t extra);
  // n bytes read from the stream's position; the length becomes the count
  // read, and stays n (zeros) when the read fails.
  MSP_VKData(MSP_VKInputStream *stream, int64_t n);

  uint8_t *bytes() { return bytes_; }
  const uint8_t *bytes() const { return bytes_; }
  int64_t length() const { return length_; }
  int64_t count() const { return length_; }
  int64_t capacity() const { return capacity_; }

  // Lengthens by n zero bytes; the bytes (they may have moved), null when
  // the block cannot grow (the data then keeps its length).
  uint8_t *extend(int64_t n);
  void appendBytes(const void *bytes, int64_t n);
  // Inserts n bytes at the offset (the bytes from there move up).
  bool insertBytes(const void *bytes, int64_t n, int64_t offset);
  // Shortens to n bytes (n not above the length).
  void truncate(int64_t n);

 protected:
  ~MSP_VKData() override;

 private:
  void allocate(int64_t length, int64_t capacity);

  uint8_t *bytes_ = nullptr;
  int64_t length_ = 0;
  int64_t capacity_ = 0;
};
