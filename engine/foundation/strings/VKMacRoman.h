#pragma once

// Mac OS Roman, the encoding of the engine's built-in texts.

#include <cstdint>

// The UTF-16 unit of each byte 0x80 ... 0xFF; every Mac OS Roman character is
// one unit.
extern const char16_t kVKMacRomanUpperHalf[128];

inline char16_t VKMacRomanToUnicode(uint8_t byte) {
  return byte < 0x80 ? char16_t(byte) : kVKMacRomanUpperHalf[byte - 0x80];
}
