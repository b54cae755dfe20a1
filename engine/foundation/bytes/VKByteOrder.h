#pragma once

// Loads and stores of integers in a given byte order at a byte pointer, for
// fields whose place the caller has already checked. Reads whose bounds are
// not known yet go through VKByteCursor.

#include <bit>
#include <cstdint>

// The byte order of a file or record.
enum class VKByteOrder : uint8_t { bigEndian, littleEndian };

// The order of a byte-order mark: "II" (0x4949) little-endian, any other
// mark big-endian (the convention of VKData and VKInputStream).
constexpr VKByteOrder VKByteOrderFromMark(uint16_t mark) {
  return mark == 0x4949 ? VKByteOrder::littleEndian : VKByteOrder::bigEndian;
}

// Little-endian when the flag is set, else big-endian.
constexpr VKByteOrder VKByteOrderLittleIf(bool littleEndian) {
  return littleEndian ? VKByteOrder::littleEndian : VKByteOrder::bigEndian;
}

constexpr uint16_t VKLoadBE16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
constexpr uint16_t VKLoadLE16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
constexpr uint32_t VKLoadBE32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}
constexpr uint32_t VKLoadLE32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
constexpr uint64_t VKLoadBE64(const uint8_t *p) {
  return static_cast<uint64_t>(VKLoadBE32(p)) << 32 | VKLoadBE32(p + 4);
}
constexpr uint64_t VKLoadLE64(const uint8_t *p) {
  return static_cast<uint64_t>(VKLoadLE32(p + 4)) << 32 | VKLoadLE32(p);
}

constexpr uint16_t VKLoad16(const uint8_t *p, VKByteOrder order) {
  return order == VKByteOrder::littleEndian ? VKLoadLE16(p) : VKLoadBE16(p);
}
constexpr uint32_t VKLoad32(const uint8_t *p, VKByteOrder order) {
  return order == VKByteOrder::littleEndian ? VKLoadLE32(p) : VKLoadBE32(p);
}
constexpr uint64_t VKLoad64(const uint8_t *p, VKByteOrder order) {
  return order == VKByteOrder::littleEndian ? VKLoadLE64(p) : VKLoadBE64(p);
}

// IEEE floating-point numbers stored in the given order.
inline float VKLoadFloat32(const uint8_t *p, VKByteOrder order) {
  return std::bit_cast<float>(VKLoad32(p, order));
}
inline double VKLoadFloat64(const uint8_t *p, VKByteOrder order) {
  return std::bit_cast<double>(VKLoad64(p, order));
}

inline void VKStoreBE16(uint8_t *p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value);
}
inline void VKStoreLE16(uint8_t *p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}
inline void VKStoreBE32(uint8_t *p, uint32_t value) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(value >> (24 - 8 * k));
}
inline void VKStoreLE32(uint8_t *p, uint32_t value) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(value >> (8 * k));
}

// The value with its bytes in the other order.
constexpr uint16_t VKReverseBytes16(uint16_t value) {
  return static_cast<uint16_t>(value >> 8 | value << 8);
}
constexpr uint32_t VKReverseBytes32(uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}
