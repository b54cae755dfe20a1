/*
 * Keeps a block of equal-sized elements whose counts and capacities are in elements while the read
 * position is in bytes. Appends and inserts raise the count through setCount, which calls reserve
 * when the room runs out, so they share its overflow and memory checks. The typed reads fetch
 * their bytes through readBytes, which handles short data, and put them together with shifts in
 * the order the byte-order mark names. The block and its capacity must change together, because
 * the block functions choose between unmapping and freeing by the size they are handed.
 */
#include "engine/foundation/containers/VKData.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/foundation/containers/VKBytes.h"
#include "engine/foundation/containers/VKDataBlocks.h"

namespace {

constexpr int64_t kDefaultGrowStep = 64;
// The step is stored in a signed 32-bit field, so a larger one is cut before the cast.
constexpr int64_t kMostGrowStep = INT32_MAX;

// elements x elementSize in bytes, or false when it does not fit.
bool byteSizeOf(int64_t elements, int64_t elementSize, size_t *size) {
  int64_t bytes = 0;
  // Callers pass an element size of at least 1, so a product that fits is not negative and
  // converts to size_t unchanged.
  if (elements < 0 || __builtin_mul_overflow(elements, elementSize, &bytes)) return false;
  *size = static_cast<size_t>(bytes);
  return true;
}

}  // namespace

// Documents hold these by the ten thousand: a field more moves them into the
// allocator's next size.
static_assert(sizeof(void *) != 8 || sizeof(VKData) <= 72);

// An early return leaves the members at their defaults: no block, count 0, capacity 0. The element
// size and grow step are already set by then, so a later append can still allocate.
VKData::VKData(int64_t elementSize, int64_t count, int64_t extraCapacity, int64_t growStep,
               bool zeroFill)
    : growStep_(static_cast<int32_t>(growStep > 0 ? std::min(growStep, kMostGrowStep)
                                                  : kDefaultGrowStep)),
      elementSize_(elementSize > 0 ? elementSize : 1) {
  if (count < 0) count = 0;
  if (extraCapacity < 0) extraCapacity = 0;
  int64_t capacity = 0;
  if (__builtin_add_overflow(count, extraCapacity, &capacity)) return;
  // Even an empty buffer gets a block, so a null pointer can stand for a failed allocation.
  if (capacity < 1) capacity = 1;
  size_t size = 0;
  if (!byteSizeOf(capacity, elementSize_, &size)) return;
  // Zero-filled blocks come fresh from the system where they can, untouched
  // until used.
  bytes_ = static_cast<uint8_t *>(VKAllocateDataBlock(size, zeroFill));
  if (bytes_ == nullptr) return;
  count_ = count;
  capacity_ = capacity;
}

// With an element size of 1 the count is also the byte length. A length of 0 or less copies
// nothing, so the source is not read then.
VKData::VKData(const void *bytes, int64_t length) : VKData(1, length, 0, kDefaultGrowStep, false) {
  if (bytes_ != nullptr && count_ > 0) VKCopyBytes(bytes, bytes_, count_);
}

VKData::~VKData() { VKFreeDataBlock(bytes_, static_cast<size_t>(allocatedLength())); }

// The step is added to the requested count, not to the old capacity: with capacity 1 and step 64,
// a count of 2 gives room for 66. The read position is not touched.
int VKData::setCount(int64_t count) {
  if (count < 0) return kVKStatusMemoryFull;
  if (count <= capacity_) {
    count_ = count;
    return 0;
  }
  int64_t capacity = 0;
  if (__builtin_add_overflow(count, growStep_, &capacity)) return kVKStatusMemoryFull;
  const int status = reserve(capacity);
  if (status == 0) count_ = count;
  return status;
}

int VKData::reserve(int64_t capacity) {
  if (capacity <= capacity_) return 0;
  size_t size = 0;
  if (!byteSizeOf(capacity, elementSize_, &size)) return kVKStatusMemoryFull;
  // The result stays in a local until it is known to be good, since a refused resize leaves the
  // old block in use. The old length must be taken before capacity_ changes.
  auto *grown = static_cast<uint8_t *>(
      VKResizeDataBlock(bytes_, static_cast<size_t>(allocatedLength()), size));
  if (grown == nullptr) return kVKStatusMemoryFull;
  bytes_ = grown;
  capacity_ = capacity;
  return 0;
}

// With 8 elements filling a capacity of 8, adding 1 reserves max(9, 12) = 12, and adding 10
// reserves max(18, 12) = 18.
int VKData::reserveToAppend(int64_t added) {
  if (added <= capacity_ - count_) return 0;
  // Compared by subtraction, since count_ + added could itself overflow.
  if (added > std::numeric_limits<int64_t>::max() - count_) return kVKStatusMemoryFull;
  return reserve(std::max(count_ + added, count_ + count_ / 2));
}

void VKData::shrinkToFit() {
  // An empty buffer keeps one element's room, so it does not lose its block.
  const int64_t capacity = count_ > 0 ? count_ : 1;
  if (bytes_ == nullptr || capacity >= capacity_) return;
  size_t size = 0;
  if (!byteSizeOf(capacity, elementSize_, &size)) return;
  auto *shrunk = static_cast<uint8_t *>(
      VKResizeDataBlock(bytes_, static_cast<size_t>(allocatedLength()), size));
  if (shrunk == nullptr) return;
  bytes_ = shrunk;
  capacity_ = capacity;
}

void *VKData::appendElements(int64_t count, bool zeroFill) {
  if (count < 0) return nullptr;
  const int64_t oldCount = count_;
  int64_t newCount = 0;
  if (__builtin_add_overflow(oldCount, count, &newCount) || setCount(newCount) != 0) {
    return nullptr;
  }
  // Taken from bytes_ only after setCount, which may have moved the block.
  uint8_t *first = bytes_ + oldCount * elementSize_;
  // Room left by an earlier shrink still holds old bytes, so clearing is needed even in a buffer
  // that was made zero-filled.
  if (zeroFill) std::memset(first, 0, static_cast<size_t>(count * elementSize_));
  return first;
}

// When the block cannot grow, the buffer stays as it was and the caller can tell only from the
// count.
void VKData::appendByte(uint8_t value) {
  auto *element = static_cast<uint8_t *>(appendElements(1, true));
  if (element != nullptr) element[0] = value;
}

void *VKData::insertElements(int64_t count, int64_t index, bool zeroFill) {
  if (index >= count_) return appendElements(count, zeroFill);
  if (count < 0) return nullptr;
  if (index < 0) index = 0;
  const int64_t oldCount = count_;
  int64_t newCount = 0;
  if (__builtin_add_overflow(oldCount, count, &newCount) || setCount(newCount) != 0) {
    return nullptr;
  }
  uint8_t *first = bytes_ + index * elementSize_;
  // Opens the gap by moving the tail up: inserting 2 bytes at index 3 of 10 moves 7 bytes from
  // offset 3 to 5. The ranges overlap when the tail is longer than the gap. The tail is measured
  // with oldCount because count_ already includes the new elements.
  VKMoveBytes(first, first + count * elementSize_, (oldCount - index) * elementSize_);
  if (zeroFill) std::memset(first, 0, static_cast<size_t>(count * elementSize_));
  return first;
}

void VKData::removeElements(int64_t count, int64_t index) {
  if (index < 0 || index > count_ || count <= 0) return;
  // Cuts the request to what follows index: 5 elements from index 8 of 10 become 2. Subtracting
  // avoids the overflow that index + count could give.
  if (count > count_ - index) count = count_ - index;
  if (count == 0) return;
  uint8_t *first = bytes_ + index * elementSize_;
  VKMoveBytes(first + count * elementSize_, first, (count_ - index - count) * elementSize_);
  // A smaller count stays within the capacity, so this cannot fail or move the block.
  setCount(count_ - count);
}

void VKData::seek(int64_t position) {
  if (position < 0) position = 0;
  position_ = position > length() ? length() : position;
}

void VKData::skip(int64_t delta) {
  if (delta == 0) return;
  int64_t position = 0;
  // A sum that overflows goes to the end of the data that delta points towards.
  if (__builtin_add_overflow(position_, delta, &position)) {
    position = delta < 0 ? 0 : length();
  }
  seek(position);
}

// At the end this points just past the bytes in use, so check isAtEnd() before reading through it.
uint8_t *VKData::currentBytes() const {
  if (bytes_ == nullptr) return nullptr;
  return bytes_ + (position_ < length() ? position_ : length());
}

uint8_t VKData::readByte() {
  if (position_ >= length()) return 0;
  return bytes_[position_++];
}

int VKData::readBytes(void *destination, int64_t count, int64_t *outCount) {
  if (outCount != nullptr) *outCount = 0;
  // A negative count is reported as short data, with the destination and the position left alone.
  if (count <= 0) return count == 0 ? 0 : kVKStatusShortData;
  // A position beyond a shortened count leaves 0 remaining rather than a negative number.
  const int64_t remaining = position_ < length() ? length() - position_ : 0;
  const int64_t copied = count < remaining ? count : remaining;
  if (copied > 0) VKCopyBytes(bytes_ + position_, destination, copied);
  if (outCount != nullptr) *outCount = copied;
  if (copied < count) {
    VKFillBytes(static_cast<uint8_t *>(destination) + copied, count - copied, 0);
    // Also brings back a position that lay beyond a shortened count.
    position_ = length();
    return kVKStatusShortData;
  }
  position_ += copied;
  return 0;
}

VKData *VKData::readData(int64_t count) {
  if (count < 0) return nullptr;
  // Checked before allocating, so a huge count read from damaged data does not ask for a huge
  // block.
  if (count > length() - position_) {
    position_ = length();
    return nullptr;
  }
  auto *data = new VKData(1, count, 0, kDefaultGrowStep, false);
  data->setByteOrder(byteOrder_);
  int64_t copied = 0;
  if (data->bytes() == nullptr || readBytes(data->bytes(), count, &copied) != 0 || copied < count) {
    // The destructor is protected, so the new object is given up through release() instead of
    // delete.
    data->release();
    return nullptr;
  }
  return data;
}

// Shifts make the result independent of the host's byte order. The bytes are widened to unsigned
// first, so a top byte of 0x80 or more does not shift into a sign bit.
uint32_t VKData::wordFrom(const uint8_t *bytes) const {
  if (isLittleEndian()) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  }
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

int16_t VKData::readUInt16() {
  uint8_t bytes[2];
  if (readBytes(bytes, 2, nullptr) != 0) return 0;
  const uint16_t value = isLittleEndian() ? static_cast<uint16_t>(bytes[0] | bytes[1] << 8)
                                          : static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
  return static_cast<int16_t>(value);
}

uint32_t VKData::readUInt32() {
  uint8_t bytes[4];
  if (readBytes(bytes, 4, nullptr) != 0) return 0;
  return wordFrom(bytes);
}

int64_t VKData::readInt64() {
  uint8_t bytes[8];
  if (readBytes(bytes, 8, nullptr) != 0) return 0;
  // Only the bytes within a word follow the mark: 01 to 08 read as little-endian give
  // 0x0403020108070605. readDouble, in contrast, swaps the words too.
  const uint64_t high = wordFrom(bytes);
  const uint64_t low = wordFrom(bytes + 4);
  return static_cast<int64_t>(high << 32 | low);
}

double VKData::readDouble() {
  uint8_t bytes[8];
  if (readBytes(bytes, 8, nullptr) != 0) return 0;
  const uint64_t first = wordFrom(bytes);
  const uint64_t second = wordFrom(bytes + 4);
  // Big-endian 3F F0 and six zero bytes give a first word of 0x3FF00000, which becomes the high
  // half and makes 1.0.
  const uint64_t bits = isLittleEndian() ? second << 32 | first : first << 32 | second;
  const double value = std::bit_cast<double>(bits);
  return std::isnan(value) ? 0 : value;
}

void VKData::readPoint(VKPoint *point) {
  point->x = readDouble();
  point->y = readDouble();
}

void VKData::readRect(VKRect *rect) {
  rect->top = readDouble();
  rect->left = readDouble();
  rect->bottom = readDouble();
  rect->right = readDouble();
}

void VKData::readMatrix(VKMatrix *matrix) {
  matrix->a = readDouble();
  matrix->b = readDouble();
  matrix->c = readDouble();
  matrix->d = readDouble();
  matrix->tx = readDouble();
  matrix->ty = readDouble();
  // The identity replaces tx and ty as well, so 0, 0, 0, 0, 5, 7 loses its offset. Data too short
  // for the first four values ends here too, since those reads give 0.
  if (matrix->a == 0 && matrix->b == 0 && matrix->c == 0 && matrix->d == 0) {
    VKMatrixSetIdentity(matrix);
  }
}
