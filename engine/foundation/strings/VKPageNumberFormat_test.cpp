/*
 * Compares Roman numerals, letter counts and zero padding with literal texts, in both cases of
 * letters where they apply. Zero and negative numbers must give the empty text, and the largest
 * inputs must stay within the string cap.
 */
#include "engine/foundation/strings/VKPageNumberFormat.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/strings/VKCString.h"

namespace {

TEST(VKPageNumberFormat, RomanNumerals) {
  struct Case {
    int32_t value;
    bool lowercase;
    const char *text;
  };
  const Case cases[] = {
      {1994, false, "MCMXCIV"},
      {1, true, "i"},
      {0, false, ""},
      {-5, false, ""},
      {4, false, "IV"},
      {9, true, "ix"},
      {14, false, "XIV"},
      {40, false, "XL"},
      {90, false, "XC"},
      {400, false, "CD"},
      {1000, false, "M"},
      {2000, false, "IIM"},
      {3999, false, "IIIMCMXCIX"},
      {4000, true, "ivm"},
      {2024, true, "iimxxiv"},
  };
  for (const Case &c : cases) {
    char text[kVKCStringBufferSize];
    EXPECT_STREQ(VKFormatRoman(c.value, text, c.lowercase), c.text) << c.value;
  }
  char text[kVKCStringBufferSize];
  // INT32_MAX is split by 1000 three times, so this takes the recursion to its full depth; only
  // the length is checked.
  EXPECT_LE(VKStrLen(VKFormatRoman(INT32_MAX, text, false)), kVKCStringMaxLength);
}

TEST(VKPageNumberFormat, LettersCountInBijectiveBase26) {
  struct Case {
    int32_t value;
    bool lowercase;
    const char *text;
  };
  // The letter count grows after "Z" and "ZZ": 26 to 27 and 702 to 703. INT32_MAX needs seven
  // letters, the most any 32-bit value takes.
  const Case cases[] = {
      {1, false, "A"},    {25, false, "Y"},
      {26, false, "Z"},   {27, false, "AA"},
      {28, false, "AB"},  {52, false, "AZ"},
      {53, false, "BA"},  {676, false, "YZ"},
      {702, false, "ZZ"}, {703, false, "AAA"},
      {3, true, "c"},     {0, false, ""},
      {-1, false, ""},    {INT32_MAX, false, "FXSHRXW"},
  };
  for (const Case &c : cases) {
    char text[kVKCStringBufferSize];
    EXPECT_STREQ(VKFormatLetters(c.value, text, c.lowercase), c.text) << c.value;
  }
}

TEST(VKPageNumberFormat, PadWithZeros) {
  char text[kVKCStringBufferSize] = "7";
  // The width counts the whole text, so "7" gains two zeros, while "1234" is already longer than 3
  // and is not cut.
  VKPadWithZeros(text, 3);
  EXPECT_STREQ(text, "007");
  VKStrCopy(text, "1234");
  VKPadWithZeros(text, 3);
  EXPECT_STREQ(text, "1234");
  VKStrCopy(text, "");
  VKPadWithZeros(text, 2);
  EXPECT_STREQ(text, "00");
  // A width beyond the cap is reduced to it, so the text fills the buffer without overrunning it.
  VKPadWithZeros(text, 5000);
  EXPECT_EQ(VKStrLen(text), kVKCStringMaxLength);
}

}  // namespace
