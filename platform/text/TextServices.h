#pragma once

// Case mapping and word counting of UTF-16 text on ICU.

#include <cstdint>
#include <string>
#include <string_view>

namespace ardix::platform {

// The simple (one-to-one) upper- and lower-case forms: the length of the
// text stays, so positions in it stay valid ("ß" stays "ß"). Surrogate pairs
// are mapped as one character.
std::u16string UpperCaseKeepingLength(std::u16string_view text);
std::u16string LowerCaseKeepingLength(std::u16string_view text);
// Whether the character is a lower-case letter.
bool IsLowerCaseLetter(char32_t character);

// The number of words by the locale-independent word breaks: stretches of
// letters, numbers or ideographs between breaks.
int32_t CountWords(std::u16string_view text);

}  // namespace ardix::platform
