#include "engine/foundation/io/VKSpillFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/foundation/bytes/VKZstd.h"
#include "engine/foundation/containers/VKDataBlocks.h"
#include "engine/foundation/numbers/VKHashMix.h"

namespace {

// Blocks shorter than this are written as they are.
constexpr int64_t kCompressedBlockBytes = 512;
// A block is written compressed when that saves at least one part in this
// many of its bytes.
constexpr int64_t kCompressionGain = 16;
// The least a compressed block's reading reads of the file at a time.
constexpr int64_t kFirstReadBytes = 4096;
// Blocks shorter than this are written again when repeated: looking for an
// earlier copy would cost about what it saves.
constexpr int64_t kSharedBlockBytes = 4096;

std::string scratchFolder() {
  const char *folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// An unnamed file in the folder; where the file system cannot make one, a
// named one removed at once. -1 when neither can be made.
int openScratchFile(const std::string &folder) {
#ifdef O_TMPFILE
  const int unnamed =
      open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (unnamed >= 0) return unnamed;
#endif
  std::string name = folder + "/ardix-spill-XXXXXX";
  const int named = mkostemp(name.data(), O_CLOEXEC);
  if (named < 0) return -1;
  unlink(name.c_str());
  return named;
}

}  // namespace

VKSpillFile *VKSpillFile::create() {
  const int descriptor = openScratchFile(scratchFolder());
  if (descriptor < 0) return nullptr;
  auto *file = new (std::nothrow) VKSpillFile(descriptor);
  if (file == nullptr) close(descriptor);
  return file;
}

VKSpillFile::~VKSpillFile() {
  // A block handed to another thread to fill is waited for: that thread
  // holds no reference of its own.
  {
    std::unique_lock<std::mutex> guard(lock_);
    filled_.wait(guard, [this] { return pending_.empty(); });
  }
  close(descriptor_);
}

bool VKSpillFile::write(int64_t position, const uint8_t *bytes, int64_t length) const {
  int64_t written = 0;
  while (written < length) {
    const ssize_t step = pwrite(descriptor_, bytes + written, static_cast<size_t>(length - written),
                                static_cast<off_t>(position + written));
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) return false;
    written += step;
  }
  return true;
}

bool VKSpillFile::read(int64_t position, uint8_t *destination, int64_t length) const {
  int64_t done = 0;
  while (done < length) {
    const ssize_t step = pread(descriptor_, destination + done, static_cast<size_t>(length - done),
                               static_cast<off_t>(position + done));
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) return false;
    done += step;
  }
  return true;
}

bool VKSpillFile::writeBlock(int64_t offset, const uint8_t *bytes, int64_t length, bool compress,
                             std::optional<uint64_t> *hashed, std::optional<uint64_t> known) {
  // A block with the same bytes as the first one written with its key is
  // read from that one. Equal keys are only a hint: the bytes are compared.
  uint64_t key = 0;
  uint64_t hash = 0;
  if (length >= kSharedBlockBytes) {
    hash = known ? *known : hashBytes(bytes, length);
    key = VKHashMix(hash, static_cast<uint64_t>(length));
    std::optional<Block> earlier;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (auto found = written_.find(key); found != written_.end()) earlier = found->second;
    }
    if (earlier && earlier->length == length && holds(*earlier, bytes)) {
      std::lock_guard<std::mutex> guard(lock_);
      try {
        blocks_[offset] = *earlier;
      } catch (const std::bad_alloc &) {
        return false;
      }
      if (hashed != nullptr) *hashed = hash;
      return true;
    }
  }
  // malloc rather than a vector: the bound's pages the frame leaves
  // untouched are never cleared or mapped.
  std::unique_ptr<uint8_t, void (*)(void *)> packed(nullptr, std::free);
  int64_t packedSize = -1;
  if (compress && length >= kCompressedBlockBytes) {
    const int64_t bound = VKZstdCompressBound(length);
    packed.reset(static_cast<uint8_t *>(std::malloc(static_cast<size_t>(bound))));
    if (packed) packedSize = VKZstdCompressFast(bytes, length, packed.get(), bound);
  }
  Block block;
  block.length = length;
  block.headLength = std::min(length, Block::kHeadBytes);
  std::memcpy(block.head, bytes, static_cast<size_t>(block.headLength));
  block.compressed = packedSize > 0 && packedSize <= length - length / kCompressionGain;
  block.stored = block.compressed ? packedSize : length;
  block.hash = hash;
  block.hashed = length >= kSharedBlockBytes;
  {
    std::lock_guard<std::mutex> guard(lock_);
    block.position = fileEnd_;
    fileEnd_ += block.stored;
  }
  // A failed or short write leaves its bytes unused: nothing refers to them.
  if (!write(block.position, block.compressed ? packed.get() : bytes, block.stored)) return false;
  packed.reset();
  std::lock_guard<std::mutex> guard(lock_);
  try {
    blocks_[offset] = block;
  } catch (const std::bad_alloc &) {
    return false;
  }
  try {
    if (key != 0) written_.try_emplace(key, block);
  } catch (const std::bad_alloc &) {
    // A later copy of these bytes is only written again.
  }
  if (hashed != nullptr && block.hashed) *hashed = hash;
  return true;
}

// Decodes a compressed block's frame from its start, a piece at a time.
class VKSpillFile::FrameReader {
 public:
  // wanted is how many of the block's bytes will be taken in all, so that
  // reading only a block's first bytes (to name its format) reads little of
  // the file.
  FrameReader(const VKSpillFile &file, const Block &block, int64_t wanted)
      : file_(file),
        block_(block),
        wanted_(wanted),
        chunk_(VKZstdDecoder::inputChunkSize()),
        input_(new (std::nothrow) uint8_t[static_cast<size_t>(chunk_)]) {}

  bool isReady() const { return decoder_.isReady() && input_ != nullptr; }

  // Decodes the next count bytes into output; false when the frame is
  // damaged or ends before them.
  bool take(uint8_t *output, int64_t count) {
    int64_t given = 0;
    while (given < count) {
      if (inputPosition_ == inputSize_) {
        if (taken_ >= block_.stored) return false;
        inputSize_ = std::min({std::clamp(wanted_ - produced_ - given, kFirstReadBytes, chunk_),
                               block_.stored - taken_});
        if (!file_.read(block_.position + taken_, input_.get(), inputSize_)) return false;
        taken_ += inputSize_;
        inputPosition_ = 0;
      }
      const VKZstdStep step =
          decoder_.decode(input_.get(), inputSize_, &inputPosition_, output, count, &given);
      if (step == VKZstdStep::damaged || (step == VKZstdStep::frameEnded && given < count)) {
        return false;
      }
    }
    produced_ += count;
    return true;
  }

 private:
  const VKSpillFile &file_;
  const Block &block_;
  const int64_t wanted_;
  const int64_t chunk_;  // the most read from the file at a time
  VKZstdDecoder decoder_;
  std::unique_ptr<uint8_t[]> input_;
  int64_t produced_ = 0;  // bytes of the block decoded
  int64_t taken_ = 0;     // bytes of the frame read from the file
  int64_t inputSize_ = 0;
  int64_t inputPosition_ = 0;
};

bool VKSpillFile::holds(const Block &block, const uint8_t *bytes) const {
  const int64_t pieceSize = VKZstdDecoder::outputChunkSize();
  std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[static_cast<size_t>(pieceSize)]);
  if (piece == nullptr) return false;
  std::optional<FrameReader> frame;
  if (block.compressed) {
    frame.emplace(*this, block, block.length);
    if (!frame->isReady()) return false;
  }
  // A piece at a time, up to the first difference.
  for (int64_t at = 0; at < block.length; at += pieceSize) {
    const int64_t count = std::min(pieceSize, block.length - at);
    const bool read = frame ? frame->take(piece.get(), count)
                            : this->read(block.position + at, piece.get(), count);
    if (!read || std::memcmp(piece.get(), bytes + at, static_cast<size_t>(count)) != 0) {
      return false;
    }
  }
  return true;
}

uint64_t VKSpillFile::hashBytes(const uint8_t *bytes, int64_t length) {
  if (bytes == nullptr || length <= 0) return 0;
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char *>(bytes), static_cast<size_t>(length)));
}

std::optional<VKSpillFile::Block> VKSpillFile::wholeBlock(std::unique_lock<std::mutex> &guard,
                                                          int64_t offset, int64_t length) const {
  if (offset < 0 || length <= 0) return std::nullopt;
  if (!pending_.empty()) filled_.wait(guard, [&] { return pending_.count(offset) == 0; });
  const auto found = blocks_.find(offset);
  if (found == blocks_.end() || found->second.length != length) return std::nullopt;
  return found->second;
}

std::optional<uint64_t> VKSpillFile::storedHash(int64_t offset, int64_t length) const {
  std::unique_lock<std::mutex> guard(lock_);
  const std::optional<Block> block = wholeBlock(guard, offset, length);
  if (!block || !block->hashed) return std::nullopt;
  return block->hash;
}

bool VKSpillFile::sharesStoredBytes(int64_t first, int64_t second, int64_t length) const {
  std::unique_lock<std::mutex> guard(lock_);
  const std::optional<Block> one = wholeBlock(guard, first, length);
  if (!one) return false;
  const std::optional<Block> other = wholeBlock(guard, second, length);
  // A block repeating an earlier one records that one's place; two places
  // in the file are never given to different bytes.
  return other && one->position == other->position && one->stored == other->stored &&
         one->compressed == other->compressed;
}

bool VKSpillFile::readBlock(const Block &block, int64_t from, uint8_t *destination,
                            int64_t count) const {
  if (from < 0 || count < 0 || from + count > block.length) return false;
  if (from + count <= block.headLength) {
    std::memcpy(destination, block.head + from, static_cast<size_t>(count));
    return true;
  }
  if (!block.compressed) return read(block.position + from, destination, count);
  FrameReader frame(*this, block, from + count);
  if (!frame.isReady()) return false;
  if (from > 0) {
    // The bytes before from are decoded into a buffer of their own.
    const int64_t skipSize = std::min(from, VKZstdDecoder::outputChunkSize());
    std::unique_ptr<uint8_t[]> skipped(new (std::nothrow) uint8_t[static_cast<size_t>(skipSize)]);
    if (skipped == nullptr) return false;
    for (int64_t skip = 0; skip < from; skip += skipSize) {
      if (!frame.take(skipped.get(), std::min(skipSize, from - skip))) return false;
    }
  }
  return frame.take(destination, count);
}

int64_t VKSpillFile::store(const uint8_t *bytes, int64_t length, bool compress) {
  if (bytes == nullptr || length <= 0) return -1;
  int64_t offset = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    offset = end_;
    end_ = offset + length;
  }
  return writeBlock(offset, bytes, length, compress) ? offset : -1;
}

int64_t VKSpillFile::reserve(int64_t length) {
  if (length <= 0) return -1;
  std::lock_guard<std::mutex> guard(lock_);
  const int64_t offset = end_;
  end_ = offset + length;
  pending_.insert(offset);
  return offset;
}

bool VKSpillFile::fill(int64_t offset, const uint8_t *bytes, int64_t length,
                       std::optional<uint64_t> *hash, std::optional<uint64_t> known) {
  if (hash != nullptr) hash->reset();
  bool kept =
      bytes != nullptr && length > 0 && writeBlock(offset, bytes, length, true, hash, known);
  std::vector<uint8_t> copy;
  if (!kept && bytes != nullptr && length > 0) {
    try {
      copy.assign(bytes, bytes + length);
      kept = true;
    } catch (const std::bad_alloc &) {
      kept = false;
    }
  }
  std::lock_guard<std::mutex> guard(lock_);
  // The block stops being waited for whatever happens below: this may run
  // on a detached worker, where nothing may throw.
  pending_.erase(offset);
  if (!firstBytes_.empty()) firstBytes_.erase(offset);
  try {
    if (!copy.empty()) kept_.emplace(offset, std::move(copy));
  } catch (const std::bad_alloc &) {
    kept = false;
  }
  if (!kept) {
    try {
      lost_.insert(offset);
    } catch (const std::bad_alloc &) {
    }
  }
  filled_.notify_all();
  return kept;
}

void VKSpillFile::keepFirstBytes(int64_t offset, const uint8_t *bytes, int64_t length) {
  if (bytes == nullptr || length <= 0) return;
  FirstBytes first;
  first.length = std::min(length, Block::kHeadBytes);
  std::memcpy(first.bytes, bytes, static_cast<size_t>(first.length));
  {
    std::lock_guard<std::mutex> guard(lock_);
    // A block filled already reads its first bytes from its own record.
    if (pending_.count(offset) == 0) return;
    try {
      firstBytes_.insert_or_assign(offset, first);
    } catch (const std::bad_alloc &) {
      // Their reading only waits for the fill, as without them.
      return;
    }
  }
  // A reader of the first bytes may be waiting for the fill.
  filled_.notify_all();
}

VKData *VKSpillFile::load(int64_t offset, int64_t length) const {
  if (offset < 0 || length <= 0) return nullptr;
  const std::vector<uint8_t> *kept = nullptr;
  // The blocks the range runs through, one after the other, with their
  // offsets.
  std::vector<std::pair<int64_t, Block>> parts;
  // First bytes of a block still being filled, copied out under the lock.
  FirstBytes first;
  {
    std::unique_lock<std::mutex> guard(lock_);
    if (!pending_.empty()) {
      // Kept first bytes are those of a block still pending: fill lets
      // them go.
      const auto firstKept = [&]() -> const FirstBytes * {
        if (firstBytes_.empty()) return nullptr;
        const auto found = firstBytes_.find(offset);
        return found != firstBytes_.end() && length <= found->second.length ? &found->second
                                                                            : nullptr;
      };
      filled_.wait(guard, [&] { return pending_.count(offset) == 0 || firstKept() != nullptr; });
      if (const FirstBytes *found = firstKept()) first = *found;
    }
    if (first.length == 0) {
      if (!lost_.empty() && lost_.count(offset) != 0) return nullptr;
      if (!kept_.empty()) {
        auto found = kept_.find(offset);
        // Kept blocks are never removed, so the pointer holds unlocked.
        if (found != kept_.end()) kept = &found->second;
      }
      if (kept == nullptr) {
        auto block = blocks_.upper_bound(offset);
        if (block == blocks_.begin()) return nullptr;
        --block;
        for (int64_t at = offset; at < offset + length; ++block) {
          if (block == blocks_.end() || block->first > at ||
              at >= block->first + block->second.length) {
            return nullptr;
          }
          parts.emplace_back(block->first, block->second);
          at = block->first + block->second.length;
        }
      }
    }
  }
  if (first.length > 0) {
    auto *data = new (std::nothrow) VKData(first.bytes, length);
    if (data != nullptr && data->bytes() == nullptr) {
      data->release();
      return nullptr;
    }
    return data;
  }
  if (kept != nullptr) {
    // Any leading part is served, as from the file: a reader may want only
    // the first bytes to name the format.
    if (length > static_cast<int64_t>(kept->size())) return nullptr;
    auto *data = new (std::nothrow) VKData(kept->data(), length);
    if (data != nullptr && data->bytes() == nullptr) {
      data->release();
      return nullptr;
    }
    return data;
  }
  auto *data = new (std::nothrow) VKData(1, length, 0, 0, false);
  if (data == nullptr) return nullptr;
  if (data->bytes() == nullptr) {
    data->release();
    return nullptr;
  }
  // Written whole below: its pages are made in one call rather than a fault
  // at a time.
  VKPrepareDataBlockForWriting(data->bytes(), static_cast<size_t>(length));
  for (const auto &[start, block] : parts) {
    const int64_t from = std::max(offset, start);
    const int64_t to = std::min(offset + length, start + block.length);
    if (!readBlock(block, from - start, data->bytes() + (from - offset), to - from)) {
      data->release();
      return nullptr;
    }
  }
  return data;
}

bool VKSpillBytes(VKRef<VKSpillFile> *file, const VKData *data, VKSpilledBytes *spilled) {
  if (file == nullptr || data == nullptr || spilled == nullptr || data->bytes() == nullptr ||
      data->length() <= 0) {
    return false;
  }
  if (!*file) *file = VKRef<VKSpillFile>::adopt(VKSpillFile::create());
  if (!*file) return false;
  const int64_t offset = (*file)->store(data->bytes(), data->length());
  if (offset < 0) return false;
  spilled->file = *file;
  spilled->offset = offset;
  spilled->length = data->length();
  return true;
}

bool VKReserveSpilledBytes(VKRef<VKSpillFile> *file, int64_t length, VKSpilledBytes *spilled) {
  if (file == nullptr || spilled == nullptr || length <= 0) return false;
  if (!*file) *file = VKRef<VKSpillFile>::adopt(VKSpillFile::create());
  if (!*file) return false;
  const int64_t offset = (*file)->reserve(length);
  if (offset < 0) return false;
  spilled->file = *file;
  spilled->offset = offset;
  spilled->length = length;
  return true;
}

VKRef<VKData> VKLoadSpilledBytes(const VKSpilledBytes &spilled) {
  if (spilled.empty()) return {};
  return VKRef<VKData>::adopt(spilled.file->load(spilled.offset, spilled.length));
}
