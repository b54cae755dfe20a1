/*
 * Pins down the character tests, space widths, enumerator values and marker splitting with tables
 * of inputs and expected results. Each table row is passed straight to the functions under test,
 * and strings first go through one helper that makes the counted UTF-16 record those functions
 * read. The tests share no state, so they can run in any order.
 */
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"

#include <gtest/gtest.h>

namespace {

VKUniStr1024 text(const char *utf8) {
  VKUniStr1024 record{};
  VKUniStrSetCString(&record, utf8);
  return record;
}

TEST(VKPDFCharacterClasses, ClassesOfTheBoundaryCodes) {
  struct Case {
    char16_t code;
    bool space;
    bool hyphen;
    bool terminal;
    bool tab;
    bool breakChar;
  };
  // Many rows sit in pairs on the two sides of a range's edge: 0x249B is terminal and 0x249C is
  // not. 0x0084 and 0x0085 straddle the inline cutoff of VKIsUnicodeSpace, so the first is
  // answered by the comparison and the second by the table search. 0x000D is a break character
  // that belongs to none of the other four classes.
  const Case cases[] = {
      {0xFEFF, true, false, false, false, true},
      {0x200B, true, false, false, false, true},
      {0x2011, false, true, false, false, true},
      {0x201C, false, false, false, false, false},
      {0x201D, false, false, true, false, true},
      {0xFFF7, false, false, false, true, true},
      {u'a', false, false, false, false, false},
      {0x2488, false, false, true, false, true},
      {0x249B, false, false, true, false, true},
      {0x249C, false, false, false, false, false},
      {0x2060, true, false, false, false, true},
      {0x2061, false, false, false, false, false},
      {0x000D, false, false, false, false, true},
      {u'-', false, true, false, false, true},
      {0xFF61, false, false, true, false, true},
      {0xFF62, false, false, false, false, false},
      // About the first spaces, which plain text meets most.
      {0x0020, true, false, false, false, true},
      {0x001F, false, false, false, false, false},
      {0x0084, false, false, false, false, false},
      {0x0085, true, false, false, false, true},
      {0x00A0, true, false, false, false, true},
      {0x0009, false, false, false, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(VKIsUnicodeSpace(c.code), c.space);
    EXPECT_EQ(VKIsHyphenChar(c.code), c.hyphen);
    EXPECT_EQ(VKIsTerminalPunctuation(c.code), c.terminal);
    EXPECT_EQ(VKIsTabChar(c.code), c.tab);
    EXPECT_EQ(VKIsBreakChar(c.code), c.breakChar);
  }
  // The letter tests respect case, unlike VKRomanToNumber, which reads "xiv" and "MCMXCIV" alike.
  EXPECT_TRUE(VKIsLowerRomanLetter(u'x'));
  EXPECT_FALSE(VKIsLowerRomanLetter(u'X'));
  EXPECT_FALSE(VKIsUpperRomanLetter(u'B'));
  EXPECT_TRUE(VKIsListLabelTerminator(u'}'));
}

TEST(VKPDFCharacterClasses, SpaceWidthsAndTolerance) {
  // The sizes are picked so that the widths come out whole: 18 x 5/9 = 10 for U+2007 and 24 / 12 =
  // 2 for U+200A.
  EXPECT_DOUBLE_EQ(VKSpaceCharWidth(0x2007, 18), 10);
  EXPECT_DOUBLE_EQ(VKSpaceCharWidth(0x2003, 12), 12);
  EXPECT_DOUBLE_EQ(VKSpaceCharWidth(0x200A, 24), 2);
  EXPECT_EQ(VKSpaceCharWidth(0x0020, 12), 0);
  // The limit itself passes, as 0.75 is exact in binary, and the negative scale counts by its
  // absolute value.
  EXPECT_TRUE(VKWithinThreeQuarters(10, 10.75, -1));
  EXPECT_FALSE(VKWithinThreeQuarters(10, 10.76, 1));
}

TEST(VKPDFCharacterClasses, EnumeratorValues) {
  struct Case {
    const char *roman;
    int32_t value;
  };
  // A smaller numeral is taken off only before certain larger ones: "IC" is 1 + 100 = 101, not 99,
  // while "IIX" is 1 + (10 - 1) = 10.
  for (const Case &c : {Case{"xiv", 14}, Case{"IC", 101}, Case{"IIX", 10}, Case{"MCMXCIV", 1994},
                        Case{"cd", 400}, Case{"", 0}, Case{"A1", 0}}) {
    const VKUniStr1024 record = text(c.roman);
    EXPECT_EQ(VKRomanToNumber(&record), c.value) << c.roman;
  }
  // The field named roman holds letters here: "AB" is 1 x 26 + 2 = 28, and "a-b" gives the same
  // because the hyphen is skipped.
  for (const Case &c : {Case{"AB", 28}, Case{"Z", 26}, Case{"aa", 27}, Case{"a-b", 28}}) {
    const VKUniStr1024 record = text(c.roman);
    EXPECT_EQ(VKLettersToNumber(&record), c.value) << c.roman;
  }
  // Twenty letters far exceed 32 bits, so the value must stop at INT32_MAX and not wrap.
  const VKUniStr1024 huge = text("ZZZZZZZZZZZZZZZZZZZZ");
  EXPECT_EQ(VKLettersToNumber(&huge), INT32_MAX);
}

TEST(VKPDFCharacterClasses, SplitListMarker) {
  struct Case {
    const char *input;
    bool result;
    const char *first;
    int32_t firstKind;
    const char *second;
    int32_t secondKind;
  };
  // Letters that are also numerals count as roman, as in "C.3". The result does not tell whether
  // the first enumerator is filled: "Page 7" gives true with an empty first, and "#1" gives false
  // with a second one.
  const Case cases[] = {
      {"12-b", true, "12", kVKPDFEnumeratorDigits, "b", kVKPDFEnumeratorLowerLetters},
      {"C.3", true, "C", kVKPDFEnumeratorUpperRoman, "3", kVKPDFEnumeratorDigits},
      {"Page 7", true, "", kVKPDFEnumeratorNone, "7", kVKPDFEnumeratorDigits},
      {"Page ", true, "P", kVKPDFEnumeratorUpperLetters, "ge", kVKPDFEnumeratorLowerLetters},
      {"iv", true, "iv", kVKPDFEnumeratorLowerRoman, "", kVKPDFEnumeratorNone},
      {"#1", false, "", kVKPDFEnumeratorNone, "1", kVKPDFEnumeratorDigits},
      {"", false, "", kVKPDFEnumeratorNone, "", kVKPDFEnumeratorNone},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.input);
    const VKUniStr1024 input = text(c.input);
    VKUniStr1024 first{}, second{};
    // -1 is no enumerator kind, so a call that left a kind unwritten would fail even where None is
    // expected.
    int32_t firstKind = -1, secondKind = -1;
    EXPECT_EQ(VKSplitListMarker(&input, &first, &second, &firstKind, &secondKind), c.result);
    const VKUniStr1024 expectedFirst = text(c.first), expectedSecond = text(c.second);
    EXPECT_EQ(std::u16string(first.units, first.count),
              std::u16string(expectedFirst.units, expectedFirst.count));
    EXPECT_EQ(std::u16string(second.units, second.count),
              std::u16string(expectedSecond.units, expectedSecond.count));
    EXPECT_EQ(firstKind, c.firstKind);
    EXPECT_EQ(secondKind, c.secondKind);
  }
}

}  // namespace
