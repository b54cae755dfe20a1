/*
 * Turns a page object's tagged fields into members and, for a table, into a grid with sizes,
 * borders, fills and cells. The constructor walks the fields and hands the grid field to
 * readTableGrid, which also draws the anchored shapes onto the cells. The cell list lies in
 * another chunk, so readTableCells runs only after that walk. All of these methods share the
 * parser's one stream, so each block is left by seeking to its computed end, not by trusting what
 * was read inside it. Measures are divided by the record's units per inch.
 */
#include "engine/readers/publisher/PubPageObject.h"
#include "engine/model/VKFormatCodes.h"

#include <algorithm>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/PubRecord.h"
#include "engine/readers/publisher/model/EscherRecords.h"
#include "engine/readers/publisher/model/MSP_VKBox.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"
#include "engine/readers/publisher/model/MSP_VKTable.h"
#include "engine/readers/publisher/model/PubBorder.h"

using namespace vkPublisherBoxSetting;
namespace objectField = vkPublisherObjectField;
namespace cellField = vkPublisherCellField;
namespace section = vkPublisherSectionField;

namespace {

// Falls back to the constant when there is no record or its value is not positive, so callers can
// divide by the result without checking for zero.
double unitsOf(const MSPubReader *parser) {
  const PubRecord *record = parser->record();
  return record != nullptr && record->unitsPerInch > 0 ? record->unitsPerInch
                                                       : PubRecord::kUnitsPerInch;
}

// Gives null also when the setting holds an object of another type, so callers test the result
// before using it.
MSP_VKColor *colourSetting(const MSP_VKBox *box, int32_t key) {
  return dynamic_cast<MSP_VKColor *>(box->objectValue(key, nullptr));
}

}  // namespace

PubPageObject::PubPageObject(MSPubReader *parser, int32_t number) : chunkNumber(number) {
  VKByteCursor *stream = parser != nullptr ? parser->stream() : nullptr;
  if (stream == nullptr) return;
  const double units = unitsOf(parser);
  const auto length = static_cast<int32_t>(stream->next32());
  // The stored length counts its own four bytes, so a length of 20 leaves 16 bytes of fields.
  int64_t left = int64_t{length} - 4;
  while (left > 0 && !MSPubFieldReader::atEnd(stream)) {
    int32_t id = 0;
    const int16_t type = parser->fields().readTag(&id);
    left -= 2;
    // The grid is taken only once, and only after both counts have been read, because they size
    // the table and tell columns from rows. In any other case the field is skipped like the rest.
    if (id == objectField::kTableGrid && MSPubFieldReader::isBlockType(type) && rows != 0 &&
        columns != 0 && table == nullptr) {
      const int64_t start = stream->position();
      const int32_t taken = readTableGrid(parser);
      // The grid's own length decides where the next field starts.
      stream->moveTo(start + MSPubFieldReader::blockBytes(taken));
      left -= MSPubFieldReader::blockBytes(taken);
      continue;
    }
    int32_t value = 0;
    left -= parser->fields().skipField(type, nullptr, &value);
    switch (id) {
      case objectField::kWrapType:
        // Only the low four bits count: a value of 0x13 gives 3.
        wrapType = value & 15;
        break;
      case objectField::kWrapSide:
        wrapSide = value & 15;
        break;
      case objectField::kBorderNumber: {
        VKArray *borders = parser->borders();
        if (borders != nullptr && value >= 0 && value < borders->count()) {
          // The numbered border replaces the present one, so lengths or values set by earlier
          // fields are dropped, while later ones change this object's own border and not the
          // parser's list.
          VKReleaseAndNull(&border);
          border = PubBorder::copyBorder(static_cast<PubBorder *>(borders->objectAtIndex(value)));
        }
        break;
      }
      case objectField::kBorderLength:
        if (border == nullptr) border = new PubBorder();
        border->setLengths(value / units);
        break;
      case objectField::kBorderValue:
        if (border == nullptr) border = new PubBorder();
        border->setValue(value);
        break;
      case objectField::kObjectId:
        objectId = value;
        break;
      case objectField::kTextKey:
        textKey = value;
        break;
      case objectField::kRowCount:
        rows = value;
        break;
      case objectField::kColumnCount:
        columns = value;
        break;
      case objectField::kCellListChunk:
        cellListChunk = value;
        break;
      default:
        break;
    }
  }
  // Waits for the end of the walk because reading the cells moves the stream to another chunk, and
  // because the chunk number may come before the grid that the cells need.
  if (cellListChunk != 0 && table != nullptr) readTableCells(parser);
}

PubPageObject::~PubPageObject() {
  VKReleaseAndNull(&border);
  VKReleaseAndNull(&table);
}

// Orders by chunk number; anything that is not a page object compares as equal.
int PubPageObject::compare(const VKObject *other, int64_t) const {
  const auto *object = dynamic_cast<const PubPageObject *>(other);
  if (object == nullptr) return 0;
  if (object->chunkNumber < chunkNumber) return 1;
  if (object->chunkNumber > chunkNumber) return -1;
  return 0;
}

// Works in three passes: track sizes, then anchored shapes, then border sharing. The order
// matters, as sharing copies widths that the shapes have set.
int32_t PubPageObject::readTableGrid(MSPubReader *parser) {
  VKByteCursor *stream = parser->stream();
  const auto length = static_cast<int32_t>(stream->next32());
  // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the limit.
  // The length is still returned so that the caller can step over the refused grid.
  if (rows < 0 || columns < 0 || int64_t{rows} * columns > kMaximumCells) {
    parser->warn("Publisher table of too many cells refused");
    return length;
  }
  const double units = unitsOf(parser);
  VKReleaseAndNull(&table);
  table = new MSP_VKTable(rows, columns);
  // The position is already past the four length bytes, hence the 4 taken off to count from the
  // block's start. The stream's own length caps a block that claims more.
  const int64_t end = std::min<int64_t>(
      stream->position() - 4 + MSPubFieldReader::blockBytes(length), stream->length());
  int64_t left = int64_t{length} - 4;
  // The elements are columns first, then rows, told apart by i alone. With 3 columns and 2 rows, i
  // from 0 to 2 sets widths, and 3 and 4 set the heights of rows 0 and 1. An element without a
  // positive length still uses up its number, so the later ones keep their places.
  for (int32_t i = 0; left > 0 && !MSPubFieldReader::atEnd(stream) && stream->position() < end;
       ++i) {
    parser->fields().readTag(nullptr);
    left -= 2;
    const int64_t elementStart = stream->position();
    const auto elementLength = static_cast<int32_t>(stream->next32());
    if (elementLength <= 0) {
      left -= 4;
      continue;
    }
    left -= elementLength;
    int64_t fieldsLeft = int64_t{elementLength} - 4;
    while (fieldsLeft > 0 && !MSPubFieldReader::atEnd(stream)) {
      int32_t id = 0;
      const int16_t type = parser->fields().readTag(&id);
      fieldsLeft -= 2;
      int32_t value = 0;
      fieldsLeft -= parser->fields().skipField(type, nullptr, &value);
      if (id != vkPublisherGridField::kTrackSize) continue;
      if (i < columns) {
        table->setColumnWidth(i, value / units);
      } else if (i < columns + rows) {
        table->setRowHeight(i - columns, value / units);
      }
    }
    // Goes to the element's end by its own length, so fields that stop short or overrun cannot
    // shift the next track.
    stream->moveTo(elementStart + MSPubFieldReader::blockBytes(elementLength));
  }

  // Shapes anchored to the table: cell fills and border lines.
  const int64_t resume = stream->position();
  VKArray *drawings = parser->drawingList();
  for (int64_t s = 0; drawings != nullptr && s < drawings->count(); ++s) {
    auto *shape = static_cast<EscherShape *>(drawings->objectAtIndex(s));
    if (shape == nullptr || shape->tableChunk != chunkNumber || shape->anchor == nullptr) continue;
    // Cell indexes run row by row: with 4 columns, index 6 is column 2 of row 1. The column check
    // also keeps the division from being by zero.
    if (shape->cellIndex >= 0) {
      if (columns <= 0) continue;
      MSP_VKTableCell *cell = table->cellAt(shape->cellIndex % columns, shape->cellIndex / columns);
      if (cell != nullptr) applyCellShape(parser, cell, shape);
      continue;
    }
    // Both ends at the same grid place make a line of no length, which has no cell side to draw.
    if (shape->firstColumn == shape->lastColumn && shape->firstRow == shape->lastRow) continue;
    MSP_VKBox *box = parser->shapeReader().readShape(this, shape, nullptr, nullptr);
    if (box == nullptr) continue;
    // The colour belongs to a setting of the box, so the box is kept until the walk along the line
    // is over.
    MSP_VKColor *colour = colourSetting(box, kFillSetting);
    const double width = box->doubleValue(kLineWidthSetting, 0);
    // The walk stays within the grid whatever the file's numbers say.
    auto clampTo = [](int32_t value, int32_t limit) { return std::clamp(value, 0, limit); };
    int32_t k = clampTo(shape->firstColumn, columns);
    int32_t l = clampTo(shape->firstRow, rows);
    const int32_t lastColumn = clampTo(shape->lastColumn, columns);
    const int32_t lastRow = clampTo(shape->lastRow, rows);
    const bool vertical = shape->firstColumn == shape->lastColumn;
    // Steps one cell at a time towards the end place. In a grid of 3 columns and 3 rows, a line
    // from column 1 to 3 at row 2 visits k = 1 and 2 with l staying 2, and sets the top side of
    // two cells.
    while (k < lastColumn || l < lastRow) {
      int32_t side = 0;
      MSP_VKTableCell *cell = cellSideAt(k, l, vertical, &side);
      if (cell != nullptr) {
        if (colour != nullptr) cell->setBorderColour(colour, side);
        cell->setBorderWidth(side, width);
      }
      if (k < lastColumn) ++k;
      if (l < lastRow) ++l;
    }
    box->release();
  }
  stream->moveTo(resume);

  // Shared borders: a side drawn on one cell shows on its neighbour too.
  for (int32_t r = 0; r < rows; ++r) {
    // Looking only up and left is enough for lines inside the grid, since cellSideAt gives those
    // as top or left sides. A neighbour that already has a width there keeps its own width and
    // colour.
    for (int32_t c = 0; c < columns; ++c) {
      MSP_VKTableCell *cell = table->cellAt(c, r);
      if (cell == nullptr) continue;
      auto share = [cell](MSP_VKTableCell *neighbour, int32_t ownSide, int32_t otherSide) {
        if (neighbour == nullptr) return;
        if (cell->borderWidth(ownSide) > 0 && neighbour->borderWidth(otherSide) == 0) {
          neighbour->setBorderWidth(otherSide, cell->borderWidth(ownSide));
          if (MSP_VKColor *colour = cell->borderColour(ownSide))
            neighbour->setBorderColour(colour, otherSide);
        }
      };
      if (r > 0) share(table->cellAt(c, r - 1), MSP_VKTableCell::kTop, MSP_VKTableCell::kBottom);
      if (c > 0) share(table->cellAt(c - 1, r), MSP_VKTableCell::kLeft, MSP_VKTableCell::kRight);
    }
  }
  return length;
}

// Entries are read only up to the count met so far, so a list that comes before its count adds no
// cells.
void PubPageObject::readTableCells(MSPubReader *parser) {
  if (table == nullptr || !parser->seekChunk(cellListChunk)) return;
  VKByteCursor *stream = parser->stream();
  const auto length = static_cast<int32_t>(stream->next32());
  int64_t left = int64_t{length} - 4;
  int32_t count = 0;
  while (left > 0 && !MSPubFieldReader::atEnd(stream)) {
    int32_t id = 0;
    const int16_t type = parser->fields().readTag(&id);
    left -= 2;
    if (id == section::kCount) {
      count = stream->next16();
      left -= 2;
    } else if (id == section::kList && MSPubFieldReader::isBlockType(type)) {
      const int64_t start = stream->position();
      const auto listLength = static_cast<int32_t>(stream->next32());
      const int64_t end =
          std::min(start + MSPubFieldReader::blockBytes(listLength), stream->length());
      // An entry needs at least its two tag bytes before the list's end; this stops a count larger
      // than the list from reading on into what follows.
      for (int32_t i = 0; i < count && stream->position() + 2 <= end; ++i) readTableCell(parser);
      stream->moveTo(start + MSPubFieldReader::blockBytes(listLength));
      left -= MSPubFieldReader::blockBytes(listLength);
    } else {
      left -= parser->fields().skipField(type, nullptr, nullptr);
    }
  }
}

void PubPageObject::readTableCell(MSPubReader *parser) {
  VKByteCursor *stream = parser->stream();
  const int16_t type = parser->fields().readTag(nullptr);
  // Entries that are not cell blocks are passed over, value and all: taken
  // as a cell they would give the first cell zero insets and list it a
  // second time, which hands the table's text out one cell off.
  if (type != MSPubReader::kBlockType) {
    parser->fields().skipField(type, nullptr, nullptr);
    return;
  }
  const double units = unitsOf(parser);
  // A field the block leaves out counts as zero, so a cell with no position fields lands at column
  // 0, row 0.
  int32_t firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0, flags = 0;
  double insets[4] = {};
  const int64_t start = stream->position();
  const auto length = static_cast<int32_t>(stream->next32());
  int64_t left = int64_t{length} - 4;
  while (left > 0 && !MSPubFieldReader::atEnd(stream)) {
    int32_t id = 0;
    const int16_t fieldType = parser->fields().readTag(&id);
    left -= 2;
    int32_t value = 0;
    left -= parser->fields().skipField(fieldType, nullptr, &value);
    switch (id) {
      case cellField::kFirstRow:
        firstRow = value;
        break;
      case cellField::kLastRow:
        lastRow = value;
        break;
      case cellField::kFirstColumn:
        firstColumn = value;
        break;
      case cellField::kLastColumn:
        lastColumn = value;
        break;
      case cellField::kCellFlags:
        flags = value & 255;
        break;
      case cellField::kLeftInset:
        insets[0] = value / units;
        break;
      case cellField::kTopInset:
        insets[1] = value / units;
        break;
      case cellField::kRightInset:
        insets[2] = value / units;
        break;
      case cellField::kBottomInset:
        insets[3] = value / units;
        break;
      default:
        break;
    }
  }
  stream->moveTo(start + MSPubFieldReader::blockBytes(length));
  // A position for which the table has no cell drops the entry; the stream is already past it, so
  // the next one reads normally.
  MSP_VKTableCell *cell = table->cellAt(firstColumn, firstRow);
  if (cell == nullptr) return;
  cell->setInsets(insets[0], insets[1], insets[2], insets[3]);
  cell->setCellFlags(flags);
  table->addListedCell(cell);
  // The span is the plain difference: first row 1 and last row 3 pass 2. A last row equal to or
  // below the first leaves the span untouched.
  if (lastRow > firstRow) table->setRowSpan(firstColumn, firstRow, lastRow - firstRow);
  if (lastColumn > firstColumn)
    table->setColumnSpan(firstColumn, firstRow, lastColumn - firstColumn);
}

// A missing colour leaves the cell's own in place, but the width is always written, as 0 when the
// shape has no line width.
void PubPageObject::applyCellShape(MSPubReader *parser, MSP_VKTableCell *cell, EscherShape *shape) {
  MSP_VKBox *box = parser->shapeReader().readShape(this, shape, nullptr, nullptr);
  if (box == nullptr) return;
  if (MSP_VKColor *fill = colourSetting(box, kFillSetting)) cell->setFill(fill);
  if (MSP_VKColor *line = colourSetting(box, kLineColourSetting)) cell->setBorderColour(line, -1);
  cell->setBorderWidth(-1, box->doubleValue(kLineWidthSetting, 0));
  box->release();
}

// Grid lines outnumber cells by one each way, so the last line is drawn as the far side of the
// last cell: with 3 columns, a vertical line at k = 3 is the right side of column 2, while k = 2
// is that column's left side.
MSP_VKTableCell *PubPageObject::cellSideAt(int32_t k, int32_t l, bool vertical,
                                           int32_t *side) const {
  if (side != nullptr) {
    *side = vertical ? (k < columns ? MSP_VKTableCell::kLeft : MSP_VKTableCell::kRight)
                     : (l < rows ? MSP_VKTableCell::kTop : MSP_VKTableCell::kBottom);
  }
  if (table == nullptr) return nullptr;
  return table->cellAt(std::min(k, columns - 1), std::min(l, rows - 1));
}
