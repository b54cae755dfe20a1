#pragma once

// Decodes and encodes a package's images ahead of its writer, on a few
// threads. The writer announces the pictures it will extract, in the order
// it will reach them; the workers prepare their files in that order, at
// most a small window ahead of the writer (so the memory held does not grow
// with the number of images), and the writer takes each result when it
// reaches the picture. A picture announced but never asked for is dropped
// when the writer asks for a later one; one asked for but not announced is
// the writer's own work. Workers touch no reference counts and no writer
// state: they read the announced bytes, hash them and run the encoders.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/export/VKExtractDocumentImages.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKImageFileAhead.h"
#include "engine/foundation/io/VKSpillFile.h"

// Where a picture's bytes can be read (again): the model's own data, or the
// scratch file that holds them.
struct VKImageSource {
  VKRef<VKData> data;
  VKSpilledBytes spilled;
  // The file a reader had made ahead from the spilled bytes, if any.
  std::shared_ptr<VKImageFileAhead> ahead;

  bool empty() const { return !data && spilled.empty(); }
  // The bytes; null when they cannot be read.
  VKRef<VKData> load() const;
};

// A picture's bytes as an image file's writer needs them: the first few
// (which name the format) and the length at once, all of them only where the
// file is not made ahead or must be compared. Used on one thread.
class VKImageInput {
 public:
  // data, when given, is the picture's bytes; else they come from source.
  VKImageInput(VKData *data, const VKImageSource *source);
  VKImageInput(const VKImageInput &) = delete;
  VKImageInput &operator=(const VKImageInput &) = delete;

  bool empty() const { return length_ <= 0 || head() == nullptr; }
  int64_t length() const { return length_; }
  // At least the first 16 bytes (all of them when fewer); null when none.
  const VKData *head() const { return data_ != nullptr ? data_ : head_.get(); }
  // All the bytes, read from the source on first use; null when they
  // cannot be read.
  VKData *whole();
  const VKImageSource *source() const { return source_; }

 private:
  VKData *data_ = nullptr;
  const VKImageSource *source_ = nullptr;
  VKRef<VKData> head_;
  VKRef<VKData> loaded_;
  int64_t length_ = 0;
};

// A picture the writer will extract, with the target format it asks for.
struct VKPlannedImage {
  VKImageSource source;
  uint32_t targetFormat = 0;
  // A folder on the file system the picture's file goes to, where a worker
  // may write that file under a scratch name for the writer to rename; empty
  // keeps the file's bytes in memory until the writer writes them.
  std::string scratchFolder;
};

// A finished image file a worker wrote under a scratch name. It is removed
// when let go, unless it was given its name.
class VKScratchImageFile {
 public:
  VKScratchImageFile() = default;
  VKScratchImageFile(std::string path, int64_t size) : path_(std::move(path)), size_(size) {}
  ~VKScratchImageFile() { discard(); }
  VKScratchImageFile(VKScratchImageFile &&other) noexcept;
  VKScratchImageFile &operator=(VKScratchImageFile &&other) noexcept;
  VKScratchImageFile(const VKScratchImageFile &) = delete;
  VKScratchImageFile &operator=(const VKScratchImageFile &) = delete;

  bool empty() const { return path_.empty(); }
  int64_t size() const { return size_; }
  // Gives the file the name path (renamed, else copied, never replacing
  // anything): 0; EEXIST when an item has the name, the file then kept for
  // another; another error number when no whole file could be put there.
  int placeAt(const char *path);

 private:
  void discard();

  std::string path_;
  int64_t size_ = 0;
};

// What a worker made of a planned picture.
struct VKEncodedImage {
  // False when the file was left to the writer: the bytes could not be
  // read, the target needs no encoding, or an earlier planned picture has
  // the same bytes (the writer copies that one's file).
  bool prepared = false;
  uint32_t targetFormat = 0;  // the format extraction writes
  uint64_t hash = 0;          // of the input bytes
  int64_t length = 0;         // of the input bytes
  // The file's bytes, or (status 0, no bytes) the file itself in scratch.
  VKPreparedImageFile file;
  VKScratchImageFile scratch;
};

// The hash the pool and the image file session key inputs by.
uint64_t VKImageBytesHash(const VKData *data);
using VKImageHashFunction = uint64_t (*)(const VKData *data);

// The file made ahead from source's very bytes, taken from its slot (waited
// for while it is being made), when it was asked for in requestedFormat (the
// format before VKExtractionTarget; 0 asks nothing of it) and is in
// targetFormat (0: any); nothing otherwise, and then the caller makes the
// file. Its hash is VKImageBytesHash's.
std::optional<VKImageFileAhead::File> VKTakeImageFileAhead(const VKImageSource &source,
                                                           uint32_t requestedFormat,
                                                           uint32_t targetFormat);

class VKImageEncodingPool {
 public:
  // Starts threads workers (at least 1) on the plan; inputs are keyed by
  // hash.
  VKImageEncodingPool(std::vector<VKPlannedImage> plan, int32_t threads,
                      VKImageHashFunction hash = VKImageBytesHash);
  // Stops the workers; unfinished work is dropped.
  ~VKImageEncodingPool();
  VKImageEncodingPool(const VKImageEncodingPool &) = delete;
  VKImageEncodingPool &operator=(const VKImageEncodingPool &) = delete;

  // The result for the next planned picture with this source, waited for
  // (or made here when no worker has started it); planned pictures before it
  // are dropped. Nothing when no picture from that source remains planned.
  std::optional<VKEncodedImage> take(const VKImageSource &source);

  // Waits until the workers have made every file they may make before the
  // writer takes one (tests use it to know the work was done ahead).
  void waitUntilIdle();

 private:
  enum class JobState { kWaiting, kRunning, kDone, kDropped };
  struct SourceKey {
    const void *data = nullptr;
    const void *file = nullptr;
    int64_t offset = 0;
    int64_t length = 0;
    bool operator==(const SourceKey &other) const = default;
  };
  struct SourceKeyHash {
    size_t operator()(const SourceKey &key) const;
  };
  struct RepeatKey {
    uint64_t hash = 0;
    int64_t length = 0;
    uint32_t targetFormat = 0;
    bool operator==(const RepeatKey &other) const = default;
  };
  struct RepeatKeyHash {
    size_t operator()(const RepeatKey &key) const;
  };

  static SourceKey keyOf(const VKImageSource &source);
  void work();
  // onWorker: a worker's own run, which may leave the file in scratch.
  VKEncodedImage run(size_t index, bool onWorker);
  bool mayStart() const;
  // Moves the skipped results into dropped, for the caller to let go
  // outside the lock.
  void dropBefore(size_t index, std::vector<VKEncodedImage> *dropped);

  std::vector<VKPlannedImage> plan_;
  VKImageHashFunction hash_;
  std::vector<JobState> states_;
  std::vector<std::optional<VKEncodedImage>> results_;
  // Planned positions of each source, in order, not yet taken or dropped.
  std::unordered_map<SourceKey, std::vector<size_t>, SourceKeyHash> positions_;
  std::unordered_map<SourceKey, size_t, SourceKeyHash> nextPosition_;
  // The first planned position of each distinct input seen so far.
  std::unordered_map<RepeatKey, size_t, RepeatKeyHash> firstOfInput_;
  size_t nextToStart_ = 0;
  size_t nextToTake_ = 0;
  size_t window_ = 0;
  int64_t heldBytes_ = 0;
  int32_t running_ = 0;
  bool stopping_ = false;
  std::mutex lock_;
  // Workers wait for a picture they may start; the writer (and
  // waitUntilIdle) for a picture finished. Apart, so that neither side is
  // woken for the other's news.
  std::condition_variable mayStartChanged_;
  std::condition_variable jobEnded_;
  std::vector<std::thread> workers_;
};
