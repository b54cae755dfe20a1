#include "views/display/DVTextTables.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/tables/VKCellAttributes.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKStory.h"
#include "views/VKItemDrawing.h"
#include "views/display/DVInlineAttachments.h"
#include "views/display/DVStoryMarkers.h"
#include "views/display/VKDisplayText.h"

using ardix::platform::AttributedString;
using ardix::platform::CanvasColor;
using ardix::platform::ParagraphStyle;
using ardix::platform::TextBlock;
using ardix::platform::TextRange;
using ardix::platform::TextTable;

namespace {

// The stroke type that draws no edge.
constexpr int32_t kNoStrokeType = 66 * 1000 + 572;
// Below this height a cell's top inset is held to one point.
constexpr double kShortCellHeight = 17.0;
// The least content width of a cell sized by its columns: the layout shares
// the container's width among cells of no content width.
constexpr double kLeastContentWidth = 0.01;
constexpr CanvasColor kClear{0, 0, 0, 0};

bool drawn(const VKCellStroke &stroke) {
  return stroke.color >= 0 && stroke.type > 0 && stroke.type != kNoStrokeType;
}

double finiteOr(double value, double fallback = 0) {
  return std::isfinite(value) ? value : fallback;
}

// One edge of a cell while it is resolved.
struct Edge {
  int32_t color = -1;
  double tint = -1;
  double weight = -1;
  int32_t type = -1;
  // A pattern's values over the edge's; colour 0 and -1 values keep it.
  void take(const VKCellStroke &stroke) {
    if (stroke.color != 0) color = stroke.color;
    if (stroke.tint != -1) tint = stroke.tint;
    if (stroke.weight != -1) weight = stroke.weight;
    if (stroke.type != -1) type = stroke.type;
  }
};

// The place of index in an alternating pattern of period first + second
// that skips some at the start and the end; -1 outside the pattern.
int64_t patternPlace(int64_t index, int64_t count, int32_t skipStart, int32_t skipEnd,
                     int32_t first, int32_t second) {
  const int64_t period = static_cast<int64_t>(first) + second;
  if (period <= 0 || first < 0 || second < 0) return -1;
  if (skipStart > 0 && index < skipStart) return -1;
  if (skipEnd > 0 && index >= count - skipEnd) return -1;
  const int64_t k = (index - std::max(skipStart, 0)) % period;
  return k < 0 ? k + period : k;
}

const VKStylesGroup *cellStyles(vkReader::VKDocument *document) {
  return document->dataRec != nullptr
             ? dynamic_cast<const VKStylesGroup *>(document->dataRec->cellStyleGroup)
             : nullptr;
}

// The region style of a cell by the settings' region fields.
int32_t regionStyle(const VKCellAttributes &settings, const VKTableRec &table, int32_t row,
                    int32_t column) {
  if (row < table.HeaderRowCount)
    return settings.HeaderRegionSameAsBodyRegion ? settings.BodyRegionCellStyle
                                                 : settings.HeaderRegionCellStyle;
  if (row >= table.rowCount - table.FooterRowCount)
    return settings.FooterRegionSameAsBodyRegion ? settings.BodyRegionCellStyle
                                                 : settings.FooterRegionCellStyle;
  if (column == 0 && !settings.LeftColumnRegionSameAsBodyRegion)
    return settings.LeftColumnRegionCellStyle;
  if (column == table.ColumnCount - 1 && !settings.RightColumnRegionSameAsBodyRegion)
    return settings.RightColumnRegionCellStyle;
  return settings.BodyRegionCellStyle;
}

CanvasColor colorOr(vkReader::VKDocument *document, int32_t colorID, double tint,
                    CanvasColor fallback) {
  if (colorID < 0) return fallback;
  return DVColorForSwatch(document, colorID, tint).value_or(fallback);
}

// The stated size of the grid lines a cell spans: the sum of the widths of
// its columns and of the heights of its rows, 0 when the table states none
// for one of them. IDML, and InDesign cells without a size entry, give a cell
// no bounds of its own; their columns and rows give its place instead. The
// sizes are outer ones, the cell's insets and edges inside them.
double spannedSize(const VKData *records, int64_t elementSize, int64_t stated, int32_t first,
                   int32_t span, double (*sizeOf)(const uint8_t *)) {
  if (records == nullptr || records->bytes() == nullptr || records->elementSize() != elementSize)
    return 0;
  const int64_t count = std::min(records->count(), std::max<int64_t>(stated, 0));
  const int64_t end = static_cast<int64_t>(first) + std::max(span, 1);
  if (first < 0 || end > count) return 0;
  const auto *bytes = static_cast<const uint8_t *>(records->bytes());
  double total = 0;
  for (int64_t index = first; index < end; ++index) {
    const double size = sizeOf(bytes + index * elementSize);
    if (!std::isfinite(size) || size <= 0) return 0;
    total += size;
  }
  return std::isfinite(total) ? total : 0;
}

double spannedColumnsWidth(const VKTableRec &record, const VKTableCellRec &cell) {
  return spannedSize(record.columns.get(), sizeof(VKTableColumnRec), record.ColumnCount,
                     cell.column, cell.ColumnSpan, [](const uint8_t *bytes) {
                       return reinterpret_cast<const VKTableColumnRec *>(bytes)->SingleColumnWidth;
                     });
}

// A row without a height of its own stands at least its minimum height.
double spannedRowsHeight(const VKTableRec &record, const VKTableCellRec &cell) {
  return spannedSize(record.rows.get(), sizeof(VKTableRowRec), record.rowCount, cell.row,
                     cell.RowSpan, [](const uint8_t *bytes) {
                       const auto *row = reinterpret_cast<const VKTableRowRec *>(bytes);
                       return row->SingleRowHeight > 0 ? row->SingleRowHeight : row->MinimumHeight;
                     });
}

// The cell texts of a table: the display text that holds them and the
// display position of each story position of their story. A separate cell
// story's display text is built here (owned); cells whose texts lie in the
// table's own story are read from that story's display text as it stands.
struct CellTexts {
  std::shared_ptr<AttributedString> owned;
  std::vector<int32_t> ownedPositions;
  const AttributedString *text = nullptr;
  const std::vector<int32_t> *positions = nullptr;
};

AttributedString cellText(const CellTexts &texts, const VKTableCellRec &cell) {
  AttributedString out;
  if (texts.text != nullptr && texts.positions != nullptr && !texts.positions->empty() &&
      cell.textLength > 0 && cell.textStart >= 0) {
    const std::vector<int32_t> &positions = *texts.positions;
    const auto last = static_cast<int64_t>(positions.size()) - 1;
    const int64_t startIndex = std::min<int64_t>(cell.textStart, last);
    const int64_t endIndex =
        std::min<int64_t>(static_cast<int64_t>(cell.textStart) + cell.textLength, last);
    // A position the display text does not hold gives the cell no text.
    const int32_t first = positions[static_cast<size_t>(startIndex)];
    const int32_t second = positions[static_cast<size_t>(endIndex)];
    if (first >= 0 && second > first && static_cast<size_t>(second) <= texts.text->length())
      out = texts.text->attributedSubstring(
          {static_cast<size_t>(first), static_cast<size_t>(second - first)});
  }
  // The cell's last paragraph ends with the cell.
  while (out.length() > 0 && (out.string().back() == u'\r' || out.string().back() == u'\n'))
    out.deleteCharacters({out.length() - 1, 1});
  ardix::platform::TextAttributes attributes;
  if (out.length() > 0)
    attributes = out.attributes(out.length() - 1);
  else if (texts.text != nullptr && texts.text->length() > 0)
    attributes = texts.text->attributes(0);
  out.append(AttributedString(u"\n", attributes));
  return out;
}

// The cells the table shows, row by row from the first: header, body and
// footer rows in that order (the model keeps no list of row ranges that
// would pick some of them), no more rows than the counts say or than the
// stored cells fill (the counts come from the file).
int64_t shownCellCount(const VKTableRec &record) {
  const int64_t columns = std::max(record.ColumnCount, 0);
  const int64_t cellCount =
      std::min<int64_t>(record.cellCount, record.cells ? record.cells->count() : 0);
  if (columns == 0 || cellCount <= 0) return 0;
  const int64_t rows = std::max(record.HeaderRowCount, 0) + std::max(record.BodyRowCount, 0) +
                       std::max(record.FooterRowCount, 0);
  const int64_t shownRows = std::min(rows, static_cast<int64_t>(std::max(record.rowCount, 0)));
  return std::min(cellCount, shownRows * columns);
}

AttributedString tableString(vkReader::VKDocument *document, VKPageItem *frame,
                             const VKTable &table, const CellTexts &storyTexts) {
  const VKTableRec &record = table.record;
  AttributedString out;
  // The table's settings: its own formatting. The model names a table's
  // style only by name and keeps the table's own attributes merged into
  // these settings, with no list of them to lay over a style, so the table
  // shows its own formatting without its table style's.
  const VKCellAttributes settings = record.defaults;
  auto textTable = std::make_shared<TextTable>();
  // No more columns than the table holds cells.
  const int64_t stored =
      std::min<int64_t>(record.cellCount, record.cells ? record.cells->count() : 0);
  textTable->numberOfColumns =
      static_cast<int32_t>(std::clamp<int64_t>(record.ColumnCount, 0, stored));
  DVApplyTableBorders(document, *textTable, settings);
  std::shared_ptr<const TextTable> shared = textTable;

  CellTexts owned;
  const CellTexts *found = &storyTexts;
  if (storyTexts.text == nullptr && record.cellStory != nullptr && record.cellStory->record.text) {
    owned.owned = VKBuildStoryRunsText(document, &record.cellStory->record, &owned.ownedPositions);
    // Items anchored in cell texts: one attachment character for each marker.
    if (owned.owned) {
      DVInsertAnchoredAttachments(document, frame, &record.cellStory->record, *owned.owned);
      owned.text = owned.owned.get();
      owned.positions = &owned.ownedPositions;
    }
    found = &owned;
  }
  const CellTexts &texts = *found;

  const int64_t columns = std::max(record.ColumnCount, 0);
  // No count of the story's cell text is kept down: cell texts that lie in
  // the story are cut out of its flow by their own ranges, for the same
  // shown cells (cellRangesInStory); the others come from the table's cell
  // story.
  const int64_t shown = shownCellCount(record);
  for (int64_t row = 0; row * columns < shown; ++row) {
    for (int64_t column = 0; column < columns; ++column) {
      const int64_t index = row * columns + column;
      if (index >= shown) break;
      const VKTableCellRec *cell = table.cellAt(static_cast<int32_t>(index));
      if (cell == nullptr || (cell->state & kVKCellCoveredBySpan)) continue;
      if (cell->pageItems != nullptr && cell->pageItems->count() > 0) {
        // A graphic cell: a paragraph of each item's attachment.
        for (int64_t item = 0; item < cell->pageItems->count(); ++item) {
          AttributedString text(u"\r\n", texts.text != nullptr && texts.text->length() > 0
                                             ? texts.text->attributes(0)
                                             : ardix::platform::TextAttributes());
          DVInsertItemAttachment(document, frame, nullptr, text,
                                 dynamic_cast<VKPageItem *>(cell->pageItems->objectAtIndex(item)),
                                 0);
          DVMakeCellBlock(document, table, settings, shared, text, *cell);
          out.append(text);
        }
        continue;
      }
      AttributedString text = cellText(texts, *cell);
      DVMakeCellBlock(document, table, settings, shared, text, *cell);
      out.append(text);
    }
  }
  return out;
}

bool paragraphEnd(char16_t unit) { return unit == u'\r' || unit == u'\n'; }

// The display ranges holding the cell texts of a table whose cells are
// ranges of the story itself, in order and apart, each with the paragraph
// return that closes its cell: the table shows them in its cells, so the
// flow of the story no longer does. An empty cell's range is its return
// alone. Only the cells the table shows are cut, so no text leaves the
// flow without reaching a cell; the table's own anchor always stays.
std::vector<TextRange> cellRangesInStory(const VKStoryRec &story, const VKTable &table,
                                         const std::vector<int32_t> &map) {
  std::vector<TextRange> out;
  const VKTableRec &record = table.record;
  const auto *units = story.text && story.text->bytes() != nullptr
                          ? reinterpret_cast<const char16_t *>(story.text->bytes())
                          : nullptr;
  const int64_t count = units != nullptr ? story.text->length() / 2 : 0;
  const int64_t mapped = static_cast<int64_t>(map.size()) - 1;
  if (units == nullptr || mapped < 1) return out;
  const int64_t limit = std::min(count, mapped);
  std::vector<std::pair<int64_t, int64_t>> spans;  // story positions [first, second)
  const int64_t cellCount = shownCellCount(record);
  for (int64_t index = 0; index < cellCount; ++index) {
    const VKTableCellRec *cell = table.cellAt(static_cast<int32_t>(index));
    if (cell == nullptr || (cell->state & kVKCellCoveredBySpan) || cell->textLength < 0 ||
        cell->textStart < 0 || cell->textStart >= limit)
      continue;
    const int64_t end =
        std::min<int64_t>(static_cast<int64_t>(cell->textStart) + cell->textLength, limit);
    spans.emplace_back(cell->textStart, end);
  }
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<int64_t, int64_t>> merged;
  for (const auto &span : spans) {
    if (!merged.empty() && span.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, span.second);
    else
      merged.push_back(span);
  }
  const auto cut = [&](int64_t first, int64_t second) {
    const int32_t from = map[static_cast<size_t>(first)];
    const int32_t to = map[static_cast<size_t>(second)];
    if (from >= 0 && to > from)
      out.push_back({static_cast<size_t>(from), static_cast<size_t>(to - from)});
  };
  const int64_t anchor = record.anchorPosition;
  for (auto [first, second] : merged) {
    // The return that closes the cell (merged spans stand apart, so no other
    // cell begins with it).
    if (second < limit && units[second] == 13 && second != anchor) ++second;
    // A span over the anchor, from a damaged file, is cut on either side of
    // it.
    if (anchor >= first && anchor < second) {
      cut(first, anchor);
      cut(anchor + 1, second);
    } else {
      cut(first, second);
    }
  }
  return out;
}

// The ranges of the display text that are cut: those within the text, in
// order and apart (the positions map grows with the story, so they come in
// order; a part that overlaps the range before it is left out).
std::vector<TextRange> cutRanges(const std::vector<TextRange> &ranges, size_t length) {
  std::vector<TextRange> out;
  out.reserve(ranges.size());
  size_t end = 0;
  for (const TextRange &range : ranges) {
    if (range.end() > length) continue;
    const size_t start = std::max(range.location, end);
    if (start >= range.end()) continue;
    out.push_back({start, range.end() - start});
    end = range.end();
  }
  return out;
}

// Whether the display position lies in one of the ranges (in order, apart).
bool inRanges(const std::vector<TextRange> &ranges, int32_t position) {
  if (position < 0) return false;
  const auto place = static_cast<size_t>(position);
  const auto after =
      std::upper_bound(ranges.begin(), ranges.end(), place,
                       [](size_t value, const TextRange &range) { return value < range.end(); });
  return after != ranges.end() && after->location <= place;
}

}  // namespace

std::optional<CanvasColor> DVColorForSwatch(vkReader::VKDocument *document, int32_t colorID,
                                            double tint) {
  if (document == nullptr || document->dataRec == nullptr) return std::nullopt;
  const VKColorData *swatch = VKFindColorByID(document->dataRec, colorID);
  if (swatch == nullptr) return std::nullopt;
  VKRef<VKColor> color = VKRef<VKColor>::adopt(
      VKMakeItemColor(document, swatch, tint == -1 || !std::isfinite(tint) ? 100 : tint, 100));
  CanvasColor out;
  if (!color || !VKCanvasColorOf(color.get(), &out)) return std::nullopt;
  return out;
}

void DVApplyTableBorders(vkReader::VKDocument *document, TextTable &table,
                         const VKCellAttributes &settings) {
  const VKCellStroke *strokes[4] = {&settings.leftBorderStroke, &settings.topBorderStroke,
                                    &settings.rightBorderStroke, &settings.bottomBorderStroke};
  for (int edge = 0; edge < 4; ++edge) {
    const VKCellStroke &stroke = *strokes[edge];
    table.borderColor[edge] = kClear;
    table.border[edge] = 0;
    if (!drawn(stroke)) continue;
    table.borderColor[edge] = colorOr(document, stroke.color, stroke.tint, kClear);
    table.border[edge] = std::max(0.0, finiteOr(stroke.weight));
  }
}

void DVMakeCellBlock(vkReader::VKDocument *document, const VKTable &table,
                     const VKCellAttributes &settings,
                     const std::shared_ptr<const TextTable> &textTable, AttributedString &text,
                     const VKTableCellRec &cell) {
  if (document == nullptr || document->dataRec == nullptr) return;
  const VKTableRec &record = table.record;
  const int32_t row = cell.row;
  const int32_t column = cell.column;
  const int32_t columns = record.ColumnCount;
  const int32_t total = record.rowCount;
  const int32_t header = record.HeaderRowCount;
  const int32_t footer = record.FooterRowCount;
  const bool bodyRow = row >= header && row < total - footer;
  const int32_t black = document->dataRec->blackSwatchID;

  // 2. Alternating fills.
  int32_t fillColor = -1;
  double fillTint = -1;
  const bool byColumns = settings.ColumnFillsPriority != 0;
  const int64_t fillPlace =
      byColumns ? patternPlace(column, columns, settings.SkipFirstAlternatingFillColumns,
                               settings.SkipLastAlternatingFillColumns,
                               settings.StartColumnFillCount, settings.EndColumnFillCount)
      : bodyRow ? patternPlace(row, total, settings.SkipFirstAlternatingFillRows,
                               settings.SkipLastAlternatingFillRows, settings.StartRowFillCount,
                               settings.EndRowFillCount)
                : -1;
  if (fillPlace >= 0) {
    const int32_t first = byColumns ? settings.StartColumnFillCount : settings.StartRowFillCount;
    const int32_t second = byColumns ? settings.EndColumnFillCount : settings.EndRowFillCount;
    const VKCellFill &start = byColumns ? settings.startColumnFill : settings.startRowFill;
    const VKCellFill &end = byColumns ? settings.endColumnFill : settings.endRowFill;
    if (fillPlace < first) {
      fillColor = start.color == 0 ? black : start.color;
      fillTint = start.tint == -1 ? 20 : start.tint;
    } else if (second != 0 && end.color != 0) {
      fillColor = end.color;
      fillTint = end.tint == -1 ? 100 : end.tint;
    }
  }

  // 3 and 4. Alternating strokes: edges left, top, right, bottom.
  Edge edges[4];
  const int64_t columnPlace =
      patternPlace(column, columns, settings.SkipFirstAlternatingStrokeColumns,
                   settings.SkipLastAlternatingStrokeColumns, settings.StartColumnStrokeCount,
                   settings.EndColumnStrokeCount);
  if (columnPlace >= 0) {
    if (columnPlace < settings.StartColumnStrokeCount) {
      edges[TextBlock::maxX].take(settings.startColumnStroke);
      edges[TextBlock::minX].take(settings.endColumnStroke);
    } else if (settings.EndColumnStrokeCount != 0) {
      edges[TextBlock::maxX].take(settings.endColumnStroke);
      edges[TextBlock::minX].take(settings.startColumnStroke);
    }
  }
  if (bodyRow) {
    const int32_t lastBody = total - footer - 1;
    const int64_t rowPlace = patternPlace(row, total, settings.SkipFirstAlternatingStrokeRows,
                                          settings.SkipLastAlternatingStrokeRows,
                                          settings.StartRowStrokeCount, settings.EndRowStrokeCount);
    if (rowPlace >= 0 && rowPlace < settings.StartRowStrokeCount) {
      if (row < lastBody) edges[TextBlock::maxY].take(settings.startRowStroke);
      if (header + 1 < row && row <= lastBody) edges[TextBlock::minY].take(settings.endRowStroke);
    } else if (rowPlace >= 0 && settings.EndRowStrokeCount != 0) {
      if (row < lastBody) edges[TextBlock::maxY].take(settings.endRowStroke);
      if (header + 1 <= row && row <= lastBody)
        edges[TextBlock::minY].take(settings.startRowStroke);
    }
  }

  // 5. Region style, the region style the result names, the cell's own
  // style and its own attributes.
  VKCellAttributes resolved = cell.attributes;
  const VKStylesGroup *styles = cellStyles(document);
  if (const int32_t region = regionStyle(settings, record, row, column); region > 0)
    VKApplyCellStyle(styles, region, &resolved);
  if (const int32_t region = regionStyle(resolved, record, row, column); region > 0)
    VKApplyCellStyle(styles, region, &resolved);
  if (cell.AppliedCellStyle > 0) VKApplyCellStyle(styles, cell.AppliedCellStyle, &resolved);
  VKReadCellAttributes(cell.cellAttributes, &resolved);

  // 6. The resolved fill and edges over the alternating ones; the None
  // swatch is no fill of its own and leaves the alternating one.
  if (resolved.fill.color >= 0 && resolved.fill.color != document->dataRec->noneSwatchID &&
      VKFindColorByID(document->dataRec, resolved.fill.color) != nullptr) {
    fillColor = resolved.fill.color;
  }
  // The resolved tint goes with the resolved colour only: a cell whose fill
  // was never set holds tint 0, not -1, and would blank an alternating fill.
  if (resolved.fill.tint != -1 && fillColor == resolved.fill.color) fillTint = resolved.fill.tint;
  const VKCellStroke *own[4] = {&resolved.leftEdgeStroke, &resolved.topEdgeStroke,
                                &resolved.rightEdgeStroke, &resolved.bottomEdgeStroke};
  for (int edge = 0; edge < 4; ++edge) {
    if (drawn(*own[edge])) {
      edges[edge].color = own[edge]->color;
      edges[edge].weight = own[edge]->weight;
      edges[edge].type = own[edge]->type;
    }
    if (own[edge]->tint != -1) edges[edge].tint = own[edge]->tint;
  }

  // 7 and 8. Colours and the block.
  auto block = std::make_shared<TextBlock>();
  block->table = textTable;
  block->startingRow = std::max(row, 0);
  block->startingColumn = std::max(column, 0);
  block->rowSpan = std::max(cell.RowSpan, 1);
  block->columnSpan = std::max(cell.ColumnSpan, 1);
  if (fillColor >= 0) {
    if (auto color = DVColorForSwatch(document, fillColor, fillTint)) {
      block->hasBackground = color->alpha > 0;
      block->backgroundColor = *color;
    }
  }

  // 9. Border widths: a shared edge gives each side half.
  const bool shared[4] = {column > 0, row > 0, column + 1 < columns, row + 1 < total};
  for (int edge = 0; edge < 4; ++edge) {
    double weight = std::max(0.0, finiteOr(edges[edge].weight == -1 ? 0 : edges[edge].weight));
    if (shared[edge]) weight /= 2;
    block->border[edge] = weight;
    block->borderColor[edge] = colorOr(document, edges[edge].color, edges[edge].tint, kClear);
  }

  // 10 and 11. Insets, padding and size. A cell without bounds of its own
  // takes its columns' width and its rows' height, which hold its insets and
  // edges; the short-cell rule then reads the height inside them, as bounds
  // would give it.
  const double outerWidth =
      finiteOr(cell.bounds.right - cell.bounds.left) > 0 ? 0 : spannedColumnsWidth(record, cell);
  double height = finiteOr(cell.bounds.bottom - cell.bounds.top);
  const double outerHeight = height > 0 ? 0 : spannedRowsHeight(record, cell);
  if (outerHeight > 0) {
    const auto halfEdge = [&](int edge) { return std::max(0.0, finiteOr(edges[edge].weight)) / 2; };
    height = outerHeight - std::max(finiteOr(resolved.TopInset), halfEdge(TextBlock::minY)) -
             std::max(finiteOr(resolved.BottomInset), halfEdge(TextBlock::maxY));
  }
  double topInset = finiteOr(resolved.TopInset);
  if (height < kShortCellHeight && topInset > 1) topInset = 1;
  const double left = finiteOr(resolved.LeftInset) - 2 * block->border[TextBlock::minX];
  const double top = (topInset - 2 * block->border[TextBlock::minY]) / 2;
  const double right = finiteOr(resolved.RightInset) - 2 * block->border[TextBlock::maxX];
  block->padding[TextBlock::minX] = std::max(0.0, left);
  block->padding[TextBlock::minY] = std::max(0.0, top);
  block->padding[TextBlock::maxX] = std::max(0.0, right);
  block->padding[TextBlock::maxY] = 0;
  block->contentWidth = std::max(0.0, finiteOr(cell.bounds.right - cell.bounds.left));
  if (outerWidth > 0) {
    // The content takes what the edges and padding leave of the columns'
    // width; in a column narrower than its insets the padding gives way, so
    // the cell still stands as wide as its columns.
    const double room =
        std::max(0.0, outerWidth - block->border[TextBlock::minX] - block->border[TextBlock::maxX]);
    const double padding = block->padding[TextBlock::minX] + block->padding[TextBlock::maxX];
    if (padding > 0 && padding > room - kLeastContentWidth) {
      const double scale = std::max(0.0, room - kLeastContentWidth) / padding;
      block->padding[TextBlock::minX] *= scale;
      block->padding[TextBlock::maxX] *= scale;
    }
    block->contentWidth = std::max(kLeastContentWidth, room - block->padding[TextBlock::minX] -
                                                           block->padding[TextBlock::maxX]);
  }
  // The row stands as high as the cell: its edges and padding come on top
  // of the content, once each. A cell sized by its rows stands as high as
  // they are.
  const double down = block->border[TextBlock::minY] + block->border[TextBlock::maxY] +
                      block->padding[TextBlock::minY] + block->padding[TextBlock::maxY];
  block->contentHeight = std::max(0.0, (outerHeight > 0 ? outerHeight : height) - down);

  // The cell's vertical justification (0 top, 1 centre, 2 bottom, 3
  // justify) names the block's alignment of the same number; justified
  // content has no spreading of lines in a cell and stands at the top.
  if (resolved.VerticalJustification != 0)
    block->verticalAlignment = std::clamp(resolved.VerticalJustification, 0, 3);

  // 12. Every paragraph of the cell holds the block.
  if (text.length() == 0) return;
  auto current = ardix::platform::ParagraphStyleAttribute(text.attributes(0));
  auto style =
      current ? std::make_shared<ParagraphStyle>(*current) : std::make_shared<ParagraphStyle>();
  if (!current) style->tabStops.clear();
  style->textBlocks = {block};
  text.addAttribute(ardix::platform::NSParagraphStyleAttributeName,
                    std::shared_ptr<const ParagraphStyle>(style), {0, text.length()});
}

int32_t DVInsertTables(vkReader::VKDocument *document, VKPageItem *item, VKStoryRec *story,
                       AttributedString &text) {
  if (document == nullptr || item == nullptr || story == nullptr || !story->tables ||
      story->tables->count() == 0)
    return 0;
  DVStoryMarkers *markers = DVMarkersOf(document, story, false);
  if (markers == nullptr || markers->entries.empty()) return 0;
  auto tableAt = [&](int64_t index) {
    return dynamic_cast<const VKTable *>(story->tables->objectAtIndex(index));
  };
  auto hasCells = [](const VKTable *table) {
    return table != nullptr && table->record.cells && table->record.cells->count() > 0 &&
           table->record.cellCount > 0;
  };
  if (!hasCells(tableAt(0))) return 0;
  for (size_t index = 0; index < markers->entries.size(); ++index) {
    DVSpecialCharacter &entry = markers->entries[index];
    if (entry.kind != kDVSpecialTablePlaceholder && entry.kind != kDVSpecialTable) continue;
    int32_t at = DVEntryIndexInText(entry, text.length());
    if (at < 0) continue;
    if (entry.kind == kDVSpecialTablePlaceholder) {
      if (text.string()[static_cast<size_t>(at)] != kDVTablePlaceholder) continue;
      text.deleteCharacters({static_cast<size_t>(at), 1});
      entry.displayPosition = -1;
      DVShiftStoryPositions(document, story, at, -1);
      continue;
    }
    const VKTable *table = nullptr;
    for (int64_t t = 0; t < story->tables->count() && table == nullptr; ++t) {
      const VKTable *candidate = tableAt(t);
      if (hasCells(candidate) && candidate->record.anchorPosition == entry.position)
        table = candidate;
    }
    if (table == nullptr || text.string()[static_cast<size_t>(at)] != kDVTableMarker) continue;
    // Cells whose texts are ranges of this story take them from its display
    // text, and the flow gives them up.
    const bool cellsInStory =
        table->record.cellStory != nullptr && &table->record.cellStory->record == story;
    CellTexts storyTexts;
    if (cellsInStory) {
      storyTexts.text = &text;
      storyTexts.positions = &markers->displayPositions;
    }
    AttributedString rendered = tableString(document, item, *table, storyTexts);
    if (cellsInStory) {
      const std::vector<TextRange> ranges =
          cutRanges(cellRangesInStory(*story, *table, markers->displayPositions), text.length());
      // Markers inside the cell texts travel with them into the table.
      for (DVSpecialCharacter &other : markers->entries)
        if (inRanges(ranges, other.displayPosition)) other.displayPosition = -1;
      // All cuts at once: one pass over the text and the positions, however
      // many cells the table has.
      text.deleteCharacters(std::span<const TextRange>(ranges));
      DVCutStoryPositions(document, story, ranges);
      // The marker's place after the cuts.
      at = DVEntryIndexInText(entry, text.length());
      if (at < 0 || text.string()[static_cast<size_t>(at)] != kDVTableMarker) {
        entry.displayPosition = -1;
        continue;
      }
    }
    entry.displayPosition = -1;
    if (at > 0 && (text.string()[static_cast<size_t>(at) - 1] == kDVNoTextMarker ||
                   text.string()[static_cast<size_t>(at) - 1] == u'\uFFFE')) {
      text.deleteCharacters({static_cast<size_t>(at) - 1, 1});
      DVShiftStoryPositions(document, story, at - 1, -1);
      --at;
    }
    if (cellsInStory && rendered.length() > 0) {
      // The table stands in paragraphs of its own: text before it in its
      // paragraph ends a line, and the paragraph return after it closes the
      // table's last cell rather than an empty line below it.
      const std::u16string &shown = text.string();
      if (at > 0 && !paragraphEnd(shown[static_cast<size_t>(at) - 1]))
        rendered.replaceCharacters(
            {0, 0}, AttributedString(u"\n", text.attributes(static_cast<size_t>(at) - 1)));
      const auto after = static_cast<size_t>(at) + 1;
      if (after < shown.size() && shown[after] == u'\r' && after + 1 < shown.size()) {
        text.deleteCharacters({after, 1});
        DVShiftStoryPositions(document, story, static_cast<int32_t>(after), -1);
      }
    }
    text.replaceCharacters({static_cast<size_t>(at), 1}, rendered);
    DVShiftStoryPositions(document, story, at, static_cast<int32_t>(rendered.length()) - 1);
  }
  return 0;
}
