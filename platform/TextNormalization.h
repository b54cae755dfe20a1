#pragma once

// Unicode normalisation of text, for comparisons that should not depend on
// how a character is composed or which compatibility form it takes.

#include <string>
#include <string_view>

namespace ardix::platform {

// The NFKC form of UTF-8 text, as UTF-32; ill-formed input gives the
// characters decoded up to the error.
std::u32string NormalizeNFKC(std::string_view utf8);

}  // namespace ardix::platform
