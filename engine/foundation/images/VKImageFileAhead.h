#pragma once

// An image file made ahead of the writer that needs it, on another thread:
// a reader hands a picture's bytes to the image encoders as soon as it has
// them, so that encoding overlaps reading, and the package writer takes the
// finished file when it reaches the picture. A slot is shared between the
// picture (the writer's side) and the encoder through std::shared_ptr, whose
// count is atomic; it holds no engine object.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

class VKSpillFile;

// Work that completes a picture's bytes (rows decoded into an area kept for
// them) and must run before anything reads those bytes: on the encoder's
// thread ahead of its encoding, or on the reader's thread where the bytes
// are not handed over. It holds no engine object, so it may run and be let
// go on any thread.
class VKImageBytesFill {
 public:
  virtual ~VKImageBytesFill() = default;
  // Completes the bytes; only the first call does anything. It never
  // throws: it runs on detached workers and from destructors, and where it
  // fails it still leaves the bytes defined.
  virtual void run() noexcept = 0;
  // Lets the fill go where nothing will read its bytes (their area goes
  // with it): a fill that can skip its work does; others run it.
  virtual void discard() noexcept { run(); }
  // Bytes it holds while waiting to run (its input), counted with the
  // picture's own against the encoders' bound on waiting input.
  virtual int64_t heldBytes() const = 0;
  // Bytes of the picture it has still to write: an area reserved but not
  // yet touched, which takes no memory until the fill runs.
  virtual int64_t pendingBytes() const { return 0; }
};

// Where one document's finished files wait: in memory up to a bound shared
// by all of them, past it in a scratch file, so that the memory held does
// not grow with the number of pictures. Safe on several threads at once.
class VKImageFileAheadStore {
 public:
  explicit VKImageFileAheadStore(int64_t memoryLimit);
  ~VKImageFileAheadStore();
  VKImageFileAheadStore(const VKImageFileAheadStore &) = delete;
  VKImageFileAheadStore &operator=(const VKImageFileAheadStore &) = delete;

  // Bytes kept by keep: in memory, or at offset in the scratch file.
  struct Held {
    std::vector<uint8_t> bytes;
    int64_t offset = -1;
    int64_t length = 0;
  };
  // Keeps the bytes; false when they fit neither in memory nor in the file.
  bool keep(std::vector<uint8_t> bytes, Held *held);
  // The kept bytes, handed back (and no longer counted against the bound);
  // nothing when they cannot be read.
  std::optional<std::vector<uint8_t>> give(Held *held);
  // Lets kept bytes go unread.
  void discard(Held *held);
  int64_t bytesInMemory() const;
  // True the first time an input of this hash and length is to be made in
  // this format: a document's repeated pictures are encoded once (the
  // writer copies the first one's file).
  bool firstOfInput(uint64_t hash, int64_t length, uint32_t format);

 private:
  const int64_t memoryLimit_;
  mutable std::mutex lock_;
  int64_t inMemory_ = 0;
  std::set<std::tuple<uint64_t, int64_t, uint32_t>> inputs_;
  VKSpillFile *file_ = nullptr;  // owned; made on first need
};

class VKImageFileAhead {
 public:
  // The file made for input read from (source, offset, length), for the
  // requested target format.
  VKImageFileAhead(const void *source, int64_t offset, int64_t length, uint32_t requestedFormat,
                   std::shared_ptr<VKImageFileAheadStore> store);
  ~VKImageFileAhead();
  VKImageFileAhead(const VKImageFileAhead &) = delete;
  VKImageFileAhead &operator=(const VKImageFileAhead &) = delete;

  // True when the slot is for these very input bytes.
  bool madeFrom(const void *source, int64_t offset, int64_t length) const;
  uint32_t requestedFormat() const { return requestedFormat_; }

  // The encoder's side: begin is false for a slot the writer gave up (the
  // encoder then leaves it); finish ends a begun slot, made or not.
  bool begin();
  // VKImageFileAheadStore::firstOfInput of the slot's store.
  bool firstOfInput(uint64_t hash, int64_t length, uint32_t format) {
    return !store_ || store_->firstOfInput(hash, length, format);
  }
  struct File {
    uint32_t targetFormat = 0;  // the format the file is in
    uint64_t hash = 0;          // of the input bytes
    int64_t length = 0;         // of the input bytes
    std::vector<uint8_t> bytes;
  };
  void finish(std::optional<File> file);

  // The writer's side, once: a slot no encoder has begun is given up (the
  // writer makes that file itself), one being made is waited for. Nothing
  // when the file was not made or cannot be read back.
  std::optional<File> take();

 private:
  enum class State { kWaiting, kRunning, kDone, kTaken };

  const void *source_;
  const int64_t offset_;
  const int64_t length_;
  const uint32_t requestedFormat_;
  std::shared_ptr<VKImageFileAheadStore> store_;
  std::mutex lock_;
  std::condition_variable finished_;
  State state_ = State::kWaiting;
  bool made_ = false;
  uint32_t targetFormat_ = 0;
  uint64_t hash_ = 0;
  int64_t inputLength_ = 0;
  VKImageFileAheadStore::Held held_;
};
