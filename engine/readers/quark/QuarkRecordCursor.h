#pragma once

// Bounded reads over the bytes of one data record, in the file's byte order
// ("II" little-endian, anything else big-endian). A read that does not fit in
// what is left of the record reads nothing and answers false, so that lists
// and names end at their record's end.

#include <cstdint>

#include "engine/readers/quark/VKQuarkHeader.h"

namespace vkReader {

class QuarkRecordCursor {
 public:
  QuarkRecordCursor(const uint8_t *bytes, int64_t length, uint16_t byteOrder)
      : bytes_(bytes),
        length_(bytes != nullptr && length > 0 ? length : 0),
        little_(byteOrder == kVKQuarkLittleEndian) {}

  int64_t position() const { return position_; }
  int64_t remaining() const { return length_ - position_; }
  bool has(int64_t count) const { return count >= 0 && count <= remaining(); }
  const uint8_t *current() const { return bytes_ + position_; }
  bool skip(int64_t count) {
    if (!has(count)) return false;
    position_ += count;
    return true;
  }
  bool read8(uint8_t *value) {
    if (!has(1)) return false;
    *value = bytes_[position_++];
    return true;
  }
  bool read16(uint16_t *value) {
    if (!has(2)) return false;
    *value = load16(bytes_ + position_, little_);
    position_ += 2;
    return true;
  }
  bool read32(uint32_t *value) {
    if (!has(4)) return false;
    *value = load32(bytes_ + position_, little_);
    position_ += 4;
    return true;
  }
  // A name field: in "MM" files a length byte N and N bytes, otherwise the
  // bytes up to a NUL (N of them, the NUL consumed). *text points at the N
  // bytes. False when the field does not fit in the record.
  bool readNameField(const uint8_t **text, int64_t *count) {
    if (!little_) {
      if (!has(1)) return false;
      const int64_t n = bytes_[position_];
      if (!has(1 + n)) return false;
      *text = bytes_ + position_ + 1;
      *count = n;
      position_ += 1 + n;
      return true;
    }
    for (int64_t end = position_; end < length_; ++end) {
      if (bytes_[end] == 0) {
        *text = bytes_ + position_;
        *count = end - position_;
        position_ = end + 1;
        return true;
      }
    }
    return false;
  }

  static uint16_t load16(const uint8_t *p, bool little) {
    return little ? static_cast<uint16_t>(p[0] | p[1] << 8)
                  : static_cast<uint16_t>(p[0] << 8 | p[1]);
  }
  static uint32_t load32(const uint8_t *p, bool little) {
    return little ? static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                        static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24
                  : static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                        static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
  }
  static void store16(uint8_t *p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
  }
  static void store32(uint8_t *p, uint32_t value) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(value >> (8 * k));
  }

 private:
  const uint8_t *bytes_;
  int64_t length_;
  int64_t position_ = 0;
  bool little_;
};

}  // namespace vkReader
