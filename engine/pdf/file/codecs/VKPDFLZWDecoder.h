#pragma once

// The LZW decoder of the filter chain: 9- to 12-bit codes, 256 clears the
// table, 257 ends the data. Codes are read most significant bit first; with
// bit-order detection a first byte of 0 selects least significant bit first
// (data that starts with a clear code in that order), which never switches
// code width early.
//
// As every decoder of the chain (VKPDFDecoder), its read is decode() behind
// the chain's read() (VKPDFLZWFilterRead), its free is its destructor
// (VKPDFLZWFilterFree), and the table and stack
// are members, so making it cannot half fail.

#include <cstdint>
#include <memory>

#include "engine/pdf/file/codecs/VKPDFDecoder.h"

class VKPDFLZWDecoder final : public VKPDFDecoder {
 public:
  // earlyChange is the /EarlyChange parameter: 1 (the default) widens the
  // codes one code early, 0 when the table is full at the current width.
  // It is honoured because a stream written with /EarlyChange 0 decodes to
  // garbage from its first 10-bit code when widened early.
  VKPDFLZWDecoder(VKPDFByteSource *source, bool detectBitOrder, int32_t earlyChange);

 protected:
  int64_t decode(uint8_t *buffer, int64_t capacity) override;

 private:
  static constexpr int32_t kTableSize = 4096;

  enum BitOrder { kMostSignificantFirst, kUndetected, kLeastSignificantFirst };

  struct Entry {
    int16_t prefix;
    uint8_t suffix;
  };

  // The next count bits (at most 12); -1 when the source ends first (the
  // decoder has then failed). The decoder's bit reader (VKPDFLZWReadBits).
  int32_t readBits(int32_t count);
  // Reads codes until a string is on the stack, the data ends or fails.
  void decodeNextString();
  // Expands code onto the stack and adds the table entry it defines.
  void expandCode(int32_t code);
  void clearTable();

  BitOrder bitOrder_;
  int32_t earlyChange_;
  Entry table_[kTableSize] = {};
  int32_t bitBuffer_ = 0;
  int32_t bitsLeft_ = 0;
  int32_t nextCode_ = 0;
  int32_t codeWidth_ = 0;
  // The code decoded before the current one; -1 after a clear code.
  int32_t previousCode_ = -1;
  // First byte of the string decoded last; -1 before any.
  int32_t firstByte_ = -1;
  // The current string, last byte at the bottom.
  uint8_t stack_[kTableSize] = {};
  int32_t stackCount_ = 0;
};

// An LZW decoder over source, or null when it cannot be made. With drain set
// the whole output is decoded at once (VKPDFDrainFilter).
std::unique_ptr<VKPDFDecoder> VKPDFLZWFilterCreate(VKPDFByteSource *source, bool drain,
                                                   bool detectBitOrder, int32_t earlyChange);
