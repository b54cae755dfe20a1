/*
 * Hands out growable storage and tracks which blocks are alive. Creation allocates storage and
 * descriptor and registers the descriptor; counts change through MSP_MemBlockSetCount, which grows
 * the storage only when the capacity is too small, and the registry frees both parts. The byte
 * functions sit on top: they find the descriptor through the pointer stored just before the
 * caller's address, change the count and answer a fresh address. The descriptor stays put while
 * its storage moves, so that pointer holds for the block's life.
 */
#include "engine/readers/publisher/library/MSP_MemBlock.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr int64_t kSpareBytes = 32;
// Must not exceed kSpareBytes: byte blocks put the header in the spare bytes and start their data
// behind it, so n bytes need n + 32 of storage.
constexpr int64_t kHeaderBytes = 32;
// Half the range leaves room for later additions: a checked size plus the 32 spare bytes and a
// remainder of at most 7 cannot overflow.
constexpr int64_t kMaximumBytes = std::numeric_limits<int64_t>::max() / 2;

// elements × size, or -1 when negative or too large.
int64_t byteCount(int64_t elements, int64_t size) {
  if (elements < 0 || size < 0) return -1;
  if (size != 0 && elements > kMaximumBytes / size) return -1;
  return elements * size;
}

// The pointer overwrites the end of the fields, so it stops exactly where the caller's bytes begin
// and MSP_BytesOwner can read it back. Capacity and count are written as they stand at creation;
// the current values are in the block.
void writeHeader(MSP_MemBlock *block, int64_t capacity, int64_t count) {
  const int64_t fields[4] = {capacity, count, 0, 0};
  std::memcpy(block->storage, fields, sizeof fields);
  std::memcpy(block->storage + kHeaderBytes - sizeof(MSP_MemBlock *), &block,
              sizeof(MSP_MemBlock *));
}

}  // namespace

int64_t MSP_MemBlockAllocSize(int64_t n) {
  if (n < 8) n = 8;
  if (n > kMaximumBytes) return -1;
  return n + kSpareBytes + (n % 8);
}

MSP_MemBlock *MSP_MemBlockCreate(int64_t elementSize, int64_t count, int64_t reserve, const char *,
                                 int) {
  if (elementSize <= 0 || count < 0 || reserve < 0 || count > kMaximumBytes - reserve) {
    return nullptr;
  }
  int64_t capacity = count + reserve;
  if (capacity == 0) capacity = 1;
  const int64_t size = MSP_MemBlockAllocSize(byteCount(capacity, elementSize));
  // The product is tested on its own because MSP_MemBlockAllocSize raises anything under 8: a
  // failed -1 would come back as 40 and pass for a valid size.
  if (byteCount(capacity, elementSize) < 0 || size < 0) return nullptr;
  auto *storage = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(size), 1));
  if (storage == nullptr) return nullptr;
  auto *block = new (std::nothrow) MSP_MemBlock{elementSize, capacity, count, storage};
  if (block == nullptr) {
    std::free(storage);
    return nullptr;
  }
  MSP_BlockRegistry::instance().add(block);
  return block;
}

uint8_t *MSP_MemBlockStorage(const MSP_MemBlock *block) {
  return block != nullptr ? block->storage : nullptr;
}

uint8_t *MSP_MemBlockElement(const MSP_MemBlock *block, int64_t i) {
  if (block == nullptr || block->storage == nullptr) return nullptr;
  return block->storage + i * block->elementSize;
}

int64_t MSP_MemBlockCount(const MSP_MemBlock *block) { return block != nullptr ? block->count : 0; }

bool MSP_MemBlockGrow(MSP_MemBlock *block, int64_t k) {
  if (block == nullptr || block->storage == nullptr || k < 0) return false;
  if (block->capacity > kMaximumBytes - k) return false;
  const int64_t oldBytes = MSP_MemBlockAllocSize(block->capacity * block->elementSize);
  const int64_t elementBytes = byteCount(block->capacity + k, block->elementSize);
  const int64_t newBytes = elementBytes < 0 ? -1 : MSP_MemBlockAllocSize(elementBytes);
  if (newBytes < 0) return false;
  auto *storage =
      static_cast<uint8_t *>(std::realloc(block->storage, static_cast<size_t>(newBytes)));
  if (storage == nullptr) return false;
  // A larger capacity can need less storage because of the remainder: 15 one-byte elements take 54
  // bytes and 16 take 48. The test keeps the difference from going negative and becoming a huge
  // length.
  if (newBytes > oldBytes)
    std::memset(storage + oldBytes, 0, static_cast<size_t>(newBytes - oldBytes));
  block->storage = storage;
  block->capacity += k;
  return true;
}

// Grows by just what is lacking, so a run of appends past the capacity reallocates each time. A
// lower count keeps the storage and its contents.
int MSP_MemBlockSetCount(MSP_MemBlock *block, int64_t n) {
  if (block == nullptr || block->storage == nullptr || n < 0) return 1;
  if (n > block->capacity && !MSP_MemBlockGrow(block, n - block->capacity)) return 1;
  block->count = n;
  return 0;
}

uint8_t *MSP_MemBlockAppend(MSP_MemBlock *block, int64_t n, bool zero) {
  if (block == nullptr || n < 0 || block->count > kMaximumBytes - n) return nullptr;
  const int64_t first = block->count;
  if (MSP_MemBlockSetCount(block, first + n) != 0) return nullptr;
  uint8_t *address = MSP_MemBlockElement(block, first);
  // Needed even though fresh storage is zero: these elements may hold bytes left from before the
  // count was lowered.
  if (zero) std::memset(address, 0, static_cast<size_t>(n * block->elementSize));
  return address;
}

uint8_t *MSP_MemBlockInsert(MSP_MemBlock *block, int64_t i, int64_t n) {
  if (block == nullptr || i < 0 || i > block->count) return nullptr;
  if (i == block->count) return MSP_MemBlockAppend(block, n, false);
  const int64_t oldCount = block->count;
  if (n < 0 || oldCount > kMaximumBytes - n || MSP_MemBlockSetCount(block, oldCount + n) != 0) {
    return nullptr;
  }
  uint8_t *address = MSP_MemBlockElement(block, i);
  // With 5 elements, i = 1 and n = 2, elements 1 to 4 move to 3 to 6. The ranges can overlap,
  // hence memmove; the gap is not cleared.
  std::memmove(address + n * block->elementSize, address,
               static_cast<size_t>((oldCount - i) * block->elementSize));
  return address;
}

void MSP_MemBlockFree(MSP_MemBlock *block) {
  if (block != nullptr) MSP_BlockRegistry::instance().remove(block);
}

uint8_t *MSP_AllocBytes(int64_t n, int64_t reserve) {
  MSP_MemBlock *block = MSP_MemBlockCreate(1, n, reserve, "n/a", 0);
  if (block == nullptr) return nullptr;
  writeHeader(block, block->capacity, block->count);
  return block->storage + kHeaderBytes;
}

uint8_t *MSP_AllocZeroedBytes(int64_t n) {
  uint8_t *address = MSP_AllocBytes(n, 0);
  if (address != nullptr) std::memset(address, 0, static_cast<size_t>(n));
  return address;
}

// Reads just before the address without a check, so it needs the current address of a live byte
// block, not one from before a reallocation.
MSP_MemBlock *MSP_BytesOwner(const uint8_t *address) {
  if (address == nullptr) return nullptr;
  MSP_MemBlock *block = nullptr;
  std::memcpy(&block, address - sizeof(MSP_MemBlock *), sizeof(MSP_MemBlock *));
  return block;
}

uint8_t *MSP_BytesRefresh(MSP_MemBlock *block) {
  if (block == nullptr || block->storage == nullptr) return nullptr;
  std::memcpy(block->storage + kHeaderBytes - sizeof(MSP_MemBlock *), &block,
              sizeof(MSP_MemBlock *));
  return block->storage + kHeaderBytes;
}

int64_t MSP_BytesCount(const uint8_t *address) {
  return MSP_MemBlockCount(MSP_BytesOwner(address));
}

uint8_t *MSP_BytesAppend(uint8_t *address, int64_t n, bool zero) {
  MSP_MemBlock *block = MSP_BytesOwner(address);
  if (block == nullptr) return nullptr;
  // The header lies in the spare bytes: element i sits at storage + 32 + i.
  const int64_t first = block->count;
  if (n < 0 || first > kMaximumBytes - n || MSP_MemBlockSetCount(block, first + n) != 0) {
    return nullptr;
  }
  uint8_t *bytes = MSP_BytesRefresh(block);
  if (zero) std::memset(bytes + first, 0, static_cast<size_t>(n));
  return bytes;
}

uint8_t *MSP_BytesInsert(uint8_t *address, int64_t offset, int64_t n) {
  MSP_MemBlock *block = MSP_BytesOwner(address);
  if (block == nullptr || offset < 0 || offset > block->count) return nullptr;
  const int64_t oldCount = block->count;
  if (n < 0 || oldCount > kMaximumBytes - n || MSP_MemBlockSetCount(block, oldCount + n) != 0) {
    return nullptr;
  }
  uint8_t *bytes = MSP_BytesRefresh(block);
  std::memmove(bytes + offset + n, bytes + offset, static_cast<size_t>(oldCount - offset));
  return bytes;
}

void MSP_BytesFree(uint8_t *address) {
  if (address != nullptr) MSP_MemBlockFree(MSP_BytesOwner(address));
}

void MSP_CopyBytes(const uint8_t *source, uint8_t *destination, int64_t n) {
  if (source == nullptr || destination == nullptr || n == 0) return;
  if (n > 0) {
    std::memmove(destination, source, static_cast<size_t>(n));
  } else {
    std::memmove(destination + n, source + n, static_cast<size_t>(-n));
  }
}

void MSP_FillBytes(uint8_t *address, int64_t n, uint8_t value) {
  if (address != nullptr && n > 0) std::memset(address, value, static_cast<size_t>(n));
}

MSP_BlockRegistry &MSP_BlockRegistry::instance() {
  static MSP_BlockRegistry registry;
  return registry;
}

void MSP_BlockRegistry::add(MSP_MemBlock *block) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts only a new entry, as freed_ counts only a real erase, so the size of live_ equals
  // registrations_ - freed_.
  if (live_.insert(block).second) ++registrations_;
}

int MSP_BlockRegistry::remove(MSP_MemBlock *block) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lookup uses only the pointer's value, and erasing under the lock lets just one of two
    // callers with the same block go on to free it. The block itself is read only after that.
    if (live_.erase(block) == 0) return 1;
    ++freed_;
  }
  std::free(block->storage);
  delete block;
  return 1;
}

bool MSP_BlockRegistry::isLive(const MSP_MemBlock *block) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_.count(block) != 0;
}

int64_t MSP_BlockRegistry::liveCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int64_t>(live_.size());
}

int64_t MSP_BlockRegistry::registrations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return registrations_;
}

int64_t MSP_BlockRegistry::freed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return freed_;
}
