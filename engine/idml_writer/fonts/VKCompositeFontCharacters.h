#pragma once

// The character lists of the built-in composite font's entries.

#include <cstdint>

struct VKCharacterRange {
  uint32_t first;
  uint32_t last;  // inclusive
};

// Kana, CJK punctuation and symbols, as UTF-8 text.
extern const char *const kVKCompositeFontKana;
extern const char *const kVKCompositeFontPunctuation;
extern const char *const kVKCompositeFontSymbols;
// The Latin characters other than the digits, in code order.
const VKCharacterRange *VKCompositeFontAlphabeticRanges(int *count);
// The characters the entry of a right-to-left document claims as strong
// left-to-right.
const VKCharacterRange *VKCompositeFontStrongLeftToRightRanges(int *count);
