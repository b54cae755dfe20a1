#pragma once

// Numbers and ids as IDML text. The texts never depend on the process
// locale.

#include <cstdint>
#include <string>

// Significant digits of every number in a package.
constexpr int32_t kVKIDMLNumberDigits = 16;

// Lower-case hexadecimal of the 32-bit pattern, no prefix or leading zeros.
std::string VKIDMLFormatHex(int32_t value);
// The shortest decimal text with that many significant digits ("%.16g"):
// 0, 1 and -1 as they are, trailing zeros of a fraction and a bare decimal
// point removed, -0 as 0. A value that is not finite gives "0".
std::string VKFormatIDMLNumber(int32_t significantDigits, double value);
// Room for every text of VKFormatIDMLNumberInto with its terminating zero.
constexpr int32_t kVKIDMLNumberTextSize = 64;
// The same text written, zero-terminated, into text (kVKIDMLNumberTextSize
// bytes), for writers that put out a number per attribute without a heap
// string; its length. Bytes of text past the terminating zero may be
// written too (digits are copied in blocks): the whole size must be room.
int32_t VKFormatIDMLNumberInto(int32_t significantDigits, double value, char *text);
