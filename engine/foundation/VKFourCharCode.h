#pragma once

#include <array>
#include <bit>
#include <cstdint>

// Four-character codes (library codes, colour space tags, file types) are
// 32-bit integers whose bytes in memory spell the code.
constexpr uint32_t VKFourCharCode(const char (&code)[5]) {
  return std::bit_cast<uint32_t>(std::array<char, 4>{code[0], code[1], code[2], code[3]});
}
