// vkReader::VKPDFDocument::convertTableObject: a table object found by the
// table detection becomes a text frame whose story holds the table's anchor,
// and buildTable gives the model's table its rows, columns and cells with
// their edges, shading, top inset and text. Each cell's text goes through
// the page reconstruction's own text steps in a frame of its own, off the
// spread, and is then moved into the table's cell story.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/tables/VKCellAttributes.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/reconstruct/VKPDFObjectColors.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/tables/VKPDFTable.h"
#include "engine/pdf/reconstruct/tables/VKPDFTableDetection.h"
#include "engine/pdf/reconstruct/text/VKPDFTextBlockFinishing.h"
#include "engine/pdf/reconstruct/text/VKPDFTextFrames.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

namespace {

constexpr int32_t kTextContent = 2;
// The frame around a table is this much wider and taller than the table.
constexpr double kFrameExtraWidth = 4;
constexpr double kFrameExtraHeight = 8;
// Shapes this thin or thinner shade no cell.
constexpr double kThinShade = 4;
// The top inset: the first baseline less this share of the type size.
constexpr double kAscentShare = 0.75;
constexpr double kInsetWithoutLines = 9;
constexpr int32_t kNotWritten = -1;

int32_t noStyleOf(const VKObject *group) {
  const auto *styles = dynamic_cast<const VKStylesGroup *>(group);
  return styles != nullptr ? styles->record.noStyleID : 0;
}

// The run shares the attribute dictionary given (a holder changing it takes
// its own copy first).
void addRun(VKArray *runs, int32_t style, int32_t start, int32_t end,
            const VKRef<VKBinaryDict> &attributes = {}) {
  auto *run = new VKAttributesRun();
  run->record.appliedStyle = style;
  run->record.start = start;
  run->record.end = end;
  run->record.attributes = attributes;
  runs->addObject(run);
  run->release();
}

VKStory *storyOf(VKDocumentDataRec *document, const VKPageItem *frame) {
  if (document == nullptr || document->stories == nullptr || frame == nullptr) return nullptr;
  const int32_t id = frame->record.storyLink.read().ParentStory;
  return id != 0 ? dynamic_cast<VKStory *>(document->stories->objectForKey(id)) : nullptr;
}

// How far a cell's text may reach past the cell's sides and still be
// measured against the cell.
constexpr double kCellSideTolerance = 0.5;

// The thickness of a cell's border rule; `across` is the cell's extent
// across that edge (its height for a top or bottom edge). A rule drawn as
// a filled shape is as thick as its narrow side, unless that side is at
// least as thick as the cell: then the shape is a shading that borders the
// cell, not a line, and has no thickness.
double thicknessOf(const VKPDFPageObject *rule, double across) {
  if (rule == nullptr) return 0;
  if ((rule->paint.flags & kVKPDFPaintStroke) == 0) {
    const VKRect &b = rule->bounds;
    const double narrow = std::min(b.right - b.left, b.bottom - b.top);
    return narrow < across ? narrow : 0;
  }
  return rule->lineWidth;
}

}  // namespace

namespace vkReader {

namespace {

// What building one table needs beside the document.
struct TableBuild {
  VKPDFDocument *document;
  VKPDFContext *context;
  VKPDFPageRules &rules;
  VKPDFTable &source;
  VKStory *cellStory;
  // The story of the frame that holds the table.
  VKStory *hostStory;
  // The table object as the rule it was, for the cells it is an edge of.
  int64_t tableObject;
  const VKPDFPageObject *tableRule;

  const VKPDFPageObject *objectAt(int64_t index) const {
    return index == tableObject && index != kVKPDFNoObject ? tableRule : rules.object(index);
  }
};

void setEdge(TableBuild &build, VKCellStroke &stroke, int64_t edge, double across) {
  const VKPDFPageObject *rule = build.objectAt(edge);
  if (rule == nullptr) return;
  const double thickness = thicknessOf(rule, across);
  VKDocumentDataRec *data = build.document->dataRec;
  VKPDFPaint paint = rule->paint;
  paint.gradientList = nullptr;
  // The border's stroke paint: a border drawn as a filled shape gives its
  // fill as the stroke.
  VKPDFEdgePaint(rule, &paint);
  stroke.type = kVKSolidStrokeType;
  if (paint.strokeColorId >= 0) {
    paint.flags |= kVKPDFPaintStroke;
    paint.flags &= static_cast<uint16_t>(~kVKPDFPaintColorsResolved);
    VKPDFResolveObjectColors(build.context, &paint);
    if (paint.strokeColorSecondId != data->noneSwatchID && paint.strokeTint != 0 &&
        paint.strokeAlpha != 0 && thickness > 0) {
      stroke.color = paint.strokeColorSecondId;
      stroke.tint = paint.strokeTint * 100;
      stroke.weight = thickness;
      stroke.percent = paint.strokeAlpha * 100;
      return;
    }
  }
  stroke.color = data->noneSwatchID;
  stroke.tint = -1;
  stroke.weight = 0;
  stroke.percent = 100;
}

void setFill(TableBuild &build, VKCellAttributes &attributes, int64_t fill) {
  const VKPDFPageObject *shape = build.objectAt(fill);
  if (shape == nullptr) return;
  VKDocumentDataRec *data = build.document->dataRec;
  VKPDFPaint paint = shape->paint;
  paint.gradientList = nullptr;
  const VKRect &b = shape->bounds;
  const bool wide =
      std::fabs(b.right - b.left) > kThinShade && std::fabs(b.bottom - b.top) > kThinShade;
  if (paint.fillColorId >= 0 && wide) {
    paint.flags |= kVKPDFPaintFill;
    paint.flags &= static_cast<uint16_t>(~kVKPDFPaintColorsResolved);
    VKPDFResolveObjectColors(build.context, &paint);
    if (paint.fillColorSecondId != data->noneSwatchID && paint.fillTint != 0 &&
        paint.fillAlpha != 0) {
      attributes.fill.color = paint.fillColorSecondId;
      attributes.fill.tint = paint.fillTint * 100;
      attributes.fill.percent = paint.fillAlpha * 100;
      attributes.OverprintFill = (paint.flags & kVKPDFPaintFillOverprint) != 0 ? 1 : 0;
      return;
    }
  }
  attributes.fill.color = data->noneSwatchID;
  attributes.fill.tint = -1;
  attributes.fill.percent = 100;
}

// Gives back what a cell without a table cell of its own hid: its shading
// and its text, unless another cell's span covers it.
void handBack(TableBuild &build, const VKPDFTableCell &cell) {
  if (cell.covered != 0) return;
  for (int64_t part : {cell.fill, cell.imageFill}) {
    VKPDFPageObject *o = build.rules.object(part);
    if (o != nullptr &&
        (o->savedKind == kVKPDFObjectRectangle || o->savedKind == kVKPDFObjectImage)) {
      o->kind = o->savedKind;
      o->savedKind = 0;
    }
  }
  if (cell.firstText == kVKPDFNoObject) return;
  for (int64_t index = cell.firstText; index <= cell.lastText; ++index) {
    VKPDFPageObject *o = build.rules.object(index);
    if (o == nullptr || o->kind == kVKPDFObjectPageEnd) break;
    if (o->savedKind == kVKPDFObjectText && build.rules.at(index)->inCell) {
      o->kind = kVKPDFObjectText;
      o->savedKind = 0;
    }
  }
}

// The text of the cell's pieces through the text steps of the page
// reconstruction: the cell's text and runs appended to the cell story, and
// its top inset. False when no text block could be started.
bool buildCellText(TableBuild &build, VKPDFTableCell &cell, VKTableCellRec &record) {
  VKPDFContext *context = build.context;
  VKPDFReconstructionState &state = *context->reconstruction;
  VKPDFPage *page = context->currentPage;
  VKPDFPageObject *first = cell.textPieces.piece(0);
  if (page == nullptr || first == nullptr) return false;
  VKPDFPageObjects(cell.textPieces.list())[0].kind = kVKPDFObjectPageStart;
  for (int64_t index = 0; index < cell.textPieces.pieceCount(); ++index) {
    VKPDFPageObject *piece = cell.textPieces.piece(index);
    piece->kind = kVKPDFObjectText;
    piece->secondaryKind = kVKPDFObjectText;
  }
  if (build.document->newCellTextFrame(first) == 0) return false;
  auto *frame = static_cast<VKPageItem *>(first->modelObject);
  // The cell, with the cells it spans, inside half the thickness of its
  // rules: the rectangle its lines are measured against.
  const VKRect &spanned = record.bounds;
  const double height = cell.bounds.bottom - cell.bounds.top;
  const double width = cell.bounds.right - cell.bounds.left;
  const VKRect inner{spanned.top + thicknessOf(build.objectAt(cell.topEdge), height) / 2,
                     spanned.left + thicknessOf(build.objectAt(cell.leftEdge), width) / 2,
                     spanned.bottom - thicknessOf(build.objectAt(cell.bottomEdge), height) / 2,
                     spanned.right - thicknessOf(build.objectAt(cell.rightEdge), width) / 2};
  const double top = inner.top;

  // The text steps walk the page's object list: for the cell, its pieces.
  VKData *pageObjects = page->objects;
  page->objects = cell.textPieces.list();
  state.tableCellMode = 1;
  // The cell's text block, started by the text steps' own block maker; it
  // is made the current block once the cell's text objects are in it.
  VKPDFTextBlock *block = VKPDFNewTextBlock(context, frame, first);
  bool made = false;
  std::u16string text;
  double inset = 0;
  if (block != nullptr) {
    VKPDFConvertTextObjects(context, first);
    state.currentTextBlock = block;
    VKPDFSetCurrentTextFrame(context, frame);
    // The closed block takes the cell's rectangle before its lines are
    // measured, so indents and alignment are the cell's: a word set 5 points
    // from the cell's left edge keeps that indent instead of reading as a
    // line centred in its own bounds. Text that runs past the cell's sides
    // (a heading set across cells whose rules are drawn in the paper's
    // colour) keeps its own bounds: measured against the cell it would wrap
    // at every word.
    VKPDFCloseBlockLastLine(context, block);
    if (block->bounds.left >= inner.left - kCellSideTolerance &&
        block->bounds.right <= inner.right + kCellSideTolerance) {
      block->bounds = inner;
      block->cellRuleSlack = (inner.left - spanned.left) + (spanned.right - inner.right);
    }
    VKPDFFinishTextBlock(context, frame);
    made = true;
    const VKPDFTextLine *lines = VKPDFClosedLines(block);
    if (VKPDFClosedLineCount(block) > 0 && lines != nullptr) {
      const double size = lines[0].paragraph.largestSize;
      inset = lines[0].startY - top - kAscentShare * size;
    } else {
      inset = block->penY - top - kInsetWithoutLines;
    }
    block->cellFrameBounds = frame->record.geometricBounds;
    block->frame = nullptr;
    block->flags |= kVKPDFBlockTableCell;
  }
  state.tableCellMode = 0;
  state.currentTextBlock = nullptr;
  VKPDFSetCurrentTextFrame(context, nullptr);
  page->objects = pageObjects;

  // The cell frame's story moves into the cell story; the frame goes.
  VKDocumentDataRec *data = build.document->dataRec;
  VKStory *story = storyOf(data, frame);
  VKStoryRec &cells = build.cellStory->record;
  const auto start = static_cast<int32_t>(cells.text->count());
  if (block != nullptr) {
    // The line decorations find the cell's text there.
    block->cellStory = build.cellStory;
    block->cellOffset = start;
    block->cellHostStory = build.hostStory;
  }
  int32_t length = 0;
  if (story != nullptr && story->record.text) {
    const auto *units = reinterpret_cast<const char16_t *>(story->record.text->bytes());
    length = static_cast<int32_t>(
        std::min<int64_t>(story->record.textLength, story->record.text->count()));
    while (length > 0 && units[length - 1] == kVKParagraphReturn) --length;
    if (length > 0) VKAppendStoryText(build.cellStory, units, length);
    auto moveRuns = [&](const VKRef<VKArray> &from, VKArray *to) {
      for (int64_t index = 0; from && index < from->count(); ++index) {
        const auto *run = dynamic_cast<const VKAttributesRun *>(from->objectAtIndex(index));
        if (run == nullptr || run->record.start > length) continue;
        const int32_t end = std::min(run->record.end, length + 1);
        addRun(to, run->record.appliedStyle, start + run->record.start, start + end,
               run->record.attributes);
      }
    };
    moveRuns(story->record.paragraphRuns, cells.paragraphRuns.get());
    moveRuns(story->record.characterRuns, cells.characterRuns.get());
    // The dictionary's reference passes to us with the removal.
    data->stories->removeObjectForKey(story->record.Self);
    story->release();
  }
  const char16_t paragraphEnd = kVKParagraphReturn;
  VKAppendStoryText(build.cellStory, &paragraphEnd, 1);
  // The cell frame is detached from its story, which the cell story took
  // (the frame-story detach step, VKPDFDetachFrameStory).
  if (frame != nullptr) {
    frame->record.storyLink->story = nullptr;
    frame->record.storyLink->ParentStory = 0;
    for (int64_t index = 0; index < cell.textPieces.pieceCount(); ++index) {
      cell.textPieces.piece(index)->modelObject = nullptr;
    }
    frame->release();
  }
  record.textStart = start;
  record.textLength = length;
  // Measured from inside half the top rule, where the text block begins; the
  // table detection keeps no edge kinds, so no rule's full thickness is added.
  record.attributes.TopInset = std::max(0.0, inset == 0 ? 0 : inset);
  if (std::fabs(record.attributes.TopInset) <= 0.025) record.attributes.TopInset = 0;
  return made;
}

}  // namespace

int32_t VKPDFDocument::newCellTextFrame(VKPDFPageObject *object) {
  if (object == nullptr || dataRec == nullptr) return 0;
  auto *frame = new VKPageItem(dataRec);
  VKPageItemRec &item = frame->record;
  VKInitPageItemRecord(dataRec, &item);
  item.self = frame;
  item.Self = VKNextObjectID(dataRec);
  item.classCode = kVKPageItemClassFrame;
  item.itemKind = kVKPageItemTextFrame;
  item.shapeCode = kVKPageItemShapeRectangle;
  item.ContentType = kTextContent;
  object->modelObject = frame;
  VKPDFSetCurrentTextFrame(contextPointer_, frame);
  return 1;
}

int32_t VKPDFDocument::buildTable(VKPageItem *frame, VKPDFPageObject *object, VKPDFTable &source) {
  VKPDFPageRules *rules = VKPDFRulesOf(contextPointer_);
  VKStory *story = storyOf(dataRec, frame);
  if (dataRec == nullptr || frame == nullptr || object == nullptr || rules == nullptr ||
      story == nullptr)
    return 0;
  object->kind = kVKPDFObjectEmpty;
  const int32_t rows = source.rowCount;
  const int32_t columns = source.columnCount;

  auto *table = new VKTable();
  VKTableRec &record = table->record;
  record.Self = VKNextObjectID(dataRec);
  record.tableKey =
      kVKTableKeyTag +
      (story->record.tables ? static_cast<int32_t>(story->record.tables->count()) : 0);
  record.anchorPosition = 0;
  record.anchorValue = 1;
  record.values[0] = VKNextObjectID(dataRec);
  record.BodyRowCount = rows;
  record.ColumnCount = columns;
  if (VKMakeTableGrid(table) != 0) {
    table->release();
    return 0;
  }
  VKInitCellAttribs(dataRec, &record.defaults);
  record.defaults.TopInset = record.defaults.LeftInset = 0;
  record.defaults.BottomInset = record.defaults.RightInset = 0;
  auto *rowRecords = reinterpret_cast<VKTableRowRec *>(record.rows->bytes());
  auto *columnRecords = reinterpret_cast<VKTableColumnRec *>(record.columns->bytes());
  const int64_t rowRecordCount = record.rows->count();
  const int64_t columnRecordCount = record.columns->count();
  for (int64_t r = 0; r < rowRecordCount; ++r) {
    rowRecords[r].value = rows;
    rowRecords[r].AutoGrow = kNotWritten;
    rowRecords[r].KeepWithNextRow = kNotWritten;
    rowRecords[r].StartRow = kNotWritten;
  }

  auto cellStory = VKRef<VKStory>::adopt(new VKStory());
  VKStoryRec &cells = cellStory->record;
  cells.Self = VKNextObjectID(dataRec);
  cells.text = VKRef<VKData>::adopt(new VKData(2, 0, 64, 64, true));
  cells.paragraphRuns = VKRef<VKArray>::adopt(new VKArray());
  cells.characterRuns = VKRef<VKArray>::adopt(new VKArray());
  const VKPDFRuleGeometry *holder = rules->at(source.tableObject);
  VKPDFPageObject tableRule = *object;
  tableRule.paths = tableRule.clipPaths = nullptr;
  if (holder != nullptr) {
    tableRule.paint = holder->objectPaint;
    tableRule.bounds = holder->objectBounds;
  }
  TableBuild build{this,  contextPointer_,    *rules,    source, cellStory.get(),
                   story, source.tableObject, &tableRule};

  int32_t number = 0;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c, ++number) {
      VKTableCellRec *cell = table->cellAt(number);
      VKPDFTableCell *from = source.cellAt(r, c);
      if (cell == nullptr || from == nullptr) continue;
      // An object id of its own, as the other readers give their cells,
      // rather than the running cell number: the package writes it after the
      // table's reference, unique either way.
      cell->Self = VKNextObjectID(dataRec);
      cell->row = r;
      cell->column = c;
      cell->RowSpan = from->rowSpan + 1;
      cell->ColumnSpan = from->columnSpan + 1;
      cell->attributes = record.defaults;
      if (from->covered != 0) cell->state |= kVKCellCoveredBySpan;
      const double width = from->bounds.right - from->bounds.left;
      const double height = from->bounds.bottom - from->bounds.top;
      if (from->covered != 0 || VKRectIsDegenerate(&from->bounds, kVKRectDegenerateEitherSide)) {
        handBack(build, *from);
        continue;
      }
      cell->bounds = from->bounds;
      if (r < rowRecordCount)
        rowRecords[r].SingleRowHeight = std::max(rowRecords[r].SingleRowHeight, height);
      if (c < columnRecordCount) {
        columnRecords[c].value = columns;
        columnRecords[c].SingleColumnWidth = std::max(columnRecords[c].SingleColumnWidth, width);
      }
      if (const VKPDFTableCell *last = source.cellAt(r, c + from->columnSpan))
        cell->bounds.right = last->bounds.right;
      if (const VKPDFTableCell *last = source.cellAt(r + from->rowSpan, c))
        cell->bounds.bottom = last->bounds.bottom;

      setEdge(build, cell->attributes.topEdgeStroke, from->topEdge, height);
      setEdge(build, cell->attributes.leftEdgeStroke, from->leftEdge, width);
      setEdge(build, cell->attributes.bottomEdgeStroke, from->bottomEdge, height);
      setEdge(build, cell->attributes.rightEdgeStroke, from->rightEdge, width);
      setFill(build, cell->attributes, from->fill);

      const int32_t textStart = static_cast<int32_t>(cells.text->count());
      if (from->textPieces.pieceCount() > 0) {
        if (!buildCellText(build, *from, *cell)) {
          handBack(build, *from);
          cell->textStart = textStart;
          cell->textLength = 0;
        }
      } else {
        const char16_t paragraphEnd = kVKParagraphReturn;
        VKAppendStoryText(cellStory.get(), &paragraphEnd, 1);
        cell->textStart = textStart;
        cell->textLength = 0;
      }
      cell->cellAttributes = VKWriteCellAttributes(dataRec, cell);
    }
  }
  // Runs over the whole cell story where the cells made none.
  cells.textLength = static_cast<int32_t>(cells.text->count());
  cells.textLengthWithEnd = cells.textLength;
  if (cells.paragraphRuns->count() == 0 && cells.textLength > 0)
    addRun(cells.paragraphRuns.get(), noStyleOf(dataRec->paragraphStyleGroup), 0, cells.textLength);
  if (cells.characterRuns->count() == 0 && cells.textLength > 0)
    addRun(cells.characterRuns.get(), noStyleOf(dataRec->characterStyleGroup), 0, cells.textLength);
  record.cellStory = cellStory.get();
  record.readerObject = VKRef<VKObject>::retain(cellStory.get());

  double tableWidth = 0;
  double tableHeight = 0;
  for (int64_t c = 0; c < columnRecordCount; ++c) tableWidth += columnRecords[c].SingleColumnWidth;
  for (int64_t r = 0; r < rowRecordCount; ++r) tableHeight += rowRecords[r].SingleRowHeight;
  VKPageItemRec &item = frame->record;
  item.geometricBounds.right = item.geometricBounds.left + tableWidth + kFrameExtraWidth;
  item.geometricBounds.bottom = item.geometricBounds.top + tableHeight + kFrameExtraHeight;
  item.PathBoundingBox = item.geometricBounds;

  if (!story->record.tables) story->record.tables = VKRef<VKArray>::adopt(new VKArray());
  story->record.tables->addObject(table);
  table->release();
  return 0;
}

int32_t VKPDFDocument::convertTableObject(VKPDFPageObject *object) {
  VKPDFPageRules *rules = VKPDFRulesOf(contextPointer_);
  const int64_t index = rules != nullptr ? rules->indexOf(object) : kVKPDFNoObject;
  VKPDFRuleGeometry *rule = rules != nullptr ? rules->at(index) : nullptr;
  if (rule == nullptr || !rule->table) {
    if (object != nullptr) object->kind = kVKPDFObjectEmpty;
    return 0;
  }
  std::unique_ptr<VKPDFTable> table = std::move(rule->table);
  rule->table.reset();
  // A table that cannot be made gives back everything the detection hid.
  auto giveBack = [&]() { return VKPDFUndoTable(contextPointer_, index, table.get()); };
  if (dataRec == nullptr || dataRec->currentSpread == nullptr) return giveBack();

  object->modelObject = nullptr;
  object->paint.flags &=
      static_cast<uint16_t>(~(kVKPDFPaintFill | kVKPDFPaintFillSet | kVKPDFPaintStroke |
                              kVKPDFPaintShading | kVKPDFPaintGradientList));
  VKReleaseAndNull(&object->paths);
  VKPageItem *frame = createFrameForObject(object, true);
  if (frame == nullptr) return giveBack();
  // The frame draws nothing of its own. Its attribute dictionary, written
  // by createFrameForObject from the cleared paint, already names no fill
  // and no stroke; the opacities keep the record's 100 (the model has no
  // "not given" opacity), and the one column with a 12 pt gutter comes with
  // the record, which starts with the document's text frame options.
  VKPageItemRec &item = frame->record;
  item.itemKind = kVKPageItemTextFrame;
  item.shapeCode = kVKPageItemShapeRectangle;
  item.ContentType = kTextContent;
  item.FillColor = item.StrokeColor = item.GapColor = dataRec->noneSwatchID;
  item.FillTint = item.StrokeTint = item.GapTint = -1;
  item.StrokeWeight = 0;

  // The story holds the anchor character and the table, placed by its
  // anchor position: the package writer finds the table there and writes
  // the table's attribute dictionary itself, so no inline-object entry and
  // no table dictionary are kept here.
  auto *text = new VKData(2, 0, 2, 8, true);
  const char16_t units[2] = {kVKTableMarker, kVKParagraphReturn};
  if (text->appendElements(2, false) != nullptr)
    std::copy(units, units + 2, reinterpret_cast<char16_t *>(text->bytes()));
  // The frame's story with that text, made by the model's builder, which
  // every reader shares, rather than by a story maker of the reconstruction.
  VKStory *story = VKAddFrameStory(dataRec, frame, text);
  VKStoryRec &storyRecord = story->record;
  storyRecord.paragraphRuns = VKRef<VKArray>::adopt(new VKArray());
  storyRecord.characterRuns = VKRef<VKArray>::adopt(new VKArray());
  addRun(storyRecord.paragraphRuns.get(), noStyleOf(dataRec->paragraphStyleGroup), 0,
         storyRecord.textLength);
  addRun(storyRecord.characterRuns.get(), noStyleOf(dataRec->characterStyleGroup), 0,
         storyRecord.textLength);
  const int32_t result = buildTable(frame, object, *table);
  frame->record.storyLink->textLength = storyRecord.textLength;
  VKFinishStory(dataRec, story);
  return result;
}

}  // namespace vkReader
