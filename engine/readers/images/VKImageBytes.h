#pragma once

// Bounds-checked reading of big-endian image header bytes, shared by the
// header readers of this library, and the walk over Photoshop image
// resource blocks ("8BIM" blocks, in TIFF tag 34377 data and JPEG APP13
// segments).

#include <cstdint>
#include <cstring>

namespace vk_image_bytes {

inline uint32_t big16(const uint8_t *p) { return (static_cast<uint32_t>(p[0]) << 8) | p[1]; }
inline uint32_t big32(const uint8_t *p) { return (big16(p) << 16) | big16(p + 2); }

// True when count bytes from offset lie within length.
inline bool fits(int64_t length, int64_t offset, int64_t count) {
  return offset >= 0 && count >= 0 && offset <= length && count <= length - offset;
}

// Calls visit(id, data, size) for each resource block from at on; stops at
// the first block that is not "8BIM" or does not fit in the bytes.
template <typename Visit>
void forEachPhotoshopResource(const uint8_t *bytes, int64_t length, int64_t at, Visit visit) {
  while (fits(length, at, 4 + 2 + 1)) {
    if (std::memcmp(bytes + at, "8BIM", 4) != 0) return;
    const uint32_t id = big16(bytes + at + 4);
    int64_t name = 1 + bytes[at + 6];
    name += name & 1;
    const int64_t sizeAt = at + 6 + name;
    if (!fits(length, sizeAt, 4)) return;
    const int64_t size = big32(bytes + sizeAt);
    const int64_t dataAt = sizeAt + 4;
    if (!fits(length, dataAt, size)) return;
    visit(id, bytes + dataAt, size);
    at = dataAt + size + (size & 1);
  }
}

}  // namespace vk_image_bytes
