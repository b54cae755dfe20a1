#pragma once

// The symbol font families (Wingdings, Webdings, Zapf Dingbats, Symbol),
// whose text is stored in the fonts' own 8-bit codes, and the Unicode values
// those codes stand for by family: the characters the page views draw such
// text at, and so the characters an activated program of such a family must
// answer to.

#include <cstdint>
#include <string_view>

// Whether the family name is one of the symbol fonts (exact names).
bool VKIsSymbolFamilyName(std::string_view familyName);

// The Unicode value the family gives a code from 33 to 255: U+F000 + code for
// the Wingdings and Webdings names, U+2700 + code for "Zapf Dingbats" and
// "ZapfDingbats", U+E000 + code for "ZapfDingbatsITC" and "Zapf Dingbats ITC
// by BT", the Symbol code table's value for "Symbol" and "SymbolMT"; 0 for
// any other family or code, or a Symbol code without a value.
uint32_t VKSymbolFamilyUnicode(std::string_view familyName, uint32_t code);
