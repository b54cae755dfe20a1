/*
 * Each answer is worked out afresh from ICU's character data, with no state kept between calls;
 * the presentation form lookup also uses the mark test to tidy what normalization gives.
 */
#include "platform/text/UnicodeClasses.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace ardix::platform {

bool IsCombiningMark(char32_t character) {
  // Spacing combining marks (Mc) have a type of their own and give false here.
  const int8_t type = u_charType(static_cast<UChar32>(character));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

bool IsLetterOrDigit(char32_t character) { return u_isalnum(static_cast<UChar32>(character)) != 0; }

bool IsUprightInVerticalText(char32_t character) {
  const int32_t orientation =
      u_getIntPropertyValue(static_cast<UChar32>(character), UCHAR_VERTICAL_ORIENTATION);
  return orientation == U_VO_UPRIGHT || orientation == U_VO_TRANSFORMED_UPRIGHT;
}

std::u16string PlainLettersOfPresentationForm(char32_t character) {
  const bool hebrew = character >= 0xFB1D && character <= 0xFB4F;
  const bool arabic =
      (character >= 0xFB50 && character <= 0xFDFF) || (character >= 0xFE70 && character <= 0xFEFC);
  // Checked before normalizing, since NFKC would also change characters outside these blocks, such
  // as fullwidth letters.
  if (!hebrew && !arabic) return {};
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2 *normalizer = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status) || normalizer == nullptr) return {};
  icu::UnicodeString plain;
  normalizer->normalize(icu::UnicodeString(static_cast<UChar32>(character)), plain, status);
  if (U_FAILURE(status)) return {};
  std::u16string letters(reinterpret_cast<const char16_t *>(plain.getBuffer()),
                         static_cast<size_t>(plain.length()));
  // U+FE76 normalizes to a space and U+064E; dropping the space leaves the mark alone.
  if (letters.size() > 1 && letters[0] == u' ' && IsCombiningMark(letters[1])) letters.erase(0, 1);
  // A character NFKC leaves as it is, such as U+FB1E, has no plainer form. The ranges above lie
  // below U+10000, so the cast loses nothing.
  if (letters.size() == 1 && letters[0] == static_cast<char16_t>(character)) return {};
  return letters;
}

}  // namespace ardix::platform
