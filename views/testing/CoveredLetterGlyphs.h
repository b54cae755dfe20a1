#pragma once

// The glyphs a laid-out text draws for its letters, digits and marks that
// an installed face has: the ones a display font must draw with ink.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/text/AttributedString.h"
#include "platform/text/FontFallback.h"
#include "platform/text/LayoutManager.h"
#include "platform/text/TextContainer.h"
#include "platform/text/TextShaping.h"
#include "platform/text/UnicodeClasses.h"

namespace view_test {

// Lays the text out in a square of the width and calls visit(glyph,
// character) for each glyph of a letter, digit or combining mark that an
// installed face has: where none has it, its box is all there is.
template <typename Visit>
void ForEachCoveredLetterGlyph(const ardix::platform::AttributedString &text, double width,
                               Visit &&visit) {
  const std::shared_ptr<const ardix::platform::Font> anyFace = ardix::platform::DefaultTextFont();
  if (!anyFace) return;
  ardix::platform::LayoutManager manager;
  manager.textStorage().replaceCharacters({}, text);
  manager.addTextContainer(std::make_unique<ardix::platform::TextContainer>(width, width));
  const std::u16string &units = text.string();
  for (size_t index = 0; index < manager.numberOfGlyphs(); ++index) {
    const ardix::platform::ShapedGlyph *glyph = manager.glyph(index);
    if (glyph == nullptr || glyph->isControl || glyph->attachment || !glyph->font) continue;
    const char32_t character = units[glyph->shownCharacter];
    if (!ardix::platform::IsLetterOrDigit(character) &&
        !ardix::platform::IsCombiningMark(character))
      continue;
    const std::shared_ptr<const ardix::platform::Font> face =
        ardix::platform::FontForCharacter(anyFace, character);
    if (!face || !face->glyphForCharacter(character)) continue;
    visit(*glyph, character);
  }
}

}  // namespace view_test
