#pragma once

// A scratch file that holds large byte blocks out of memory until they are
// needed again: a document's extracted images between reading and writing.
// The file has no name (it is gone when the last reference to it goes) and
// is readable only by this process's user. Blocks are written compressed
// where that makes them smaller (decoded pixels mostly do): compressing at
// a fast level costs less than writing and reading back the bytes it saves.
// Offsets count the blocks' own bytes, not their place in the file.
// A block with the same bytes as one already in the file (a picture placed
// again) is not written again: both offsets read the one copy.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"

class VKSpillFile : public VKObject {
 public:
  // A scratch file in $TMPDIR (or /tmp); null when none can be made.
  static VKSpillFile *create();
  ~VKSpillFile() override;

  // Appends the bytes; their offset, or -1 when they could not be written
  // in full. Bytes already compressed (finished image files) are written as
  // they are when compress is false: a fast level saves little on them and
  // costs a pass over them each way.
  int64_t store(const uint8_t *bytes, int64_t length, bool compress = true);
  // Makes room for length bytes at the end, for fill to write later (on
  // any thread); their offset, or -1 for no length.
  int64_t reserve(int64_t length);
  // Writes the bytes of a reserved block. Where the file refuses them they
  // are kept in memory instead; false when they could be kept nowhere (the
  // block then reads as missing). hash, when given, receives storedHash of
  // the block once it is in the file: the block's owner may let the file
  // go as soon as it is filled, so the caller cannot ask for it after.
  // known, when given, is hashBytes of the bytes, which the caller has
  // already made: it is not made again.
  bool fill(int64_t offset, const uint8_t *bytes, int64_t length,
            std::optional<uint64_t> *hash = nullptr, std::optional<uint64_t> known = std::nullopt);
  // Keeps in memory the first bytes of a reserved block not yet filled,
  // where the caller has them before the block's filling (they must be the
  // first bytes fill is given): a read of no more than them then needs no
  // wait for the fill, as a writer naming a picture's format by them does
  // while the picture's block is still being written. Longer reads, and
  // every read once the block is filled, are as before: a block whose fill
  // fails then reads as missing.
  void keepFirstBytes(int64_t offset, const uint8_t *bytes, int64_t length);
  // The hash (hashBytes) of the length bytes at offset, where they are one
  // block the file hashed as it wrote it (blocks of 4 KiB and more);
  // nothing otherwise. Waits for a reserved block to be filled.
  std::optional<uint64_t> storedHash(int64_t offset, int64_t length) const;
  // True when the blocks at the two offsets, each of length bytes, are read
  // from one stored copy, so that their bytes are equal without reading
  // them; on false they may still be equal. Waits as storedHash does.
  bool sharesStoredBytes(int64_t first, int64_t second, int64_t length) const;
  // The hash the file keys blocks by (and storedHash gives).
  static uint64_t hashBytes(const uint8_t *bytes, int64_t length);
  // A new data object with the length bytes at offset, once a reserved
  // block there is filled (or at once where they are first bytes kept by
  // keepFirstBytes); null when they cannot be read in full.
  VKData *load(int64_t offset, int64_t length) const;

 private:
  // Where a block's bytes lie in the file: as one compressed frame or as
  // they are.
  struct Block {
    int64_t position = 0;
    int64_t stored = 0;  // bytes in the file
    int64_t length = 0;  // bytes of the block
    bool compressed = false;
    // hashBytes of the block's bytes, where hashed is set.
    uint64_t hash = 0;
    bool hashed = false;
    // The block's first bytes, kept in memory: readers that only name a
    // picture's format by them would otherwise start decoding a compressed
    // frame for a few bytes.
    static constexpr int64_t kHeadBytes = 32;
    uint8_t head[kHeadBytes] = {};
    int64_t headLength = 0;
  };

  // A reserved block's first bytes, kept before it is filled.
  struct FirstBytes {
    uint8_t bytes[Block::kHeadBytes] = {};
    int64_t length = 0;
  };

  class FrameReader;

  explicit VKSpillFile(int descriptor) : descriptor_(descriptor) {}
  bool write(int64_t position, const uint8_t *bytes, int64_t length) const;
  bool read(int64_t position, uint8_t *destination, int64_t length) const;
  // Writes the block at offset (compressed where that pays, when compress
  // allows) and records where it went, or records an earlier block with the
  // same bytes; false when the file refused it. Never throws. known is
  // hashBytes of the bytes where the caller has it.
  bool writeBlock(int64_t offset, const uint8_t *bytes, int64_t length, bool compress = true,
                  std::optional<uint64_t> *hash = nullptr,
                  std::optional<uint64_t> known = std::nullopt);
  // Whether the block's bytes are the block.length bytes given.
  bool holds(const Block &block, const uint8_t *bytes) const;
  // The block of exactly length bytes at offset, once filled; nothing for
  // any other range or a block kept in memory. Called with lock_ held.
  std::optional<Block> wholeBlock(std::unique_lock<std::mutex> &guard, int64_t offset,
                                  int64_t length) const;
  // Reads count bytes of the block from its byte from on.
  bool readBlock(const Block &block, int64_t from, uint8_t *destination, int64_t count) const;

  int descriptor_;
  int64_t end_ = 0;                  // of the offsets given
  int64_t fileEnd_ = 0;              // of the file's bytes
  std::map<int64_t, Block> blocks_;  // by offset
  mutable std::mutex lock_;
  mutable std::condition_variable filled_;
  // Reserved blocks not yet filled, and filled ones the file refused.
  std::unordered_set<int64_t> pending_;
  std::unordered_map<int64_t, std::vector<uint8_t>> kept_;
  std::unordered_set<int64_t> lost_;
  // The first bytes of reserved blocks not yet filled, where kept.
  std::unordered_map<int64_t, FirstBytes> firstBytes_;
  // The first block written with each key of length and hash of its bytes.
  std::unordered_map<uint64_t, Block> written_;
};

// Bytes kept in a spill file: where, and how many.
struct VKSpilledBytes {
  VKRef<VKSpillFile> file;
  int64_t offset = 0;
  int64_t length = 0;

  bool empty() const { return !file || length <= 0; }
};

// Moves data's bytes into the file (making it when *file is empty); true
// when they are there, and then spilled describes them. Nothing changes
// when they cannot be written.
bool VKSpillBytes(VKRef<VKSpillFile> *file, const VKData *data, VKSpilledBytes *spilled);
// Makes room for length bytes in the file (making it when *file is empty),
// for VKSpillFile::fill to write; true when spilled then describes them.
bool VKReserveSpilledBytes(VKRef<VKSpillFile> *file, int64_t length, VKSpilledBytes *spilled);
// The spilled bytes as a new data object; null when there are none or they
// cannot be read.
VKRef<VKData> VKLoadSpilledBytes(const VKSpilledBytes &spilled);
