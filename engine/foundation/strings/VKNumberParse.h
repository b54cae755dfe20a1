#pragma once

// Reading numbers from text. The readings never depend on the process locale:
// '.' is the only decimal point.

#include <cstdint>

// Leading white space, an optional sign and the longest numeric prefix (as the
// C library reads a double in the "C" locale); 0 when there is none or the
// text is null.
double VKParseDouble(const char *text);
// Leading white space, an optional sign and the longest decimal prefix; 0 when
// there is none. Values beyond the 32-bit range give its nearest end rather
// than their low 32 bits: cut to 32 bits, a damaged or hostile count, size or
// offset would come out as an unrelated number, often of the other sign.
void VKParseInt(const char *text, int32_t *value);

// Reads a plain decimal from bytes[position]: spaces and '+' signs are
// skipped, a '-' makes it negative, then at most count bytes of digits with
// one '.' and at most three fraction digits; any other byte, a 0 included,
// ends it. No rounding: "2.71828" gives 2.718, "1,5" gives 1.
double VKParseDecimal(const char *bytes, int64_t position, int64_t count);

// True for '0' ... '9', 'A' ... 'F' and 'a' ... 'f'.
bool VKIsHexDigit(char16_t unit);
// high x 16 + low, each hexadecimal digit character giving its value; a
// character that is not a hexadecimal digit counts as 0.
uint8_t VKHexPairToByte(char high, char low);
