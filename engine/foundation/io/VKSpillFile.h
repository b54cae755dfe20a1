#pragma once

// A scratch file that holds large byte blocks out of memory until they are
// needed again: a document's extracted images between reading and writing.
// The file has no name (it is gone when the last reference to it goes) and
// is readable only by this process's user.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"

class VKSpillFile : public VKObject {
 public:
  // A scratch file in $TMPDIR (or /tmp); null when none can be made.
  static VKSpillFile *create();
  ~VKSpillFile() override;

  // Appends the bytes; their offset, or -1 when they could not be written
  // in full.
  int64_t store(const uint8_t *bytes, int64_t length);
  // Appends the length bytes of block (from std::malloc), which the file
  // takes over: they are written on the file's own thread while the caller
  // goes on, and freed once written (kept in memory, and read from there,
  // should the write fail). Their offset; -1 when the file has no thread to
  // write them (block is then still the caller's).
  int64_t storeBlock(uint8_t *block, int64_t length);
  // Starts the writer thread once; false when the system refuses it.
  bool startWriter();
  // A new data object with the length bytes at offset (waiting for their
  // write when it is still under way); null when they cannot be read in
  // full. Safe on several threads at once.
  VKData *load(int64_t offset, int64_t length) const;

 private:
  explicit VKSpillFile(int descriptor) : descriptor_(descriptor) {}

  struct Block {
    int64_t offset = 0;
    int64_t length = 0;
    uint8_t *bytes = nullptr;
  };
  bool writeAt(const uint8_t *bytes, int64_t length, int64_t offset) const;
  void writeBlocks();
  // A copy of a range held in memory (a failed block's); null when none
  // holds it. Lock held.
  VKData *loadFromMemory(int64_t offset, int64_t length) const;

  int descriptor_;
  int64_t end_ = 0;
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  // Blocks waiting for the writer, the first one being written.
  std::deque<Block> queue_;
  int64_t queuedBytes_ = 0;
  // Blocks whose write failed, by offset.
  std::map<int64_t, Block> kept_;
  std::thread writer_;
  bool writerFailed_ = false;
  bool stopping_ = false;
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
// As VKSpillBytes for data no one else holds: its block goes to the file's
// writer thread instead of being written here, and data is left empty
// (see VKData::takeBytes). Data held elsewhere is written here and kept.
bool VKSpillOwnedBytes(VKRef<VKSpillFile> *file, VKData *data, VKSpilledBytes *spilled);
// The spilled bytes as a new data object; null when there are none or they
// cannot be read.
VKRef<VKData> VKLoadSpilledBytes(const VKSpilledBytes &spilled);
