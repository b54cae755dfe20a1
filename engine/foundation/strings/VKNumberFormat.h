#pragma once

// Writing numbers as text. The texts never depend on the process locale: '.'
// is the only decimal point.

#include <cstdint>

// Room for any VKFormatInt or VKFormatHex text and its 0.
constexpr int kVKNumberTextBufferSize = 12;

// The decimal text, "-" first for negatives.
void VKFormatInt(int32_t value, char *destination);
// Lower-case hexadecimal without prefix or leading zeros.
void VKFormatHex(uint32_t value, char *destination);
// value with the given number of decimals, trailing zeros and a trailing
// decimal point removed; 0, 1 and -1 are written as they are and anything
// that rounds to zero gives "0". The text is cut at the C-string cap, so the
// destination holds kVKCStringBufferSize bytes.
void VKFormatDouble(char *destination, int32_t decimals, double value);
