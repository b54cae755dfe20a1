#pragma once

#include <array>
#include <bit>
#include <cstdint>

// Four-character codes (library codes, colour space tags, file types) are
// 32-bit integers whose bytes in memory spell the code.
constexpr uint32_t VKFourCharCode(const char (&code)[5]) {
  return std::bit_cast<uint32_t>(std::array<char, 4>{code[0], code[1], code[2], code[3]});
}

// File type codes of placed files and images ('TIFF', 'JPEG', ...) hold
// their first character in the most significant byte, whatever the byte
// order of the machine.
constexpr uint32_t VKFileTypeCode(const char (&code)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}
