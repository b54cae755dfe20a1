// Data records: a length and that many bytes through the block chain,
// enciphered from format 1280 (libraries excepted) and possibly compressed
// from format 1792.

#include <algorithm>
#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/bytes/VKInflate.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/readers/quark/QuarkFileMgr.h"

namespace vkReader {

namespace {

bool isZlibMarker(const uint8_t *bytes) {
  return bytes[0] == 0x78 && (bytes[1] == 0x9C || bytes[1] == 0x01);
}

bool isByteOrderMark(const uint8_t *bytes) {
  return (bytes[0] == 'M' && bytes[1] == 'M') || (bytes[0] == 'I' && bytes[1] == 'I');
}

VKData *newByteData(int64_t count) { return new VKData(1, count, 0, 64, true); }

}  // namespace

// Inflates the source's raw deflate bytes (no zlib header or checksum) onto
// its output through the engine's one zlib wrapper, VKInflateAppend, instead
// of a byte-at-a-time inflater of its own: the inflate state with its input
// and output windows (VKQuarkInflateOpen; opened, fed with Z_SYNC_FLUSH and
// ended there) is that wrapper's, so this reader keeps none of its own. Unlike the older readers
// it stops at the expected size (at most 256 MiB), so that a small damaged or
// hostile record cannot fill the memory. 0 when at least one byte came out (a
// damaged stream keeps what came out before the damage), -1 when none, -5
// when no inflater could be made.
int32_t VKQuarkInflate(VKQuarkInflateSource *source) {
  int64_t produced = 0;
  VKInflateStatus status = VKInflateStatus::truncated;
  if (source->length > 0)
    status = VKInflateAppend(source->bytes, source->length, VKInflateFormat::raw, source->expected,
                             source->output, &produced);
  source->position += produced;
  if (produced > 0) return 0;
  return status == VKInflateStatus::noMemory ? -5 : -1;
}

int32_t VKQuarkReadEncipheredLength(QuarkFileMgr *manager) {
  uint8_t bytes[8] = {};
  manager->readBytes(bytes, 8);
  uint32_t left = 0;
  uint32_t right = 0;
  std::memcpy(&left, bytes, 4);
  std::memcpy(&right, bytes + 4, 4);
  if (left != 0 && right != 0)
    VKQuarkCipherDecryptBlock(&manager->cipherState, &left, &right,
                              manager->byteOrder != kVKQuarkLittleEndian);
  int32_t length = 0;
  std::memcpy(&length, &left, 4);
  return length;
}

int32_t QuarkFileMgr::readRecordLength() {
  int32_t length = 0;
  if (recordsEnciphered != 0) {
    length = VKQuarkReadEncipheredLength(this);
  } else {
    uint8_t bytes[4] = {};
    readBytes(bytes, 4);
    std::memcpy(&length, bytes, 4);
  }
  swaps.swap32(&length);
  return length;
}

void QuarkFileMgr::readRecordBytesDirect(uint8_t *buffer, int64_t count) {
  std::memset(buffer, 0, static_cast<size_t>(count));
  VKInputStream *stream = stream_.get();
  if (stream == nullptr) return;
  int64_t done = std::min<int64_t>(count, static_cast<int64_t>(compressedRunBlocks) * 1024 - 10);
  int64_t got = 0;
  if (done > 0 && stream->seek(filePosition) == 0) stream->read(buffer, done, &got);
  if (done < 0) done = 0;
  while (done < count) {
    int32_t link = 0;
    stream->read(&link, 4, &got);
    if (got < 4) return;
    swaps.swap32(&link);
    if (link == 0) return;
    int64_t piece = 1020;
    if (link < 0) {
      const int64_t block = -static_cast<int64_t>(link);
      if (stream->seek((block - 1) * 1024) != 0) return;
      int16_t width = 0;
      stream->read(&width, 2, &got);
      swaps.swap16(&width);
      piece = static_cast<int64_t>(width) * 1024 - 6;
    } else if (stream->seek((static_cast<int64_t>(link) - 1) * 1024) != 0) {
      return;
    }
    piece = std::min(piece, count - done);
    if (piece < 1) {
      reportProblem("Zip Block");
      return;
    }
    stream->read(buffer + done, piece, &got);
    done += piece;
  }
}

void QuarkFileMgr::readDataRecord(VKData **out) {
  if (out != nullptr) *out = nullptr;
  int64_t size = readRecordLength();
  int64_t cap = recordsEnciphered != 0 ? (size + 7) / 8 * 8 : size;
  // No record holds more bytes than the file itself: a longer length is
  // damage, and reading it would allocate that much only to fill it with
  // zeros past the end. It is refused like one above the 256 MiB bound.
  if (cap < 0 || cap > kMaxRecordSize || cap > fileLength) {
    reportProblem("Data Size");
    cap = 0;
    size = 0;
  }
  if (out == nullptr) {
    // A compressed run is read straight from the stream without moving the
    // block reader (below), so skipping one leaves the block reader alone
    // too: walking its bytes through the block chain would follow links the
    // run does not have.
    if (compressedRunBlocks == 0) readBytes(nullptr, cap);
    return;
  }
  VKData *record = newByteData(cap);
  *out = record;
  if (cap == 0) return;
  uint8_t *bytes = record->bytes();
  if (compressedRunBlocks != 0) {
    readRecordBytesDirect(bytes, cap);
  } else {
    readBytes(bytes, cap);
  }
  if (recordsEnciphered != 0)
    VKQuarkDecipherBuffer(&cipherState, bytes, cap, byteOrder != kVKQuarkLittleEndian);
  const bool compressed = formatVersion >= 1792 && size >= 2 && isZlibMarker(bytes);
  if (size >= 4 && isZlibMarker(bytes + 2)) reportProblem("Zip Marker");
  if (cap != size) record->setCount(size);
  if (!compressed) return;

  if (size <= 16) {
    if (size == 4 || size >= 8) return;
    reportProblem("Zip Marker Length");
    record->setCount(0);
    return;
  }
  int64_t trailer = size - 16;
  if (!isByteOrderMark(bytes + trailer)) {
    if (size != 108) reportProblem("Zip Platform");
    int64_t found = -1;
    for (int64_t back = 1; back <= 4 && found < 0; ++back) {
      if (trailer - back >= 2 && isByteOrderMark(bytes + trailer - back)) found = back;
    }
    if (found > 0) {
      trailer -= found;
      size -= found;
    } else {
      uint16_t word = 0;
      std::memcpy(&word, bytes + trailer + 2, 2);
      if (word == 0) return;
    }
  }
  const bool trailerLittle = bytes[trailer] == 'I';
  int64_t expected =
      static_cast<int32_t>(VKLoad32(bytes + trailer + 8, VKByteOrderLittleIf(trailerLittle)));
  if (expected <= 0 || expected > kMaxRecordSize) {
    reportProblem("Zip Data Size");
    expected = kMaxRecordSize;
  }
  VKData *inflated = new VKData(1, 0, 65536, 65536, false);
  VKQuarkInflateSource source{size - 18, bytes + 2, expected, inflated, 0};
  if (VKQuarkInflate(&source) == 0) {
    record->release();
    *out = inflated;
    return;
  }
  inflated->release();
  record->setCount(0);
}

void QuarkFileMgr::readRawDataRecord(VKData **out) {
  const int32_t enciphered = recordsEnciphered;
  recordsEnciphered = 0;
  readDataRecord(out);
  recordsEnciphered = enciphered;
}

void QuarkFileMgr::readCompressedRunRecord(VKData **out) {
  if (formatVersion < 1792) {
    readRawDataRecord(out);
    return;
  }
  const Place start = place();
  uint8_t head[8] = {};
  readBytes(head, 8);
  int16_t width = 0;
  std::memcpy(&width, head, 2);
  swaps.swap16(&width);
  returnTo(start);
  if (isZlibMarker(head + 6)) {
    // The run length stands in front of the record's length.
    readBytes(nullptr, 2);
    // A run of no or negative length is damage: the record is then read
    // through the block chain like any other.
    compressedRunBlocks = width > 0 ? width : 0;
  }
  readRawDataRecord(out);
  compressedRunBlocks = 0;
}

void QuarkFileMgr::readPreviewRecord(VKData **out) {
  if (formatVersion < 1792) {
    readRawDataRecord(out);
    return;
  }
  const Place start = place();
  uint8_t head[8] = {};
  readBytes(head, 8);
  returnTo(start);
  int16_t marker = 0;
  std::memcpy(&marker, head + 6, 2);
  readBytes(nullptr, marker == -25480 || marker == 376 ? 6 : 8);
  readRawDataRecord(out);
}

}  // namespace vkReader
