/*
 * Changes the case of UTF-16 text in place, unit for unit, and counts its words, both with ICU's
 * data. The two case functions share one loop over code points, while the counter walks a word
 * iterator that each thread makes once and then points at each new text.
 */
#include "platform/text/TextServices.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <memory>

namespace ardix::platform {

namespace {

std::u16string mapKeepingLength(std::u16string_view text, bool upper) {
  std::u16string out(text);
  size_t index = 0;
  while (index < out.size()) {
    const size_t start = index;
    UChar32 character = 0;
    // This moves index past one unit, or two for a surrogate pair, so index - start is the
    // character's length.
    U16_NEXT(out.data(), index, out.size(), character);
    const UChar32 mapped = upper ? u_toupper(character) : u_tolower(character);
    // Keep the character when its form needs another number of units.
    if (U16_LENGTH(mapped) != index - start) continue;
    if (U16_LENGTH(mapped) == 1) {
      out[start] = static_cast<char16_t>(mapped);
    } else {
      out[start] = U16_LEAD(mapped);
      out[start + 1] = U16_TRAIL(mapped);
    }
  }
  return out;
}

}  // namespace

std::u16string UpperCaseKeepingLength(std::u16string_view text) {
  return mapKeepingLength(text, true);
}
std::u16string LowerCaseKeepingLength(std::u16string_view text) {
  return mapKeepingLength(text, false);
}
bool IsLowerCaseLetter(char32_t character) { return u_islower(static_cast<UChar32>(character)); }

int32_t CountWords(std::u16string_view text) {
  if (text.empty()) return 0;
  // Making an iterator builds its rule data afresh: each thread keeps one.
  thread_local const std::unique_ptr<icu::BreakIterator> words = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  // The iterator is made once per thread, so after a failure that thread keeps getting 0.
  if (!words) return 0;
  // This constructor aliases the caller's characters without copying them.
  icu::UnicodeString string(false, reinterpret_cast<const UChar *>(text.data()),
                            static_cast<int32_t>(text.size()));
  words->setText(string);
  int32_t count = 0;
  words->first();
  for (int32_t end = words->next(); end != icu::BreakIterator::DONE; end = words->next()) {
    const int32_t status = words->getRuleStatus();
    // Spaces and punctuation are stretches too, with a status below UBRK_WORD_NUMBER: "Hello, you"
    // has four stretches and counts 2.
    if (status >= UBRK_WORD_NUMBER && status < UBRK_WORD_IDEO_LIMIT) ++count;
  }
  return count;
}

}  // namespace ardix::platform
