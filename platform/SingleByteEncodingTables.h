#pragma once

// Our own tables for the single-byte encodings that iconv lacks or maps
// wrongly. Bytes below 0x80 are ASCII in all of them.

#include <span>

#include "platform/TextEncodings.h"

namespace ardix::platform {

// Marks a byte that stands for no character.
inline constexpr char16_t kNoCharacter = 0xFFFE;

struct SingleByteEncodingTable {
  StringEncoding encoding;
  // The UTF-16 unit of each byte 0x80 ... 0xFF, or kNoCharacter.
  const char16_t *upperHalf;
};

std::span<const SingleByteEncodingTable> SingleByteEncodingTables();

}  // namespace ardix::platform
