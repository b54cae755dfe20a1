#pragma once

// The Publisher library's positioned, byte-order-aware stream. Its bytes
// come from memory (an VKData) or from a window onto a parent stream.
//
// Reads answer 0, or -1 when no byte came (end of data, nothing behind the
// stream); the status keeps the result of the last read. Reads through a
// window stop at the window's end, and positions never go below 0.

#include <cstdint>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKObject.h"

class VKData;

class MSP_VKInputStream : public VKObject {
 public:
  MSP_VKInputStream() = default;

  // Becomes a memory stream over the data (retained), position 0.
  void attachData(VKData *data);
  // Becomes a window [start, end) onto the parent (retained), taking its byte
  // order; position 0.
  void setWindow(MSP_VKInputStream *parent, int64_t start, int64_t end);
  void advanceWindow(int64_t n);

  int read(void *buffer, int64_t n, int64_t *got);
  // The next byte; 0, with the position unchanged, when none is there.
  uint8_t readByte();
  int16_t readInt16();
  uint32_t readUInt32();
  float readFloat();
  // The given order (0 little-, 1 big-endian) for this read when order is
  // not negative.
  int16_t readInt16InOrder(int order);
  // Reads at position + offset and restores the position.
  int16_t peekInt16(int64_t offset, int order);
  // Moves by n, stopping at the length (and at 0); *moved receives the
  // distance actually moved.
  void skip(int64_t n, int64_t *moved);
  // New data owned by the caller with up to n bytes from the position (n < 1:
  // the stream's length), cut at what remains.
  VKData *readData(int64_t n);
  // Memory streams only: puts n bytes at the offset (the rest moves up).
  void insertBytes(const void *bytes, int64_t n, int64_t offset);

  int16_t orderInt16(int16_t value) const;
  int32_t orderInt32(int32_t value) const;

  int64_t position() const { return position_; }
  int setPosition(int64_t position);
  int64_t length() const { return length_; }
  int status() const { return status_; }
  void setStatus(int status) { status_ = status; }
  int byteSwap() const { return byteSwap_; }
  void setByteSwap(int byteSwap) { byteSwap_ = byteSwap != 0 ? 1 : 0; }
  VKByteOrder byteOrder() const {
    return byteSwap_ != 0 ? VKByteOrder::bigEndian : VKByteOrder::littleEndian;
  }
  int64_t windowStart() const { return windowStart_; }

 protected:
  ~MSP_VKInputStream() override;
  void setLength(int64_t length) { length_ = length < 0 ? 0 : length; }

 private:
  // Copies up to count bytes of the data from the position; *got receives
  // the count copied.
  void readAt(void *buffer, int64_t position, int64_t count, int64_t *got) const;

  VKData *data_ = nullptr;
  MSP_VKInputStream *parent_ = nullptr;
  int64_t windowStart_ = 0;
  int64_t windowEnd_ = 0;
  int64_t position_ = 0;
  int64_t length_ = 0;
  int status_ = 0;
  int byteSwap_ = 0;
};
