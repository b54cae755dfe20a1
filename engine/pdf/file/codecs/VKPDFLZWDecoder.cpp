/*
 * Expands variable-width LZW codes into bytes on demand. Each request first empties the string
 * left on the stack, then reads codes until another string is there or the data ends. Expanding a
 * code also adds the table entry formed by the previous string and the new one's first byte, so
 * codes must be handled strictly in order.
 */
#include "engine/pdf/file/codecs/VKPDFLZWDecoder.h"

#include <new>

namespace {

constexpr int32_t kClearCode = 256;
constexpr int32_t kEndOfDataCode = 257;
constexpr int32_t kFirstFreeCode = 258;
constexpr int32_t kInitialCodeWidth = 9;
constexpr int32_t kMaximumCodeWidth = 12;
constexpr int32_t kLastCode = 4095;

}  // namespace

VKPDFLZWDecoder::VKPDFLZWDecoder(VKPDFByteSource *source, bool detectBitOrder, int32_t earlyChange)
    : VKPDFDecoder(source),
      bitOrder_(detectBitOrder ? kUndetected : kMostSignificantFirst),
      earlyChange_(earlyChange != 0 ? 1 : 0) {
  clearTable();
}

// Old entries stay in the table but are not reached, since expandCode looks up only codes below
// nextCode_. With no previous code, the next code adds no entry.
void VKPDFLZWDecoder::clearTable() {
  nextCode_ = kFirstFreeCode;
  codeWidth_ = kInitialCodeWidth;
  previousCode_ = -1;
}

int32_t VKPDFLZWDecoder::readBits(int32_t count) {
  int32_t result = 0;
  int32_t shift = 0;
  while (count > 0) {
    if (bitsLeft_ == 0) {
      int byte = nextSourceByte();
      if (byte < 0) {
        markFailed();
        return -1;
      }
      if (bitOrder_ == kUndetected) {
        // A 9-bit clear code starts with byte 0x80 in most significant bit first order, but with 0
        // in the other.
        bitOrder_ = byte == 0 ? kLeastSignificantFirst : kMostSignificantFirst;
      }
      bitBuffer_ = byte;
      bitsLeft_ = 8;
    }
    int32_t take = count < bitsLeft_ ? count : bitsLeft_;
    int32_t mask = (1 << take) - 1;
    if (bitOrder_ == kLeastSignificantFirst) {
      result |= (bitBuffer_ & mask) << shift;
      bitBuffer_ >>= take;
      shift += take;
    } else {
      // For bytes 0x80 0x0B, a 9-bit read takes 128, then one 0 bit, giving 256; the other 7 bits
      // wait for the next call.
      result = (result << take) | ((bitBuffer_ >> (bitsLeft_ - take)) & mask);
    }
    bitsLeft_ -= take;
    count -= take;
  }
  return result;
}

void VKPDFLZWDecoder::expandCode(int32_t code) {
  int32_t incomingCode = code;
  stackCount_ = 0;
  // The bound protects stack_ when repeated invalid codes make a chain lead back to itself.
  while (code >= 0 && stackCount_ < kTableSize) {
    if (code < kClearCode) {
      stack_[stackCount_++] = static_cast<uint8_t>(code);
      code = -1;
    } else if (code >= nextCode_) {
      // A code being defined right now: the previous string and its own
      // first byte. Larger, invalid codes are read the same way.
      stack_[stackCount_++] = static_cast<uint8_t>(firstByte_);
      // After 65, code 258 is not yet defined: it pushes 65, then expands 65, giving two bytes of
      // 65.
      code = previousCode_;
    } else {
      stack_[stackCount_++] = table_[code].suffix;
      code = table_[code].prefix;
    }
  }
  firstByte_ = stack_[stackCount_ - 1];
  // A full table takes no more entries until a clear code, and codes stay 12 bits wide.
  if (previousCode_ >= 0 && nextCode_ <= kLastCode) {
    table_[nextCode_].prefix = static_cast<int16_t>(previousCode_);
    table_[nextCode_].suffix = static_cast<uint8_t>(firstByte_);
    ++nextCode_;
    // Least significant bit first data never changes width early.
    int32_t early = bitOrder_ == kLeastSignificantFirst ? 0 : earlyChange_;
    // Codes grow to 10 bits when nextCode_ reaches 511 with early change, or 512 without.
    if (nextCode_ + early >= (1 << codeWidth_) && codeWidth_ < kMaximumCodeWidth) ++codeWidth_;
  }
  previousCode_ = incomingCode;
}

void VKPDFLZWDecoder::decodeNextString() {
  while (stackCount_ == 0 && !hasEnded()) {
    int32_t code = readBits(codeWidth_);
    if (code < 0) return;
    if (code == kClearCode) {
      clearTable();
    } else if (code == kEndOfDataCode) {
      markEnded();
    } else {
      expandCode(code);
    }
  }
}

// A string longer than the space left continues in the next call: 5 bytes into a capacity of 3
// leave 2 on the stack.
int64_t VKPDFLZWDecoder::decode(uint8_t *buffer, int64_t capacity) {
  int64_t count = 0;
  while (count < capacity) {
    if (stackCount_ == 0) decodeNextString();
    if (stackCount_ == 0) break;
    // The stack holds the string last byte first.
    while (stackCount_ > 0 && count < capacity) buffer[count++] = stack_[--stackCount_];
  }
  return count;
}

std::unique_ptr<VKPDFDecoder> VKPDFLZWFilterCreate(VKPDFByteSource *source, bool drain,
                                                   bool detectBitOrder, int32_t earlyChange) {
  return VKPDFFinishDecoder(std::unique_ptr<VKPDFDecoder>(new (std::nothrow) VKPDFLZWDecoder(
                                source, detectBitOrder, earlyChange)),
                            drain);
}
