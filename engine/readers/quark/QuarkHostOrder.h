#pragma once

// Loads and byte-order rewrites of records that the readers convert in place
// to host (little-endian) order: the format, style-sheet and text set-up
// records of every version.

#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"

namespace vkReader::quarkHostOrder {

inline uint16_t u16(const uint8_t *p) { return QuarkRecordCursor::load16(p, true); }
inline int32_t i32(const uint8_t *p) { return static_cast<int32_t>(QuarkRecordCursor::load32(p, true)); }
inline double fixed(const uint8_t *p) { return VKQuarkFixedToDouble(i32(p)); }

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

}  // namespace vkReader::quarkHostOrder
