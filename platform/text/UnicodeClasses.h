#pragma once

// Unicode character classes the text code of the engine asks about, from
// ICU's character database.

namespace ardix::platform {

// Whether the character is a combining mark drawn on the character before
// it (general category Mn or Me: accents, Hebrew points, Arabic vowel marks).
bool IsCombiningMark(char32_t character);

}  // namespace ardix::platform
