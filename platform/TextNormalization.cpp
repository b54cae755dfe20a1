/*
 * Wraps ICU's shared normalizers, which ICU owns and which must not be deleted here. ICU failures
 * turn into an empty text or 0, so callers cannot tell them from an empty input or a pair that
 * does not compose.
 */
#include "platform/TextNormalization.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace ardix::platform {

std::u32string NormalizeNFKC(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2 *normalizer = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status) || normalizer == nullptr) return {};
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  const icu::UnicodeString normalized = normalizer->normalize(source, status);
  if (U_FAILURE(status)) return {};
  std::u32string result;
  // ICU stores UTF-16, so the index moves by one or two units: U+1F600 takes two and becomes a
  // single element of the result.
  for (int32_t index = 0; index < normalized.length();) {
    const UChar32 character = normalized.char32At(index);
    result.push_back(static_cast<char32_t>(character));
    index += U16_LENGTH(character);
  }
  return result;
}

char32_t ComposePair(char32_t base, char32_t mark) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2 *normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || normalizer == nullptr) return 0;
  const UChar32 composed =
      normalizer->composePair(static_cast<UChar32>(base), static_cast<UChar32>(mark));
  // composePair signals that there is no composite with a negative value.
  return composed < 0 ? 0 : static_cast<char32_t>(composed);
}

}  // namespace ardix::platform
