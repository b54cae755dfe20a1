#include "platform/text/LayoutManager.h"

#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string_view>

#include "platform/text/Hyphenation.h"

namespace ardix::platform {

namespace {

constexpr size_t kNoGlyph = std::numeric_limits<size_t>::max();
// Widths within this of the room still fit (rounding of shaped advances).
constexpr double kFitTolerance = 1e-6;
constexpr char16_t kZeroWidthNoBreakSpace = 0xFEFF;
constexpr char16_t kSoftHyphen = 0x00AD;
// The share of its width by which a word space of a justified line may
// narrow, so that a line whose spaces were set to the source's justified
// widths still holds its last word where the fonts measure a little wider
// here. Kept small: more would pull words up from the next line (and set
// them so close that they read as one).
constexpr double kJustifiedSpaceShrink = 0.05;

// A rectangle text can go in.
bool hasRoom(const CanvasRect &rect) {
  return rect.isFinite() && rect.width > 0 && rect.height > 0;
}

bool isWhiteSpace(char16_t character) {
  return character == u' ' || character == u'\t' || character == 0x3000 || character == 0x2028 ||
         IsParagraphSeparator(character);
}

std::unique_ptr<icu::BreakIterator> makeIterator(bool lines) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> iterator(
      lines ? icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status)
            : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return nullptr;
  return iterator;
}

// Making an iterator builds its rule data afresh, which cost more than
// breaking a short frame's text: each thread keeps one of each kind and
// gives it each paragraph's text in turn (boundaries below reads it whole
// before anything else can).
icu::BreakIterator *threadIterator(bool lines) {
  thread_local const std::unique_ptr<icu::BreakIterator> lineIterator = makeIterator(true);
  thread_local const std::unique_ptr<icu::BreakIterator> graphemeIterator = makeIterator(false);
  return lines ? lineIterator.get() : graphemeIterator.get();
}

// Marks the boundaries the iterator finds in text[start, end), as offsets
// from start (0 and the length included).
std::vector<uint8_t> boundaries(icu::BreakIterator *iterator, const std::u16string &text,
                                size_t start, size_t end) {
  std::vector<uint8_t> marks(end - start + 1, 0);
  marks[0] = 1;
  marks[end - start] = 1;
  if (iterator == nullptr) {
    std::fill(marks.begin(), marks.end(), 1);
    return marks;
  }
  icu::UnicodeString content(false, reinterpret_cast<const UChar *>(text.data() + start),
                             static_cast<int32_t>(end - start));
  iterator->setText(content);
  for (int32_t boundary = iterator->first(); boundary != icu::BreakIterator::DONE;
       boundary = iterator->next()) {
    if (boundary >= 0 && static_cast<size_t>(boundary) <= end - start) marks[boundary] = 1;
  }
  return marks;
}

struct Paragraph {
  TextRange range;  // the whole paragraph, its end included
  size_t contentEnd = 0;
  bool rightToLeft = false;
  std::shared_ptr<const ParagraphStyle> style;
  std::vector<uint8_t> lineBreaks;  // offsets from range.location
  std::vector<uint8_t> graphemes;
};

// The style with every number finite and the line heights not negative.
ParagraphStyle finiteStyle(ParagraphStyle style) {
  for (double *value :
       {&style.firstLineHeadIndent, &style.headIndent, &style.tailIndent, &style.lineSpacing,
        &style.paragraphSpacing, &style.paragraphSpacingBefore, &style.defaultTabInterval}) {
    *value = FiniteOr(*value);
  }
  for (double *value : {&style.minimumLineHeight, &style.maximumLineHeight,
                        &style.lineHeightMultiple, &style.pointSizeLeading}) {
    *value = std::max(0.0, FiniteOr(*value));
  }
  std::erase_if(style.tabStops, [](const TextTab &tab) { return !std::isfinite(tab.location); });
  return style;
}

// The cell's numbers, finite and not negative.
TextBlock finiteBlock(const TextBlock &block) {
  TextBlock cell = block;
  for (int edge = 0; edge < 4; ++edge) {
    cell.padding[edge] = std::max(0.0, FiniteOr(cell.padding[edge]));
    cell.border[edge] = std::max(0.0, FiniteOr(cell.border[edge]));
  }
  cell.contentWidth = std::max(0.0, FiniteOr(cell.contentWidth));
  cell.contentHeight = std::max(0.0, FiniteOr(cell.contentHeight));
  return cell;
}

const ParagraphStyle &defaultStyle() {
  static const ParagraphStyle style;
  return style;
}

}  // namespace

LayoutManager::LayoutManager() = default;
LayoutManager::~LayoutManager() = default;

TextContainer *LayoutManager::addTextContainer(std::unique_ptr<TextContainer> container) {
  if (!container) return nullptr;
  TextContainer *added = container.get();
  insertTextContainer(std::move(container), containers_.size());
  return added;
}

void LayoutManager::insertTextContainer(std::unique_ptr<TextContainer> container, size_t index) {
  if (!container) return;
  container->layoutManager_ = this;
  index = std::min(index, containers_.size());
  containers_.insert(containers_.begin() + static_cast<std::ptrdiff_t>(index),
                     std::move(container));
  invalidateLayout();
}

void LayoutManager::removeTextContainer(size_t index) {
  if (index >= containers_.size()) return;
  containers_.erase(containers_.begin() + static_cast<std::ptrdiff_t>(index));
  invalidateLayout();
}

void LayoutManager::textContainerChangedGeometry(TextContainer *) { invalidateLayout(); }

void LayoutManager::invalidateLayout() { valid_ = false; }

void LayoutManager::setMaximumLines(size_t lines) {
  if (lines == maximumLines_) return;
  maximumLines_ = lines;
  invalidateLayout();
}

void LayoutManager::setVerticalText(bool vertical) {
  if (vertical == vertical_) return;
  vertical_ = vertical;
  valid_ = false;
}

void LayoutManager::ensureLayout() const {
  if (valid_ && laidChangeCount_ == storage_.changeCount()) return;
  const_cast<LayoutManager *>(this)->layout();
}

void LayoutManager::layout() {
  valid_ = true;
  laidChangeCount_ = storage_.changeCount();
  glyphs_.clear();
  laid_.clear();
  lines_.clear();
  containerGlyphs_.assign(containers_.size(), TextRange{});
  const std::u16string &text = storage_.string();
  glyphOfCharacter_.assign(text.size(), kNoGlyph);
  icu::BreakIterator *lineIterator = threadIterator(true);
  icu::BreakIterator *graphemeIterator = threadIterator(false);

  size_t containerIndex = 0;
  double y = 0;
  bool outOfRoom = containers_.empty();
  // Lines whose height the paragraph sets (a leading of its own, or the
  // automatic leading of its point sizes) stand one leading below the line
  // above them, as in a layout program, whatever descents their fonts give:
  // each baseline of a stack of such lines sits the stack's first descent
  // above its line's bottom. A stack ends at a line of its fonts' height, in
  // another container or where a line does not start at the last one's
  // bottom (a table cell, a wrap obstacle). Right-to-left paragraphs keep
  // their lines' own descents for now: stacked, the lines of a rebuilt
  // Arabic sample broke elsewhere and ran into each other.
  bool stacking = false;
  double stackDescent = 0;
  double stackBottom = 0;
  size_t stackContainer = 0;

  // Table cells: the open table, its open row and the open cell. Cells of a
  // row start at the row's top; the row ends at its tallest cell.
  blockFrames_.clear();
  tableFrames_.clear();
  std::shared_ptr<const TextTable> openTable;
  std::shared_ptr<const TextBlock> openCell;
  bool tableOpen = false;
  int32_t openRow = -1;
  double rowTop = 0;
  double rowBottom = 0;
  size_t rowFirstFrame = 0;
  size_t tableFirstFrame = 0;
  size_t cellFirstGlyph = 0;
  size_t cellFirstLine = 0;
  CanvasRect cellRect;
  std::map<int32_t, double> columnWidths;
  // Cells that span rows below their own: each ends with its last row,
  // which grows to hold what the cell needs; until then its own row does
  // not stand as high as the cell.
  struct SpanningCell {
    size_t frame;
    int64_t lastRow;
    double bottom;
  };
  std::vector<SpanningCell> spanning;
  auto spansRows = [](const TextBlock &cell) { return cell.table && cell.rowSpan > 1; };
  auto closeCell = [&]() {
    if (!openCell) return;
    const TextBlock cell = finiteBlock(*openCell);
    const double contentTop =
        cellRect.y + cell.border[TextBlock::minY] + cell.padding[TextBlock::minY];
    const double bottom = std::max(y, contentTop + cell.contentHeight) +
                          cell.padding[TextBlock::maxY] + cell.border[TextBlock::maxY];
    cellRect.height = bottom - cellRect.y;
    blockFrames_.push_back({openCell,
                            std::min(containerIndex, containers_.size() - 1),
                            cellRect,
                            {cellFirstGlyph, glyphs_.size() - cellFirstGlyph},
                            {cellFirstLine, lines_.size() - cellFirstLine},
                            y});
    if (spansRows(cell)) {
      spanning.push_back({blockFrames_.size() - 1,
                          static_cast<int64_t>(cell.startingRow) + cell.rowSpan - 1, bottom});
      y = std::min(y, rowBottom);
    } else {
      rowBottom = std::max(rowBottom, bottom);
    }
    openCell = nullptr;
  };
  auto alignCellContent = [&](const BlockFrame &frame) {
    if (!frame.block) return;
    const int32_t alignment = frame.block->verticalAlignment;
    if (alignment != TextBlock::middleAlignment && alignment != TextBlock::bottomAlignment) return;
    const TextBlock cell = finiteBlock(*frame.block);
    const double contentBottom = frame.rect.y + frame.rect.height - cell.padding[TextBlock::maxY] -
                                 cell.border[TextBlock::maxY];
    const double room = contentBottom - frame.contentBottom;
    if (!(room > 0) || !std::isfinite(room)) return;
    const double shift = alignment == TextBlock::middleAlignment ? room / 2 : room;
    for (size_t index = frame.lines.location; index < frame.lines.end() && index < lines_.size();
         ++index) {
      LineFragment &line = lines_[index];
      if (line.container != frame.container) continue;
      line.rect.y += shift;
      line.usedRect.y += shift;
      line.baseline += shift;
    }
    for (size_t index = frame.glyphs.location; index < frame.glyphs.end() && index < laid_.size();
         ++index) {
      const int64_t line = laid_[index].line;
      if (line >= 0 && static_cast<size_t>(line) < lines_.size() &&
          lines_[static_cast<size_t>(line)].container == frame.container)
        laid_[index].y += shift;
    }
  };
  // The spanning cells whose last row is before row end at bottom (in the
  // container they were laid out in; elsewhere they keep their own height).
  auto endSpans = [&](int64_t row, double bottom) {
    const size_t here = std::min(containerIndex, containers_.size() - 1);
    std::erase_if(spanning, [&](const SpanningCell &span) {
      if (span.lastRow >= row) return false;
      BlockFrame &frame = blockFrames_[span.frame];
      if (frame.container == here) {
        frame.rect.height = std::max(frame.rect.height, bottom - frame.rect.y);
        alignCellContent(frame);
      }
      return true;
    });
  };
  // Where the spanning cells whose last row is before row need the rows to
  // end, at least bottom.
  auto spansBottom = [&](int64_t row, double bottom) {
    const size_t here = std::min(containerIndex, containers_.size() - 1);
    for (const SpanningCell &span : spanning)
      if (span.lastRow < row && blockFrames_[span.frame].container == here)
        bottom = std::max(bottom, span.bottom);
    return bottom;
  };
  auto closeRow = [&]() {
    closeCell();
    if (openRow < 0) return;
    // Every cell of the row is as tall as the row; a cell whose content is
    // set in its middle or at its bottom moves its lines down into the room
    // left below them. The row holds the cells from above that end in it.
    rowBottom = spansBottom(int64_t{openRow} + 1, rowBottom);
    for (size_t index = rowFirstFrame; index < blockFrames_.size(); ++index) {
      BlockFrame &frame = blockFrames_[index];
      if (frame.block && spansRows(*frame.block)) continue;
      if (frame.container == std::min(containerIndex, containers_.size() - 1)) {
        frame.rect.height = std::max(frame.rect.height, rowBottom - frame.rect.y);
        alignCellContent(frame);
      }
    }
    endSpans(int64_t{openRow} + 1, rowBottom);
    y = std::max(y, rowBottom);
    openRow = -1;
  };
  // Rows that no cell starts in (every cell of them is spanned from above)
  // end where the cells spanning them need.
  auto closeSpannedRows = [&](int64_t nextRow) {
    y = spansBottom(nextRow, y);
    endSpans(nextRow, y);
  };
  auto closeTable = [&]() {
    closeRow();
    closeSpannedRows(std::numeric_limits<int64_t>::max());
    if (tableOpen && openTable) {
      // The table's border goes around its cells, in each container.
      for (size_t index = tableFirstFrame; index < blockFrames_.size(); ++index) {
        const BlockFrame &frame = blockFrames_[index];
        if (tableFrames_.empty() || tableFrames_.back().table != openTable ||
            tableFrames_.back().container != frame.container || index == tableFirstFrame) {
          tableFrames_.push_back({openTable, frame.container, frame.rect, frame.glyphs});
          continue;
        }
        TableFrame &table = tableFrames_.back();
        const double right =
            std::max(table.rect.x + table.rect.width, frame.rect.x + frame.rect.width);
        const double bottom =
            std::max(table.rect.y + table.rect.height, frame.rect.y + frame.rect.height);
        table.rect.x = std::min(table.rect.x, frame.rect.x);
        table.rect.y = std::min(table.rect.y, frame.rect.y);
        table.rect.width = right - table.rect.x;
        table.rect.height = bottom - table.rect.y;
        table.glyphs.length = frame.glyphs.end() - table.glyphs.location;
      }
    }
    tableOpen = false;
    openTable = nullptr;
    columnWidths.clear();
  };
  // The first container from the current one that can hold text (a size of
  // its own), where a table's columns share the width and its lines go.
  auto usableContainer = [&]() -> const TextContainer * {
    for (size_t index = containerIndex; index < containers_.size(); ++index) {
      const TextContainer &container = *containers_[index];
      if (container.width() > 0 && container.height() > 0 && std::isfinite(container.width()) &&
          std::isfinite(container.height()))
        return &container;
    }
    return nullptr;
  };
  // That container's line fragment padding.
  auto tablePadding = [&]() {
    const TextContainer *container = usableContainer();
    return container != nullptr ? container->lineFragmentPadding() : 0.0;
  };
  for (size_t paragraphStart = 0; paragraphStart < text.size();) {
    // The paragraph, shaped whole: its advances decide where lines break.
    Paragraph paragraph;
    paragraph.range = storage_.paragraphRange({paragraphStart, 0});
    paragraphStart = paragraph.range.end();
    size_t contentEnd = paragraph.range.end();
    if (contentEnd > paragraph.range.location && IsParagraphSeparator(text[contentEnd - 1])) {
      --contentEnd;
      if (text[contentEnd] == u'\n' && contentEnd > paragraph.range.location &&
          text[contentEnd - 1] == u'\r') {
        --contentEnd;
      }
    }
    paragraph.contentEnd = contentEnd;
    paragraph.style = ParagraphStyleAttribute(storage_.attributes(paragraph.range.location));
    const ParagraphStyle style = finiteStyle(paragraph.style ? *paragraph.style : defaultStyle());
    const size_t base = paragraph.range.location;

    // A paragraph in a table cell is laid out in the cell's column.
    std::shared_ptr<const TextBlock> block;
    if (!style.textBlocks.empty()) {
      block = style.textBlocks.back();
    } else if (const TextAttributeValue *value =
                   storage_.attribute(NSTextBlockAttributeName, base)) {
      if (const auto *held = std::get_if<std::shared_ptr<const TextBlock>>(value)) block = *held;
    }
    double frameX = 0;
    double frameWidth = -1;  // the container's width
    if (!block && tableOpen) closeTable();
    if (block && !outOfRoom) {
      if (!tableOpen || block->table != openTable || (!block->table && block != openCell)) {
        closeTable();
        tableOpen = true;
        openTable = block->table;
        tableFirstFrame = blockFrames_.size();
      }
      if (block->startingRow != openRow || (!block->table && block != openCell)) {
        closeRow();
        closeSpannedRows(block->startingRow);
        openRow = block->startingRow;
        rowTop = rowBottom = y;
        rowFirstFrame = blockFrames_.size();
      }
      const TextBlock cell = finiteBlock(*block);
      const double across = cell.padding[TextBlock::minX] + cell.padding[TextBlock::maxX] +
                            cell.border[TextBlock::minX] + cell.border[TextBlock::maxX];
      if (block != openCell) {
        closeCell();
        openCell = block;
        // Columns share the width of the container the text goes on in,
        // inside its line fragment padding as a line's room is.
        const TextContainer *room = usableContainer();
        const double width =
            room != nullptr ? std::max(0.0, room->width() - 2 * room->lineFragmentPadding()) : 0;
        const int32_t columns = cell.table ? std::max(1, cell.table->numberOfColumns) : 1;
        const double share = width / columns;
        const int32_t span = std::max(1, cell.columnSpan);
        double outer = share * span;
        if (cell.contentWidth > 0) {
          outer =
              (cell.contentWidthIsPercent ? width * cell.contentWidth / 100 : cell.contentWidth) +
              across;
        }
        for (int32_t column = 0; column < span; ++column) {
          columnWidths[cell.startingColumn + column] = outer / span;
        }
        double x = 0;
        for (int32_t column = 0; column < cell.startingColumn && column < 10000; ++column) {
          auto known = columnWidths.find(column);
          x += known != columnWidths.end() ? known->second : share;
        }
        // The table stands where the container's lines start, inside the
        // line fragment padding, as a line of text does.
        cellRect = {x + tablePadding(), rowTop, outer, 0};
        y = rowTop + cell.border[TextBlock::minY] + cell.padding[TextBlock::minY];
        cellFirstGlyph = glyphs_.size();
        cellFirstLine = lines_.size();
      }
      // A cell's lines start at its padding: the container's line fragment
      // padding, which every line takes on each side, is given back here so
      // the cell's insets alone set its text's place.
      frameX = cellRect.x + cell.border[TextBlock::minX] + cell.padding[TextBlock::minX] -
               tablePadding();
      frameWidth = std::max(0.0, cellRect.width - across) + 2 * tablePadding();
    }

    // The lines of the paragraph are shaped again on their own; the
    // stretches they share with the whole paragraph are shaped once. A
    // layout of a few lines only (placing a text by its first line) keeps
    // its shaping for the layout of the whole text that follows it.
    ShapedSegments segments;
    const TextRange shapedRange{base, contentEnd - base};
    const bool keepsShaping = maximumLines_ != std::numeric_limits<size_t>::max();
    bool shapingKept = false;
    ShapedParagraph shaped =
        ShapeKeptParagraph(storage_, shapedRange, style.baseWritingDirection, vertical_, &segments,
                           keepsShaping ? &shapingKept : nullptr);
    const auto keepShaping = [&]() {
      if (keepsShaping && !shapingKept)
        KeepShapedParagraph(storage_, shapedRange, style.baseWritingDirection, vertical_, shaped,
                            segments);
    };
    paragraph.rightToLeft = shaped.rightToLeft;
    const WritingDirection resolved =
        shaped.rightToLeft ? WritingDirection::rightToLeft : WritingDirection::leftToRight;
    std::vector<ShapedGlyph> ends;
    for (size_t index = contentEnd; index < paragraph.range.end(); ++index) {
      ShapedGlyph end;
      end.character = end.shownCharacter = index;
      end.isControl = true;
      end.controlCharacter = text[index];
      end.font = FontAttribute(storage_.attributes(index));
      if (!end.font || end.font->pointSize() <= 0) end.font = DefaultTextFont();
      end.level = paragraph.rightToLeft ? 1 : 0;
      ends.push_back(std::move(end));
    }
    // Glyphs that are not laid out: the rest of the paragraph as shaped.
    auto appendUnlaid = [&](size_t fromCharacter) {
      for (const ShapedGlyph &glyph : shaped.glyphs) {
        if (glyph.character >= fromCharacter) glyphs_.push_back(glyph);
      }
      for (const ShapedGlyph &glyph : ends) glyphs_.push_back(glyph);
    };
    if (outOfRoom) {
      appendUnlaid(base);
      keepShaping();
      continue;
    }
    paragraph.lineBreaks = boundaries(lineIterator, text, base, contentEnd);
    paragraph.graphemes = boundaries(graphemeIterator, text, base, contentEnd);

    // Advance of each character: its glyphs' advances on its first unit.
    std::vector<double> advanceOfCharacter(contentEnd - base, 0);
    std::vector<const ShapedGlyph *> glyphAt(contentEnd - base, nullptr);
    for (const ShapedGlyph &glyph : shaped.glyphs) {
      const size_t offset = glyph.character - base;
      if (offset >= advanceOfCharacter.size()) continue;
      if (!glyph.isControl) advanceOfCharacter[offset] += glyph.advance;
      if (glyphAt[offset] == nullptr) glyphAt[offset] = &glyph;
    }

    std::vector<TextTab> tabs = style.tabStops;
    std::sort(tabs.begin(), tabs.end(),
              [](const TextTab &a, const TextTab &b) { return a.location < b.location; });
    // Width of the characters from the position to the next tab, line
    // separator or the paragraph's content end; with terminators, only up
    // to the first of them.
    auto segmentWidth = [&](size_t position, const std::u16string &terminators) {
      double width = 0;
      for (; position < contentEnd; ++position) {
        const char16_t character = text[position];
        if (character == u'\t' || character == 0x2028) break;
        if (!terminators.empty() && terminators.find(character) != std::u16string::npos) break;
        width += advanceOfCharacter[position - base];
      }
      return width;
    };
    // The advance of the tab at the position when the text before it ends
    // at x (from the line's text start).
    auto tabAdvance = [&](size_t position, double x) {
      for (const TextTab &tab : tabs) {
        if (tab.location <= x + kFitTolerance) continue;
        double start = tab.location;
        if (!tab.columnTerminators.empty()) {
          start -= segmentWidth(position + 1, tab.columnTerminators);
        } else if (tab.alignment == TextAlignment::right) {
          start -= segmentWidth(position + 1, {});
        } else if (tab.alignment == TextAlignment::center) {
          start -= segmentWidth(position + 1, {}) / 2;
        }
        return std::max(0.0, start - x);
      }
      if (style.defaultTabInterval > 0) {
        const double interval = style.defaultTabInterval;
        return (std::floor(x / interval + kFitTolerance) + 1) * interval - x;
      }
      return 0.0;
    };

    size_t lineStart = base;
    bool firstLine = true;
    // The rest of the current line's rectangle beside its last fragment (a
    // wrap obstacle splits a line): the text goes on there before it goes
    // below; lineBottom is where the line's fragments end.
    CanvasRect beside;
    double lineBottom = y;
    while (true) {
      const bool continuing = hasRoom(beside);
      const double indent = continuing  ? 0
                            : firstLine ? style.firstLineHeadIndent
                                        : style.headIndent;
      // Gives up the rest of the line: the text goes on below it.
      auto leaveLine = [&]() {
        beside = {};
        y = lineBottom;
      };
      // The line's height before its end is known: the font at its start
      // (past the markers there, which take no room).
      double estimate = 0;
      size_t probe = lineStart;
      while (probe + 1 < contentEnd && text[probe] == kZeroWidthNoBreakSpace) ++probe;
      const ShapedGlyph *startGlyph =
          lineStart < contentEnd ? glyphAt[probe - base] : (ends.empty() ? nullptr : &ends[0]);
      if (startGlyph != nullptr && startGlyph->font)
        estimate = startGlyph->font->defaultLineHeight();
      if (startGlyph == nullptr && !shaped.glyphs.empty() && shaped.glyphs.back().font) {
        estimate = shaped.glyphs.back().font->defaultLineHeight();
      }
      // A line held to a height asks for that much room, not its font's.
      if (style.minimumLineHeight > 0) estimate = std::max(estimate, style.minimumLineHeight);
      if (style.maximumLineHeight > 0) estimate = std::min(estimate, style.maximumLineHeight);
      if (estimate <= 0) estimate = 1;

      // Ask the containers for room, moving on when one has none.
      CanvasRect fragment;
      CanvasRect next;  // the rest of the line beside the fragment
      double padding = 0;
      // Room in the rest of the line: the same container at the same height,
      // wide enough for text.
      auto continueRoom = [&](double height) {
        TextContainer &container = *containers_[containerIndex];
        CanvasRect remaining;
        const CanvasRect proposed{beside.x, beside.y, beside.width, height};
        const CanvasRect used = container.lineFragmentRect(
            proposed, LineSweepDirection::right, LineMovementDirection::doesNotMove, &remaining);
        padding = container.lineFragmentPadding();
        if (!used.isFinite() || !(used.height > 0) || !(used.width - 2 * padding > 0) ||
            std::fabs(used.y - beside.y) > kFitTolerance || used.x < beside.x - kFitTolerance ||
            used.y + std::min(used.height, height) > container.height() + kFitTolerance) {
          return false;
        }
        fragment = used;
        fragment.height = std::max(fragment.height, height);
        next = remaining;
        return true;
      };
      auto findRoom = [&](double height) {
        if (continuing) return continueRoom(height);
        int tries = 0;
        double top = y;
        while (containerIndex < containers_.size()) {
          TextContainer &container = *containers_[containerIndex];
          if (container.width() > 0 && container.height() > 0 && std::isfinite(container.width()) &&
              std::isfinite(container.height())) {
            CanvasRect remaining;
            CanvasRect proposed{frameX, top, frameWidth < 0 ? container.width() : frameWidth,
                                height};
            CanvasRect used = container.lineFragmentRect(proposed, LineSweepDirection::right,
                                                         LineMovementDirection::down, &remaining);
            padding = container.lineFragmentPadding();
            // An answer above the proposal (a container that ignores it)
            // would stack lines on each other: it counts as no room.
            const bool above = used.y < top - kFitTolerance;
            if (used.isFinite() && used.width > 0 && used.height > 0 && !above) {
              const bool below =
                  used.y + std::min(used.height, height) > container.height() + kFitTolerance;
              if (!below && used.width - 2 * padding - indent > 0) {
                fragment = used;
                fragment.height = std::max(fragment.height, height);
                next = remaining;
                return true;
              }
              if (!below && ++tries < kMaxLineFragmentTries) {
                // Too narrow for any text: look further down.
                top = used.y + height;
                continue;
              }
            } else if (above && ++tries < kMaxLineFragmentTries) {
              top += height;
              continue;
            }
          }
          ++containerIndex;
          top = y = 0;
          tries = 0;
        }
        return false;
      };
      if (!findRoom(estimate)) {
        if (continuing) {
          leaveLine();
          continue;
        }
        outOfRoom = true;
        appendUnlaid(lineStart);
        break;
      }

      // Room for the text from the line's text start (indents included).
      auto roomOf = [&](const CanvasRect &rect) {
        // Beside an obstacle only an indent from the right edge applies; a
        // positive tail indent measures from the line's start.
        if (continuing) return rect.width - 2 * padding + std::min(0.0, style.tailIndent);
        return style.tailIndent > 0 ? style.tailIndent
                                    : rect.width - 2 * padding + style.tailIndent;
      };
      // The hyphen that ends a line broken inside the word before the
      // character: shaped in that word's last letter's attributes.
      auto hyphenAfter = [&](size_t end) -> std::optional<ShapedGlyph> {
        const AttributedString hyphen(u"-", storage_.attributes(end - 1));
        ShapedParagraph shapedHyphen = ShapeParagraph(hyphen, {0, 1}, resolved, false);
        if (shapedHyphen.glyphs.size() != 1 || !shapedHyphen.glyphs.front().font) return {};
        ShapedGlyph glyph = shapedHyphen.glyphs.front();
        glyph.character = glyph.shownCharacter = end - 1;
        const ShapedGlyph *last = glyphAt[end - 1 - base];
        glyph.level = last != nullptr ? last->level : (paragraph.rightToLeft ? 1 : 0);
        return glyph;
      };
      // The line ends where it breaks the word that starts at or after
      // wordStart with a hyphen, the last place in the word where its part
      // and the hyphen still fit: 0 when none does. widthBefore holds the
      // width of the line before each grapheme boundary it has reached.
      const bool hyphenates = style.hyphenationFactor > 0 && !vertical_ &&
                              style.lineBreakMode == LineBreakMode::byWordWrapping;
      auto hyphenBreak = [&](size_t wordStart, double room, double shrinkable,
                             const std::vector<std::pair<size_t, double>> &widthBefore) {
        size_t letters = wordStart;
        while (letters < contentEnd && !u_isalpha(text[letters]) && !isWhiteSpace(text[letters]))
          ++letters;
        size_t wordEnd = letters;
        while (wordEnd < contentEnd &&
               (u_isalpha(text[wordEnd]) || U16_IS_SURROGATE(text[wordEnd])))
          ++wordEnd;
        // A word the source gave soft hyphens breaks at those only.
        if (wordEnd - letters < 2 || (letters > base && text[letters - 1] == kSoftHyphen) ||
            (wordEnd < contentEnd && text[wordEnd] == kSoftHyphen))
          return size_t{0};
        const std::vector<size_t> points =
            HyphenationPoints(std::u16string_view(text).substr(letters, wordEnd - letters));
        for (auto point = points.rbegin(); point != points.rend(); ++point) {
          const size_t end = letters + *point;
          if (end <= lineStart) break;
          auto width = std::find_if(widthBefore.begin(), widthBefore.end(),
                                    [end](const auto &entry) { return entry.first == end; });
          if (width == widthBefore.end()) continue;
          const std::optional<ShapedGlyph> hyphen = hyphenAfter(end);
          if (hyphen && width->second + hyphen->advance - shrinkable <= room + kFitTolerance)
            return end;
        }
        return size_t{0};
      };
      // The advance of the hyphen a soft hyphen shows at a line's end.
      auto hyphenAdvance = [&](size_t position) {
        const AttributedString hyphen(u"-", storage_.attributes(position));
        const ShapedParagraph shapedHyphen = ShapeParagraph(hyphen, {0, 1}, resolved, vertical_);
        return shapedHyphen.glyphs.empty() ? 0.0 : shapedHyphen.glyphs[0].advance;
      };
      // Fits characters from the line's start into the room; brokeWord is
      // set when a word wider than the room had to be broken, hyphenBreaks
      // gets the line end where a word is broken with a hyphen.
      bool brokeWord = false;
      std::vector<size_t> hyphenBreaks;
      auto fitLine = [&](double room, bool *hardBreak) {
        *hardBreak = false;
        brokeWord = false;
        double x = indent;
        double contentX = indent;
        // What the word spaces so far may give up on a justified line.
        double shrinkable = 0;
        size_t candidate = 0;
        // Each break so far: its position, the text's width before it and
        // what the spaces before it may give up.
        struct Break {
          size_t position;
          double width;
          double shrinkable;
        };
        std::vector<Break> breaks;
        std::vector<std::pair<size_t, double>> clusterEnds;
        for (size_t position = lineStart; position < contentEnd; ++position) {
          const char16_t character = text[position];
          if (position > lineStart && paragraph.lineBreaks[position - base] != 0) {
            candidate = position;
            breaks.push_back({position, contentX, shrinkable});
          }
          if (position > lineStart && paragraph.graphemes[position - base] != 0) {
            clusterEnds.emplace_back(position, contentX);
          }
          if (character == 0x2028) {
            *hardBreak = true;
            return position + 1;
          }
          const double advance =
              character == u'\t' ? tabAdvance(position, x) : advanceOfCharacter[position - base];
          x += advance;
          if (character == u' ' && style.alignment == TextAlignment::justified) {
            shrinkable += kJustifiedSpaceShrink * std::max(0.0, advance);
          }
          if (!isWhiteSpace(character)) contentX = x;
          if (contentX - shrinkable > room + kFitTolerance &&
              style.lineBreakMode != LineBreakMode::byClipping) {
            if (hyphenates) {
              const size_t end = hyphenBreak(candidate > lineStart ? candidate : lineStart, room,
                                             shrinkable, clusterEnds);
              if (end > lineStart) {
                hyphenBreaks.push_back(end);
                return end;
              }
            }
            if (candidate > lineStart && style.lineBreakMode != LineBreakMode::byCharWrapping) {
              // A break at a soft hyphen shows a hyphen, which must fit
              // too; else the break before it is taken.
              for (auto at = breaks.rbegin(); at != breaks.rend(); ++at) {
                if (text[at->position - 1] != kSoftHyphen ||
                    at->width + hyphenAdvance(at->position - 1) - at->shrinkable <=
                        room + kFitTolerance)
                  return at->position;
              }
              return candidate;
            }
            // A word wider than the line: break it between graphemes.
            brokeWord = true;
            size_t end = 0;
            for (const auto &[boundary, width] : clusterEnds) {
              if (width <= room + kFitTolerance) end = boundary;
            }
            if (end > lineStart) return end;
            // Not even one grapheme fits: it goes on the line all the same.
            for (size_t next = lineStart + 1; next <= contentEnd; ++next) {
              if (paragraph.graphemes[next - base] != 0) return next;
            }
            return contentEnd;
          }
        }
        return contentEnd;
      };
      bool hardBreak = false;
      double room = roomOf(fragment);
      size_t lineEnd = fitLine(room, &hardBreak);
      // A word that does not fit beside the obstacle goes to the next line.
      if (continuing && brokeWord) {
        leaveLine();
        continue;
      }

      // A line that ends at a soft hyphen shows a hyphen there: the glyph of
      // a hyphen-minus in the soft hyphen's font and attributes takes the
      // place of the soft hyphen's glyph, which draws nothing.
      auto showSoftHyphen = [&](std::vector<ShapedGlyph> &glyphs, size_t position) {
        const AttributedString hyphen(u"-", storage_.attributes(position));
        ShapedParagraph shapedHyphen = ShapeParagraph(hyphen, {0, 1}, resolved, vertical_);
        if (shapedHyphen.glyphs.empty() || !shapedHyphen.glyphs[0].font ||
            shapedHyphen.glyphs[0].isControl)
          return;
        ShapedGlyph shown = shapedHyphen.glyphs[0];
        shown.character = position;
        shown.shownCharacter = position;
        for (ShapedGlyph &glyph : glyphs) {
          if ((glyph.character != position && glyph.shownCharacter != position) || glyph.attachment)
            continue;
          shown.level = glyph.level;
          glyph = shown;
          return;
        }
        glyphs.push_back(shown);
      };
      // Metrics of the fonts and attachments on the line.
      auto lineGlyphsOf = [&](size_t end, bool last) {
        std::vector<ShapedGlyph> glyphs;
        if (lineStart == base && end == contentEnd) {
          glyphs = shaped.glyphs;
        } else if (end > lineStart) {
          // A line of part of the paragraph is shaped on its own, so that
          // nothing is joined or kerned across its ends.
          glyphs =
              ShapeParagraph(storage_, {lineStart, end - lineStart}, resolved, vertical_, &segments)
                  .glyphs;
        }
        if (last) glyphs.insert(glyphs.end(), ends.begin(), ends.end());
        if (!last && end > lineStart &&
            std::find(hyphenBreaks.begin(), hyphenBreaks.end(), end) != hyphenBreaks.end()) {
          if (std::optional<ShapedGlyph> hyphen = hyphenAfter(end))
            glyphs.push_back(std::move(*hyphen));
        }
        if (end > lineStart && end < contentEnd && text[end - 1] == kSoftHyphen) {
          showSoftHyphen(glyphs, end - 1);
        }
        return glyphs;
      };
      bool lastLine = lineEnd >= contentEnd && !hardBreak;
      std::vector<ShapedGlyph> lineGlyphs = lineGlyphsOf(lineEnd, lastLine);
      double ascent = 0;
      double descent = 0;
      double leading = 0;
      double lineHeight = 0;
      double fragmentHeight = 0;
      double before = 0;
      // The line gap that the baseline keeps below the line: the fonts'
      // own, or none when the line's height comes from its point sizes.
      double gapBelow = 0;
      bool heightFromStyle = false;
      auto measure = [&]() {
        ascent = descent = leading = 0;
        heightFromStyle = false;
        double pointSize = 0;
        double attachmentExtent = 0;
        // A zero-width no-break space draws nothing and takes no room (it
        // marks where a tag or an anchor sits): its font sets nothing of a
        // line that holds anything else.
        auto isMarker = [&](const ShapedGlyph &glyph) {
          return glyph.character < text.size() && text[glyph.character] == kZeroWidthNoBreakSpace;
        };
        const bool onlyMarkers = std::all_of(lineGlyphs.begin(), lineGlyphs.end(), isMarker);
        // A space that its font lacks is shaped in a face standing in for
        // it (embedded subsets seldom hold one): that face's taller ascent
        // or deeper descent would move the line, which the text's own font
        // sets.
        auto isStandInSpace = [&](const ShapedGlyph &glyph) {
          if (!glyph.font || glyph.character >= text.size() || text[glyph.character] != u' ')
            return false;
          const std::shared_ptr<const Font> asked =
              FontAttribute(storage_.attributes(glyph.character));
          return asked && asked.get() != glyph.font.get() && !asked->isSameFace(*glyph.font);
        };
        const bool onlyStandIns = std::all_of(
            lineGlyphs.begin(), lineGlyphs.end(),
            [&](const ShapedGlyph &glyph) { return isMarker(glyph) || isStandInSpace(glyph); });
        for (const ShapedGlyph &glyph : lineGlyphs) {
          if (!onlyMarkers && !glyph.attachment && isMarker(glyph)) continue;
          if (!onlyStandIns && isStandInSpace(glyph)) continue;
          if (glyph.attachment) {
            const double offset = FiniteOr(glyph.attachment->baselineOffset);
            ascent = std::max(ascent, FiniteOr(glyph.attachment->height) + offset);
            descent = std::max(descent, -offset);
            attachmentExtent = std::max(attachmentExtent, FiniteOr(glyph.attachment->height));
          } else if (glyph.font) {
            // An upright glyph's offsets place it down its column, not off
            // the line.
            const double shift = glyph.upright ? 0 : glyph.offsetY;
            ascent = std::max(ascent, glyph.font->ascender() + std::max(0.0, shift));
            descent = std::max(descent, -glyph.font->descender() - std::min(0.0, shift));
            leading = std::max(leading, glyph.font->leading());
            if (!glyph.isControl || lineGlyphs.size() == 1)
              pointSize = std::max(pointSize, glyph.font->pointSize());
          }
        }
        lineHeight = ascent + descent + leading;
        gapBelow = leading;
        if (style.pointSizeLeading > 0 && pointSize > 0) {
          // An inline picture taller than the text's leading still makes
          // room for itself.
          lineHeight = std::max(style.pointSizeLeading * pointSize, attachmentExtent);
          gapBelow = 0;
          heightFromStyle = lineHeight == style.pointSizeLeading * pointSize;
        }
        if (style.lineHeightMultiple > 0) lineHeight *= style.lineHeightMultiple;
        if (style.minimumLineHeight > 0) lineHeight = std::max(lineHeight, style.minimumLineHeight);
        if (style.maximumLineHeight > 0 && lineHeight > style.maximumLineHeight) {
          // A line held to its height keeps its baseline above the descent
          // only: the fonts' line gap would lift it out of its line.
          lineHeight = style.maximumLineHeight;
          gapBelow = 0;
        }
        if (style.maximumLineHeight > 0 && lineHeight == style.maximumLineHeight &&
            style.minimumLineHeight == style.maximumLineHeight && style.lineHeightMultiple <= 0)
          heightFromStyle = true;
        before = firstLine && !lines_.empty() ? style.paragraphSpacingBefore : 0;
        const double after = lastLine ? style.paragraphSpacing : 0;
        fragmentHeight = before + lineHeight + std::max(0.0, style.lineSpacing) + after;
      };
      measure();
      if (fragmentHeight > estimate + kFitTolerance) {
        const CanvasRect first = fragment;
        if (!findRoom(fragmentHeight)) {
          if (continuing) {
            leaveLine();
            continue;
          }
          outOfRoom = true;
          appendUnlaid(lineStart);
          break;
        }
        if (fragment.x != first.x || fragment.width != first.width) {
          // The taller line got other room: fit it again (a narrower room
          // only ends the line earlier).
          room = roomOf(fragment);
          lineEnd = std::min(lineEnd, fitLine(room, &hardBreak));
          if (continuing && brokeWord) {
            leaveLine();
            continue;
          }
          lastLine = lineEnd >= contentEnd && !hardBreak;
          lineGlyphs = lineGlyphsOf(lineEnd, lastLine);
          measure();
        }
      }
      fragment.height = fragmentHeight;

      // Logical advances with tabs, then the visual order.
      const int64_t lineIndex = static_cast<int64_t>(lines_.size());
      const size_t firstGlyph = glyphs_.size();
      for (ShapedGlyph &glyph : lineGlyphs) glyphs_.push_back(std::move(glyph));
      const size_t glyphEnd = glyphs_.size();
      laid_.resize(glyphEnd);
      double x = indent;
      double contentWidth = indent;
      size_t spaces = 0;
      for (size_t index = firstGlyph; index < glyphEnd; ++index) {
        const ShapedGlyph &glyph = glyphs_[index];
        double advance = glyph.advance;
        if (glyph.isControl) {
          advance = glyph.controlCharacter == u'\t' ? tabAdvance(glyph.character, x) : 0;
        }
        laid_[index].advance = advance;
        laid_[index].line = lineIndex;
        x += advance;
        if (!isWhiteSpace(text[glyph.character])) contentWidth = x;
      }
      // Spaces before the line's last visible glyph stretch when justified.
      std::vector<uint8_t> stretches(glyphEnd - firstGlyph, 0);
      double logicalX = indent;
      double spaceWidths = 0;
      for (size_t index = firstGlyph; index < glyphEnd; ++index) {
        if (text[glyphs_[index].character] == u' ' && logicalX < contentWidth) {
          stretches[index - firstGlyph] = 1;
          ++spaces;
          spaceWidths += std::max(0.0, laid_[index].advance);
        }
        logicalX += laid_[index].advance;
      }
      double offset = 0;
      const double free = room - contentWidth;
      TextAlignment alignment = style.alignment;
      if (alignment == TextAlignment::natural) {
        alignment = paragraph.rightToLeft ? TextAlignment::right : TextAlignment::left;
      }
      if (alignment == TextAlignment::right) offset = free;
      if (alignment == TextAlignment::center) offset = free / 2;
      double extraPerSpace = 0;
      if (alignment == TextAlignment::justified && !lastLine && !hardBreak && spaces > 0 &&
          free > 0) {
        extraPerSpace = free / static_cast<double>(spaces);
      } else if (alignment == TextAlignment::justified && spaces > 0 && free < 0 &&
                 -free <= kJustifiedSpaceShrink * spaceWidths + kFitTolerance) {
        // A line that fits with its spaces narrowed (last lines too); one
        // that does not fit even so (a word broken or too wide) keeps them.
        extraPerSpace = free / static_cast<double>(spaces);
      }
      std::vector<UBiDiLevel> levels;
      for (size_t index = firstGlyph; index < glyphEnd; ++index) {
        levels.push_back(glyphs_[index].level);
      }
      std::vector<int32_t> visual(levels.size());
      if (!levels.empty()) {
        ubidi_reorderVisual(levels.data(), static_cast<int32_t>(levels.size()), visual.data());
      }
      double placedDescent = descent;
      if (heightFromStyle && !vertical_ && !paragraph.rightToLeft) {
        if (stacking && stackContainer == containerIndex &&
            (continuing || std::fabs(fragment.y - stackBottom) <= kFitTolerance)) {
          placedDescent = stackDescent;
        } else {
          stackDescent = descent;
        }
        stacking = true;
        stackContainer = containerIndex;
      } else {
        stacking = false;
      }
      const double baseline = fragment.y + before + lineHeight - placedDescent - gapBelow;
      // Indents and tabs are measured from the text's start. White space
      // that ends a right-to-left line stands at its left end and hangs
      // outside the room, as it hangs past the right end of a left-to-right
      // line.
      double pen = fragment.x + padding + offset + indent;
      if (paragraph.rightToLeft) pen -= x - contentWidth;
      for (int32_t logical : visual) {
        const size_t index = firstGlyph + static_cast<size_t>(logical);
        laid_[index].x = pen;
        laid_[index].y = baseline;
        if (extraPerSpace != 0 && stretches[static_cast<size_t>(logical)] != 0) {
          laid_[index].advance += extraPerSpace;
        }
        pen += laid_[index].advance;
      }

      LineFragment line;
      line.container = containerIndex;
      line.rect = fragment;
      line.usedRect = {fragment.x, fragment.y,
                       std::min(fragment.width, contentWidth + offset + 2 * padding),
                       fragment.height};
      line.baseline = baseline;
      line.ascent = ascent;
      line.descent = descent;
      line.leading = leading;
      line.contentWidth = contentWidth - indent;
      line.glyphs = {firstGlyph, glyphEnd - firstGlyph};
      const size_t characterEnd = lastLine ? paragraph.range.end() : lineEnd;
      line.characters = {lineStart, characterEnd - lineStart};
      lines_.push_back(line);
      TextRange &range = containerGlyphs_[containerIndex];
      if (range.length == 0) range.location = firstGlyph;
      range.length = glyphEnd - range.location;
      const double fragmentBottom = fragment.y + fragment.height;
      lineBottom = continuing ? std::max(lineBottom, fragmentBottom) : fragmentBottom;
      y = lineBottom;
      stackBottom = lineBottom;
      // The rest of the line takes the text on, unless the paragraph or the
      // line ends here.
      beside = !lastLine && !hardBreak && hasRoom(next) &&
                       next.x >= fragment.x + fragment.width - kFitTolerance
                   ? next
                   : CanvasRect{};

      firstLine = false;
      if (lines_.size() >= maximumLines_) {
        // No more lines: the rest is left as text without room.
        outOfRoom = true;
        if (!lastLine) appendUnlaid(lineEnd);
        break;
      }
      if (lastLine) break;
      lineStart = lineEnd;
    }
    keepShaping();
  }

  if (!containers_.empty()) closeTable();
  laid_.resize(glyphs_.size());
  for (size_t index = 0; index < glyphs_.size(); ++index) {
    const size_t character = glyphs_[index].character;
    if (character < text.size() && glyphOfCharacter_[character] == kNoGlyph) {
      glyphOfCharacter_[character] = index;
    }
  }
  for (size_t character = 0; character < text.size(); ++character) {
    if (glyphOfCharacter_[character] == kNoGlyph) {
      glyphOfCharacter_[character] = character > 0 ? glyphOfCharacter_[character - 1] : 0;
    }
  }
}

size_t LayoutManager::numberOfGlyphs() const {
  ensureLayout();
  return glyphs_.size();
}

const ShapedGlyph *LayoutManager::glyph(size_t glyphIndex) const {
  ensureLayout();
  return glyphIndex < glyphs_.size() ? &glyphs_[glyphIndex] : nullptr;
}

size_t LayoutManager::clampGlyph(size_t glyphIndex) const {
  return glyphs_.empty() ? 0 : std::min(glyphIndex, glyphs_.size() - 1);
}

int64_t LayoutManager::indexOfContainer(const TextContainer *container) const {
  for (size_t index = 0; index < containers_.size(); ++index) {
    if (containers_[index].get() == container) return static_cast<int64_t>(index);
  }
  return -1;
}

TextRange LayoutManager::glyphRangeForTextContainer(const TextContainer *container) const {
  ensureLayout();
  const int64_t index = indexOfContainer(container);
  if (index < 0) return {};
  return containerGlyphs_[static_cast<size_t>(index)];
}

TextContainer *LayoutManager::textContainerForGlyphAtIndex(size_t glyphIndex,
                                                           TextRange *effectiveRange) const {
  ensureLayout();
  if (effectiveRange != nullptr) *effectiveRange = {};
  if (glyphs_.empty()) return nullptr;
  const LaidGlyph &laid = laid_[clampGlyph(glyphIndex)];
  if (laid.line < 0) return nullptr;
  const size_t container = lines_[static_cast<size_t>(laid.line)].container;
  if (effectiveRange != nullptr) *effectiveRange = containerGlyphs_[container];
  return containers_[container].get();
}

CanvasPoint LayoutManager::positionOfGlyphAtIndex(size_t glyphIndex) const {
  ensureLayout();
  if (glyphs_.empty()) return {};
  const LaidGlyph &laid = laid_[clampGlyph(glyphIndex)];
  return {laid.x, laid.y};
}

CanvasPoint LayoutManager::locationForGlyphAtIndex(size_t glyphIndex) const {
  ensureLayout();
  if (glyphs_.empty()) return {};
  const LaidGlyph &laid = laid_[clampGlyph(glyphIndex)];
  if (laid.line < 0) return {};
  const CanvasRect &rect = lines_[static_cast<size_t>(laid.line)].rect;
  return {laid.x - rect.x, laid.y - rect.y};
}

CanvasRect LayoutManager::lineFragmentRectForGlyphAtIndex(size_t glyphIndex) const {
  ensureLayout();
  if (glyphs_.empty()) return {};
  const LaidGlyph &laid = laid_[clampGlyph(glyphIndex)];
  return laid.line < 0 ? CanvasRect{} : lines_[static_cast<size_t>(laid.line)].rect;
}

CanvasRect LayoutManager::boundingRectForGlyphRange(TextRange glyphRange,
                                                    const TextContainer *container) const {
  ensureLayout();
  glyphRange = glyphRange.clampedTo(glyphs_.size());
  const int64_t containerIndex = indexOfContainer(container);
  bool any = false;
  double left = 0, top = 0, right = 0, bottom = 0;
  for (size_t index = glyphRange.location; index < glyphRange.end(); ++index) {
    const LaidGlyph &laid = laid_[index];
    if (laid.line < 0) continue;
    const LineFragment &line = lines_[static_cast<size_t>(laid.line)];
    if (static_cast<int64_t>(line.container) != containerIndex) continue;
    const double glyphLeft = laid.x;
    const double glyphRight = laid.x + laid.advance;
    if (!any) {
      left = glyphLeft, right = glyphRight, top = line.rect.y,
      bottom = line.rect.y + line.rect.height;
      any = true;
    } else {
      left = std::min(left, glyphLeft);
      right = std::max(right, glyphRight);
      top = std::min(top, line.rect.y);
      bottom = std::max(bottom, line.rect.y + line.rect.height);
    }
  }
  return any ? CanvasRect{left, top, right - left, bottom - top} : CanvasRect{};
}

CanvasRect LayoutManager::usedRectForTextContainer(const TextContainer *container) const {
  ensureLayout();
  const int64_t containerIndex = indexOfContainer(container);
  bool any = false;
  CanvasRect used;
  for (const LineFragment &line : lines_) {
    if (static_cast<int64_t>(line.container) != containerIndex) continue;
    if (!any) {
      used = line.usedRect;
      any = true;
      continue;
    }
    const double right = std::max(used.x + used.width, line.usedRect.x + line.usedRect.width);
    const double bottom = std::max(used.y + used.height, line.usedRect.y + line.usedRect.height);
    used.x = std::min(used.x, line.usedRect.x);
    used.y = std::min(used.y, line.usedRect.y);
    used.width = right - used.x;
    used.height = bottom - used.y;
  }
  return used;
}

const std::vector<LineFragment> &LayoutManager::lineFragments() const {
  ensureLayout();
  return lines_;
}

CanvasRect LayoutManager::frameOfTextBlock(const TextBlock *block) const {
  ensureLayout();
  for (const BlockFrame &frame : blockFrames_) {
    if (frame.block.get() == block) return frame.rect;
  }
  return {};
}

size_t LayoutManager::characterIndexForGlyphAtIndex(size_t glyphIndex) const {
  ensureLayout();
  if (glyphIndex >= glyphs_.size()) return storage_.length();
  return glyphs_[glyphIndex].character;
}

size_t LayoutManager::glyphIndexForCharacterAtIndex(size_t characterIndex) const {
  ensureLayout();
  if (characterIndex >= glyphOfCharacter_.size()) return glyphs_.size();
  return glyphOfCharacter_[characterIndex];
}

TextRange LayoutManager::characterRangeForGlyphRange(TextRange glyphRange) const {
  ensureLayout();
  glyphRange = glyphRange.clampedTo(glyphs_.size());
  if (glyphRange.length == 0) {
    const size_t at = characterIndexForGlyphAtIndex(glyphRange.location);
    return {at, 0};
  }
  const size_t start = glyphs_[glyphRange.location].character;
  const size_t end =
      glyphRange.end() < glyphs_.size() ? glyphs_[glyphRange.end()].character : storage_.length();
  return {start, std::max(start, end) - start};
}

TextRange LayoutManager::glyphRangeForCharacterRange(TextRange characterRange) const {
  ensureLayout();
  characterRange = characterRange.clampedTo(storage_.length());
  const size_t start = glyphIndexForCharacterAtIndex(characterRange.location);
  if (characterRange.length == 0) return {start, 0};
  // Up to the glyph after the last character's (a ligature is taken whole).
  size_t end = glyphIndexForCharacterAtIndex(characterRange.end() - 1) + 1;
  while (end < glyphs_.size() && glyphs_[end].character < characterRange.end() &&
         glyphs_[end].character >= characterRange.location) {
    ++end;
  }
  return {start, end - start};
}

std::vector<TextFrameLine> LayOutTextInRect(const AttributedString &text, double width,
                                            double height, size_t maximumLines) {
  LayoutManager manager;
  manager.setMaximumLines(maximumLines);
  manager.textStorage().replaceCharacters(TextRange{0, 0}, text);
  TextContainer *container =
      manager.addTextContainer(std::make_unique<TextContainer>(width, height));
  container->setLineFragmentPadding(0);
  std::vector<TextFrameLine> lines;
  for (const LineFragment &fragment : manager.lineFragments()) {
    TextFrameLine line;
    line.origin = {fragment.rect.x, fragment.baseline};
    if (fragment.glyphs.length > 0)
      line.origin.x = manager.positionOfGlyphAtIndex(fragment.glyphs.location).x;
    line.ascent = fragment.ascent;
    line.descent = fragment.descent;
    line.leading = fragment.leading;
    line.width = fragment.contentWidth;
    line.characters = fragment.characters;
    lines.push_back(line);
  }
  return lines;
}

TextSize SizeOfAttributedString(const AttributedString &text) {
  LayoutManager manager;
  manager.textStorage().replaceCharacters(TextRange{0, 0}, text);
  constexpr double kUnbounded = 1.0e7;
  TextContainer *container =
      manager.addTextContainer(std::make_unique<TextContainer>(kUnbounded, kUnbounded));
  container->setLineFragmentPadding(0);
  TextSize size;
  for (const LineFragment &fragment : manager.lineFragments()) {
    size.width = std::max(size.width, fragment.contentWidth);
    size.height = fragment.rect.y + fragment.rect.height;
  }
  return size;
}

void DrawAttributedString(const AttributedString &text, CanvasPoint point, Canvas &canvas) {
  if (text.length() == 0 || !std::isfinite(point.x) || !std::isfinite(point.y)) return;
  LayoutManager manager;
  manager.textStorage().replaceCharacters(TextRange{0, 0}, text);
  constexpr double kUnbounded = 1.0e7;
  TextContainer *container =
      manager.addTextContainer(std::make_unique<TextContainer>(kUnbounded, kUnbounded));
  container->setLineFragmentPadding(0);
  manager.drawGlyphsForGlyphRange({0, manager.numberOfGlyphs()}, point, canvas);
}

}  // namespace ardix::platform
