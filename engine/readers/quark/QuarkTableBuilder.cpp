// QuarkXPress tables into model tables. A table arrives as a group whose
// table record carries the grid in its extension data and whose other
// members are the cells' boxes; the group becomes a table item (kind 100)
// holding a VKTable with its rows, columns, cells, spans and edges. Newer
// projects also name a table style whose rules decide the cells' borders.
// Every count from the file is bounded by the entries the record holds.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/tables/VKCellAttributes.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/quark/QuarkExtensionWalk.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkItemRecord.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkTableBuilder.h"
#include "engine/readers/quark/QuarkTableStyleReader.h"
#include "engine/readers/quark/VKQuarkFixed.h"

namespace vkReader {

namespace {

// Bits of a cell's state. The first marks a cell whose box named an impossible place or span, and
// buildTable then skips its sizes and dictionary. The second marks a cell whose edges came from
// the table style.
constexpr uint8_t kCellInvalid = 1u << 3;
constexpr uint8_t kCellStyled = 1u << 4;
constexpr int32_t kGridLineSize = 32;
// The bytes one cell takes in the grid description of newer projects. The last field read from it
// is four bytes at offset 13, so a whole record covers all the reads.
constexpr int32_t kCellRecordSize = 18;
constexpr int32_t kHeaderRow = 1;
constexpr int32_t kFooterRow = 256;

// Host-order loads of record fields, as the item record reads them.
constexpr auto *load32 = &QuarkItemRecord::load32;
constexpr auto *load16 = &QuarkItemRecord::load16;

// One grid line in host order.
struct GridLine {
  int32_t width = 0;
  int32_t shade = 0;
  int16_t style = 0;
  int16_t colour = 0;
  int16_t gapColour = 0;
  uint16_t flags = 0;
};

// Reads a line in the 32-byte form that scanTableExtension writes. A missing list or an index
// outside it gives a line of zeros, whose width of 0 setEdge takes as no edge. Bytes 8 to 19 are
// not read here.
GridLine gridLineAt(const VKData *lines, int64_t index) {
  GridLine line;
  if (lines == nullptr || index < 0 || index >= lines->length() / kGridLineSize) return line;
  const uint8_t *p = lines->bytes() + index * kGridLineSize;
  line.width = load32(p);
  line.shade = load32(p + 4);
  line.style = load16(p + 20);
  line.colour = load16(p + 22);
  line.gapColour = load16(p + 24);
  line.flags = static_cast<uint16_t>(load16(p + 26));
  return line;
}

// One cell position of a newer grid: the member's link id, its place and spans.
struct CellPlace {
  int32_t linkId = 0;
  int32_t row = 0;
  int32_t column = 0;
  int32_t columnSpan = 0;
  int32_t rowSpan = 0;
};

// The cell's rotation from a text angle in degrees: a quarter turn, turned
// the other way and kept within 0 ... 360.
double cellRotation(double angle) {
  // The angle is negated, moved up by 360 when negative and rounded to the nearest quarter. For 90
  // this gives -90, then 270, then 270 / 90 + 0.5 = 3.5, cut to 3, so 270. An angle of 30 becomes
  // 330 and ends as 360, not 0.
  double a = -angle;
  if (a < 0) a += 360;
  const auto multiple = static_cast<int32_t>(a / 90 + 0.5);
  return multiple * 90.0;
}

// The edge a cell of a newer table starts with. It stays when the table style yields no borders
// for the cell, and is overwritten field by field when it does.
VKCellStroke defaultStyledEdge() {
  VKCellStroke edge;
  edge.color = 1;
  edge.tint = 100;
  edge.weight = 1;
  edge.type = kVKSolidStrokeType;
  edge.percent = 100;
  edge.gapColor = -3;
  edge.gapTint = 100;
  edge.gapPercent = 100;
  return edge;
}

// The group's members in order, taken out of its child list; the table
// record first, since the cells need the grid it gives (the group's members
// are in reverse block order, which puts it last).
std::vector<VKRef<VKPageItem>> takeMembers(VKPageItem *group) {
  // Each member is retained before it leaves the child list, so the returned references keep it
  // alive while the cells are built. Children that are not page items are dropped from the list as
  // well, and the loop ends with the list empty.
  std::vector<VKRef<VKPageItem>> members;
  VKArray *children = group->record.childItems.get();
  while (children != nullptr && children->count() > 0) {
    auto *member = dynamic_cast<VKPageItem *>(children->objectAtIndex(0));
    if (member != nullptr) members.push_back(VKRef<VKPageItem>::retain(member));
    children->removeObjectAtIndex(0);
  }
  // The partition is stable, so the boxes keep their order among themselves; buildTable depends on
  // that order when it hands out places that have no link id yet.
  std::stable_partition(members.begin(), members.end(), [](const VKRef<VKPageItem> &member) {
    const QuarkItemState *state = VKQuarkItemState(member.get());
    return state != nullptr && (state->secondFlags & kQuarkItemTableRecord) != 0;
  });
  return members;
}

void releaseEmptyChildren(VKPageItem *group) {
  VKPageItemRec &rec = group->record;
  if (rec.childItems && rec.childItems.get()->count() == 0) {
    // The second reference to the same array has to be compared and cleared first, because
    // childItems no longer points at it after the next line.
    if (rec.groupMembers.get() == rec.childItems.get()) rec.groupMembers = VKRef<VKArray>();
    rec.childItems = VKRef<VKArray>();
  }
}

}  // namespace

// The story is found by id, taken out of the document's stories and released. An unknown id or a
// document without stories changes nothing. Callers must drop their own pointers to the story
// first.
void QuarkTableBuilder::retireStory(int32_t storyId) {
  VKDocumentDataRec *dataRec = context_.model();
  VKBinaryDict *stories = dataRec != nullptr ? dataRec->stories : nullptr;
  VKObject *story = stories != nullptr ? stories->objectForKey(storyId) : nullptr;
  if (story == nullptr) return;
  stories->removeObject(story);
  story->release();
}

// The record is packed: the 2-byte colour at 8 is followed directly by a 4-byte shade at 10, so
// the later fields do not lie on 4-byte boundaries and are loaded by offset. The last field ends
// at byte 36, and the caller must supply at least that many.
QuarkBorder QuarkBorder::fromBytes(const uint8_t *bytes) {
  QuarkBorder border;
  border.width = load32(bytes);
  border.lineStyle = load32(bytes + 4);
  border.colour = load16(bytes + 8);
  border.shade = load32(bytes + 10);
  border.opacity = load32(bytes + 14);
  border.fourth = load32(bytes + 18);
  border.gapColour = load16(bytes + 22);
  border.gapShade = load32(bytes + 24);
  border.gapOpacity = load32(bytes + 28);
  border.ninth = load32(bytes + 32);
  return border;
}

// Fills just the outputs the caller passes and ignores entries meant for the others, so one walk
// serves the table record and the cells' boxes. Returns 1 when an entry filled something and 0
// when none did, also for empty data. An entry too short for its fields is passed over and leaves
// its output unchanged.
int32_t QuarkTableBuilder::scanTableExtension(const VKData *extension, QuarkTableScan *table,
                                              QuarkCellPosition *cell, QuarkTableGrid *grid,
                                              QuarkTableStyleRef *style) const {
  if (extension == nullptr || extension->length() <= 0) return 0;
  const QuarkFileMgr *m = context_.fileManager();
  const int32_t version = m->formatVersion;
  int32_t found = 0;
  int64_t end = 0;
  // The walk reads only; the entries were put into host order when the
  // extension data was read, except "XZZZ" and the grid description.
  auto *bytes = const_cast<uint8_t *>(extension->bytes());
  VKQuarkWalkExtension(m, bytes, extension->length(), &end, [&](const QuarkExtensionEntry &e) {
    const int64_t L = e.length;
    if (table != nullptr && e.is(VKQuarkTag('X', 'P', 'T', 1))) {
      // Grid lines, widened to 32 bytes from the 20-byte form of older files.
      const int64_t unit = version < 1792 ? 20 : kGridLineSize;
      // Bytes after the last whole line are ignored: 70 bytes in the 32-byte form give two lines.
      const int64_t count = L / unit;
      table->gridLines = VKRef<VKData>::adopt(new VKData(kGridLineSize, count, 0, 4, true));
      uint8_t *out = table->gridLines.get()->bytes();
      for (int64_t k = 0; out != nullptr && k < count; ++k) {
        const uint8_t *in = e.data + k * unit;
        uint8_t *line = out + k * kGridLineSize;
        int32_t width = load32(in);
        const int32_t shade = load32(in + 4);
        int16_t style;
        int16_t colour;
        int16_t gapColour;
        uint16_t flags;
        int32_t fourth;
        // The two forms hold the same fields at different offsets; in the short one the style
        // follows the fourth value directly at 12. Whatever the input, the line is written out in
        // the 32-byte layout, so gridLineAt needs to know just one.
        if (unit == 20) {
          fourth = load32(in + 8);
          style = load16(in + 12);
          colour = load16(in + 14);
          gapColour = load16(in + 16);
          flags = static_cast<uint16_t>(load16(in + 18) & 0xFF00u) |
                  static_cast<uint16_t>(load16(in + 18) & 0xFF);
        } else {
          fourth = load32(in + 12);
          style = load16(in + 20);
          colour = load16(in + 22);
          gapColour = load16(in + 24);
          flags = static_cast<uint16_t>(load16(in + 26));
        }
        // The flag bits settle what a stored zero means. With flags of 5, bits 4 and 1 are set: a
        // width of 0 becomes -1 and a colour of 0 becomes 14, while the gap colour stays, since
        // bit 2 is clear. Values other than zero are never replaced.
        if (width == 0 && (flags & 4) != 0) width = -1;
        if (colour == 0 && (flags & 1) != 0) colour = 14;
        if (gapColour == 0 && (flags & 2) != 0) gapColour = 14;
        const int32_t one = 0x10000;
        std::memcpy(line, &width, 4);
        std::memcpy(line + 4, &shade, 4);
        std::memcpy(line + 8, &one, 4);
        std::memcpy(line + 12, &fourth, 4);
        std::memcpy(line + 16, &one, 4);
        std::memcpy(line + 20, &style, 2);
        std::memcpy(line + 22, &colour, 2);
        std::memcpy(line + 24, &gapColour, 2);
        std::memcpy(line + 26, &flags, 2);
      }
      found = 1;
    } else if (table != nullptr &&
               (e.is(VKQuarkTag('X', 'P', 'T', 2)) || e.is(VKQuarkTag('X', 'P', 'T', 3)))) {
      // The length is cut to whole 4-byte values, so 14 bytes give three widths or heights.
      auto values = VKRef<VKData>::adopt(new VKData(e.data, L / 4 * 4));
      if (e.is(VKQuarkTag('X', 'P', 'T', 2))) {
        table->columnWidths = values;
      } else {
        table->rowHeights = values;
      }
      found = 1;
    } else if (style != nullptr && version >= 3840 && e.is(VKQuarkTag('X', 'P', 'T', 5))) {
      if (L >= 12) {
        style->styleId = load32(e.data + 4);
        style->extra = load32(e.data + 8);
        style->found = true;
        found = 1;
      }
    } else if (table != nullptr && e.is(VKQuarkTag('Z', 'Z', 'Z', 'Z'))) {
      if (L >= 8) {
        const int32_t flags = static_cast<uint16_t>(load16(e.data + 2));
        // Keeps bits 0, 1, 2, 4 and 5 and drops the rest, so 0xFF becomes 0x37. The two counts
        // after it are signed 16-bit values and can be zero or negative; buildTableBefore3840 then
        // counts the widths and heights instead.
        table->flags = (flags & 1) | (flags & 6) | (flags & 0x30);
        table->columnCount = load16(e.data + 4);
        table->rowCount = load16(e.data + 6);
        found = 1;
      }
    } else if (cell != nullptr && e.is(VKQuarkTag('X', 'Z', 'Z', 'Z'))) {
      if (L >= 10) {
        int16_t values[5];
        for (int k = 0; k < 5; ++k) {
          // These five values are still in file order, unlike the other small entries, and are
          // swapped in a local copy so that the extension data stays unchanged and can be scanned
          // again.
          values[k] = load16(e.data + 2 * k);
          m->swaps.swap16ForVersion(&values[k]);
        }
        *cell = QuarkCellPosition{values[0], values[1], values[2], values[3], values[4]};
        found = 1;
      }
    } else if (grid != nullptr && version >= 3840 && e.is(VKQuarkTag('W', 'Z', 'Z', 'Z'))) {
      // The grid description is not copied: the pointer leads into the extension data, which must
      // outlive its use. Its numbers are still in file order, and buildTable swaps them as it
      // reads.
      grid->bytes = e.data;
      grid->length = L;
      found = 1;
    }
    return true;
  });
  return found;
}

void QuarkTableBuilder::copyTableBorders(VKCellAttributes *borders, const QuarkSideStroke *sides) {
  if (borders == nullptr || sides == nullptr) return;
  const auto copy = [](VKCellStroke *to, const QuarkSideStroke &from) {
    to->weight = from.width;
    to->type = from.strokeType;
    to->tint = from.shade;
    to->percent = from.opacity;
    to->color = from.colour;
    to->gapTint = from.gapShade;
    to->gapPercent = from.gapOpacity;
    to->gapColor = from.gapColour;
  };
  copy(&borders->topBorderStroke, sides[0]);
  copy(&borders->leftBorderStroke, sides[1]);
  // The sides arrive as top, left, right, bottom, so bottom is index 3 and right is index 2. The
  // borders of a table style come in another order, with bottom before right.
  copy(&borders->bottomBorderStroke, sides[3]);
  copy(&borders->rightBorderStroke, sides[2]);
}

namespace {

// The table being built from a group and what its builders share.
struct TableBuild {
  const QuarkFileContext *file;
  VKPageItem *group;
  VKRef<VKTable> table;
  int32_t rows = 0;
  int32_t columns = 0;
  std::vector<int32_t> cellStyleIds;

  // The index is 64 bits wide so that a row times the column count cannot overflow before the
  // range check; a value above INT32_MAX gives null instead of wrapping to another cell.
  VKTableCellRec *cell(int64_t index) const {
    return table && index >= 0 && index <= INT32_MAX
               ? table.get()->cellAt(static_cast<int32_t>(index))
               : nullptr;
  }
  // Unlike cell(), this and column() use the table without testing it, so they may be called only
  // while the table is held.
  VKTableRowRec *row(int32_t r) const {
    VKData *data = table.get()->record.rows.get();
    return data != nullptr && r >= 0 && r < data->count()
               ? reinterpret_cast<VKTableRowRec *>(data->bytes()) + r
               : nullptr;
  }
  VKTableColumnRec *column(int32_t c) const {
    VKData *data = table.get()->record.columns.get();
    return data != nullptr && c >= 0 && c < data->count()
               ? reinterpret_cast<VKTableColumnRec *>(data->bytes()) + c
               : nullptr;
  }
};

// A box's fill (colour, tint, opacity, overprint, blend mode) as the fill of
// a cell or of the table's own cell attributes.
void setCellFill(VKCellAttributes *attributes, const VKPageItemRec &from,
                 const QuarkItemState *state) {
  attributes->fill.color = from.FillColor;
  attributes->fill.tint = from.FillTint;
  attributes->fill.percent = from.fillPercent;
  attributes->fill.readerValues[0] = (from.itemFlags & kVKPageItemOverprintFill) != 0 ? 1 : 0;
  attributes->fill.readerValues[1] = state != nullptr ? state->fillBlendMode : 0;
}

void setCellFill(VKTableCellRec *cell, const VKPageItemRec &from, const QuarkItemState *state) {
  setCellFill(&cell->attributes, from, state);
}

void startTable(const QuarkFileContext *file, TableBuild *build) {
  VKPageItem *group = build->group;
  // The group becomes a table item before it is known whether the grid can be built, and it keeps
  // that kind when the build is given up.
  group->record.itemKind = kQuarkTableItemKind;
  build->table = VKRef<VKTable>::adopt(new VKTable());
  VKTableRec &t = build->table.get()->record;
  VKInitCellAttribs(file->model(), &t.defaults);
  // The insets are cleared after the defaults are set, so that they are zero unless the table
  // record brings its own.
  t.defaults.TopInset = t.defaults.LeftInset = t.defaults.BottomInset = t.defaults.RightInset = 0;
  t.Self = VKNextObjectID(file->model());
}

// Takes over what the table record gives the table and the group.
void takeTableRecord(const QuarkFileContext *file, TableBuild *build, VKPageItem *member) {
  VKPageItemRec &m = member->record;
  QuarkItemState *state = VKQuarkItemState(member);
  QuarkItemState *groupState = VKQuarkItemState(build->group);
  VKPageItemRec &g = build->group->record;
  if (state != nullptr && groupState != nullptr) {
    // The import settings and the link are moved, not shared: the group takes them and the
    // member's are reset, so that one item alone carries them afterwards.
    groupState->hasSpreadsheetImport = state->hasSpreadsheetImport;
    groupState->spreadsheetImport = state->spreadsheetImport;
    state->hasSpreadsheetImport = false;
    state->spreadsheetImport = QuarkSpreadsheetImport();
  }
  g.link = m.link;
  m.link = VKRef<VKLinkFileInfo>();
  VKTableRec &t = build->table.get()->record;
  t.values[0] = m.Self;
  g.geometricBounds = m.geometricBounds;
  g.textWrap = m.textWrap;
  VKCellAttributes &d = t.defaults;
  // Older files, and records without separate sides, have one frame stroke, which is used for all
  // four borders. Otherwise each side has its own stroke.
  if (file->fileManager()->formatVersion < 3584 || state == nullptr || !state->hasSides) {
    VKCellStroke frame;
    frame.color = m.StrokeColor;
    frame.tint = m.StrokeTint;
    frame.weight = m.StrokeWeight;
    frame.type = m.StrokeType;
    frame.percent = m.strokePercent;
    frame.gapColor = m.GapColor;
    frame.gapTint = m.GapTint;
    d.leftBorderStroke = d.topBorderStroke = d.rightBorderStroke = d.bottomBorderStroke = frame;
  } else {
    QuarkTableBuilder::copyTableBorders(&d, state->sides);
  }
  setCellFill(&d, m, state);
  if (state != nullptr) {
    d.TopInset = state->textInsets.top;
    d.LeftInset = state->textInsets.left;
    d.BottomInset = state->textInsets.bottom;
    d.RightInset = state->textInsets.right;
  }
}

// Makes the rows, columns and cells; false (nothing kept) when it cannot.
bool makeGrid(TableBuild *build, int32_t rows, int32_t columns) {
  VKTableRec &t = build->table.get()->record;
  t.ColumnCount = columns;
  // The rows all count as body rows unless the caller has already split them. For ten rows with
  // one header and one footer, buildTable has set 1, 8 and 1, and this line leaves them alone.
  if (t.BodyRowCount == 0 && t.HeaderRowCount == 0 && t.FooterRowCount == 0) t.BodyRowCount = rows;
  // The sum of the row kinds must come out as the number of rows asked for, since the cell indexes
  // are worked out from it. On false the caller drops the table, and rows and columns stay 0.
  if (VKMakeTableGrid(build->table.get()) != 0 || t.rowCount != rows) return false;
  build->rows = rows;
  build->columns = columns;
  build->cellStyleIds.assign(static_cast<size_t>(t.cellCount), -1);
  return true;
}

void setUpCell(const QuarkFileContext *file, TableBuild *build, int32_t r, int32_t c, double h,
               double w) {
  VKTableRowRec *row = build->row(r);
  VKTableColumnRec *column = build->column(c);
  if (row != nullptr) {
    // The row and column records are written again for each cell they cross, with the same values
    // each time.
    row->value = build->rows;
    row->SingleRowHeight = h;
    row->MinimumHeight = h;
    row->KeepWithNextRow = row->StartRow = row->AutoGrow = -1;
  }
  if (column != nullptr) {
    column->value = build->columns;
    column->SingleColumnWidth = w;
  }
  VKTableCellRec *cell = build->cell(static_cast<int64_t>(r) * build->columns + c);
  if (cell == nullptr) return;
  cell->Self = VKNextObjectID(file->model());
  cell->row = r;
  cell->column = c;
  cell->RowSpan = 1;
  cell->ColumnSpan = 1;
  // The cell's rectangle starts at the origin and is as large as its row and column; buildTable
  // later takes the edges off it.
  cell->bounds = VKRect{0, 0, h, w};
}

// A member's box placed in its cell (valid) or the cell marked invalid.
void placeMember(QuarkTableBuilder *builder, TableBuild *build, VKTableCellRec *cell,
                 VKPageItem *member, int32_t column, int32_t row, int32_t columnSpan,
                 int32_t rowSpan) {
  VKPageItemRec &m = member->record;
  QuarkItemState *state = VKQuarkItemState(member);
  cell->column = column;
  cell->row = row;
  if (state != nullptr) {
    cell->attributes.TopInset = state->textInsets.top;
    cell->attributes.LeftInset = state->textInsets.left;
    cell->attributes.BottomInset = state->textInsets.bottom;
    cell->attributes.RightInset = state->textInsets.right;
  }
  // A span of zero is accepted and raised to 1 below, while a negative span or a place outside the
  // grid makes the cell invalid. The box is then not added to the cell, and its story is taken out
  // of the document.
  const bool invalid = column < 0 || column >= build->columns || row < 0 || row >= build->rows ||
                       columnSpan < 0 || rowSpan < 0;
  if (invalid) {
    cell->state |= kCellInvalid;
    if (VKStoryRec *story = m.storyLink->story) {
      // The box lets go of the story before it is retired, so no pointer to a released story stays
      // behind. The id is read from the story while it still exists.
      m.storyLink->story = nullptr;
      builder->retireStory(story->Self);
    }
    return;
  }
  cell->ColumnSpan = std::max(columnSpan, 1);
  cell->RowSpan = std::max(rowSpan, 1);
  // The list is made for the first box, and a further box placed in the same cell is added to it.
  if (cell->pageItems == nullptr) cell->pageItems = new VKArray(2, 2);
  cell->pageItems->addObject(member);
  // The cells lie in one block, so the distance from the first one is the cell's index: row 1,
  // column 2 in a table of four columns gives 6.
  if (state != nullptr) state->cellIndex = static_cast<int32_t>(cell - build->cell(0));
  const VKTextFramePreferenceRec &frame = m.textFramePreferences.read();
  cell->attributes.VerticalJustification = frame.VerticalJustification;
  cell->attributes.FirstBaselineOffset = frame.FirstBaselineOffset;
  cell->attributes.MinimumFirstBaselineOffset = frame.MinimumFirstBaselineOffset;
  setCellFill(cell, m, state);
  // A box without rotation leaves the angle alone, so the cell keeps the one buildTable may have
  // set from the table record.
  if (state != nullptr && state->rotation != 0)
    cell->attributes.RotationAngle = cellRotation(state->rotation);
}

void setEdge(VKCellStroke *edge, const GridLine &line, bool present) {
  if (present && line.width > 0) {
    // Width and shade are 16.16 fixed-point numbers: 131072 is a weight of 2, and a shade of 32768
    // becomes 50 percent. A line that is missing or has no positive width gets -1 for weight and
    // tint and -3 for colour.
    edge->weight = line.width / 65536.0;
    edge->tint = line.shade / 655.36;
    edge->color = line.colour;
    edge->type = VKQuarkStrokeTypeForLineStyle(line.style, nullptr, 0);
  } else {
    edge->weight = -1;
    edge->tint = -1;
    edge->color = -3;
    edge->type = VKQuarkStrokeTypeForLineStyle(0, nullptr, 0);
  }
}

void finishCellSize(TableBuild *build, VKTableCellRec *cell, VKDocumentDataRec *data) {
  const double width = VKCellOuterWidth(cell);
  const double height = VKCellOuterHeight(cell);
  // The row and column take their size from the cell finished last, so later cells of the same row
  // or column overwrite what earlier ones set.
  if (VKTableColumnRec *column = build->column(cell->column)) column->SingleColumnWidth = width;
  if (VKTableRowRec *row = build->row(cell->row)) {
    row->SingleRowHeight = height;
    row->MinimumHeight = height;
  }
  // The old dictionary is released before a new one is written, so finishing a cell twice does not
  // leak. Edges, fill and insets must be set by then, because the dictionary is made from the cell
  // as it stands.
  VKReleaseAndNull(&cell->cellAttributes);
  cell->cellAttributes = VKWriteCellAttributes(data, cell);
}

void finishTable(TableBuild *build) {
  QuarkItemState *state = VKQuarkItemState(build->group);
  // The table is handed to the group's state even when it is null, which tells that the build was
  // given up. The child list, emptied by takeMembers, is removed afterwards.
  if (state != nullptr) state->table = build->table;
  releaseEmptyChildren(build->group);
}

bool isTableGroup(VKPageItem *group) {
  return group != nullptr &&
         (group->record.itemKind == kVKPageItemGroup ||
          group->record.itemKind == kQuarkTableGroupItemKind) &&
         group->record.childItems && group->record.childItems.get()->count() > 0;
}

}  // namespace

// The table record comes first and gives the grid, the boxes are then placed by the position each
// one carries in its own extension data, and the edges are set last from the shared grid lines. A
// group that is no table group is left untouched.
int32_t QuarkTableBuilder::buildTableBefore3840(VKPageItem *group) {
  if (!isTableGroup(group)) return 0;
  TableBuild build{&context_, group, {}, 0, 0, {}};
  startTable(&context_, &build);
  QuarkTableScan scan;
  bool gridMade = false;
  for (VKRef<VKPageItem> &held : takeMembers(group)) {
    VKPageItem *member = held.get();
    QuarkItemState *state = VKQuarkItemState(member);
    // One member without state or extension data gives up the whole table, even after the grid is
    // made. The tests after the loop check the table for this reason.
    if (state == nullptr || !state->xtensionData) {
      build.table = VKRef<VKTable>();
      break;
    }
    if ((state->secondFlags & kQuarkItemTableRecord) != 0) {
      takeTableRecord(&context_, &build, member);
      scanTableExtension(state->xtensionData.get(), &scan, nullptr, nullptr, nullptr);
      if (!scan.columnWidths || !scan.rowHeights) {
        build.table = VKRef<VKTable>();
        break;
      }
      // Counts never exceed the widths and heights the record holds.
      const auto widthCount =
          static_cast<int32_t>(std::min<int64_t>(scan.columnWidths.get()->length() / 4, INT32_MAX));
      const auto heightCount =
          static_cast<int32_t>(std::min<int64_t>(scan.rowHeights.get()->length() / 4, INT32_MAX));
      int32_t columns = scan.columnCount;
      int32_t rows = scan.rowCount;
      // If either declared count is unusable, both are replaced. The limits then apply in each
      // case: five declared columns with three widths held become three.
      if (columns <= 0 || rows <= 0) {
        columns = widthCount;
        rows = heightCount;
      }
      columns = std::min(columns, widthCount);
      rows = std::min(rows, heightCount);
      build.table.get()->record.BodyRowCount = rows;
      if (!makeGrid(&build, rows, columns)) {
        build.table = VKRef<VKTable>();
        break;
      }
      gridMade = true;
      const uint8_t *widths = scan.columnWidths.get()->bytes();
      const uint8_t *heights = scan.rowHeights.get()->bytes();
      for (int32_t r = 0; r < rows; ++r) {
        const double h = VKQuarkFixedToDouble(load32(heights + 4 * r));
        for (int32_t c = 0; c < columns; ++c) {
          const double w = VKQuarkFixedToDouble(load32(widths + 4 * c));
          setUpCell(&context_, &build, r, c, h, w);
          // Each cell starts with the fill of the table's box, which placeMember replaces with the
          // fill of the box it places.
          if (VKTableCellRec *cell = build.cell(static_cast<int64_t>(r) * columns + c))
            setCellFill(cell, member->record, state);
        }
      }
      continue;
    }
    if (!gridMade || member->record.itemKind < 0) continue;
    QuarkCellPosition place;
    if (scanTableExtension(state->xtensionData.get(), nullptr, &place, nullptr, nullptr) == 0)
      continue;
    const int64_t index = static_cast<int64_t>(place.row) * build.columns + place.column;
    VKTableCellRec *cell = place.row >= 0 && place.column >= 0 ? build.cell(index) : nullptr;
    if (cell == nullptr) continue;
    placeMember(this, &build, cell, member, place.column, place.row, place.columnSpan,
                place.rowSpan);
  }

  if (build.table && gridMade) {
    const VKData *lines = scan.gridLines.get();
    const int64_t horizontal = static_cast<int64_t>(build.rows) + 1;
    for (int32_t r = 0; r < build.rows; ++r) {
      for (int32_t c = 0; c < build.columns; ++c) {
        VKTableCellRec *cell = build.cell(static_cast<int64_t>(r) * build.columns + c);
        if (cell == nullptr) continue;
        // The list can be shorter than the grid needs. An index past its end, or no list at all,
        // makes the edge absent.
        const int64_t available = lines != nullptr ? lines->length() / kGridLineSize : 0;
        const auto edge = [&](VKCellStroke *stroke, int64_t index) {
          setEdge(stroke, gridLineAt(lines, index), index < available);
        };
        edge(&cell->attributes.topEdgeStroke, r);
        edge(&cell->attributes.bottomEdgeStroke, r + 1);
        edge(&cell->attributes.leftEdgeStroke, horizontal + c);
        edge(&cell->attributes.rightEdgeStroke, horizontal + c + 1);
        finishCellSize(&build, cell, context_.model());
      }
    }
  }
  // Without a table record among the members no grid was made, and the empty table from startTable
  // is dropped.
  if (build.table && !gridMade) build.table = VKRef<VKTable>();
  finishTable(&build);
  return 0;
}

// The table record's grid description gives rows, columns and a place for each cell, and every
// cell gets its fill and edges before any box is placed. The boxes are then matched to places by
// link id. Unlike in the older form, a member without state is skipped and the table goes on.
int32_t QuarkTableBuilder::buildTable(VKPageItem *group) {
  if (!isTableGroup(group)) return 0;
  TableBuild build{&context_, group, {}, 0, 0, {}};
  startTable(&context_, &build);
  const QuarkFileMgr *m = context_.fileManager();
  std::vector<CellPlace> places;
  std::vector<int32_t> placeRows;
  bool gridMade = false;
  for (VKRef<VKPageItem> &held : takeMembers(group)) {
    VKPageItem *member = held.get();
    QuarkItemState *state = VKQuarkItemState(member);
    if (state == nullptr) continue;
    if ((state->secondFlags & kQuarkItemTableRecord) != 0) {
      if (!build.table) continue;
      takeTableRecord(&context_, &build, member);
      VKTableRec &t = build.table.get()->record;
      QuarkTableGrid grid;
      QuarkTableStyleRef style;
      scanTableExtension(state->xtensionData.get(), nullptr, nullptr, &grid, &style);
      std::vector<int32_t> heights;
      std::vector<int32_t> widths;
      bool damaged = grid.bytes == nullptr;
      if (!damaged) {
        // The grid description, bounded by its own length and the entry's.
        const int64_t entryEnd = grid.length;
        int32_t declared = 0;
        // Reads a number at an offset into the entry and puts it into host order. A read that
        // would leave the entry fails and leaves the output unchanged.
        const auto read32 = [&](int64_t at, int32_t *out) {
          if (at < 0 || at + 4 > entryEnd) return false;
          int32_t v = load32(grid.bytes + at);
          m->swaps.swap32BySecondOrder(&v);
          *out = v;
          return true;
        };
        damaged = !read32(16, &declared);
        // The declared length may be larger than the entry or negative, so the smaller of the two
        // sets the limit. Rows begin at byte 28, after the row count at 24.
        const int64_t end = std::min<int64_t>(declared, entryEnd);
        int32_t rowCount = 0;
        damaged = damaged || !read32(24, &rowCount) || rowCount < 0;
        int64_t at = 28;
        for (int32_t r = 0; !damaged && r < rowCount; ++r) {
          int32_t height = 0;
          int32_t cellCount = 0;
          if (at + 10 > end || !read32(at, &height)) {
            damaged = true;
            break;
          }
          int16_t kind = load16(grid.bytes + at + 4);
          m->swaps.swap16ForVersion(&kind);
          // A row has a 10-byte head, with height, kind and cell count, followed by its cells. The
          // count is checked against the bytes left: with 100 bytes from the start of the row,
          // (100 - 10) / 18 allows 5 cells. This bounds the loop and lets its reads go unchecked.
          if (!read32(at + 6, &cellCount) || cellCount < 0 ||
              cellCount > (end - at - 10) / kCellRecordSize) {
            damaged = true;
            break;
          }
          at += 10;
          heights.push_back(height);
          if (kind == kHeaderRow) {
            ++t.HeaderRowCount;
          } else if (kind == kFooterRow) {
            ++t.FooterRowCount;
          }
          for (int32_t k = 0; k < cellCount; ++k, at += kCellRecordSize) {
            CellPlace place;
            read32(at + 1, &place.linkId);
            read32(at + 9, &place.columnSpan);
            read32(at + 13, &place.rowSpan);
            // The place follows from the position in the description, not from a stored value;
            // just the link id and the spans are read.
            place.row = r;
            place.column = k;
            places.push_back(place);
          }
        }
        int32_t columnCount = 0;
        // The column count follows the last row, with a 4-byte width for each column. It is held
        // to the widths that fit, which bounds the list before it grows.
        if (!damaged &&
            (!read32(at, &columnCount) || columnCount < 0 || columnCount > (end - at - 4) / 4))
          damaged = true;
        for (int32_t c = 0; !damaged && c < columnCount; ++c) {
          int32_t width = 0;
          read32(at + 4 + 4 * c, &width);
          widths.push_back(width);
        }
      }
      const auto rows = static_cast<int32_t>(heights.size());
      const auto columns = static_cast<int32_t>(widths.size());
      // Header and footer rows were counted while reading, and the rest are body rows. This must
      // be set before makeGrid, which otherwise would count every row as body.
      t.BodyRowCount = rows - t.HeaderRowCount - t.FooterRowCount;
      if (damaged || rows == 0 || columns == 0 || t.BodyRowCount < 0 ||
          !makeGrid(&build, rows, columns)) {
        // With the table gone, the boxes that follow are skipped by the test on gridMade and the
        // table.
        places.clear();
        build.table = VKRef<VKTable>();
        continue;
      }
      gridMade = true;
      for (int32_t r = 0; r < rows; ++r) {
        const double h = VKQuarkFixedToDouble(heights[static_cast<size_t>(r)]);
        for (int32_t c = 0; c < columns; ++c) {
          const double w = VKQuarkFixedToDouble(widths[static_cast<size_t>(c)]);
          setUpCell(&context_, &build, r, c, h, w);
          const int64_t index = static_cast<int64_t>(r) * columns + c;
          VKTableCellRec *cell = build.cell(index);
          if (cell == nullptr) continue;
          build.cellStyleIds[static_cast<size_t>(index)] = style.styleId;
          setCellFill(cell, member->record, state);
          if (state->rotation != 0) cell->attributes.RotationAngle = cellRotation(state->rotation);
          VKCellStroke *edges[4] = {
              &cell->attributes.topEdgeStroke, &cell->attributes.leftEdgeStroke,
              &cell->attributes.bottomEdgeStroke, &cell->attributes.rightEdgeStroke};
          // The defaults are written before the style is asked, since a result of 0 leaves the
          // edges as they are.
          for (VKCellStroke *edge : edges) *edge = defaultStyledEdge();
          QuarkCellBorders result;
          if (tableStyles_.applyTableStyleBorders(build.table.get(), cell, style.styleId,
                                                  &result) != 0) {
            cell->state |= kCellStyled;
            // Top, left, bottom, right of the result.
            for (int side = 0; side < 4; ++side) {
              const QuarkBorder &b = result.sides[side];
              VKCellStroke *edge = edges[side];
              edge->color = b.colour;
              // The tint is the shade scaled by the opacity: a shade of 80 percent at half opacity
              // gives 40, while percent below holds the 50 of the opacity alone.
              edge->tint = VKQuarkFixedToPercent(b.shade) * VKQuarkFixedToDouble(b.opacity);
              edge->weight = VKQuarkFixedToDouble(b.width);
              edge->type = VKQuarkStrokeTypeForLineStyle(b.lineStyle, nullptr, 0);
              edge->percent = VKQuarkFixedToPercent(b.opacity);
              edge->gapColor = b.gapColour;
              edge->gapTint = VKQuarkFixedToPercent(b.gapShade);
              edge->gapPercent = VKQuarkFixedToPercent(b.gapOpacity);
            }
          }
        }
      }
      continue;
    }
    if (!gridMade || !build.table) continue;
    const int32_t linkId = state->linkId;
    const CellPlace *found = nullptr;
    for (CellPlace &place : places) {
      // A place with no link id is claimed by the first box that reaches it. The id is stored in
      // the place, so a later box with another id passes it by and goes on to the next.
      if (place.linkId == 0) place.linkId = linkId;
      if (place.linkId == linkId) {
        found = &place;
        break;
      }
    }
    if (found == nullptr) continue;
    const int64_t index = static_cast<int64_t>(found->row) * build.columns + found->column;
    VKTableCellRec *cell = found->column >= 0 ? build.cell(index) : nullptr;
    if (cell == nullptr) continue;
    placeMember(this, &build, cell, member, found->column, found->row, found->columnSpan,
                found->rowSpan);
    // An invalid cell got no box, so its rectangle is left alone and no dictionary is written for
    // it.
    if ((cell->state & kCellInvalid) != 0) continue;
    // The rectangle loses its edges: outer edges fully, shared ones by half.
    const int32_t r = found->row;
    const int32_t c = found->column;
    const VKCellAttributes &a = cell->attributes;
    // With edges 2 wide in a table of three columns, the middle cell loses 1 + 1 = 2 of its width
    // and the first one 2 + 1 = 3. The rectangle has to be trimmed before finishCellSize, which
    // works from the finished cell.
    const double left = c == 0 ? a.leftEdgeStroke.weight : a.leftEdgeStroke.weight / 2;
    const double right =
        c == build.columns - 1 ? a.rightEdgeStroke.weight : a.rightEdgeStroke.weight / 2;
    const double top = r == 0 ? a.topEdgeStroke.weight : a.topEdgeStroke.weight / 2;
    const double bottom =
        r == build.rows - 1 ? a.bottomEdgeStroke.weight : a.bottomEdgeStroke.weight / 2;
    cell->bounds.right -= left + right;
    cell->bounds.bottom -= top + bottom;
    finishCellSize(&build, cell, context_.model());
  }
  // A cell no box was placed in keeps the fill and edges its grid gave it;
  // its dictionary says so as a placed cell's does.
  for (int64_t index = 0; build.table && gridMade && index < build.table.get()->record.cellCount;
       ++index) {
    // A dictionary already present shows that a box was placed and the cell finished, so it is not
    // written twice.
    VKTableCellRec *cell = build.cell(index);
    if (cell != nullptr && cell->cellAttributes == nullptr && (cell->state & kCellInvalid) == 0)
      cell->cellAttributes = VKWriteCellAttributes(context_.model(), cell);
  }
  if (build.table && !gridMade) build.table = VKRef<VKTable>();
  finishTable(&build);
  return 0;
}

}  // namespace vkReader
