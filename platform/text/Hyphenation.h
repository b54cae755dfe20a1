#pragma once

// Where words may be hyphenated, by the hyphenation patterns of libhyphen
// (the patterns TeX and the office suites use), opened on first use.

#include <cstddef>
#include <string_view>
#include <vector>

namespace ardix::platform {

// The offsets (UTF-16 units from the word's start) after which the word may
// be broken with a hyphen, in ascending order, keeping at least two letters
// on either side; none for words of fewer than five letters, words with
// characters other than letters, or when no patterns can be loaded. The
// patterns are the English (United States) ones.
std::vector<size_t> HyphenationPoints(std::u16string_view word);

}  // namespace ardix::platform
