#pragma once

// Bounds-checked big-endian reads from a font program's bytes: a read that
// would pass the end gives 0 and marks the reader failed.

#include <cstdint>

struct VKProgramBytes {
  const uint8_t *bytes;
  int64_t length;
  bool failed = false;

  bool holds(int64_t offset, int64_t count) const {
    return offset >= 0 && count >= 0 && offset <= length && count <= length - offset;
  }
  uint8_t byte(int64_t offset) {
    if (!holds(offset, 1)) {
      failed = true;
      return 0;
    }
    return bytes[offset];
  }
  uint16_t uint16(int64_t offset) {
    if (!holds(offset, 2)) {
      failed = true;
      return 0;
    }
    return static_cast<uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
  }
  uint32_t uint32(int64_t offset) {
    if (!holds(offset, 4)) {
      failed = true;
      return 0;
    }
    return (static_cast<uint32_t>(bytes[offset]) << 24) |
           (static_cast<uint32_t>(bytes[offset + 1]) << 16) |
           (static_cast<uint32_t>(bytes[offset + 2]) << 8) | bytes[offset + 3];
  }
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
};

// The four bytes as a big-endian tag.
constexpr uint32_t VKProgramTag(const char (&text)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) |
         static_cast<uint8_t>(text[3]);
}
