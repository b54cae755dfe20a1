#include "engine/foundation/containers/VKDataBlocks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace {

size_t pageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

// size rounded up to whole pages; 0 (no mapping) past what can be rounded.
size_t pageRounded(size_t size) {
  const size_t page = pageSize();
  if (size > SIZE_MAX - page) return 0;
  return (size + page - 1) / page * page;
}

// Blocks from this size on are asked for in huge pages where the system
// gives them: a large image area is written whole, and a fault per 2 MiB
// instead of per 4 KiB takes much of the cost of its first writing.
// Smaller blocks gain little and may cost the system a compaction.
constexpr size_t kHugePageBlockSize = size_t{8} << 20;

void *mapBlock(size_t size) {
  void *block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  // Advice only: a system without huge pages maps small ones.
  if (size >= kHugePageBlockSize) madvise(block, size, MADV_HUGEPAGE);
#endif
  return block;
}

}  // namespace

namespace vk_data_blocks_detail {

void *allocate(size_t size, bool zeroFill, size_t mappedFrom) {
  if (size >= mappedFrom) {
    if (pageRounded(size) == 0) return nullptr;
    return mapBlock(pageRounded(size));
  }
  return zeroFill ? std::calloc(1, size) : std::malloc(size);
}

void release(void *block, size_t size, size_t mappedFrom) {
  if (block == nullptr) return;
  if (size >= mappedFrom) {
    munmap(block, pageRounded(size));
  } else {
    std::free(block);
  }
}

void *resize(void *block, size_t oldSize, size_t size, size_t mappedFrom) {
  const bool wasMapped = block != nullptr && oldSize >= mappedFrom;
  const bool mapped = size >= mappedFrom;
  if (!wasMapped && !mapped) return std::realloc(block, size);
  if (wasMapped && mapped) {
    if (pageRounded(size) == 0) return nullptr;
    // Growth within the last page asks the system for nothing.
    if (pageRounded(oldSize) == pageRounded(size)) return block;
    void *moved = mremap(block, pageRounded(oldSize), pageRounded(size), MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    if (pageRounded(size) >= kHugePageBlockSize) madvise(moved, pageRounded(size), MADV_HUGEPAGE);
#endif
    return moved;
  }
  void *fresh = allocate(size, false, mappedFrom);
  if (fresh == nullptr) return nullptr;
  if (block != nullptr) std::memcpy(fresh, block, oldSize < size ? oldSize : size);
  release(block, oldSize, mappedFrom);
  return fresh;
}

}  // namespace vk_data_blocks_detail

void *VKAllocateDataBlock(size_t size, bool zeroFill) {
  return vk_data_blocks_detail::allocate(size, zeroFill, kVKDataMappedBlockSize);
}

void VKFreeDataBlock(void *block, size_t size) {
  vk_data_blocks_detail::release(block, size, kVKDataMappedBlockSize);
}

void *VKResizeDataBlock(void *block, size_t oldSize, size_t size) {
  return vk_data_blocks_detail::resize(block, oldSize, size, kVKDataMappedBlockSize);
}

void VKPrepareDataBlockForWriting(void *bytes, size_t length) {
#ifdef MADV_POPULATE_WRITE
  const size_t page = pageSize();
  const auto start = reinterpret_cast<uintptr_t>(bytes);
  if (bytes == nullptr || length < page || start > UINTPTR_MAX - length) return;
  const uintptr_t first = (start + page - 1) / page * page;
  const uintptr_t end = (start + length) / page * page;
  // Older systems refuse the advice: their pages come a fault at a time.
  if (first < end) madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)bytes;
  (void)length;
#endif
}
