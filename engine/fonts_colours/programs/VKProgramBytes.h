#pragma once

// Bounds-checked big-endian reads from a font program's bytes: a read that
// would pass the end gives 0 and marks the reader failed.

#include <cstdint>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/strings/VKFourCharCode.h"

struct VKProgramBytes {
  const uint8_t *bytes;
  int64_t length;
  bool failed = false;

  bool holds(int64_t offset, int64_t count) const {
    return offset >= 0 && count >= 0 && offset <= length && count <= length - offset;
  }
  uint8_t byte(int64_t offset) { return checked(offset, 1, cursor().byteAt(offset)); }
  uint16_t uint16(int64_t offset) { return checked(offset, 2, cursor().value16At(offset)); }
  uint32_t uint32(int64_t offset) { return checked(offset, 4, cursor().value32At(offset)); }
  // A big-endian unsigned number of size bytes (1 to 4).
  uint32_t number(int64_t offset, int32_t size) {
    if (size < 1 || size > 4 || !holds(offset, size)) {
      failed = true;
      return 0;
    }
    uint32_t value = 0;
    for (int32_t index = 0; index < size; ++index) value = (value << 8) | bytes[offset + index];
    return value;
  }

 private:
  VKByteCursor cursor() const { return VKByteCursor(bytes, length, VKByteOrder::bigEndian); }
  template <typename T>
  T checked(int64_t offset, int64_t count, T value) {
    if (!holds(offset, count)) failed = true;
    return value;
  }
};
