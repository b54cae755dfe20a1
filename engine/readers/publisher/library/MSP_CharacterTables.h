#pragma once

// 8-bit text of Publisher files (Windows code page 1252, with a few bytes
// standing for themselves) to UTF-16 and back to Mac OS Roman.

#include <cstdint>

// UTF-16 unit of each byte 0x80 to 0xFF of 8-bit Publisher text.
char16_t MSP_WindowsUnit(uint8_t byte);
// Converts n bytes to units and ends the units with a 0 (units holds n + 1).
void MSP_BytesToUnits(const uint8_t *bytes, char16_t *units, int64_t n);
// Mac OS Roman byte of a unit: below 0x80 the unit itself; a character of the
// Windows table gives its Mac OS Roman byte or a substitute; anything else its
// low 7 bits, or a space when those are 0.
uint8_t MSP_UnitToMacRoman(char16_t unit);
void MSP_UnitsToMacRoman(const char16_t *units, uint8_t *bytes, int64_t n);
