/*
 * Reads bytes, numbers, strings and data blocks from a file or from memory through one interface.
 * A file stream works on stdio until bufferWholeFile puts its contents into memory_; from then on
 * the memory branches serve it, though the file stays open until destruction. In memory position_
 * is the real position, while for a file the stdio offset is, and position() copies it into
 * position_. Multi-byte readers come in two families: one uses the stream's byteOrder_ and goes
 * through read, the other takes an order as argument and goes through readByte.
 */
#include "engine/foundation/io/VKInputStream.h"

#include <bit>
#include <cstring>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "platform/FileSystem.h"

namespace {

// Files of this size and more stay file streams.
constexpr int64_t kMemoryLimit = int64_t{1} << 32;
constexpr int64_t kDataGrowStep = 64;

// Bytes 12 34 56 78 (hex) give 0x12345678 in big-endian order and 0x78563412 in little-endian
// order. The byte bound for the top eight bits is made unsigned first, since as an int its shift
// could reach the sign bit.
uint32_t wordFrom(const uint8_t bytes[4], bool littleEndian) {
  return littleEndian
             ? bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24
             : static_cast<uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
}

// Takes the halves in the order they were read; a little-endian stream holds the low half first.
int64_t joinHalves(uint32_t first, uint32_t second, bool littleEndian) {
  const uint64_t high = littleEndian ? second : first;
  const uint64_t low = littleEndian ? first : second;
  return static_cast<int64_t>(high << 32 | low);
}

}  // namespace

VKInputStream::VKInputStream(VKFilePath *path) : filePath_(VKRef<VKFilePath>::retain(path)) {
  setKind(kVKObjectKindInputStream);
  const char *name = path != nullptr ? path->UTF8String() : nullptr;
  bool isDirectory = false;
  // Directories are ruled out before opening, because on Linux fopen can open one for reading and
  // only the later reads fail.
  if (name != nullptr && ardix::platform::ItemExists(name, &isDirectory) && !isDirectory) {
    file_ = std::fopen(name, "rb");
  }
  if (file_ == nullptr) {
    setStatus(-1);
    return;
  }
  // Measures the file now, because read uses length_ directly when it runs short.
  length();
}

VKInputStream::VKInputStream(const void *bytes, int64_t count, uint16_t byteOrder)
    : byteOrder_(byteOrder) {
  setKind(kVKObjectKindInputStream);
  // A null pointer or a count of 0 or less gives an empty block, so the stream still has a memory_
  // to work on.
  memory_ = VKRef<VKData>::adopt(new VKData(bytes, count > 0 && bytes != nullptr ? count : 0));
  memory_->setByteOrder(byteOrder);
}

VKInputStream::~VKInputStream() {
  if (file_ != nullptr) std::fclose(file_);
}

// Running short is not an error: the result is still 0, and the caller learns of it from outCount
// or the end flag. Only a stream with neither memory nor file gives -1.
int VKInputStream::read(void *destination, int64_t n, int64_t *outCount) {
  setStatus(0);
  if (outCount != nullptr) *outCount = 0;
  if (n <= 0) return 0;
  if (isInMemory()) {
    const int64_t available = memory_->length() - position_;
    const int64_t count = available < n ? (available > 0 ? available : 0) : n;
    if (count > 0)
      std::memcpy(destination, memory_->bytes() + position_, static_cast<size_t>(count));
    position_ += count;
    if (outCount != nullptr) *outCount = count;
    if (count < n) {
      position_ = memory_->length();
      endFlag_ = true;
    }
    return 0;
  }
  if (file_ == nullptr) {
    setStatus(-1);
    return -1;
  }
  const int64_t count =
      static_cast<int64_t>(std::fread(destination, 1, static_cast<size_t>(n), file_));
  position_ += count;
  if (outCount != nullptr) *outCount = count;
  if (count < n) {
    position_ = length_;
    endFlag_ = true;
  }
  return 0;
}

// Unlike position(), this sets the status and leaves position_ alone.
int VKInputStream::getPosition(int64_t *position) {
  setStatus(0);
  if (isInMemory()) {
    if (position != nullptr) *position = position_;
    return 0;
  }
  const int64_t current = file_ != nullptr ? ftello(file_) : -1;
  if (current < 0) {
    setStatus(-1);
    return -1;
  }
  if (position != nullptr) *position = current;
  return 0;
}

int64_t VKInputStream::position() {
  if (isInMemory()) return position_;
  if (file_ == nullptr) return -1;
  const int64_t current = ftello(file_);
  if (current >= 0) position_ = current;
  return current;
}

// An offset equal to the length is valid. Anything outside fails but still moves to the end: in a
// stream of 10 bytes, seek(10) succeeds, while seek(11) and seek(-1) return -1 with the position
// at 10.
int VKInputStream::seek(int64_t offset) {
  setStatus(0);
  if (isInMemory()) {
    if (offset < 0 || offset > memory_->length()) {
      position_ = memory_->length();
      setStatus(-1);
      return -1;
    }
    position_ = offset;
    return 0;
  }
  if (file_ == nullptr) {
    setStatus(-1);
    return -1;
  }
  const int64_t total = length();
  if (offset < 0 || offset > total) {
    position_ = total;
    fseeko(file_, total, SEEK_SET);
    setStatus(-1);
    return -1;
  }
  position_ = offset;
  const int result = fseeko(file_, offset, SEEK_SET) == 0 ? 0 : -1;
  setStatus(result);
  return result;
}

int64_t VKInputStream::length() {
  // 0 doubles as "not measured yet", so an empty stream is measured again on each call.
  if (length_ != 0) return length_;
  if (isInMemory()) {
    length_ = memory_->length();
  } else if (file_ != nullptr) {
    const int64_t current = ftello(file_);
    if (current >= 0 && fseeko(file_, 0, SEEK_END) == 0) {
      const int64_t end = ftello(file_);
      // Measuring moved the file offset to the end; the caller's reading position has to be put
      // back.
      fseeko(file_, current, SEEK_SET);
      length_ = end > 0 ? end : 0;
    }
  } else {
    setStatus(-1);
  }
  return length_;
}

// Gives 0 at the end, which looks the same as a stored zero byte; the end flag tells them apart.
uint8_t VKInputStream::readByte() {
  uint8_t byte = 0;
  if (isInMemory()) {
    if (position_ >= memory_->length()) {
      endFlag_ = true;
      return 0;
    }
    return memory_->bytes()[position_++];
  }
  read(&byte, 1, nullptr);
  return byte;
}

uint8_t VKInputStream::readByteAt(int64_t offset) {
  // An offset outside the stream leaves the position at the end, so the read then gives 0.
  seek(offset);
  return readByte();
}

int VKInputStream::skip(int64_t delta) {
  int64_t current = 0;
  if (getPosition(&current) != 0) return -1;
  int64_t target = 0;
  // An overflowing sum becomes -1, which seek refuses like other bad offsets. Skipping back past
  // the start therefore ends at the end: from position 4 of 10, skip(-5) returns -1 and leaves 10.
  if (__builtin_add_overflow(current, delta, &target)) target = -1;
  return seek(target);
}

bool VKInputStream::atEnd() {
  if (isInMemory()) return position_ >= memory_->length();
  if (file_ == nullptr) return true;
  return position() >= length() || std::feof(file_) != 0;
}

// Null while the stream still reads from its file; otherwise a pointer into memory_, not a copy.
const uint8_t *VKInputStream::currentBytes() const {
  return isInMemory() ? memory_->bytes() + position_ : nullptr;
}

// Starts at the beginning whether or not the load works. False means the stream still reads from
// its file, for instance because the file is 4 GiB or larger.
bool VKInputStream::loadIntoMemory() {
  seek(0);
  if (isInMemory()) return true;
  bufferWholeFile();
  seek(0);
  return isInMemory();
}

void VKInputStream::bufferWholeFile() {
  if (isInMemory() || file_ == nullptr) return;
  const int64_t total = length();
  if (total >= kMemoryLimit) return;
  const int64_t kept = position();
  if (seek(0) != 0) return;
  // memory_ is still unset here, so this reads through the file; it must be assigned only once the
  // whole content has arrived.
  VKData *data = readData(total);
  if (data == nullptr) {
    // A failed read has moved the file offset, so the old position is restored and the stream goes
    // on as a file stream.
    seek(kept);
    return;
  }
  memory_ = VKRef<VKData>::adopt(data);
  position_ = kept >= 0 && kept <= total ? kept : 0;
}

int64_t VKInputStream::remainingLength() {
  const int64_t current = position();
  const int64_t total = length();
  // Also 0 when the position is unknown (-1), which makes readData refuse a positive count.
  return current >= 0 && total > current ? total - current : 0;
}

VKString *VKInputStream::readString(int64_t n) {
  VKData *data = readData(n);
  // Null when the count is refused or the read falls short, so no partial string is returned.
  if (data == nullptr) return nullptr;
  auto *text = new VKString(reinterpret_cast<const char *>(data->bytes()), data->length());
  data->release();
  return text;
}

VKData *VKInputStream::readData(int64_t n) {
  // A count beyond what the stream holds cannot be met; refusing it up front
  // keeps a hostile count from reaching the allocation.
  if (n < 0 || n > remainingLength()) {
    // Asking for too much uses up the rest, as a short read would: with 3 bytes left, readData(4)
    // gives null and leaves the position at the end. A negative count changes nothing.
    if (n > 0) {
      position_ = length();
      if (file_ != nullptr && !isInMemory()) fseeko(file_, position_, SEEK_SET);
      endFlag_ = true;
    }
    return nullptr;
  }
  auto *data = new VKData(1, n, 0, kDataGrowStep, false);
  data->setByteOrder(byteOrder_);
  int64_t count = 0;
  // The tests run from left to right, so read is reached only with a buffer of exactly n. The
  // caller owns the returned object; on failure it is released here.
  if (data->bytes() == nullptr || data->count() != n || read(data->bytes(), n, &count) != 0 ||
      count < n) {
    data->release();
    return nullptr;
  }
  return data;
}

int16_t VKInputStream::readUInt16() {
  // Bytes that a short read does not fill stay 0 and enter the value as such.
  uint8_t bytes[2] = {0, 0};
  int64_t count = 0;
  read(bytes, 2, &count);
  const bool littleEndian = byteOrder_ == kVKByteOrderLittleEndian;
  // The result is signed despite the name: bytes FF FE in big-endian order give -2.
  return static_cast<int16_t>(littleEndian ? bytes[0] | bytes[1] << 8 : bytes[0] << 8 | bytes[1]);
}

uint32_t VKInputStream::readUInt32() {
  uint8_t bytes[4] = {0, 0, 0, 0};
  int64_t count = 0;
  read(bytes, 4, &count);
  return wordFrom(bytes, byteOrder_ == kVKByteOrderLittleEndian);
}

int64_t VKInputStream::readInt64() {
  // Separate statements fix the reading order; as two arguments of one call they could be
  // evaluated either way round.
  const uint32_t first = readUInt32();
  const uint32_t second = readUInt32();
  return joinHalves(first, second, byteOrder_ == kVKByteOrderLittleEndian);
}

// Reuses the 64 bits as they are; no numeric conversion takes place.
double VKInputStream::readDouble() { return std::bit_cast<double>(readInt64()); }

uint32_t VKInputStream::readUInt32At(int64_t offset) {
  seek(offset);
  return readUInt32();
}

int16_t VKInputStream::readUInt16WithOrder(uint16_t byteOrder) {
  const uint8_t first = readByte();
  const uint8_t second = readByte();
  return static_cast<int16_t>(byteOrder == kVKByteOrderLittleEndian ? second << 8 | first
                                                                    : first << 8 | second);
}

uint32_t VKInputStream::readUInt32WithOrder(uint16_t byteOrder) {
  // The cast to 16 bits stops sign extension: 0x8001 would otherwise widen to 0xFFFF8001 and
  // overwrite the other half when combined.
  const uint32_t first = static_cast<uint16_t>(readUInt16WithOrder(byteOrder));
  const uint32_t second = static_cast<uint16_t>(readUInt16WithOrder(byteOrder));
  return byteOrder == kVKByteOrderLittleEndian ? second << 16 | first : first << 16 | second;
}

int64_t VKInputStream::readInt64WithOrder(uint16_t byteOrder) {
  const uint32_t first = readUInt32WithOrder(byteOrder);
  const uint32_t second = readUInt32WithOrder(byteOrder);
  // The order passed in decides both the bytes within each half and which half is high; byteOrder_
  // plays no part.
  return joinHalves(first, second, byteOrder == kVKByteOrderLittleEndian);
}

uint32_t VKInputStream::readUInt32WithOrderAt(int64_t offset, uint16_t byteOrder) {
  seek(offset);
  return readUInt32WithOrder(byteOrder);
}

int64_t VKInputStream::readInt64WithOrderAt(int64_t offset, uint16_t byteOrder) {
  seek(offset);
  return readInt64WithOrder(byteOrder);
}
