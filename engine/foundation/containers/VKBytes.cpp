/*
 * Moves, fills and byte-swaps raw memory in place of typed access. The moves and fills return
 * early for null pointers or when there is nothing to do, while the swaps dereference their
 * argument at once and so need a pointer to a complete value.
 */
#include "engine/foundation/containers/VKBytes.h"

#include <cstring>
#include <utility>

// std::memmove serves every length: it copies short runs inline, so no
// separate path for 1 to 4 bytes is kept.
void VKMoveBytes(const void *source, void *destination, int64_t length) {
  if (source == nullptr || destination == nullptr || length == 0) return;
  if (length > 0) {
    std::memmove(destination, source, static_cast<size_t>(length));
    return;
  }
  // For length -4 both pointers step back by 4, and the four bytes before each are the ranges.
  const size_t size = static_cast<size_t>(-length);
  std::memmove(static_cast<char *>(destination) - size, static_cast<const char *>(source) - size,
               size);
}

void VKCopyBytes(const void *source, void *destination, int64_t length) {
  VKMoveBytes(source, destination, length);
}

void VKSwap16(void *value) {
  auto *bytes = static_cast<unsigned char *>(value);
  std::swap(bytes[0], bytes[1]);
}

void VKSwap32(void *value) {
  auto *bytes = static_cast<unsigned char *>(value);
  std::swap(bytes[0], bytes[3]);
  std::swap(bytes[1], bytes[2]);
}

void VKSwapDouble(double *value) {
  if (*value == 0.0) return;
  auto *bytes = reinterpret_cast<unsigned char *>(value);
  for (int index = 0; index < 4; ++index) std::swap(bytes[index], bytes[7 - index]);
}

void VKFillBytes(void *pointer, int64_t count, int value) {
  if (pointer == nullptr || count <= 0) return;
  std::memset(pointer, value & 0xFF, static_cast<size_t>(count));
}

void VKFillShorts(void *pointer, int64_t count, uint16_t value) {
  if (pointer == nullptr || count <= 0) return;
  auto *bytes = static_cast<unsigned char *>(pointer);
  for (int64_t index = 0; index < count; ++index) {
    // Copying through memcpy lets the destination start at an odd address, where a direct uint16_t
    // store would be misaligned.
    std::memcpy(bytes + index * 2, &value, sizeof value);
  }
}
