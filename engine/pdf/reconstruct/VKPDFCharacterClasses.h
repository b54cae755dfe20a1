#pragma once

// Character classes of the text grouping and the small converters of list
// enumerators and page-label texts. Every test takes one UTF-16 code unit.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

// The tab marker the text grouping stores in place of 9 after a spacing
// analysis.
constexpr char16_t kVKPDFTabMarker = 0xFFF7;

// Kinds of an enumerator found by VKSplitListMarker.
enum VKPDFEnumeratorKind : int32_t {
  kVKPDFEnumeratorNone = 0,
  kVKPDFEnumeratorDigits = 1,
  kVKPDFEnumeratorUpperRoman = 2,
  kVKPDFEnumeratorLowerRoman = 3,
  kVKPDFEnumeratorUpperLetters = 4,
  kVKPDFEnumeratorLowerLetters = 5
};

bool VKIsASCIILower(char16_t code);
bool VKIsASCIIUpper(char16_t code);
bool VKIsASCIIDigit(char16_t code);
bool VKIsUpperRomanLetter(char16_t code);
bool VKIsLowerRomanLetter(char16_t code);
// ')', '.', ']', '}', ':'.
bool VKIsListLabelTerminator(char16_t code);
bool VKIsHyphenChar(char16_t code);
// Inline, with the table search out of line: text reconstruction asks
// both of nearly every character. Below U+0085 only the space itself is a
// space.
bool VKIsUnicodeSpaceFromTable(char16_t code);
inline bool VKIsUnicodeSpace(char16_t code) {
  return code < 0x0085 ? code == 0x0020 : VKIsUnicodeSpaceFromTable(code);
}
// 9 and the tab marker.
inline bool VKIsTabChar(char16_t code) { return code == 9 || code == kVKPDFTabMarker; }
bool VKIsTerminalPunctuation(char16_t code);
// Spaces, terminal punctuation, hyphens, 9 to 13, line and paragraph
// separators and the tab marker.
bool VKIsBreakChar(char16_t code);

// The width of a fixed-width space (U+2000 ... U+200A) at the font size; 0
// for any other code.
double VKSpaceCharWidth(char16_t code, double size);
// |a - b| <= 0.75 x |s|.
bool VKWithinThreeQuarters(double a, double b, double s);
// The value of a roman numeral, case-insensitive; the form is not checked
// (IIX gives 10); other characters count nothing.
int32_t VKRomanToNumber(const VKUniStr1024 *text);
// Letters read as a bijective base-26 number (A = 1, Z = 26, AA = 27); other
// characters are skipped.
int32_t VKLettersToNumber(const VKUniStr1024 *text);
// Splits a page-label or list-marker text into up to two enumerators with
// their kinds (VKPDFEnumeratorKind); true when the text starts with one.
bool VKSplitListMarker(const VKUniStr1024 *text, VKUniStr1024 *firstEnumerator,
                       VKUniStr1024 *secondEnumerator, int32_t *firstKind, int32_t *secondKind);
