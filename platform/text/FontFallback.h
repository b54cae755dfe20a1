#pragma once

// The face that draws a character the run's font lacks, as fontconfig
// chooses it for the font's family and traits. Fonts are shared and kept in
// a small process-wide cache.

#include <memory>

#include "platform/text/Font.h"

namespace ardix::platform {

// The font itself when it has the character; otherwise the first face in
// fontconfig's order for the font's family that has it, at the font's size;
// null when no installed face has the character.
std::shared_ptr<const Font> FontForCharacter(const std::shared_ptr<const Font> &font,
                                             char32_t character);

}  // namespace ardix::platform
