#pragma once

// Loads and byte-order rewrites of records that the readers convert in place
// to host (little-endian) order: the format, style-sheet and text set-up
// records of every version.

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"

namespace vkReader::quarkHostOrder {

inline uint16_t u16(const uint8_t *p) { return VKLoadLE16(p); }
inline int32_t i32(const uint8_t *p) { return static_cast<int32_t>(VKLoadLE32(p)); }
inline double fixed(const uint8_t *p) { return VKQuarkFixedToDouble(i32(p)); }
inline float real32(const uint8_t *p) { return VKLoadFloat32(p, VKByteOrder::littleEndian); }
inline void storeReal32(uint8_t *p, float value) { VKStoreLE32(p, std::bit_cast<uint32_t>(value)); }

inline void reverse16(uint8_t *p) { std::swap(p[0], p[1]); }
inline void reverse32(uint8_t *p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

// A bit-field word of at most 8 bytes stored in big-endian layout rewritten
// in place in the little-endian one.
inline void convertLayout(uint8_t *p, int32_t size, const char *layout) {
  uint8_t source[8] = {};
  std::memcpy(source, p, static_cast<size_t>(size));
  std::memset(p, 0, static_cast<size_t>(size));
  VKConvertRecordLayout(source, p, kVKQuarkLayoutBigEndian, kVKQuarkLayoutLittleEndian, layout);
}

// Bit bit of word (0 the lowest).
inline bool flag(uint32_t word, int bit) { return (word >> bit & 1) != 0; }

// count bits of word from bit first (0 the lowest).
inline uint32_t bits(uint32_t word, int first, int count) {
  return word >> first & ((1u << count) - 1);
}

// The model's flag word of a character format from the format's 16-bit
// effects word (the same in every format layout from version 4).
inline uint32_t characterFlagWord(uint32_t effects) {
  uint32_t word = bits(effects, 0, 3);
  word |= bits(effects, 1, 1) << 12;
  word |= bits(effects, 5, 1) << 13;
  word |= bits(effects, 6, 1) << 14;
  word |= bits(effects, 7, 1) << 15;
  word |= bits(effects, 8, 2) << 16;
  word |= bits(effects, 10, 2) << 18;
  word |= bits(effects, 12, 4) << 20;
  return (word & ~0x60u) | 0x20u;
}

}  // namespace vkReader::quarkHostOrder
