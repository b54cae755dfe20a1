#pragma once

// Strict UTF-8, as file names, document texts and JSON take it: shortest
// forms only, no surrogates, nothing above U+10FFFF.

#include <cstddef>
#include <string>
#include <string_view>

namespace ardix::platform {

// The length of the strict UTF-8 sequence that starts at index; 0 when none
// does (a stray or cut sequence, or index past the end).
size_t UTF8SequenceLength(std::string_view text, size_t index);

// True when the whole text is strict UTF-8.
bool IsValidUTF8(std::string_view text);

// Appends the code point's UTF-8 form; a surrogate or a value above
// U+10FFFF appends U+FFFD.
void AppendUTF8(std::string &out, char32_t code);

// The text with A-Z turned to a-z and every other byte as it stands, for
// the program's own words (schemes, extensions, keys, edition names): the
// user's locale changes no match, and multi-byte sequences stay whole.
std::string ASCIILowerCase(std::string text);

}  // namespace ardix::platform
