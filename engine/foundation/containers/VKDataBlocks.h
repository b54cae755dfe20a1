#pragma once

// The storage of VKData's bytes. Blocks of kVKDataMappedBlockSize bytes or more are
// mapped from the system on their own, so that a large buffer costs memory
// only for the pages written into it and gives them back whole when it goes,
// whichever thread lets it go: the allocator would keep them, and a block
// reserved ahead of its use (an image area a worker fills later) would hold
// pages others could have reused. Smaller blocks come from the allocator.

#include <cstddef>
#include <cstdint>

#include "platform/Sanitizers.h"

// The size from which VKData maps its blocks: 1 MiB, or never in
// address-sanitised builds, whose allocator checks every access.
inline constexpr size_t kVKDataMappedBlockSize =
    ardix::platform::kAddressSanitized ? SIZE_MAX : size_t{1} << 20;

// A block of size bytes (zero-filled when asked; a mapped block always is),
// or null.
void *VKAllocateDataBlock(size_t size, bool zeroFill);
// Lets go of a block of size bytes made here.
void VKFreeDataBlock(void *block, size_t size);
// The block of oldSize bytes resized to size, its first min(oldSize, size)
// bytes kept; null, with the old block untouched, when there is no memory.
void *VKResizeDataBlock(void *block, size_t oldSize, size_t size);
// Makes the whole pages of bytes ... bytes + length - 1 (part of a mapped
// block about to be written whole) in one call, where the system can: a
// fault per page costs several times as much. Advice only; the bytes stay
// as they were.
void VKPrepareDataBlockForWriting(void *bytes, size_t length);

namespace vk_data_blocks_detail {
// The same, blocks of mappedFrom bytes or more mapped (for tests, which
// map smaller blocks than VKData does); a block is let go or resized with
// the mappedFrom it was made with.
void *allocate(size_t size, bool zeroFill, size_t mappedFrom);
void release(void *block, size_t size, size_t mappedFrom);
void *resize(void *block, size_t oldSize, size_t size, size_t mappedFrom);
}  // namespace vk_data_blocks_detail
