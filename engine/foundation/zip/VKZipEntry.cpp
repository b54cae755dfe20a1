#include "engine/foundation/zip/VKZipEntry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKDataBlocks.h"

#include "engine/foundation/io/VKOutputStream.h"
#include "engine/foundation/strings/VKString.h"

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint16_t kVersionStored = 10;
constexpr uint16_t kVersionDeflated = 20;
// A regular file with permissions rw-r--r-- in the high 16 bits, as the
// UNIX "version made by" asks for.
constexpr uint32_t kExternalAttributes = 0100644u << 16;
// Where the fields that patching rewrites begin in the local header.
constexpr int64_t kLocalHeaderVersionOffset = 4;
constexpr int64_t kOutputBufferSize = 16384;
constexpr int kCompressionLevel = 9;
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;
// Sizes and offsets must stay below this: their fields are 32 bits wide.
constexpr uint64_t kFieldLimit = uint64_t{1} << 32;
constexpr uint64_t kNameLengthLimit = uint64_t{1} << 16;

// The entry's size with count more bytes; false past what its fields hold.
bool grownSize(uint64_t size, uint64_t count, uint64_t *total) {
  return !__builtin_add_overflow(size, count, total) && *total < kFieldLimit;
}
// The window that a block of a split entry is primed with.
constexpr int64_t kDeflateWindowBytes = int64_t{32} << 10;
// The pieces a kept entry's bytes are held in: two of the first size, then
// doubling up to the last size, so that from the second deflate block on
// every block lies in one piece and the window before it in the one before.
constexpr size_t kFirstKeptPieceBytes = size_t{4} << 10;
constexpr size_t kKeptPieceBytes = size_t{128} << 10;
// Room added when a block's deflated bytes outgrow the first estimate.
constexpr size_t kBlockOutputGrowth = size_t{64} << 10;
// Kept pieces from this size on have their pages made in one call when they
// are made (VKPrepareDataBlockForWriting): they are written whole but for
// the last, and a fault per page costs several times as much.
constexpr size_t kPreparedKeptPieceBytes = size_t{32} << 10;

#if defined(__x86_64__)
#define VK_FOLDED_CRC32 __attribute__((target("pclmul,sse4.1")))

// One 16-byte lane of CRC-32 folding moved past the distance the constants
// stand for, and added to the next lane.
VK_FOLDED_CRC32 inline __m128i foldLane(__m128i lane, __m128i constants, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, constants, 0x00),
                                     _mm_clmulepi64_si128(lane, constants, 0x11)),
                       next);
}

VK_FOLDED_CRC32 inline __m128i loadLane(const uint8_t *at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}

// CRC-32 of the ZIP polynomial by carry-less multiplication: four 16-byte
// lanes folded 64 bytes at a time, then into one lane, then reduced (Barrett)
// to 32 bits. Takes the register form (not inverted) and length a multiple of
// 16, at least 64.
VK_FOLDED_CRC32 uint32_t foldedCRC32(uint32_t crc, const uint8_t *bytes, size_t length) {
  const __m128i fold4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i fold1 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i fold96 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  __m128i x1 = _mm_xor_si128(loadLane(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = loadLane(bytes + 16);
  __m128i x3 = loadLane(bytes + 32);
  __m128i x4 = loadLane(bytes + 48);
  bytes += 64;
  length -= 64;
  for (; length >= 64; bytes += 64, length -= 64) {
    x1 = foldLane(x1, fold4, loadLane(bytes));
    x2 = foldLane(x2, fold4, loadLane(bytes + 16));
    x3 = foldLane(x3, fold4, loadLane(bytes + 32));
    x4 = foldLane(x4, fold4, loadLane(bytes + 48));
  }
  x1 = foldLane(x1, fold1, x2);
  x1 = foldLane(x1, fold1, x3);
  x1 = foldLane(x1, fold1, x4);
  for (; length >= 16; bytes += 16, length -= 16) x1 = foldLane(x1, fold1, loadLane(bytes));
  // 128 bits to 64, then 96 to 64, then the Barrett reduction to 32.
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, fold1, 0x10), _mm_srli_si128(x1, 8));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), fold96, 0x00),
                     _mm_srli_si128(x1, 4));
  __m128i reduced = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
  reduced = _mm_clmulepi64_si128(_mm_and_si128(reduced, low32), barrett, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(reduced, x1), 1));
}

#undef VK_FOLDED_CRC32

// Whether the processor folds (asked once; the processor's features may not
// be known yet while static objects are made).
bool canFoldCRC32() {
  static const bool canFold = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  }();
  return canFold;
}
#endif

// zlib's crc32_z, the bulk of long runs folded with carry-less
// multiplication where the processor has it (the same values, several times
// faster than zlib's tables).
uint32_t updateCRC32(uint32_t crc, const uint8_t *bytes, size_t length) {
#if defined(__x86_64__)
  if (length >= 64 && canFoldCRC32()) {
    const size_t folded = length & ~size_t{15};
    crc = ~foldedCRC32(~crc, bytes, folded);
    bytes += folded;
    length -= folded;
  }
#endif
  return length > 0 ? static_cast<uint32_t>(crc32_z(crc, bytes, length)) : crc;
}

// The deflate stream and output buffer an entry last ended with on this
// thread, kept for the next one: a new stream takes some 270 KB of fresh
// memory, which a package of many small entries or blocks would otherwise
// touch anew for each; a reset stream gives the same bytes.
struct SpareCompressor {
  std::unique_ptr<z_stream> stream;
  std::unique_ptr<uint8_t[]> buffer;
  ~SpareCompressor() {
    if (stream) deflateEnd(stream.get());
  }
};
thread_local SpareCompressor spareCompressor;

// zlib's allocations for a deflate stream: its window, hash chains and
// pending bytes (some 270 KB) are all written once the stream has deflated
// a block's worth, so their pages are made in one call each instead of a
// fault at a time. The stream's bytes do not depend on where its memory
// comes from.
voidpf allocateForDeflate(voidpf, uInt items, uInt size) {
  size_t total = 0;
  if (__builtin_mul_overflow(static_cast<size_t>(items), static_cast<size_t>(size), &total)) {
    return Z_NULL;
  }
  void *memory = std::malloc(total);
  if (memory != nullptr) VKPrepareDataBlockForWriting(memory, total);
  return memory;
}

void freeForDeflate(voidpf, voidpf memory) { std::free(memory); }

// A raw level-9 stream as deflateInit2 makes it: the thread's spare one
// reset, or a new one; null with *status set when none can be had.
std::unique_ptr<z_stream> takeCompressor(int *status) {
  *status = Z_OK;
  if (std::unique_ptr<z_stream> kept = std::move(spareCompressor.stream)) {
    if (deflateReset(kept.get()) == Z_OK) {
      // As a new stream: no input or output yet.
      kept->next_in = Z_NULL;
      kept->avail_in = 0;
      kept->next_out = Z_NULL;
      kept->avail_out = 0;
      return kept;
    }
    deflateEnd(kept.get());
  }
  std::unique_ptr<z_stream> stream(new (std::nothrow) z_stream{});
  if (!stream) {
    *status = Z_MEM_ERROR;
    return nullptr;
  }
  stream->zalloc = allocateForDeflate;
  stream->zfree = freeForDeflate;
  *status = deflateInit2(stream.get(), kCompressionLevel, Z_DEFLATED, kRawWindowBits, kMemoryLevel,
                         Z_DEFAULT_STRATEGY);
  if (*status != Z_OK) return nullptr;
  return stream;
}

// Keeps the stream as the thread's spare when there is none, else ends it.
void returnCompressor(std::unique_ptr<z_stream> stream) {
  if (!stream) return;
  if (!spareCompressor.stream) {
    spareCompressor.stream = std::move(stream);
    return;
  }
  deflateEnd(stream.get());
}

// Makes *room size bytes for a block's deflated bytes, its first kept bytes
// kept; false (the room unchanged) when there is no memory. Not cleared:
// deflate writes every byte that is read back.
bool growBlockOutput(std::unique_ptr<uint8_t[]> *room, size_t size, size_t kept) {
  std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[size]);
  if (!grown) return false;
  if (kept > 0) std::memcpy(grown.get(), room->get(), kept);
  *room = std::move(grown);
  return true;
}

}  // namespace

VKZipEntry::VKZipEntry() = default;

VKZipEntry::~VKZipEntry() { endCompressor(); }

void VKZipEntry::setName(const char *name) {
  name_ = VKRef<VKString>::adopt(new VKString(name != nullptr ? name : ""));
}

void VKZipEntry::setMethod(uint16_t method) {
  if (localHeaderWritten_) return;
  if (method == kVKZipMethodStored || method == kVKZipMethodDeflated) method_ = method;
}

int VKZipEntry::writeLocalHeader() { return writeLocalHeaderWith(false); }

int VKZipEntry::writeLocalHeaderWith(bool finalValues) {
  if (localHeaderWritten_) return kVKZipStatusHeaderWritten;
  localHeaderWritten_ = true;
  if (outputStream_ == nullptr) return -1;
  int64_t position = 0;
  if (int status = outputStream_->getPosition(&position); status != 0) return status;
  if (static_cast<uint64_t>(position) >= kFieldLimit) return kVKZipStatusTooLarge;
  localHeaderOffset_ = static_cast<uint64_t>(position);
  return writeHeaderFields(false, finalValues);
}

int VKZipEntry::writeCentralHeader() {
  if (outputStream_ == nullptr) return -1;
  int64_t position = 0;
  if (int status = outputStream_->getPosition(&position); status != 0) return status;
  centralHeaderOffset_ = static_cast<uint64_t>(position);
  return writeHeaderFields(true, true);
}

// The local header (with CRC-32 and sizes 0 unless finalValues) or the
// central header (with the final values), each followed by the name.
int VKZipEntry::writeHeaderFields(bool central, bool finalValues) {
  const int64_t nameLength = name_ ? name_->length() : 0;
  if (static_cast<uint64_t>(nameLength) >= kNameLengthLimit) return kVKZipStatusTooLarge;
  VKOutputStream &stream = *outputStream_;
  int status = stream.writeUInt32LE(central ? kCentralHeaderSignature : kLocalHeaderSignature);
  if (status == 0 && central) status = stream.writeUInt16LE(versionMadeBy_);
  if (status == 0) status = stream.writeUInt16LE(versionNeeded());
  if (status == 0) status = stream.writeUInt16LE(0);  // general purpose flags
  if (status == 0) status = stream.writeUInt16LE(method_);
  if (status == 0) status = stream.writeUInt16LE(0);  // modification time
  if (status == 0) status = stream.writeUInt16LE(0);  // modification date
  if (status == 0) status = stream.writeUInt32LE(finalValues ? crc_ : 0);
  if (status == 0)
    status = stream.writeUInt32LE(finalValues ? static_cast<uint32_t>(compressedSize_) : 0);
  if (status == 0)
    status = stream.writeUInt32LE(finalValues ? static_cast<uint32_t>(uncompressedSize_) : 0);
  if (status == 0) status = stream.writeUInt16LE(static_cast<uint16_t>(nameLength));
  if (status == 0) status = stream.writeUInt16LE(0);  // extra field length
  if (central) {
    if (status == 0) status = stream.writeUInt16LE(0);  // file comment length
    if (status == 0) status = stream.writeUInt16LE(0);  // disk number start
    if (status == 0) status = stream.writeUInt16LE(internalAttributes());
    if (status == 0) status = stream.writeUInt32LE(kExternalAttributes);
    if (status == 0) status = stream.writeUInt32LE(static_cast<uint32_t>(localHeaderOffset_));
  }
  if (status == 0 && nameLength > 0) status = stream.write(name_->cString(), nameLength);
  return status;
}

uint16_t VKZipEntry::versionNeeded() const {
  return method_ == kVKZipMethodDeflated ? kVersionDeflated : kVersionStored;
}

int VKZipEntry::writeData(const void *bytes, int64_t length) {
  if (length <= 0) return 0;
  if (outputStream_ == nullptr) return -1;
  if (kept_) return keepData(bytes, length);
  if (!localHeaderWritten_) {
    if (int status = writeLocalHeader(); status != 0) return status;
  }
  uint64_t total = 0;
  if (!grownSize(uncompressedSize_, static_cast<uint64_t>(length), &total)) {
    return kVKZipStatusTooLarge;
  }
  if (method_ == kVKZipMethodDeflated && !compressor_) {
    if (int status = startCompressor(); status != 0) return status;
  }
  crc_ = updateCRC32(crc_, static_cast<const uint8_t *>(bytes), static_cast<size_t>(length));
  int status = 0;
  if (method_ == kVKZipMethodDeflated) {
    compressor_->next_in = static_cast<Bytef *>(const_cast<void *>(bytes));
    compressor_->avail_in = static_cast<uInt>(length);
    status = deflateInto(Z_NO_FLUSH);
  } else {
    status = outputStream_->write(bytes, length);
    if (status == 0) compressedSize_ += static_cast<uint64_t>(length);
  }
  if (status == 0) uncompressedSize_ = total;
  return status;
}

int VKZipEntry::keepData(const void *bytes, int64_t length) {
  uint64_t total = 0;
  if (!grownSize(uncompressedSize_, static_cast<uint64_t>(length), &total)) {
    return kVKZipStatusTooLarge;
  }
  if (!keptData_.append(static_cast<const uint8_t *>(bytes), static_cast<size_t>(length))) {
    return kVKStatusMemoryFull;
  }
  uncompressedSize_ = total;
  return 0;
}

uint8_t *VKZipEntry::keptRoom(int64_t *available) {
  if (available != nullptr) *available = 0;
  if (!kept_ || outputStream_ == nullptr) return nullptr;
  size_t room = 0;
  uint8_t *bytes = keptData_.room(&room);
  if (bytes != nullptr && available != nullptr) *available = static_cast<int64_t>(room);
  return bytes;
}

int VKZipEntry::commitKeptRoom(int64_t count) {
  if (count <= 0) return 0;
  size_t room = 0;
  if (!kept_ || outputStream_ == nullptr || keptData_.room(&room) == nullptr ||
      static_cast<uint64_t>(count) > room) {
    return -1;
  }
  uint64_t total = 0;
  if (!grownSize(uncompressedSize_, static_cast<uint64_t>(count), &total)) {
    return kVKZipStatusTooLarge;
  }
  keptData_.grow(static_cast<size_t>(count));
  uncompressedSize_ = total;
  return 0;
}

uint8_t *VKZipEntry::KeptBytes::room(size_t *available) {
  *available = 0;
  if (!pieces_.empty() && pieces_.back().size < pieces_.back().capacity) {
    Piece &last = pieces_.back();
    *available = last.capacity - last.size;
    return last.data + last.size;
  }
  const size_t capacity = pieces_.size() < 2
                              ? kFirstKeptPieceBytes
                              : std::min(pieces_.back().capacity * 2, kKeptPieceBytes);
  auto *data = static_cast<uint8_t *>(std::malloc(capacity));
  if (data == nullptr) return nullptr;
  if (capacity >= kPreparedKeptPieceBytes) VKPrepareDataBlockForWriting(data, capacity);
  try {
    pieces_.push_back(Piece{data, 0, capacity});
  } catch (const std::bad_alloc &) {
    std::free(data);
    return nullptr;
  }
  *available = capacity;
  return data;
}

void VKZipEntry::KeptBytes::grow(size_t count) {
  pieces_.back().size += count;
  size_ += count;
}

bool VKZipEntry::KeptBytes::append(const uint8_t *bytes, size_t count) {
  while (count > 0) {
    size_t available = 0;
    uint8_t *target = room(&available);
    if (target == nullptr) return false;
    const size_t taken = std::min(available, count);
    std::memcpy(target, bytes, taken);
    grow(taken);
    bytes += taken;
    count -= taken;
  }
  return true;
}

const uint8_t *VKZipEntry::KeptBytes::contiguous(size_t offset, size_t length,
                                                 std::vector<uint8_t> *scratch) const {
  static const uint8_t kNothing = 0;
  if (length == 0) return &kNothing;
  size_t start = 0;
  for (const Piece &piece : pieces_) {
    if (offset < start + piece.size) {
      if (offset + length <= start + piece.size) return piece.data + (offset - start);
      break;
    }
    start += piece.size;
  }
  try {
    scratch->resize(length);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  size_t copied = 0;
  visit(offset, length, [&](const uint8_t *bytes, size_t count) {
    std::memcpy(scratch->data() + copied, bytes, count);
    copied += count;
  });
  return scratch->data();
}

void VKZipEntry::KeptBytes::clear() {
  for (const Piece &piece : pieces_) std::free(piece.data);
  std::vector<Piece>().swap(pieces_);
  size_ = 0;
}

void VKZipEntry::KeptBytes::swap(KeptBytes &other) noexcept {
  pieces_.swap(other.pieces_);
  std::swap(size_, other.size_);
}

int VKZipEntry::streamKeptData() {
  if (!kept_) return 0;
  kept_ = false;
  KeptBytes kept;
  kept.swap(keptData_);
  uncompressedSize_ = 0;
  int status = 0;
  kept.visit(0, kept.size(), [&](const uint8_t *bytes, size_t count) {
    if (status == 0) status = writeData(bytes, static_cast<int64_t>(count));
  });
  return status;
}

int VKZipEntry::compressKept() {
  uint32_t crc = 0;
  keptData_.visit(0, keptData_.size(), [&](const uint8_t *bytes, size_t count) {
    crc = updateCRC32(crc, bytes, count);
  });
  crc_ = crc;
  if (method_ != kVKZipMethodDeflated) return 0;
  if (keptData_.empty()) return finish();
  if (int status = startCompressor(); status != 0) return status;
  // The pieces one after the other and then the finish: deflate's output
  // does not depend on how its input was divided between calls.
  int status = 0;
  keptData_.visit(0, keptData_.size(), [&](const uint8_t *bytes, size_t count) {
    if (status != 0) return;
    compressor_->next_in = const_cast<Bytef *>(bytes);
    compressor_->avail_in = static_cast<uInt>(count);
    status = deflateInto(Z_NO_FLUSH);
  });
  if (status == 0) status = finish();
  endCompressor();
  keptData_.clear();
  if (status == 0 && spillFile_ && !keptCompressed_.empty()) status = spillCompressed();
  // Kept until the entry is written: only the bytes made.
  if (spillFile_) {
    std::vector<uint8_t>().swap(keptCompressed_);
  } else {
    keptCompressed_.shrink_to_fit();
  }
  return status;
}

int64_t VKZipEntry::splitKeptData() {
  const auto length = static_cast<int64_t>(keptData_.size());
  if (method_ != kVKZipMethodDeflated || length <= kVKZipBlockedEntryBytes) return 0;
  const int64_t count = (length + kVKZipDeflateBlockBytes - 1) / kVKZipDeflateBlockBytes;
  try {
    keptBlocks_.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc &) {
    return 0;
  }
  for (int64_t index = 0; index < count; ++index) {
    keptBlocks_[static_cast<size_t>(index)].length =
        std::min(kVKZipDeflateBlockBytes, length - index * kVKZipDeflateBlockBytes);
  }
  return count;
}

int VKZipEntry::compressKeptBlock(int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= keptBlocks_.size()) return -1;
  DeflatedBlock &block = keptBlocks_[static_cast<size_t>(index)];
  const int64_t start = index * kVKZipDeflateBlockBytes;
  const bool last = static_cast<uint64_t>(index) + 1 == keptBlocks_.size();
  // The window before the block in one run (in place where a piece holds
  // it whole, as it does from the second block on).
  const int64_t window = std::min(start, kDeflateWindowBytes);
  std::vector<uint8_t> windowScratch;
  const uint8_t *windowStart =
      window > 0 ? keptData_.contiguous(static_cast<size_t>(start - window),
                                        static_cast<size_t>(window), &windowScratch)
                 : nullptr;
  if (window > 0 && windowStart == nullptr) return kVKStatusMemoryFull;
  const auto blockStart = static_cast<size_t>(start);
  const auto blockLength = static_cast<size_t>(block.length);
  uint32_t crc = 0;
  keptData_.visit(blockStart, blockLength, [&crc](const uint8_t *bytes, size_t count) {
    crc = updateCRC32(crc, bytes, count);
  });
  block.crc = crc;

  int status = Z_OK;
  std::unique_ptr<z_stream> stream = takeCompressor(&status);
  if (!stream) return status;
  // The window the whole stream would have had here, so that matches may
  // reach back into the block before.
  if (window > 0)
    status = deflateSetDictionary(stream.get(), windowStart, static_cast<uInt>(window));
  size_t size = deflateBound(stream.get(), static_cast<uLong>(block.length)) + 16;
  std::unique_ptr<uint8_t[]> output;
  if (status == Z_OK && !growBlockOutput(&output, size, 0)) status = kVKStatusMemoryFull;
  stream->next_out = output.get();
  stream->avail_out = static_cast<uInt>(size);
  // Deflates the input given with the flush mode, the room growing when it
  // runs out: until the input is taken (and, for a sync flush, its bytes
  // are out), or the stream has ended for Z_FINISH.
  auto run = [&](int flush) {
    while (status == Z_OK) {
      const int result = deflate(stream.get(), flush);
      if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
        status = result;
        return;
      }
      if (flush == Z_FINISH ? result == Z_STREAM_END
                            : stream->avail_in == 0 && stream->avail_out != 0) {
        return;
      }
      const size_t used = size - stream->avail_out;
      if (!growBlockOutput(&output, size + kBlockOutputGrowth, used)) {
        status = kVKStatusMemoryFull;
        return;
      }
      size += kBlockOutputGrowth;
      stream->next_out = output.get() + used;
      stream->avail_out = static_cast<uInt>(size - used);
    }
  };
  // The block's pieces one after the other (deflate's output does not
  // depend on how its input was divided between calls), then a sync flush,
  // which ends a block on a byte boundary with the stream still open so
  // that the next block's bytes can follow it directly; the last block
  // finishes the stream.
  keptData_.visit(blockStart, blockLength, [&](const uint8_t *bytes, size_t count) {
    stream->next_in = const_cast<Bytef *>(bytes);
    stream->avail_in = static_cast<uInt>(count);
    run(Z_NO_FLUSH);
  });
  stream->next_in = Z_NULL;
  stream->avail_in = 0;
  run(last ? Z_FINISH : Z_SYNC_FLUSH);
  const size_t produced = size - stream->avail_out;
  // Kept for the thread's next block or entry: a reset stream reuses memory
  // already touched where a new one would clear and fault in fresh pages.
  returnCompressor(std::move(stream));
  if (status != Z_OK) return status;
  // Kept until the entry is written: in the scratch file when the entry has
  // one and it takes them, else in memory, only the bytes made.
  block.compressedLength = static_cast<int64_t>(produced);
  if (spillFile_ && produced > 0) {
    block.spilledOffset = spillFile_->store(output.get(), block.compressedLength, false);
  }
  if (block.spilledOffset < 0) {
    try {
      block.compressed.assign(output.get(), output.get() + produced);
    } catch (const std::bad_alloc &) {
      return kVKStatusMemoryFull;
    }
  }
  return Z_OK;
}

bool VKZipEntry::sumKeptBlocks() {
  uint64_t compressed = 0;
  uint32_t crc = 0;
  for (const DeflatedBlock &block : keptBlocks_) {
    compressed += static_cast<uint64_t>(block.compressedLength);
    crc = static_cast<uint32_t>(crc32_combine(crc, block.crc, static_cast<z_off_t>(block.length)));
  }
  if (compressed >= kFieldLimit) return false;
  compressedSize_ = compressed;
  crc_ = crc;
  return true;
}

int VKZipEntry::writeKept() {
  if (outputStream_ == nullptr) return -1;
  // Everything the header holds is known by now: it is written with its
  // final values, which is what patching it after the data would give.
  if (!keptBlocks_.empty()) {
    const bool fits = sumKeptBlocks();
    int status = writeLocalHeaderWith(fits);
    if (status == 0 && !fits) status = kVKZipStatusTooLarge;
    for (const DeflatedBlock &block : keptBlocks_) {
      if (status != 0) break;
      status = block.spilledOffset >= 0
                   ? writeSpilled(block.spilledOffset, block.compressedLength)
                   : outputStream_->write(block.compressed.data(), block.compressedLength);
    }
    std::vector<DeflatedBlock>().swap(keptBlocks_);
    keptData_.clear();
    spillFile_ = VKRef<VKSpillFile>();
    return status;
  }
  const bool deflated = method_ == kVKZipMethodDeflated;
  if (!deflated) compressedSize_ = keptData_.size();
  int status = writeLocalHeaderWith(true);
  if (deflated) {
    for (const SpilledPiece &piece : spilledPieces_) {
      if (status != 0) break;
      status = piece.offset >= 0 ? writeSpilled(piece.offset, piece.length)
                                 : outputStream_->write(piece.kept.data(), piece.length);
    }
    if (status == 0 && !keptCompressed_.empty()) {
      status = outputStream_->write(keptCompressed_.data(),
                                    static_cast<int64_t>(keptCompressed_.size()));
    }
  } else {
    keptData_.visit(0, keptData_.size(), [&](const uint8_t *bytes, size_t count) {
      if (status == 0) status = outputStream_->write(bytes, static_cast<int64_t>(count));
    });
  }
  keptData_.clear();
  std::vector<uint8_t>().swap(keptCompressed_);
  std::vector<SpilledPiece>().swap(spilledPieces_);
  spillFile_ = VKRef<VKSpillFile>();
  return status;
}

int VKZipEntry::finish() {
  int status = 0;
  if (method_ == kVKZipMethodDeflated && compressor_) {
    compressor_->next_in = nullptr;
    compressor_->avail_in = 0;
    status = deflateInto(Z_FINISH);
  } else if (method_ == kVKZipMethodDeflated && uncompressedSize_ == 0) {
    // A deflated entry without data has no compressed bytes at all, which
    // unzip rejects as invalid deflate data: it is written as stored, and
    // patchLocalHeader corrects the method in the local header.
    method_ = kVKZipMethodStored;
  }
  endCompressor();
  return status;
}

int VKZipEntry::patchLocalHeader() {
  if (outputStream_ == nullptr) return -1;
  VKOutputStream &stream = *outputStream_;
  int64_t position = 0;
  int status = stream.getPosition(&position);
  // From the version needed on: the method can have changed (see finish).
  if (status == 0)
    status = stream.seek(static_cast<int64_t>(localHeaderOffset_) + kLocalHeaderVersionOffset);
  if (status == 0) status = stream.writeUInt16LE(versionNeeded());
  if (status == 0) status = stream.writeUInt16LE(0);  // general purpose flags
  if (status == 0) status = stream.writeUInt16LE(method_);
  if (status == 0) status = stream.writeUInt16LE(0);  // modification time
  if (status == 0) status = stream.writeUInt16LE(0);  // modification date
  if (status == 0) status = stream.writeUInt32LE(crc_);
  if (status == 0) status = stream.writeUInt32LE(static_cast<uint32_t>(compressedSize_));
  if (status == 0) status = stream.writeUInt32LE(static_cast<uint32_t>(uncompressedSize_));
  if (status == 0 && centralHeaderOffset_ != 0) {
    status = stream.seek(static_cast<int64_t>(centralHeaderOffset_));
    if (status == 0) status = writeCentralHeader();
  }
  if (status == 0) status = stream.seek(position);
  return status;
}

int VKZipEntry::startCompressor() {
  int status = Z_OK;
  std::unique_ptr<z_stream> stream = takeCompressor(&status);
  if (!stream) return status;
  outputBuffer_ = std::move(spareCompressor.buffer);
  if (!outputBuffer_) outputBuffer_.reset(new (std::nothrow) uint8_t[kOutputBufferSize]);
  if (!outputBuffer_) {
    returnCompressor(std::move(stream));
    return Z_MEM_ERROR;
  }
  compressor_ = std::move(stream);
  return Z_OK;
}

int VKZipEntry::deflateInto(int flush) {
  for (;;) {
    compressor_->next_out = outputBuffer_.get();
    compressor_->avail_out = static_cast<uInt>(kOutputBufferSize);
    const int result = deflate(compressor_.get(), flush);
    // Z_BUF_ERROR only says that this call could make no progress: all input
    // was taken and nothing was pending.
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return result;
    const int64_t produced = kOutputBufferSize - compressor_->avail_out;
    if (produced > 0) {
      if (int status = writeCompressed(produced); status != 0) return status;
    }
    if (flush == Z_FINISH) {
      if (result == Z_STREAM_END) return 0;
      if (result != Z_OK) return result;
    } else if (result == Z_BUF_ERROR || compressor_->avail_out != 0) {
      return 0;
    }
  }
}

int VKZipEntry::writeCompressed(int64_t count) {
  if (compressedSize_ + static_cast<uint64_t>(count) >= kFieldLimit) return kVKZipStatusTooLarge;
  if (kept_) {
    if (spillFile_ && !keptCompressed_.empty() &&
        static_cast<int64_t>(keptCompressed_.size()) + count > kVKZipSpilledPieceBytes) {
      if (int status = spillCompressed(); status != 0) return status;
    }
    try {
      keptCompressed_.insert(keptCompressed_.end(), outputBuffer_.get(),
                             outputBuffer_.get() + count);
    } catch (const std::bad_alloc &) {
      return kVKStatusMemoryFull;
    }
    compressedSize_ += static_cast<uint64_t>(count);
    return 0;
  }
  const int status = outputStream_->write(outputBuffer_.get(), count);
  if (status == 0) compressedSize_ += static_cast<uint64_t>(count);
  return status;
}

int VKZipEntry::spillCompressed() {
  const auto length = static_cast<int64_t>(keptCompressed_.size());
  SpilledPiece piece;
  piece.length = length;
  piece.offset = spillFile_->store(keptCompressed_.data(), length, false);
  // Refused by the file (full, failing): the bytes wait in memory instead.
  if (piece.offset < 0) {
    piece.kept.swap(keptCompressed_);
    piece.kept.shrink_to_fit();
  }
  try {
    spilledPieces_.push_back(std::move(piece));
  } catch (const std::bad_alloc &) {
    return kVKStatusMemoryFull;
  }
  // The room stays for the next piece.
  keptCompressed_.clear();
  return 0;
}

int VKZipEntry::writeSpilled(int64_t offset, int64_t length) {
  for (int64_t at = 0; at < length; at += kVKZipSpilledPieceBytes) {
    const int64_t count = std::min(kVKZipSpilledPieceBytes, length - at);
    VKRef<VKData> bytes = VKRef<VKData>::adopt(spillFile_->load(offset + at, count));
    if (!bytes || bytes->length() < count) return kVKZipStatusScratchUnreadable;
    if (int status = outputStream_->write(bytes->bytes(), count); status != 0) return status;
  }
  return 0;
}

void VKZipEntry::endCompressor() {
  if (compressor_ && outputBuffer_ && !spareCompressor.stream) {
    spareCompressor.stream = std::move(compressor_);
    spareCompressor.buffer = std::move(outputBuffer_);
    return;
  }
  if (compressor_) deflateEnd(compressor_.get());
  compressor_.reset();
  outputBuffer_.reset();
}
