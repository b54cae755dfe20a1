#pragma once

// Text conversions of the glyph editor: the substitutes are UTF-16 units in
// the engine's records, the fields hold UTF-8, and the one-character rule
// counts user-perceived characters (a base character with the combining
// marks, variation selectors and joiners that follow it).

#include <cstdint>
#include <string>

namespace GlyphText {

std::u32string toUTF32(const std::string &utf8);
std::string toUTF8(const std::u32string &text);
std::u16string toUTF16(const std::string &utf8);
// Lone surrogates become U+FFFD.
std::string fromUTF16(const std::u16string &units);

// The number of user-perceived characters of the text.
size_t characterCount(const std::u32string &text);
// The last user-perceived character of the text (empty for an empty text).
std::u32string lastCharacter(const std::u32string &text);

}  // namespace GlyphText
