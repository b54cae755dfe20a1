#pragma once

// Lays a text storage out into an ordered list of text containers: shaped
// with HarfBuzz per run of one font, script and direction, reordered per
// line with ICU's bidirectional algorithm, broken at ICU line-break
// opportunities (a word wider than a whole line at grapheme boundaries),
// with tabs, indents, line heights and spacing from the paragraph style.
// Glyphs are in logical order; every character belongs to exactly one glyph
// (a ligature's characters to the ligature, paragraph ends and tabs to
// control glyphs that draw nothing). Layout happens on the first query after
// the text or a container changed. Glyph and character indexes from callers
// are clamped.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/canvas/CanvasTypes.h"
#include "platform/text/TextContainer.h"
#include "platform/text/TextShaping.h"
#include "platform/text/TextStorage.h"

namespace ardix::platform {

class Canvas;

// A laid-out line: its fragment rectangle and used part in its container's
// coordinates (y downwards), the baseline's y, its typographic ascent,
// descent (positive) and leading, and the glyphs and characters it holds.
struct LineFragment {
  size_t container = 0;
  CanvasRect rect;
  CanvasRect usedRect;
  double baseline = 0;
  double ascent = 0;
  double descent = 0;
  double leading = 0;
  // From the line's start to the end of its last glyph that is not white
  // space.
  double contentWidth = 0;
  TextRange glyphs;
  TextRange characters;
};

class LayoutManager {
 public:
  LayoutManager();
  virtual ~LayoutManager();
  LayoutManager(const LayoutManager &) = delete;
  LayoutManager &operator=(const LayoutManager &) = delete;

  TextStorage &textStorage() { return storage_; }
  const TextStorage &textStorage() const { return storage_; }

  // Vertical text: lines are laid out as usual and drawn by the caller
  // turned a quarter turn clockwise (columns from right to left); the
  // characters that stand upright advance down the column by their
  // vertical metrics and are drawn upright, centred on the column.
  void setVerticalText(bool vertical);
  // Lays out no more lines than this; the text after them is shaped but not
  // placed, as text no container has room for. Unlimited at first.
  void setMaximumLines(size_t lines);
  bool verticalText() const { return vertical_; }

  // Containers in flow order; the layout manager owns them.
  TextContainer *addTextContainer(std::unique_ptr<TextContainer> container);
  void insertTextContainer(std::unique_ptr<TextContainer> container, size_t index);
  void removeTextContainer(size_t index);
  const std::vector<std::unique_ptr<TextContainer>> &textContainers() const { return containers_; }
  // Lays the text out again on the next query (the container's size or its
  // line-fragment answers changed).
  void textContainerChangedGeometry(TextContainer *container);
  void invalidateLayout();

  size_t numberOfGlyphs() const;
  const ShapedGlyph *glyph(size_t glyphIndex) const;
  // The glyphs laid into the container (empty when none reached it or it is
  // not one of ours).
  TextRange glyphRangeForTextContainer(const TextContainer *container) const;
  // Null when the glyph was not laid out (no room in any container).
  TextContainer *textContainerForGlyphAtIndex(size_t glyphIndex,
                                              TextRange *effectiveRange = nullptr) const;
  // The glyph's origin on the baseline in its container's coordinates.
  CanvasPoint positionOfGlyphAtIndex(size_t glyphIndex) const;
  // The same relative to its line fragment's origin.
  CanvasPoint locationForGlyphAtIndex(size_t glyphIndex) const;
  CanvasRect lineFragmentRectForGlyphAtIndex(size_t glyphIndex) const;
  // The smallest rectangle holding the glyphs of the range that lie in the
  // container, each as high as its line fragment.
  CanvasRect boundingRectForGlyphRange(TextRange glyphRange, const TextContainer *container) const;
  CanvasRect usedRectForTextContainer(const TextContainer *container) const;
  const std::vector<LineFragment> &lineFragments() const;
  // The outer rectangle of a table cell in its container; empty for a block
  // that holds no laid-out text.
  CanvasRect frameOfTextBlock(const TextBlock *block) const;

  size_t characterIndexForGlyphAtIndex(size_t glyphIndex) const;
  size_t glyphIndexForCharacterAtIndex(size_t characterIndex) const;
  TextRange characterRangeForGlyphRange(TextRange glyphRange) const;
  TextRange glyphRangeForCharacterRange(TextRange characterRange) const;

  // Draws the glyphs of the range with the container's origin at the point:
  // backgrounds, shadows, fills and strokes, attachments, then underlines
  // and strike-throughs. Subclasses draw more (leaders) and call this.
  virtual void drawGlyphsForGlyphRange(TextRange glyphRange, CanvasPoint origin, Canvas &canvas);
  // Paragraph and run backgrounds of the range.
  virtual void drawBackgroundForGlyphRange(TextRange glyphRange, CanvasPoint origin,
                                           Canvas &canvas);

  // Tries before a line-fragment query that keeps giving no usable room is
  // given up and the text goes on in the next container.
  static constexpr int kMaxLineFragmentTries = 64;

 private:
  struct LaidGlyph {
    double x = 0;  // origin on the baseline, container coordinates
    double y = 0;
    double advance = 0;  // laid advance (tabs, justification included)
    int64_t line = -1;   // -1: not laid out
  };

  void ensureLayout() const;
  void layout();
  size_t clampGlyph(size_t glyphIndex) const;
  int64_t indexOfContainer(const TextContainer *container) const;

  // A table cell or a table as laid out: its outer rectangle in its
  // container and the glyphs inside.
  struct BlockFrame {
    std::shared_ptr<const TextBlock> block;
    size_t container = 0;
    CanvasRect rect;
    TextRange glyphs;
    TextRange lines;           // the cell's line fragments
    double contentBottom = 0;  // where its last line ends
  };
  struct TableFrame {
    std::shared_ptr<const TextTable> table;
    size_t container = 0;
    CanvasRect rect;
    TextRange glyphs;
  };
  void drawBlockFrames(TextRange glyphRange, CanvasPoint origin, Canvas &canvas);

  TextStorage storage_;
  bool vertical_ = false;
  size_t maximumLines_ = std::numeric_limits<size_t>::max();
  std::vector<std::unique_ptr<TextContainer>> containers_;
  bool valid_ = false;
  uint64_t laidChangeCount_ = 0;
  std::vector<ShapedGlyph> glyphs_;
  std::vector<LaidGlyph> laid_;
  std::vector<size_t> glyphOfCharacter_;
  std::vector<LineFragment> lines_;
  std::vector<TextRange> containerGlyphs_;
  std::vector<BlockFrame> blockFrames_;
  std::vector<TableFrame> tableFrames_;
};

// A line of a text laid out in one rectangle: the origin of its baseline
// (x from the rectangle's left, y downwards from its top), its typographic
// ascent, descent (positive) and leading, its characters and its width.
struct TextFrameLine {
  CanvasPoint origin;
  double ascent = 0;
  double descent = 0;
  double leading = 0;
  double width = 0;
  TextRange characters;
};

// Lays the text out in a rectangle of the size (no line-fragment padding)
// and gives its lines, as many as fit, at most maximumLines of them.
std::vector<TextFrameLine> LayOutTextInRect(
    const AttributedString &text, double width, double height,
    size_t maximumLines = std::numeric_limits<size_t>::max());

// The size the text takes drawn on one line per paragraph, without
// wrapping: the widest line and the total height.
struct TextSize {
  double width = 0;
  double height = 0;
};
TextSize SizeOfAttributedString(const AttributedString &text);

// Draws the text as SizeOfAttributedString lays it out (one line per
// paragraph, no padding) with the top left of its first line at the point.
void DrawAttributedString(const AttributedString &text, CanvasPoint point, Canvas &canvas);

}  // namespace ardix::platform
