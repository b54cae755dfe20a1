#pragma once

#include <cstdint>

// Character classes over single UTF-16 code units, used to find the ends of
// nested-style runs and to skip white space. Characters outside the Basic
// Multilingual Plane are never members. Each predicate gives 1 for a member,
// 0 otherwise. The nested-style delimiter tests take them under these names
// for VKIsFullStop, VKIsQuestionMark, VKIsExclamationMark, VKIsDigit,
// VKIsSymbol, VKIsTab and VKIsNonBreakingSpace; em spaces (VKIsEmSpace,
// U+2003-U+2006) and the en space (VKIsEnSpace, U+2002) are tested inline by
// the nested-style matcher.

int32_t VKIsUnicodeWhiteSpace(uint16_t unit);
int32_t VKIsFullStopCharacter(uint16_t unit);
int32_t VKIsQuestionMarkCharacter(uint16_t unit);
int32_t VKIsExclamationMarkCharacter(uint16_t unit);
// Trailing punctuation; from U+2018 on every full stop, question mark and
// exclamation mark counts too.
int32_t VKIsClosingPunctuation(uint16_t unit);
int32_t VKIsDecimalDigitCharacter(uint16_t unit);
int32_t VKIsSymbolCharacter(uint16_t unit);
int32_t VKIsTabCharacter(uint16_t unit);
int32_t VKIsNoBreakCharacter(uint16_t unit);
// Only U+07D2. No caller at present: the page views' nested-style matcher
// (DVNestedStyles) tests each delimiter kind against the characters that
// kind stands for (em spaces, the anchored-object marker, control codes),
// so none of its kinds maps onto this class or the empty one below.
int32_t VKMatchesU07D2(uint16_t unit);
// No member.
int32_t VKMatchesNothing(uint16_t unit);
