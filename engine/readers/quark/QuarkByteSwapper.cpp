/*
 * Reverses 2-, 4- and 8-byte values in place unless the order mark in charge is
 * kVKQuarkLittleEndian, which leaves every value little-endian. The public methods only choose the
 * mark and the width; the local helpers do the reversal. Nothing records that a value was swapped,
 * and a second call would undo the first, so each value must be passed once.
 */
#include "engine/readers/quark/QuarkByteSwapper.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/readers/quark/VKQuarkHeader.h"

namespace vkReader {

namespace {

// Copying through memcpy lets the value sit at any address in a record, aligned or not.
void swapInPlace16(void *value) {
  uint16_t word = 0;
  std::memcpy(&word, value, 2);
  word = VKReverseBytes16(word);
  std::memcpy(value, &word, 2);
}

void swapInPlace32(void *value) {
  uint32_t word = 0;
  std::memcpy(&word, value, 4);
  word = VKReverseBytes32(word);
  std::memcpy(value, &word, 4);
}

// Works on bytes, so the unswapped pattern is never loaded as a double.
void swapInPlace64(void *value) {
  uint8_t bytes[8];
  std::memcpy(bytes, value, 8);
  std::reverse(bytes, bytes + 8);
  std::memcpy(value, bytes, 8);
}

}  // namespace

void QuarkByteSwapper::swap16(void *value) const {
  if (byteOrder_ != kVKQuarkLittleEndian) swapInPlace16(value);
}
void QuarkByteSwapper::swap32(void *value) const {
  if (byteOrder_ != kVKQuarkLittleEndian) swapInPlace32(value);
}
void QuarkByteSwapper::swapDouble(void *value) const {
  if (byteOrder_ != kVKQuarkLittleEndian) swapInPlace64(value);
}
void QuarkByteSwapper::swap16BySecondOrder(void *value) const {
  if (secondByteOrder_ != kVKQuarkLittleEndian) swapInPlace16(value);
}
void QuarkByteSwapper::swap32BySecondOrder(void *value) const {
  if (secondByteOrder_ != kVKQuarkLittleEndian) swapInPlace32(value);
}
void QuarkByteSwapper::swap16ForVersion(void *value) const {
  if (formatVersion_ < 2560) {
    swap16(value);
  } else {
    swap16BySecondOrder(value);
  }
}
void QuarkByteSwapper::swap32ForVersion(void *value) const {
  if (formatVersion_ < 2560) {
    swap32(value);
  } else {
    swap32BySecondOrder(value);
  }
}

}  // namespace vkReader
