/*
 * Classifies UTF-16 characters for text reconstruction and reads list labels and their numbers.
 * Sorted range tables answer the space and punctuation questions by binary search, and
 * VKIsBreakChar joins them with the hyphen and control character tests. VKSplitListMarker cuts a
 * label into two enumerators, each a run of one character class chosen by its first character. The
 * two number functions turn Roman or letter enumerators into values and skip characters they do
 * not know.
 */
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// The terminal punctuation set as ranges of codes, in ascending order.
struct CodeRange {
  char16_t first;
  char16_t last;
};

// Must stay ascending and without overlaps, as inRanges searches it by halves; the same goes for
// the spaces below.
constexpr CodeRange kTerminalPunctuation[] = {
    {0x0021, 0x0021}, {0x0029, 0x0029}, {0x002C, 0x002C}, {0x002E, 0x002E}, {0x003A, 0x003B},
    {0x003F, 0x003F}, {0x00A1, 0x00A1}, {0x00BF, 0x00BF}, {0x01C3, 0x01C3}, {0x037E, 0x037E},
    {0x055C, 0x055C}, {0x055E, 0x055E}, {0x0589, 0x0589}, {0x061F, 0x061F}, {0x06D4, 0x06D4},
    {0x07F9, 0x07F9}, {0x109F, 0x109F}, {0x1367, 0x1367}, {0x1944, 0x1945}, {0x201D, 0x201E},
    {0x2026, 0x2026}, {0x2030, 0x2031}, {0x203A, 0x203A}, {0x203C, 0x203D}, {0x2047, 0x2049},
    {0x204B, 0x204B}, {0x204F, 0x204F}, {0x2052, 0x2052}, {0x205A, 0x205A}, {0x2370, 0x2370},
    {0x2488, 0x249B}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2762, 0x2763}, {0x2A7B, 0x2A7C},
    {0x2CFA, 0x2CFB}, {0x2E2E, 0x2E2E}, {0x3002, 0x3002}, {0x3244, 0x3244}, {0xA60F, 0xA60F},
    {0xA6F7, 0xA6F7}, {0xA71D, 0xA71F}, {0xAA77, 0xAA77}, {0xFE15, 0xFE16}, {0xFE52, 0xFE52},
    {0xFE56, 0xFE57}, {0xFF01, 0xFF01}, {0xFF0E, 0xFF0E}, {0xFF1F, 0xFF1F}, {0xFF61, 0xFF61}};

constexpr CodeRange kSpaces[] = {{0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0},
                                 {0x1680, 0x1680}, {0x180E, 0x180E}, {0x2000, 0x200F},
                                 {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x2060},
                                 {0x3000, 0x3000}, {0xFEFF, 0xFEFF}};

// Finds the first range that does not end before the code, then checks that it has begun. In the
// punctuation table both 0x2046 and 0x2048 lead to the range 0x2047 to 0x2049; the first lies
// before it and fails, the second is inside.
template <size_t Count>
bool inRanges(const CodeRange (&ranges)[Count], char16_t code) {
  const CodeRange *found =
      std::lower_bound(std::begin(ranges), std::end(ranges), code,
                       [](const CodeRange &range, char16_t value) { return range.last < value; });
  return found != std::end(ranges) && found->first <= code;
}

char16_t upperASCII(char16_t code) {
  return VKIsASCIILower(code) ? static_cast<char16_t>(code - u'a' + u'A') : code;
}

// The class of a character as an enumerator kind, tested in kind order.
int32_t enumeratorKindOf(char16_t code) {
  // Roman letters are tested before plain ones, so a label starting with "C" is read as Roman and
  // one starting with "B" as letters.
  if (VKIsASCIIDigit(code)) return kVKPDFEnumeratorDigits;
  if (VKIsUpperRomanLetter(code)) return kVKPDFEnumeratorUpperRoman;
  if (VKIsLowerRomanLetter(code)) return kVKPDFEnumeratorLowerRoman;
  if (VKIsASCIIUpper(code)) return kVKPDFEnumeratorUpperLetters;
  if (VKIsASCIILower(code)) return kVKPDFEnumeratorLowerLetters;
  return kVKPDFEnumeratorNone;
}

// Tests against the kind already chosen, not the character's own first class. So "BC" is one run
// of letters, while "CB" is read as Roman and stops after "C".
bool belongsTo(int32_t kind, char16_t code) {
  switch (kind) {
    case kVKPDFEnumeratorDigits:
      return VKIsASCIIDigit(code);
    case kVKPDFEnumeratorUpperRoman:
      return VKIsUpperRomanLetter(code);
    case kVKPDFEnumeratorLowerRoman:
      return VKIsLowerRomanLetter(code);
    case kVKPDFEnumeratorUpperLetters:
      return VKIsASCIIUpper(code);
    case kVKPDFEnumeratorLowerLetters:
      return VKIsASCIILower(code);
    default:
      return false;
  }
}

// Reads the enumerator that starts at position into out; its kind, or 0
// when the character there starts none. position moves past it.
int32_t readEnumerator(const VKUniStr1024 *text, uint32_t length, uint32_t *position,
                       VKUniStr1024 *out) {
  // The position may already lie past the end, as happens when a label stops after its first
  // enumerator.
  if (*position >= length) return kVKPDFEnumeratorNone;
  const int32_t kind = enumeratorKindOf(text->units[*position]);
  if (kind == kVKPDFEnumeratorNone) return kind;
  const uint32_t start = *position;
  while (*position < length && belongsTo(kind, text->units[*position])) ++*position;
  VKUniStrSetChars(out, text->units + start, *position - start);
  return kind;
}

}  // namespace

bool VKIsASCIILower(char16_t code) { return code >= u'a' && code <= u'z'; }
bool VKIsASCIIUpper(char16_t code) { return code >= u'A' && code <= u'Z'; }
bool VKIsASCIIDigit(char16_t code) { return code >= u'0' && code <= u'9'; }

bool VKIsUpperRomanLetter(char16_t code) {
  switch (code) {
    case u'C':
    case u'D':
    case u'I':
    case u'L':
    case u'M':
    case u'V':
    case u'X':
      return true;
    default:
      return false;
  }
}

bool VKIsLowerRomanLetter(char16_t code) {
  // The lower-case test is needed because upperASCII leaves capitals unchanged, and "C" would pass
  // as a lower-case numeral.
  return VKIsASCIILower(code) && VKIsUpperRomanLetter(upperASCII(code));
}

bool VKIsListLabelTerminator(char16_t code) {
  return code == u')' || code == u'.' || code == u']' || code == u'}' || code == u':';
}

bool VKIsHyphenChar(char16_t code) {
  return code == 0x002D || (code >= 0x2010 && code <= 0x2015) || code == 0x2027 || code == 0x2053;
}

bool VKIsUnicodeSpaceFromTable(char16_t code) { return inRanges(kSpaces, code); }

bool VKIsTerminalPunctuation(char16_t code) { return inRanges(kTerminalPunctuation, code); }

bool VKIsBreakChar(char16_t code) {
  // Tab, line feed and the other controls from 9 to 13 are listed here because the space table
  // does not hold them.
  return VKIsUnicodeSpace(code) || VKIsTerminalPunctuation(code) || VKIsHyphenChar(code) ||
         (code >= 9 && code <= 13) || code == 0x2028 || code == 0x2029 || code == kVKPDFTabMarker;
}

// Width as a share of the type size: at size 12, 0x2005 gives 3. Codes without a case give 0, the
// ordinary space included.
double VKSpaceCharWidth(char16_t code, double size) {
  switch (code) {
    case 0x2000:
    case 0x2002:
      return size / 2;
    case 0x2001:
    case 0x2003:
      return size;
    case 0x2004:
      return size / 3;
    case 0x2005:
      return size / 4;
    case 0x2006:
      return size / 6;
    case 0x2007:
      return size / 1.8;
    case 0x2008:
      return size / 3.6;
    case 0x2009:
      return size / 5;
    case 0x200A:
      return size / 12;
    default:
      return 0;
  }
}

bool VKWithinThreeQuarters(double a, double b, double s) {
  // The sign of s does not matter, and the limit itself counts as within: for s of 12 or -12 the
  // difference may be up to 9.
  return std::fabs(a - b) <= 0.75 * std::fabs(s);
}

int32_t VKRomanToNumber(const VKUniStr1024 *text) {
  if (text == nullptr) return 0;
  const uint32_t length = std::min(text->count, kVKUniStrMaxLength);
  // Letters are added from left to right without checking that the numeral is well formed:
  // "MCMXCIV" gives 1000 + 900 + 90 + 4 = 1994, and "IIII" gives 4. Null or empty text gives 0.
  int32_t value = 0;
  for (uint32_t index = 0; index < length; ++index) {
    const char16_t letter = upperASCII(text->units[index]);
    const char16_t next = index + 1 < length ? upperASCII(text->units[index + 1]) : 0;
    // A pair that subtracts adds its difference and skips the second letter.
    auto pair = [&](char16_t second, int32_t amount) {
      if (next != second) return false;
      value += amount;
      ++index;
      return true;
    };
    switch (letter) {
      case u'C':
        if (!pair(u'D', 400) && !pair(u'M', 900)) value += 100;
        break;
      case u'D':
        value += 500;
        break;
      case u'L':
        value += 50;
        break;
      case u'M':
        value += 1000;
        break;
      case u'V':
        value += 5;
        break;
      case u'X':
        if (!pair(u'L', 40) && !pair(u'C', 90)) value += 10;
        break;
      case u'I':
        if (!pair(u'V', 4) && !pair(u'X', 9)) value += 1;
        break;
      default:
        break;
    }
  }
  return value;
}

int32_t VKLettersToNumber(const VKUniStr1024 *text) {
  if (text == nullptr) return 0;
  const uint32_t length = std::min(text->count, kVKUniStrMaxLength);
  // Counts as list letters do, with no zero digit: "Z" is 26, "AA" is 26 + 1 = 27. The wider type
  // holds one more multiplication by 26 before the value is cut back to the limit.
  int64_t value = 0;
  for (uint32_t index = 0; index < length; ++index) {
    const char16_t letter = upperASCII(text->units[index]);
    if (!VKIsASCIIUpper(letter)) continue;
    value = value * 26 + (letter - u'A' + 1);
    // Long runs of letters name no real enumerator; keep the value in range.
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

bool VKSplitListMarker(const VKUniStr1024 *text, VKUniStr1024 *firstEnumerator,
                       VKUniStr1024 *secondEnumerator, int32_t *firstKind, int32_t *secondKind) {
  // Cleared before any return, so the outputs hold no old text when the split fails.
  VKUniStrClear(firstEnumerator);
  VKUniStrClear(secondEnumerator);
  *firstKind = kVKPDFEnumeratorNone;
  *secondKind = kVKPDFEnumeratorNone;
  if (text == nullptr) return false;
  const uint32_t length = std::min(text->count, kVKUniStrMaxLength);
  if (length == 0) return false;
  static constexpr char16_t kPagePrefix[] = u"Page ";
  constexpr uint32_t kPrefixLength = 5;
  // The prefix must match in case and have something after it. The rest is copied whole and
  // reported as digits without a test; the first enumerator stays empty although the result is
  // true.
  if (length > kPrefixLength && std::equal(kPagePrefix, kPagePrefix + kPrefixLength, text->units)) {
    VKUniStrSetChars(secondEnumerator, text->units + kPrefixLength, length - kPrefixLength);
    *secondKind = kVKPDFEnumeratorDigits;
    return true;
  }
  uint32_t position = 0;
  *firstKind = readEnumerator(text, length, &position, firstEnumerator);
  // Whatever character stands here is skipped unchecked. "3.a" gives "3" and "a"; "(a" has no
  // first enumerator, so the result is false although "a" is still stored as the second.
  ++position;  // the separator
  *secondKind = readEnumerator(text, length, &position, secondEnumerator);
  return *firstKind != kVKPDFEnumeratorNone;
}
