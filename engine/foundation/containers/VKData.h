#pragma once

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKPoint.h"
#include "engine/foundation/geometry/VKRect.h"

// Byte-order mark of little-endian data ("II"); any other mark is big-endian.
constexpr uint16_t kVKByteOrderLittleEndian = 0x4949;

// Status of a buffer that cannot grow ("MEMORY FULL").
constexpr int kVKStatusMemoryFull = -108;
// Status of a read that asked for more bytes than the data holds.
constexpr int kVKStatusShortData = 1;

// A growable buffer of fixed-size elements with a read position and
// byte-order-aware readers. The storage under the containers and strings and
// the byte carrier of the readers.
//
// Pointers into the block (bytes, currentBytes, appendElements,
// insertElements) are valid only until the next operation that can grow it.
class VKData : public VKObject {
 public:
  // capacity = count + extraCapacity, at least 1. A growStep of 0 means 64;
  // steps past 2^31 - 1 are cut to it.
  VKData(int64_t elementSize, int64_t count, int64_t extraCapacity, int64_t growStep,
         bool zeroFill);
  // Byte data holding a copy of length bytes.
  VKData(const void *bytes, int64_t length);

  // First element; null only when the first allocation failed.
  uint8_t *bytes() const { return bytes_; }
  int64_t elementSize() const { return elementSize_; }
  int64_t count() const { return count_; }
  int64_t capacity() const { return capacity_; }
  int64_t growStep() const { return growStep_; }
  // count x element size.
  int64_t length() const { return count_ * elementSize_; }
  // capacity x element size.
  int64_t allocatedLength() const { return capacity_ * elementSize_; }

  uint16_t byteOrder() const { return byteOrder_; }
  void setByteOrder(uint16_t mark) { byteOrder_ = mark; }

  // Sets the number of elements in use. Growing past the capacity
  // reallocates with the grow step added; the new elements are not cleared.
  // Shrinking keeps the memory. 0, or kVKStatusMemoryFull with nothing changed.
  int setCount(int64_t count);
  // Makes room for capacity elements without changing the count (the
  // room is never made smaller). 0, or kVKStatusMemoryFull with nothing
  // changed.
  int reserve(int64_t capacity);
  // Makes room for added more elements, by half the count at least, for a
  // list appended to many times: growing by the step would move a long list
  // again every few appends. 0, or kVKStatusMemoryFull with nothing changed.
  int reserveToAppend(int64_t added);
  // Gives back the room past the elements in use (at least one element's
  // room stays), for a list that is finished growing; the elements, the
  // grow step and the read position stay. Pointers into the block no longer
  // hold afterwards. When the smaller block cannot be had nothing changes.
  void shrinkToFit();
  // Pointer to the first of count new elements at the end; null when the
  // block cannot grow.
  void *appendElements(int64_t count, bool zeroFill);
  // Appends one element whose first byte is value and whose other bytes are 0.
  void appendByte(uint8_t value);
  // Pointer to the first of count new elements at index (an index at or past
  // the end appends, a negative one inserts at the front rather than before
  // the block); null when the block cannot grow.
  void *insertElements(int64_t count, int64_t index, bool zeroFill);
  // Removes up to count elements from index; nothing for an index outside
  // 0 ... count - 1.
  void removeElements(int64_t count, int64_t index);

  // Reading. Every read starts at the read position and advances it; the
  // position stays within 0 ... length except after setCount or
  // removeElements made the data shorter, which the reads cope with.
  int64_t position() const { return position_; }
  bool isAtEnd() const { return position_ >= length(); }
  // Absolute position, clamped to 0 ... length.
  void seek(int64_t position);
  // Relative move, clamped to 0 ... length.
  void skip(int64_t delta);
  // Pointer at the read position; null when the data has no block.
  uint8_t *currentBytes() const;

  // The next byte, or 0 at the end (the position then stays).
  uint8_t readByte();
  // Copies count bytes to destination and gives 0. When fewer remain, copies
  // those, sets the rest of the count bytes to 0, leaves the position at the
  // end and gives kVKStatusShortData. outCount (when given) receives the
  // number of bytes copied. A short read is not served from the data's last
  // count bytes instead: those were read before, and a reader of a cut-off
  // file would take them for the next field and read on as if it were whole.
  int readBytes(void *destination, int64_t count, int64_t *outCount);
  // A new byte buffer (owned by the caller) with the next count bytes and
  // this data's byte order; null when fewer remain (the position then goes
  // to the end, as a short readBytes leaves it) or count is negative.
  VKData *readData(int64_t count);

  // Typed reads in this data's byte order; 0 when the data is too short.
  // readUInt16 gives the 16 bits as a signed value (FF FF gives -1).
  int16_t readUInt16();
  uint32_t readUInt32();
  // Two 32-bit words, the first one the high half in either byte order.
  int64_t readInt64();
  // A NaN gives 0.
  double readDouble();
  void readPoint(VKPoint *point);
  void readRect(VKRect *rect);
  // Six doubles a, b, c, d, tx, ty; a matrix whose a, b, c and d are all 0
  // becomes the identity.
  void readMatrix(VKMatrix *matrix);

 protected:
  ~VKData() override;

 private:
  bool isLittleEndian() const { return byteOrder_ == kVKByteOrderLittleEndian; }
  uint32_t wordFrom(const uint8_t *bytes) const;

  // Only what cannot be derived is stored: the byte and allocated lengths
  // come from count and capacity, the extra capacity only sizes the first
  // block (growth never uses it), and there is no separate cursor into the
  // block, since currentBytes() gives the read position's address on demand.
  // The grow step sits in the 32-bit slot the object header leaves free:
  // the model keeps these objects by the hundred thousand.
  int32_t growStep_ = 0;
  uint16_t byteOrder_ = kVKByteOrderLittleEndian;
  uint8_t *bytes_ = nullptr;
  int64_t elementSize_ = 1;
  int64_t count_ = 0;
  int64_t capacity_ = 0;
  int64_t position_ = 0;
};
