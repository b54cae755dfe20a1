#pragma once

// Bounds-checked reading of big-endian image header bytes, shared by the
// header readers of this library, and the walk over Photoshop image
// resource blocks ("8BIM" blocks, in TIFF tag 34377 data and JPEG APP13
// segments).

#include <cstdint>
#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"

namespace vk_image_bytes {

inline uint32_t big16(const uint8_t *p) { return VKLoadBE16(p); }
inline uint32_t big32(const uint8_t *p) { return VKLoadBE32(p); }
inline uint32_t little16(const uint8_t *p) { return VKLoadLE16(p); }
inline uint32_t little32(const uint8_t *p) { return VKLoadLE32(p); }

// A Photoshop display-info record (resource 1007: colour space, four colour
// words, opacity and kind) with its numbers in host order, as the image
// information keeps it.
constexpr int64_t kDisplayInfoRecordSize = 14;
inline void displayRecordInHostOrder(const uint8_t *record, uint8_t out[kDisplayInfoRecordSize]) {
  std::memcpy(out, record, kDisplayInfoRecordSize);
  const auto first = static_cast<uint16_t>(big16(record));
  const uint32_t middle = big32(record + 8);
  const auto last = static_cast<uint16_t>(big16(record + 12));
  std::memcpy(out, &first, 2);
  std::memcpy(out + 8, &middle, 4);
  std::memcpy(out + 12, &last, 2);
}

// True when count bytes from offset lie within length.
inline bool fits(int64_t length, int64_t offset, int64_t count) {
  return offset >= 0 && count >= 0 && offset <= length && count <= length - offset;
}

// One resource block: its signature ("8BIM", or "8BPS" where allowed), id,
// name (length byte and text) and data, as offsets into the walked bytes.
struct PhotoshopResourceBlock {
  uint32_t signature = 0;
  uint32_t id = 0;
  int64_t nameAt = 0;  // the length byte
  int64_t dataAt = 0;
  int64_t size = 0;
};

constexpr uint32_t kResourceSignature = 0x3842494D;   // "8BIM"
constexpr uint32_t kPhotoshopSignature = 0x38425053;  // "8BPS"

// Calls visit(block) for each resource block from at on, each one whole
// within the bytes. Answers 0 when the walk ends at a block that does not
// fit, -8 when it ends at a signature that is neither "8BIM" nor (with
// allowPhotoshopSignature) "8BPS".
// With little set, the numbers are little-endian, as Photoshop writes them
// inside little-endian files: the signature bytes then read "MIB8".
template <typename Visit>
int walkPhotoshopResourcesInOrder(const uint8_t *bytes, int64_t length, int64_t at,
                                  bool allowPhotoshopSignature, bool little, Visit visit) {
  auto read16 = [little](const uint8_t *p) { return little ? little16(p) : big16(p); };
  auto read32 = [little](const uint8_t *p) { return little ? little32(p) : big32(p); };
  while (fits(length, at, 4 + 2 + 1)) {
    const uint32_t signature = read32(bytes + at);
    if (signature != kResourceSignature &&
        !(allowPhotoshopSignature && signature == kPhotoshopSignature)) {
      return -8;
    }
    PhotoshopResourceBlock block;
    block.signature = signature;
    block.id = read16(bytes + at + 4);
    block.nameAt = at + 6;
    int64_t name = 1 + bytes[at + 6];
    name += name & 1;
    const int64_t sizeAt = at + 6 + name;
    if (!fits(length, sizeAt, 4)) return 0;
    block.size = read32(bytes + sizeAt);
    block.dataAt = sizeAt + 4;
    if (!fits(length, block.dataAt, block.size)) return 0;
    visit(block);
    at = block.dataAt + block.size + (block.size & 1);
  }
  return 0;
}

template <typename Visit>
int walkPhotoshopResources(const uint8_t *bytes, int64_t length, int64_t at,
                           bool allowPhotoshopSignature, Visit visit) {
  return walkPhotoshopResourcesInOrder(bytes, length, at, allowPhotoshopSignature, false, visit);
}

// Calls visit(id, data, size) for each resource block from at on; stops at
// the first block that is not "8BIM" or does not fit in the bytes.
template <typename Visit>
void forEachPhotoshopResource(const uint8_t *bytes, int64_t length, int64_t at, Visit visit) {
  walkPhotoshopResources(bytes, length, at, false, [&](const PhotoshopResourceBlock &block) {
    visit(block.id, bytes + block.dataAt, block.size);
  });
}

}  // namespace vk_image_bytes
