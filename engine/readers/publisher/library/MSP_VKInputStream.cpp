/*
 * Serves positioned reads from one of two sources: a data object, or a window that forwards to a
 * parent stream. Every typed read passes through read(), which moves the position and sets the
 * status; the integers are gathered a byte at a time and then assembled in the stream's byte
 * order. attachData and setWindow each drop the other source, so at most one is held. The length
 * is cached and must be renewed when the data grows.
 */
#include "engine/readers/publisher/library/MSP_VKInputStream.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"

MSP_VKInputStream::~MSP_VKInputStream() {
  VKReleaseAndNull(&parent_);
  VKReleaseAndNull(&data_);
}

void MSP_VKInputStream::attachData(VKData *data) {
  VKReleaseAndNull(&parent_);
  VKData *old = data_;
  data_ = data;
  // The new data is retained before the old is released, so attaching the same data again does not
  // destroy it.
  if (data_ != nullptr) data_->retain();
  if (old != nullptr) old->release();
  windowStart_ = windowEnd_ = 0;
  position_ = 0;
  setLength(data_ != nullptr ? data_->length() : 0);
}

void MSP_VKInputStream::setWindow(MSP_VKInputStream *parent, int64_t start, int64_t end) {
  MSP_VKInputStream *old = parent_;
  parent_ = parent;
  if (parent_ != nullptr) parent_->retain();
  if (old != nullptr) old->release();
  VKReleaseAndNull(&data_);
  if (start < 0) start = 0;
  if (end < start) end = start;
  windowStart_ = start;
  windowEnd_ = end;
  // The order is copied once; a later setByteSwap on the parent does not reach this window.
  if (parent_ != nullptr) byteSwap_ = parent_->byteSwap();
  setLength(end - start);
  position_ = 0;
}

// Only the start moves. The position stays as it is, relative to the new start, and may now lie
// beyond the shortened length, in which case reads answer -1.
void MSP_VKInputStream::advanceWindow(int64_t n) {
  windowStart_ += n;
  if (windowStart_ < 0) windowStart_ = 0;
  if (windowStart_ > windowEnd_) windowStart_ = windowEnd_;
  setLength(windowEnd_ - windowStart_);
}

void MSP_VKInputStream::readAt(void *buffer, int64_t position, int64_t count,
                               int64_t *got) const {
  *got = 0;
  if (data_ == nullptr) return;
  // The data's bytes are looked up on each read: they move when it grows.
  const int64_t end = std::min(length_, data_->length());
  VKByteCursor bytes(data_->bytes(), end, VKByteOrder::littleEndian);
  if (position < 0 || !bytes.seek(position)) return;
  count = std::min(count, bytes.remaining());
  if (count > 0 && bytes.readBytes(buffer, count)) *got = count;
}

int MSP_VKInputStream::read(void *buffer, int64_t n, int64_t *got) {
  int64_t count = 0;
  if (got != nullptr) *got = 0;
  if (buffer == nullptr || n <= 0) {
    status_ = -1;
    return status_;
  }
  if (parent_ != nullptr) {
    // A window: cut at its end, read from the parent at the window's place.
    if (n > length_ - position_) n = length_ - position_;
    if (n <= 0) {
      status_ = -1;
      return status_;
    }
    // The parent is positioned anew before each read, so several windows can share it and be read
    // in turn. Its own position is left wherever the last read ended.
    parent_->setPosition(windowStart_ + position_);
    status_ = parent_->read(buffer, n, &count);
    position_ += count;
    if (got != nullptr) *got = count;
    return status_;
  }
  readAt(buffer, position_, n, &count);
  position_ += count;
  // A short read still counts as success; only zero bytes give -1, so callers that need all n must
  // check *got.
  status_ = count == 0 ? -1 : 0;
  if (status_ != 0) return status_;
  if (got != nullptr) *got = count;
  return 0;
}

uint8_t MSP_VKInputStream::readByte() {
  uint8_t byte = 0;
  int64_t got = 0;
  if (read(&byte, 1, &got) != 0 || got != 1) return 0;
  return byte;
}

int16_t MSP_VKInputStream::readInt16() {
  // Byte by byte: a byte missing at the end reads as 0.
  const uint8_t bytes[2] = {readByte(), readByte()};
  return static_cast<int16_t>(VKLoad16(bytes, byteOrder()));
}

uint32_t MSP_VKInputStream::readUInt32() {
  // A braced list is evaluated left to right, which guarantees that the bytes are read in stream
  // order.
  const uint8_t bytes[4] = {readByte(), readByte(), readByte(), readByte()};
  return VKLoad32(bytes, byteOrder());
}

float MSP_VKInputStream::readFloat() {
  // Zeroed because a short read fills only the front, leaving the rest as 0.
  uint8_t bytes[4] = {};
  int64_t got = 0;
  read(bytes, 4, &got);
  return std::bit_cast<float>(VKLoad32(bytes, byteOrder()));
}

int16_t MSP_VKInputStream::readInt16InOrder(int order) {
  const int saved = byteSwap_;
  if (order >= 0) byteSwap_ = order != 0 ? 1 : 0;
  const int16_t value = readInt16();
  byteSwap_ = saved;
  return value;
}

int16_t MSP_VKInputStream::peekInt16(int64_t offset, int order) {
  const int64_t saved = position_;
  setPosition(position_ + offset);
  const int16_t value = readInt16InOrder(order);
  // The position is restored, but the status remains that of the peek.
  position_ = saved;
  return value;
}

int MSP_VKInputStream::setPosition(int64_t position) {
  // Positions past the length are accepted; the next read there fails.
  position_ = position < 0 ? 0 : position;
  return 0;
}

void MSP_VKInputStream::skip(int64_t n, int64_t *moved) {
  const int64_t old = position_;
  int64_t target = old + n;
  // A position already past the end is not pulled back by a forward skip: at 8 with length 5, the
  // stream stays at 8 and *moved is 0.
  if (n > 0 && target > length_) target = old > length_ ? old : length_;
  if (target < 0) target = 0;
  position_ = target;
  if (moved != nullptr) *moved = target - old;
}

VKData *MSP_VKInputStream::readData(int64_t n) {
  if (n < 1) n = length_;
  const int64_t remaining = length_ - position_;
  if (n > remaining) n = remaining > 0 ? remaining : 0;
  auto *data = new VKData(1, n, 0, 0, true);
  int64_t got = 0;
  // The count is set only after a successful read; otherwise the data keeps the count it was
  // created with.
  if (data->bytes() != nullptr && read(data->bytes(), n, &got) == 0 && got >= 0 && got <= n)
    data->setCount(got);
  return data;
}

void MSP_VKInputStream::insertBytes(const void *bytes, int64_t n, int64_t offset) {
  if (data_ == nullptr) return;
  // An offset equal to the length is allowed and appends.
  if (bytes == nullptr || n <= 0 || offset < 0 || offset > data_->length()) return;
  void *gap = data_->insertElements(n, offset, false);
  if (gap == nullptr) return;
  std::memcpy(gap, bytes, static_cast<size_t>(n));
  // The position is not adjusted, so after an insertion before it the same number refers to
  // different bytes.
  setLength(data_->length());
}

int16_t MSP_VKInputStream::orderInt16(int16_t value) const {
  // Values are taken as loaded in little-endian order, so only a big-endian stream needs the
  // reversal.
  if (!byteSwap_) return value;
  return static_cast<int16_t>(VKReverseBytes16(static_cast<uint16_t>(value)));
}

int32_t MSP_VKInputStream::orderInt32(int32_t value) const {
  if (!byteSwap_) return value;
  return static_cast<int32_t>(VKReverseBytes32(static_cast<uint32_t>(value)));
}
