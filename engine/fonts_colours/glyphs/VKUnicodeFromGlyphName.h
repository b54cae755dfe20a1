#pragma once

// A PostScript glyph name to the UTF-16 values it stands for: the glyph
// name tables first, then the naming conventions of font tools ("uni" and
// "u" with hexadecimal digits, "c" with hexadecimal digits, "a" with
// decimal digits, a base name before a "." suffix, two names joined by "_",
// "MT" with decimal digits).

#include <cstdint>

// Writes up to four values (zeroed first) and gives 1 when the name was
// recognised (the values may still be 0, as for "?"), else 0.
int32_t VKUnicodeFromGlyphName(const char *glyphName, uint16_t values[4]);
