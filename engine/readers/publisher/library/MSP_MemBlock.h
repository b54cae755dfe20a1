#pragma once

// Memory blocks: the raw storage of the Publisher library (element arrays,
// byte buffers, the allocation tables of compound files). A block is a
// growable array of fixed-size elements whose storage always has 32 spare
// bytes beyond its elements. Blocks are entered in the block registry when
// created and freed only through it, so that freeing twice, or freeing what
// was never a block, does nothing.
//
// Header-prefixed byte blocks are blocks of 1-byte elements whose storage
// begins with a 32-byte header naming the owning block; callers hold the
// address just behind the header and get a new address back whenever the
// storage may have moved.
//
// Growth is checked: a size that overflows, or storage that cannot be had,
// fails the call (null, or status 1) and leaves the block as it was. New
// storage is zeroed.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_set>

struct MSP_MemBlock {
  int64_t elementSize = 0;
  int64_t capacity = 0;  // elements
  int64_t count = 0;     // elements in use
  uint8_t *storage = nullptr;
};

// Bytes of storage for n bytes of elements: n + 32 + (n mod 8), at least 8
// bytes counted for n; -1 when that overflows.
int64_t MSP_MemBlockAllocSize(int64_t n);

// A block with capacity count + reserve (1 when that is 0) and the given
// count; the name and the flag are accepted and not kept. Null when the
// sizes are negative or overflow, or storage cannot be had.
MSP_MemBlock *MSP_MemBlockCreate(int64_t elementSize, int64_t count, int64_t reserve,
                                 const char *name, int flag);
uint8_t *MSP_MemBlockStorage(const MSP_MemBlock *block);
// Address of element i (i is not checked against the count).
uint8_t *MSP_MemBlockElement(const MSP_MemBlock *block, int64_t i);
int64_t MSP_MemBlockCount(const MSP_MemBlock *block);
// 0, or 1 when there is no block, no storage, or the growth fails.
int MSP_MemBlockSetCount(MSP_MemBlock *block, int64_t n);
// Adds k elements of capacity; false when the storage cannot grow (the
// block keeps its old storage).
bool MSP_MemBlockGrow(MSP_MemBlock *block, int64_t k);
// Address of the first of n new elements (cleared when zero is true); null
// when the block cannot grow.
uint8_t *MSP_MemBlockAppend(MSP_MemBlock *block, int64_t n, bool zero);
// Opens a gap of n elements at i (i at the count appends); address of
// element i, null when the block cannot grow or i is outside 0..count.
uint8_t *MSP_MemBlockInsert(MSP_MemBlock *block, int64_t i, int64_t n);
// Frees a live registered block; anything else is left alone.
void MSP_MemBlockFree(MSP_MemBlock *block);

// Header-prefixed byte blocks.
uint8_t *MSP_AllocBytes(int64_t n, int64_t reserve);
uint8_t *MSP_AllocZeroedBytes(int64_t n);
// The owning block of an address from MSP_AllocBytes (null for null).
MSP_MemBlock *MSP_BytesOwner(const uint8_t *address);
// Appends n bytes (cleared when zero); the new caller address, null when
// the block cannot grow (the old address then stays valid).
uint8_t *MSP_BytesAppend(uint8_t *address, int64_t n, bool zero);
// Moves the bytes from the offset to the end up by n, leaving n bytes at the
// offset for the caller to fill; the new caller address or null.
uint8_t *MSP_BytesInsert(uint8_t *address, int64_t offset, int64_t n);
// Writes the owning block into the header again; the caller address.
uint8_t *MSP_BytesRefresh(MSP_MemBlock *block);
int64_t MSP_BytesCount(const uint8_t *address);
void MSP_BytesFree(uint8_t *address);

// n > 0 copies n bytes (overlap allowed); n < 0 copies -n bytes backwards,
// ending just before both addresses; no source or n = 0 copies nothing.
void MSP_CopyBytes(const uint8_t *source, uint8_t *destination, int64_t n);
void MSP_FillBytes(uint8_t *address, int64_t n, uint8_t value);

// The live blocks. Locked, so that documents can be read on several threads;
// freed blocks leave it.
class MSP_BlockRegistry {
 public:
  static MSP_BlockRegistry &instance();

  void add(MSP_MemBlock *block);
  // 1 always; frees the block when it is live and registered.
  int remove(MSP_MemBlock *block);
  bool isLive(const MSP_MemBlock *block) const;

  int64_t liveCount() const;
  int64_t registrations() const;
  int64_t freed() const;

 private:
  mutable std::mutex mutex_;
  std::unordered_set<const MSP_MemBlock *> live_;
  int64_t registrations_ = 0;
  int64_t freed_ = 0;
};
