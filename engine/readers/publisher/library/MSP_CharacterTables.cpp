#include "engine/readers/publisher/library/MSP_CharacterTables.h"

#include <array>
#include <cstddef>

#include "engine/foundation/strings/VKMacRoman.h"

namespace {

// Windows-1252 from 0x80 to 0x9F, except that 0x81, 0x83, 0x8D, 0x8E, 0x8F,
// 0x90, 0x9D and 0x9E stand for themselves and 0x9F gives U+00FF; 0xA0 gives
// a space and 0xA1 to 0xFF are Latin-1.
constexpr char16_t kLowerWindowsUnits[32] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x00FF,
};

struct Substitute {
  char16_t unit;
  uint8_t byte;
};

// Mac OS Roman stand-ins for characters it lacks.
constexpr Substitute kSubstitutes[] = {
    {0x0081, 0xB0}, {0x0083, 0xC4}, {0x0160, 0xFF}, {0x008D, 0xB2}, {0x008E, 0xB3}, {0x008F, 0xB7},
    {0x0090, 0xB8}, {0x0161, 0xB9}, {0x009D, 0xBA}, {0x009E, 0xBD}, {0x00A4, 0xAD}, {0x00A6, 0xF5},
    {0x00AD, 0x2D}, {0x00B2, 0xC5}, {0x00B3, 0xC6}, {0x00B9, 0xD7}, {0x00BC, 0xDA}, {0x00BD, 0xDE},
    {0x00BE, 0xDF}, {0x00D0, 0xF0}, {0x00D7, 0xF9}, {0x00DD, 0xFA}, {0x00DE, 0xFB}, {0x00F0, 0xB6},
    {0x00FD, 0xFD}, {0x00FE, 0xFE},
};

// The Mac OS Roman byte of each entry of the Windows table.
std::array<uint8_t, 128> makeMacRomanBytes() {
  std::array<uint8_t, 128> bytes{};
  for (int entry = 0; entry < 128; ++entry) {
    const char16_t unit = MSP_WindowsUnit(static_cast<uint8_t>(0x80 + entry));
    uint8_t byte = 0;
    if (entry == 0x1F) {
      byte = 0xD9;  // U+00FF in the place of 0x9F
    } else if (unit < 0x80) {
      byte = static_cast<uint8_t>(unit);
    } else {
      for (int mac = 0; mac < 128 && byte == 0; ++mac) {
        if (kVKMacRomanUpperHalf[mac] == unit) byte = static_cast<uint8_t>(0x80 + mac);
      }
      for (const Substitute &substitute : kSubstitutes) {
        if (byte == 0 && substitute.unit == unit) byte = substitute.byte;
      }
    }
    bytes[static_cast<std::size_t>(entry)] = byte;
  }
  return bytes;
}

}  // namespace

char16_t MSP_WindowsUnit(uint8_t byte) {
  if (byte < 0x80) return byte;
  if (byte < 0xA0) return kLowerWindowsUnits[byte - 0x80];
  if (byte == 0xA0) return 0x20;
  return byte;
}

void MSP_BytesToUnits(const uint8_t *bytes, char16_t *units, int64_t n) {
  if (units == nullptr) return;
  int64_t i = 0;
  for (; bytes != nullptr && i < n; ++i) units[i] = MSP_WindowsUnit(bytes[i]);
  units[i] = 0;
}

uint8_t MSP_UnitToMacRoman(char16_t unit) {
  static const std::array<uint8_t, 128> macRomanBytes = makeMacRomanBytes();
  if (unit < 0x80) return static_cast<uint8_t>(unit);
  for (int entry = 0; entry < 128; ++entry) {
    if (MSP_WindowsUnit(static_cast<uint8_t>(0x80 + entry)) == unit) {
      return macRomanBytes[static_cast<std::size_t>(entry)];
    }
  }
  const uint8_t low = unit & 0x7F;
  return low != 0 ? low : 0x20;
}

void MSP_UnitsToMacRoman(const char16_t *units, uint8_t *bytes, int64_t n) {
  if (units == nullptr || bytes == nullptr) return;
  for (int64_t i = 0; i < n; ++i) bytes[i] = MSP_UnitToMacRoman(units[i]);
}
