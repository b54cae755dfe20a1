/*
 * Checks each character class with sample code units that belong to it and others that do not,
 * many of them just past the edge of a range. One helper takes the predicate as a function pointer
 * and runs both lists through it.
 */
#include "engine/fonts_colours/colours/VKUnicodeCharacterClasses.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using Predicate = int32_t (*)(uint16_t);

void expectMembers(Predicate predicate, std::initializer_list<uint16_t> members,
                   std::initializer_list<uint16_t> others) {
  // Compares with exactly 1, so a predicate that returned another nonzero value would fail. Units
  // print in hexadecimal.
  for (uint16_t unit : members) EXPECT_EQ(predicate(unit), 1) << std::hex << unit;
  for (uint16_t unit : others) EXPECT_EQ(predicate(unit), 0) << std::hex << unit;
}

TEST(VKUnicodeCharacterClasses, WhiteSpace) {
  expectMembers(VKIsUnicodeWhiteSpace,
                {0x0009, 0x000D, 0x0020, 0x0085, 0x00A0, 0x180E, 0x200B, 0x200F, 0x2029, 0x2060,
                 0x3000, 0xFEFF},
                {0x0008, 0x000E, 0x0021, 0x0000, 0x2010, 0x2061, 0xFFFF});
}

TEST(VKUnicodeCharacterClasses, SentenceMarks) {
  // U+2488 to U+249B are the numbers "1." to "20." as single characters, hence full stops here.
  expectMembers(VKIsFullStopCharacter, {0x002E, 0x2488, 0x249B, 0xFF61}, {0x002F, 0x249C});
  expectMembers(VKIsQuestionMarkCharacter, {0x003F, 0x00BF, 0x2047, 0x2049, 0xFE16},
                {0x0021, 0xFE15, 0x2046});
  expectMembers(VKIsExclamationMarkCharacter, {0x0021, 0x00A1, 0x2048, 0xA71F, 0xFE15},
                {0xFE16, 0x2047, 0xA720});
}

TEST(VKUnicodeCharacterClasses, ClosingPunctuationTakesSentenceMarksOnlyFromU2018) {
  // U+00A1 is an exclamation mark but lies below U+2018 and is left out; U+2488 comes in through
  // the full stops.
  expectMembers(VKIsClosingPunctuation,
                {0x0009, 0x0021, 0x0024, 0x0029, 0x002C, 0x002E, 0x003B, 0x003F, 0x00BF, 0x2026,
                 0x205A, 0x2370, 0x2488, 0x3002, 0xFE15, 0xFE16, 0xFE57, 0xFF01, 0xFF61},
                {0x0028, 0x00A1, 0x037E, 0x0589, 0x06D4, 0x201C, 0x2018, 0x0041});
}

TEST(VKUnicodeCharacterClasses, DigitsSymbolsTabsAndNoBreaks) {
  expectMembers(VKIsDecimalDigitCharacter, {0x0030, 0x0031, 0x0039, 0x0660, 0xABF9, 0xFF10},
                {0x002F, 0x003A, 0x00B2, 0xFF1A});
  expectMembers(VKIsSymbolCharacter, {0x00A9, 0x00AE, 0x2122, 0x25A0, 0x33FF, 0xFFFD},
                {0x00A7, 0x2102, 0x25B7, 0xFFFE, 0x0041});
  expectMembers(VKIsTabCharacter, {0x0009, 0x2B7E, 0x2B7F}, {0x000A, 0x2B80});
  // U+2007, the figure space, is not a member, although Unicode treats it as non-breaking.
  expectMembers(VKIsNoBreakCharacter, {0x0082, 0x0083, 0x00A0, 0x202F, 0xFEFF}, {0x0020, 0x2007});
  expectMembers(VKMatchesU07D2, {0x07D2}, {0x07D1, 0x07D3});
  expectMembers(VKMatchesNothing, {}, {0x0000, 0x0020, 0x07D2, 0xFFFF});
}

}  // namespace
