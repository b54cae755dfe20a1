#pragma once

#include <array>
#include <bit>
#include <cstdint>

// Four-character codes (library codes, colour space tags, file types) are
// 32-bit integers whose bytes in memory spell the code.
constexpr uint32_t VKFourCharCode(const char (&code)[5]) {
  return std::bit_cast<uint32_t>(std::array<char, 4>{code[0], code[1], code[2], code[3]});
}

// File type codes of placed files and images ('TIFF', 'JPEG', ...), and the
// tags of font tables and file records, hold their first character in the
// most significant byte, whatever the byte order of the machine. This one
// reads the four characters at text (which need not end there).
constexpr uint32_t VKFileTypeCodeAt(const char *text) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

// The file type code of a four-character literal ("TIFF", "QLY\x05").
constexpr uint32_t VKFileTypeCode(const char (&code)[5]) { return VKFileTypeCodeAt(code); }

// The four characters of a file type code, NUL-terminated.
constexpr std::array<char, 5> VKFileTypeCodeText(uint32_t code) {
  return {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
          static_cast<char>(code >> 8), static_cast<char>(code), '\0'};
}
