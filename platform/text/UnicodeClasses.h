#pragma once

// Unicode character classes the text code of the engine asks about, from
// ICU's character database.

#include <string>

namespace ardix::platform {

// Whether the character is a combining mark drawn on the character before
// it (general category Mn or Me: accents, Hebrew points, Arabic vowel marks).
bool IsCombiningMark(char32_t character);

// Whether the character is a letter or a digit (general categories L and
// N), not punctuation, a symbol, a space or a mark.
bool IsLetterOrDigit(char32_t character);

// Whether the character stands upright in vertical text (Unicode's
// Vertical_Orientation U or Tu: CJK ideographs, kana, fullwidth forms and
// the punctuation made for them); other characters lie on their side.
bool IsUprightInVerticalText(char32_t character);

// The plain letters a Hebrew or Arabic presentation form stands for (its
// compatibility composition, NFKC: a ligature of lam and alef is the two
// letters, a final form its letter); empty for any other character. A form
// of a mark alone gives the mark, without the space the decomposition puts
// before it.
std::u16string PlainLettersOfPresentationForm(char32_t character);

}  // namespace ardix::platform
