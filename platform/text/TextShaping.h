#pragma once

// Shaping of one paragraph: bidirectional levels (ICU), runs of one font,
// script and direction (characters the run's font lacks go to the face
// fontconfig chooses), shaped with HarfBuzz. Used by the layout manager.

#include <cstddef>
#include <cstdint>
#include <map>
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

// The stretches of one text that ShapeParagraph gave HarfBuzz (characters
// of one run, font, script, direction and baseline shift) with the glyphs
// they gave. Shaping a part of a text shaped before (a line of a laid-out
// paragraph) meets the same stretches everywhere but where the part cuts
// one: those are taken from the stretch when HarfBuzz marks the cut safe to
// break (the glyphs on each side are then the ones shaping that side alone
// gives), else shaped again; the others are taken from here, with the same
// glyphs. It holds for one text as long as it does not change; given
// another text or a changed one, it forgets what it held.
class ShapedSegments {
 public:
  struct Key {
    size_t start = 0;
    size_t end = 0;
    std::shared_ptr<const Font> font;
    uint32_t script = 0;
    uint8_t level = 0;
    double kern = 0;
    double baselineShift = 0;
    bool upright = false;
    bool operator==(const Key &other) const;
    // The same but for the characters.
    bool sameShaping(const Key &other) const;
  };
  // The glyphs the stretch gave, or null when it was not shaped here.
  const std::vector<ShapedGlyph> *find(const Key &key) const;
  // Appends the glyphs of the stretch as a stretch shaped here that holds
  // it gives them, when it may be cut at the stretch's ends (left to right,
  // not upright); false when none such is held.
  bool appendPart(const Key &key, const std::u16string &text,
                  std::vector<ShapedGlyph> *glyphs) const;
  // unsafeToBreak: per glyph, whether HarfBuzz marked it unsafe to break
  // before (empty: every glyph is).
  void add(Key key, std::vector<ShapedGlyph> glyphs, std::vector<uint8_t> unsafeToBreak = {});
  // Forgets everything unless the text is the one (unchanged) held for.
  void useFor(const AttributedString &text);
  // Adds the stretches the other holds inside the range, moved by the
  // offset (the same characters at another place, or in another text).
  void addMoved(const ShapedSegments &other, TextRange range, std::ptrdiff_t offset);

 private:
  struct Stretch {
    Key key;
    std::vector<ShapedGlyph> glyphs;
    std::vector<uint8_t> unsafeToBreak;
    // Whether the glyphs' clusters never fall, so that a part's first and
    // last glyphs can be found by halving.
    bool rising = true;
  };
  void hold(Stretch stretch);
  const AttributedString *text_ = nullptr;
  uint64_t changeCount_ = 0;
  // By their first character, in text order.
  std::multimap<size_t, Stretch> segments_;
  // The end of the stretch held that ends last: no part past it is held.
  size_t furthestEnd_ = 0;
};

// Shapes the characters of the range (a paragraph without its end). In
// vertical text the characters that stand upright are shaped top to bottom
// (with the fonts' vertical forms and metrics). With segments, stretches
// shaped before for the same text are reused and those shaped now kept.
ShapedParagraph ShapeParagraph(const AttributedString &text, TextRange range,
                               WritingDirection direction, bool vertical = false,
                               ShapedSegments *segments = nullptr);

// Paragraphs whose shaping is kept for another layout of the same text: a
// text laid out for its first line alone (to place it) is laid out again
// whole to be drawn. Shaping a paragraph kept here (ShapeKeptParagraph)
// gives the glyphs the kept shaping gave, and the stretches kept with it,
// when the range holds the same characters in the very same dictionaries
// (AttributedString::sharesRuns), between the same paragraph ends, in the
// same direction and orientation; else it shapes the paragraph. A few
// paragraphs are kept per thread, the ones kept last.
// Keeps the paragraph as it was shaped (range, as given to ShapeParagraph,
// without the paragraph end) with the stretches segments holds for it.
void KeepShapedParagraph(const AttributedString &text, TextRange range, WritingDirection direction,
                         bool vertical, const ShapedParagraph &paragraph,
                         const ShapedSegments &segments);
// As ShapeParagraph with segments. With taken (for a layout that keeps its
// shaping), *taken tells whether a kept paragraph was given back, and that
// one becomes the one kept last instead of being kept again.
ShapedParagraph ShapeKeptParagraph(const AttributedString &text, TextRange range,
                                   WritingDirection direction, bool vertical,
                                   ShapedSegments *segments, bool *taken = nullptr);

}  // namespace ardix::platform
