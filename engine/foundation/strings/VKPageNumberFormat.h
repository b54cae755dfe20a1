#pragma once

// The number formats of page and section numbers. Each writer gives its
// destination; the text is appended with VKStrCat, so it is cut at the
// C-string cap.

#include <cstdint>

// Roman numerals; 0 and negative values give the empty text. Thousands are
// written as the numeral of their count followed by "M": 2000 is IIM, 3999
// is IIIMCMXCIX.
char *VKFormatRoman(int32_t value, char *destination, bool lowercase);
// Letters counting in bijective base 26: 1 is A, 26 is Z, 27 is AA, 52 is AZ;
// 0 and negative values give the empty text.
char *VKFormatLetters(int32_t value, char *destination, bool lowercase);
// Puts "0" in front of text until it is width bytes long (at most the
// C-string cap).
void VKPadWithZeros(char *text, int32_t width);
