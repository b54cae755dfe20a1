#pragma once

// Shaping of one paragraph: bidirectional levels (ICU), runs of one font,
// script and direction (characters the run's font lacks go to the face
// fontconfig chooses), shaped with HarfBuzz. Used by the layout manager.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"

namespace ardix::platform {

// A shaped glyph in logical order. Positions are in points, x to the right,
// y upwards.
struct ShapedGlyph {
  uint32_t glyph = 0;
  std::shared_ptr<const Font> font;  // null for control characters and attachments
  size_t character = 0;              // first UTF-16 index of its cluster, in the whole text
  // The first UTF-16 index of the characters the glyph itself shows: a mark
  // is one cluster with its letter (character) but shows its own character.
  // Drawing gives each glyph that text, so that text extraction finds it.
  size_t shownCharacter = 0;
  double advance = 0;
  double offsetX = 0;
  double offsetY = 0;
  uint8_t level = 0;  // bidirectional embedding level
  // In vertical text: a glyph that stands upright (CJK), shaped top to
  // bottom; its advance runs down the column and its offsets place its
  // horizontal origin from the top of its place on the column's centre
  // line (y upwards). Other glyphs of vertical text lie on their side.
  bool upright = false;
  // A glyph that draws nothing: paragraph ends, line separators, tabs.
  bool isControl = false;
  char16_t controlCharacter = 0;
  std::shared_ptr<const TextAttachment> attachment;
};

struct ShapedParagraph {
  TextRange range;                  // without the paragraph end
  std::vector<ShapedGlyph> glyphs;  // logical order
  std::vector<uint8_t> levels;      // per UTF-16 unit of the range
  bool rightToLeft = false;         // the paragraph's base direction
};

// The font a run without a font attribute uses: the installed sans-serif
// face at 12 points.
std::shared_ptr<const Font> DefaultTextFont();

// Shapes the characters of the range (a paragraph without its end). In
// vertical text the characters that stand upright are shaped top to bottom
// (with the fonts' vertical forms and metrics).
ShapedParagraph ShapeParagraph(const AttributedString &text, TextRange range,
                               WritingDirection direction, bool vertical = false);

}  // namespace ardix::platform
