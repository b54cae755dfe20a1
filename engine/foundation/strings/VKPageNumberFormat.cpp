/*
 * Writes page numbers as Roman numerals or letters and pads texts with zeros. The Roman and letter
 * writers empty the destination first and then append, so earlier contents do not matter; padding
 * works on the text already there.
 */
#include "engine/foundation/strings/VKPageNumberFormat.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/strings/VKCString.h"

namespace {

struct RomanStep {
  int32_t value;
  const char *upper;
  const char *lower;
};

constexpr RomanStep kRomanSteps[] = {
    {900, "CM", "cm"}, {500, "D", "d"}, {400, "CD", "cd"}, {100, "C", "c"},
    {90, "XC", "xc"},  {50, "L", "l"},  {40, "XL", "xl"},  {10, "X", "x"},
    {9, "IX", "ix"},   {5, "V", "v"},   {4, "IV", "iv"},   {1, "I", "i"},
};

void appendRoman(int32_t value, char *destination, bool lowercase) {
  if (value >= 1000) {
    int32_t thousands = value / 1000;
    value %= 1000;
    // A single thousand is a bare "M"; otherwise the count comes first, so 4000 writes "IV" and
    // then "M".
    if (thousands != 1) appendRoman(thousands, destination, lowercase);
    VKStrCat(destination, lowercase ? "m" : "M");
  }
  // The steps fall in value and include the subtractive pairs, so taking the largest that fits
  // turns 900 into "CM", not "DCCCC".
  for (const RomanStep &step : kRomanSteps) {
    while (value >= step.value) {
      VKStrCat(destination, lowercase ? step.lower : step.upper);
      value -= step.value;
    }
  }
}

}  // namespace

char *VKFormatRoman(int32_t value, char *destination, bool lowercase) {
  destination[0] = 0;
  if (value > 0) appendRoman(value, destination, lowercase);
  return destination;
}

char *VKFormatLetters(int32_t value, char *destination, bool lowercase) {
  destination[0] = 0;
  // Seven letters reach past the 32-bit range; the text is built from its end.
  char letters[8];
  char *first = letters + sizeof letters - 1;
  *first = 0;
  const char base = lowercase ? 'a' : 'A';
  while (value > 0) {
    // There is no zero digit, hence the decrement before each division: 28 becomes 27, giving 'B'
    // and a rest of 1, which becomes 0 and gives 'A', so "AB".
    --value;
    *--first = static_cast<char>(base + value % 26);
    value /= 26;
  }
  VKStrCat(destination, first);
  return destination;
}

void VKPadWithZeros(char *text, int32_t width) {
  int64_t length = VKStrLength64(text);
  int64_t target = std::min<int64_t>(width, kVKCStringMaxLength);
  if (length >= target) return;
  int64_t padding = target - length;
  // Moves the terminator too; the ranges may overlap.
  std::memmove(text + padding, text, length + 1);
  std::memset(text, '0', padding);
}
