#pragma once

// The Publisher library's positioned, byte-order-aware stream. Its bytes
// come from memory (an VKData), from a window onto a parent stream, or
// from an engine VKInputStream; subclasses add compound-file streams.
//
// Reads answer 0, or -1 when no byte came (end of data, nothing behind the
// stream); the status keeps the result of the last read. Reads through a
// window stop at the window's end, and positions never go below 0.

#include <cstdint>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKObject.h"

class VKData;
class VKInputStream;

class MSP_VKInputStream : public VKObject {
 public:
  static constexpr int64_t kBufferSize = 2048;

  MSP_VKInputStream() = default;

  // Becomes a memory stream over the data (retained), position 0.
  void attachData(VKData *data);
  // Becomes a window [start, end) onto the parent (retained), taking its byte
  // order; position 0.
  void setWindow(MSP_VKInputStream *parent, int64_t start, int64_t end);
  void advanceWindow(int64_t n);

  // Opens a sibling stream of a compound file (subclasses); null here.
  virtual MSP_VKInputStream *openStream(const char *path);
  virtual int64_t streamSize(const char *path);
  // Reads up to 2048 bytes from the buffer start into the buffer.
  virtual int fillBuffer();
  // Copies up to count bytes from the position into the buffer; *got
  // receives the count copied.
  virtual int readAt(void *buffer, int64_t position, int64_t count, int64_t *got);
  // Forgets the source and the container.
  virtual int close();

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
  // Not retained: the engine stream outlives this one.
  void setSource(VKInputStream *source);
  VKInputStream *source() const { return source_; }
  // Not retained.
  void setContainer(MSP_VKInputStream *container) { container_ = container; }
  MSP_VKInputStream *container() const { return container_; }
  const uint8_t *buffer() const { return buffer_; }
  int64_t bufferStart() const { return bufferStart_; }
  int64_t bufferEnd() const { return bufferEnd_; }

 protected:
  ~MSP_VKInputStream() override;
  void setLength(int64_t length) { length_ = length < 0 ? 0 : length; }
  void setBufferRange(int64_t start, int64_t end) {
    bufferStart_ = start;
    bufferEnd_ = end;
  }

 private:
  VKInputStream *source_ = nullptr;
  MSP_VKInputStream *container_ = nullptr;
  uint8_t buffer_[kBufferSize] = {};
  int64_t bufferStart_ = 0;
  int64_t bufferEnd_ = 0;
  VKData *data_ = nullptr;
  MSP_VKInputStream *parent_ = nullptr;
  int64_t windowStart_ = 0;
  int64_t windowEnd_ = 0;
  int64_t position_ = 0;
  int64_t length_ = 0;
  int status_ = 0;
  int byteSwap_ = 0;
};
