// Line breaks that stay because the lines around them hold enumerations or
// columns of numbers.

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/text/VKPDFListLabels.h"

namespace {

constexpr int32_t kMostEnumeratorDigits = 4;

// The text of a line up to and including its closing return.
struct LineText {
  const VKPDFTextChar *characters = nullptr;
  int32_t start = 0;
  int32_t end = 0;

  // The code at the offset from the text's start; 0 outside the text.
  char16_t at(int32_t offset) const {
    if (characters == nullptr || offset < 0 || offset >= end - start) return 0;
    return characters[start + offset].code;
  }
  bool empty() const { return end <= start; }
  // The character before the closing return.
  char16_t beforeReturn() const { return at(end - start - 2); }
};

LineText lineText(const VKPDFTextLine *line, const VKPDFTextChar *characters) {
  LineText text;
  const int32_t count = VKPDFLineCharCount(line);
  text.characters = characters;
  text.start = line->leadingCharacters < 0 ? 0 : line->leadingCharacters;
  text.end = count - (line->freeTail > 0 ? line->freeTail : 0);
  if (text.end > count) text.end = count;
  if (text.start > text.end) text.start = text.end;
  return text;
}

// A run of letters of one class from the first character, ended by a list
// terminator.
template <typename Test>
bool letterRunThenTerminator(const LineText &text, Test isLetter) {
  int32_t offset = 1;
  while (isLetter(text.at(offset))) ++offset;
  return VKIsListLabelTerminator(text.at(offset));
}

// A, B (or a, b), optionally followed by one more letter of the same case,
// then a list terminator.
template <typename Test>
bool shortLetterEnumerator(const LineText &text, Test isLetter) {
  return VKIsListLabelTerminator(text.at(1)) ||
         (isLetter(text.at(1)) && VKIsListLabelTerminator(text.at(2)));
}

bool startsWithEnumerator(const LineText &next) {
  const char16_t first = next.at(0);
  if (VKIsUpperRomanLetter(first) && letterRunThenTerminator(next, VKIsUpperRomanLetter))
    return true;
  if (VKIsLowerRomanLetter(first) && letterRunThenTerminator(next, VKIsLowerRomanLetter))
    return true;
  if ((first == u'A' || first == u'B') && shortLetterEnumerator(next, VKIsASCIIUpper)) return true;
  if ((first == u'a' || first == u'b') && shortLetterEnumerator(next, VKIsASCIILower)) return true;
  if (VKIsASCIIDigit(first)) {
    int32_t offset = 1;
    while (VKIsASCIIDigit(next.at(offset))) ++offset;
    return offset <= kMostEnumeratorDigits && VKIsListLabelTerminator(next.at(offset));
  }
  return false;
}

// A digit, or a decimal separator before a digit.
bool startsNumeric(const LineText &text) {
  const char16_t first = text.at(0);
  return VKIsASCIIDigit(first) || ((first == u'.' || first == u',') && VKIsASCIIDigit(text.at(1)));
}

}  // namespace

int32_t VKPDFKeepLineBreak(const VKPDFTextLine *line, const VKPDFTextChar *characters,
                           bool hasPreviousLine) {
  if (line == nullptr) return 0;
  if (const VKData *labels = line->paragraph.listLabel) {
    const auto *label =
        labels->count() > 0 ? reinterpret_cast<const VKPDFListLabel *>(labels->bytes()) : nullptr;
    if (label == nullptr || label->objectId != 0) return 0;
  }
  const VKPDFTextLine *nextLine = line + 1;
  const LineText current =
      lineText(line, characters != nullptr ? characters : VKPDFLineChars(line));
  const LineText next = lineText(nextLine, VKPDFLineChars(nextLine));
  LineText previous;
  if (hasPreviousLine) previous = lineText(line - 1, VKPDFLineChars(line - 1));
  if (next.empty() || (hasPreviousLine && previous.empty())) return 0;

  if (startsWithEnumerator(next)) return 1;
  if (startsNumeric(current) && (startsNumeric(previous) || startsNumeric(next))) return 1;
  return VKIsASCIIDigit(current.beforeReturn()) &&
                 (VKIsASCIIDigit(previous.beforeReturn()) || VKIsASCIIDigit(next.beforeReturn()))
             ? 1
             : 0;
}
