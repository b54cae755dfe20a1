#pragma once

// Unicode normalisation of text, for comparisons that should not depend on
// how a character is composed or which compatibility form it takes.

#include <string>
#include <string_view>

namespace ardix::platform {

// The NFKC form of UTF-8 text, as UTF-32; ill-formed input gives the
// characters decoded up to the error.
std::u32string NormalizeNFKC(std::string_view utf8);

// The character that a base character and a combining mark compose to in
// the NFC form (e and U+0302 give U+00EA); 0 when they compose to none.
char32_t ComposePair(char32_t base, char32_t mark);

}  // namespace ardix::platform
