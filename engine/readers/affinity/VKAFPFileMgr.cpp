/*
 * Unpacks an Affinity container into its header, its file table and the document data, which is
 * stored either plain or as a zstd frame after a "#Fil" signature. The AFPFileMgr constructor does
 * this in a fixed order: the header gives the table position and the kind, the table header helps
 * to size plain data, and the data comes last. VKAFPReadFilBlock also works alone on a block at a
 * given position. Data sizes are held to what the stream contains and decoded output to a limit,
 * so a wrong size in the file cannot ask for unlimited memory.
 */
#include "engine/readers/affinity/VKAFPFileMgr.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/bytes/VKZstd.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentError.h"
#include "engine/readers/affinity/VKAFPTagTable.h"

// Upper limit for decoded data, 1 GiB by default. It is read anew for each block, so a changed
// value applies to later reads.
int64_t gAffinityMaxDataBytes = int64_t{1} << 30;

namespace {

constexpr int64_t kFirstPartBytes = 512;
// Smallest limit of the expansion rule, so that small blocks of repetitive
// data still decode.
constexpr int64_t kExpansionFloor = int64_t{1} << 20;
// A zstd frame begins with the bytes 28 B5 2F FD; only the first is compared, and the decoder
// judges the rest.
constexpr uint8_t kZstdFirstByte = 0x28;
constexpr uint32_t kFilSignature = 0x6C694623u;  // "#Fil" in reading order

// Reads up to count bytes at the stream's position into destination, the
// rest zero; the number read.
int64_t readInto(VKInputStream *stream, void *destination, int64_t count) {
  int64_t got = 0;
  std::memset(destination, 0, static_cast<size_t>(count));
  stream->read(destination, count, &got);
  return std::max<int64_t>(got, 0);
}

// Past the end of the stream the missing bytes count as zero: with only 01 02 left the result is
// 0x0201.
uint32_t readWord(VKInputStream *stream) {
  uint8_t bytes[4] = {};
  readInto(stream, bytes, 4);
  return VKLoadLE32(bytes);
}

// The most a block of the given stored size may decode to.
int64_t decodedLimit(int64_t storedBytes) {
  // Dividing first keeps the product from overflowing. The floor then lifts small results to 1
  // MiB, and the global maximum is applied last, so it wins even when set below the floor.
  const int64_t byRatio =
      storedBytes > INT64_MAX / kVKAFPMaxExpansion ? INT64_MAX : storedBytes * kVKAFPMaxExpansion;
  return std::min(gAffinityMaxDataBytes, std::max(byRatio, kExpansionFloor));
}

// Decodes chunk by chunk until the input, the frame or the limit ends. Damaged input keeps what
// was decoded before it, so the result can be partial or empty; null means that no decoder was
// ready or memory ran out. cutShort is only ever set to true, so the caller has to initialise it.
VKData *decodeZstd(VKInputStream *stream, int64_t sizeHint, bool firstPartOnly, int64_t limit,
                   bool *cutShort) {
  VKZstdDecoder decoder;
  if (!decoder.isReady()) return nullptr;
  const int64_t inSize = VKZstdDecoder::inputChunkSize();
  const int64_t outSize = VKZstdDecoder::outputChunkSize();
  auto input = std::make_unique<uint8_t[]>(static_cast<size_t>(inSize));
  auto output = std::make_unique<uint8_t[]>(static_cast<size_t>(outSize));
  // The hint only chooses the starting capacity; the output is bounded by the limit.
  const int64_t capacity = sizeHint > 0 ? std::min(sizeHint, limit) : inSize;
  auto result = VKRef<VKData>::adopt(new VKData(1, 0, capacity, inSize, false));
  bool done = false;
  while (!done) {
    const int64_t got = readInto(stream, input.get(), inSize);
    if (got == 0) break;
    int64_t inputPosition = 0;
    while (inputPosition < got) {
      int64_t produced = 0;
      const VKZstdStep step =
          decoder.decode(input.get(), got, &inputPosition, output.get(), outSize, &produced);
      if (step == VKZstdStep::damaged) {
        done = true;
        break;
      }
      if (produced > 0) {
        // With a limit of 100 and 90 bytes held, a step of 20 is trimmed to 10, appended and
        // marked as cut. Output that ends exactly at the limit does not count as cut.
        if (result->length() + produced > limit) {
          produced = limit - result->length();
          if (cutShort != nullptr) *cutShort = true;
          done = true;
        }
        if (produced > 0) {
          void *slot = result->appendElements(produced, false);
          if (slot == nullptr) {
            result = VKRef<VKData>();
            done = true;
            break;
          }
          std::memcpy(slot, output.get(), static_cast<size_t>(produced));
        }
        // The break leaves only the inner loop, so done must be set to end the outer one too. For
        // a first part, one output chunk is enough.
        if (done || firstPartOnly) {
          done = true;
          break;
        }
      }
      // A finished frame with input left over: nothing more to decode.
      if (step == VKZstdStep::frameEnded && produced == 0) {
        done = true;
        break;
      }
    }
  }
  if (!result) return nullptr;
  // The local reference gives up its hold on return, so this extra one is what the caller receives
  // and must release or adopt.
  result->retain();
  return result.get();
}

}  // namespace

// Returns a block the caller owns, or null when the signature or the first body bytes do not
// match. For compressed data sizeHint is a mere guess, but for plain data it is the number of
// bytes to read, so 0 yields null there unless only the first part is wanted. Once the arguments
// are accepted, every way out rewinds the stream.
VKData *VKAFPReadFilBlock(VKInputStream *stream, int64_t position, int64_t sizeHint,
                          bool firstPartOnly, bool *cutShort) {
  if (stream == nullptr || position < 0) return nullptr;
  const int64_t length = stream->length();
  // Eight bytes are the signature and the four that tell how the body is stored.
  if (stream->seek(position) != 0 || position > length - 8) {
    stream->seek(0);
    return nullptr;
  }
  if (readWord(stream) != kFilSignature) {
    stream->seek(0);
    return nullptr;
  }
  uint8_t body[4] = {};
  readInto(stream, body, 4);
  // What the stream can hold after "#Fil": every size is held to it.
  const int64_t stored = length - (position + 4);
  VKData *data = nullptr;
  if (body[0] == kZstdFirstByte) {
    // The test above consumed the first four bytes of the frame, and the decoder needs them.
    stream->seek(position + 4);
    const int64_t hint = std::clamp<int64_t>(sizeHint, 0, stored);
    data = decodeZstd(stream, hint, firstPartOnly, decodedLimit(stored), cutShort);
  } else if (VKLoadLE32(body) == kVKAFPDataMark) {
    // The data keeps its mark, as the plain data of the container does.
    const int64_t wanted = firstPartOnly ? kFirstPartBytes : sizeHint;
    // For a block at 72 in a stream of 1000 bytes, 924 can follow the signature, so a request for
    // 5000 becomes 924.
    const int64_t count = std::clamp<int64_t>(wanted, 0, stored);
    if (count > 0) {
      stream->seek(position + 4);
      data = new VKData(1, 0, count, 0, false);
      void *slot = data->appendElements(count, false);
      if (slot == nullptr) {
        data->release();
        data = nullptr;
      } else {
        const int64_t got = readInto(stream, slot, count);
        // A short read shrinks the block to the bytes that arrived, so no zero padding passes for
        // data.
        data->setCount(got);
      }
    }
  }
  stream->seek(0);
  return data;
}

namespace vkReader {

AFPFileMgr *AFPFileMgr::create(VKDocument *owner, VKInputStream *stream) {
  // The constructor uses the stream without a check, so null has to stop here.
  if (stream == nullptr) return nullptr;
  return new AFPFileMgr(owner, stream);
}

uint32_t AFPFileMgr::kind() const { return VKLoadLE32(header_ + 8); }

// The stored word is unsigned; from 0x80000000 on it turns negative here, and the table reader
// rejects it.
int32_t AFPFileMgr::tablePosition() const { return static_cast<int32_t>(VKLoadLE32(header_ + 16)); }

AFPFileMgr::AFPFileMgr(VKDocument *owner, VKInputStream *stream)
    : owner_(owner), stream_(VKRef<VKInputStream>::retain(stream)) {
  streamLength_ = stream_->length();
  stream_->seek(0);
  readInto(stream_.get(), header_, kVKAFPHeaderLength);
  VKAFPReadFileTable(this);
  filPosition_ = kVKAFPFilPosition;
  const int64_t table = tablePosition();
  const int64_t available = streamLength_ - (filPosition_ + 4);
  if (VKLoadLE32(header_ + 76) == kVKAFPDataMark || kind() == VKAFPTag("Clip")) {
    // Stored plain from offset 76, so the data begins with the data mark.
    int64_t size = table - kVKAFPHeaderLength;
    // Takes the larger of the gap between header and table and the size in the table header, which
    // is why the table is read first.
    size = std::max<int64_t>(size, VKLoadLE32(tableHeader_ + 28));
    // The inner maximum matters for very short files: std::clamp requires an upper bound that is
    // not below the lower one.
    size = std::clamp<int64_t>(size, 0, std::max<int64_t>(available, 0));
    if (size > 0) {
      auto data = VKRef<VKData>::adopt(new VKData(1, 0, size, 0, false));
      if (void *slot = data->appendElements(size, false)) {
        stream_->seek(filPosition_ + 4);
        data->setCount(readInto(stream_.get(), slot, size));
        data_ = data;
      }
    }
  } else {
    bool cut = false;
    data_ = VKRef<VKData>::adopt(
        VKAFPReadFilBlock(stream_.get(), filPosition_, table - 76, false, &cut));
    cutShort_ = cut;
    // Cut data is still used, so this is a warning and not a failure. Without an owner, cutShort_
    // is the only sign of it.
    if (cut && owner_ != nullptr) {
      VKAddDocumentError(owner_, kVKDocumentErrorRead, kVKDocumentErrorWarn, 0,
                         "The document data is larger than the reader's limit; it was cut there.");
    }
  }
  if (data_) data_->setByteOrder(0x4949);
  stream_->seek(0);
}

// Returns 0 in every case. A table position outside the stream shows only as a zeroed table
// header, with the entries left as they were.
int32_t VKAFPReadFileTable(AFPFileMgr *manager) {
  VKInputStream *stream = manager->stream_.get();
  const int64_t length = manager->streamLength_;
  const int64_t table = manager->tablePosition();
  std::memset(manager->tableHeader_, 0, sizeof manager->tableHeader_);
  if (table < 0 || table >= length) return 0;
  stream->seek(table);
  readInto(stream, manager->tableHeader_, kVKAFPTableHeaderLength);
  const int64_t redirect = VKLoadLE32(manager->tableHeader_ + 4);
  // The redirect is followed once; the same word in the second header is not looked at.
  if (redirect != 0) {
    if (redirect >= length) return 0;
    stream->seek(redirect);
    readInto(stream, manager->tableHeader_, kVKAFPTableHeaderLength);
  }
  const bool fourth = std::memcmp(manager->tableHeader_, "#FT4", 4) == 0;
  const int64_t count = VKLoadLE32(manager->tableHeader_ + 44);
  const int64_t end = stream->position() + VKLoadLE32(manager->tableHeader_ + 52);
  auto &entries = manager->entries_;
  entries.clear();
  auto read32 = [stream]() { return readWord(stream); };
  // The count comes from the file and may be far too large, so the table's end and the stream's
  // end stop the loop as well. The end is tested only between entries, so the last one may run
  // past it and have its missing bytes read as zeros.
  while (static_cast<int64_t>(entries.size()) < count && stream->position() < end &&
         !stream->atEnd()) {
    VKAFPFileTableEntry entry;
    for (uint32_t &value : entry.values) value = read32();
    entry.byteValue = stream->readByte();
    entry.value = read32();
    entry.extra = fourth ? read32() : 0;
    uint8_t size[2] = {};
    readInto(stream, size, 2);
    entry.nameLength = VKLoadLE16(size);
    // One byte is kept for the terminator. If the buffer held 256 bytes, a name of 300 would keep
    // 255 and skip 45, so that the next field is still read from its right place; nameLength keeps
    // the stored 300.
    const int64_t kept = std::min<int64_t>(entry.nameLength, sizeof entry.name - 1);
    readInto(stream, entry.name, kept);
    entry.name[kept] = 0;
    if (entry.nameLength > kept) stream->skip(entry.nameLength - kept);
    entry.lastValue = read32();
    entry.lastByte = stream->readByte();
    entries.push_back(entry);
  }
  return 0;
}

}  // namespace vkReader
