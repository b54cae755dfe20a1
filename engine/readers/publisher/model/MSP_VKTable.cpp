/*
 * Builds a table as a row-major array of cells and routes each change made by column and row to
 * the cell at that place. The table's setters go through cellAt, so a position outside the grid is
 * ignored. Cells hold counted references to their runs and colours and give them up in the
 * destructor. A second array, the listed cells, is filled separately through addListedCell and is
 * independent of grid order.
 */
#include "engine/readers/publisher/model/MSP_VKTable.h"

#include "engine/foundation/containers/VKArray.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"

namespace {

// Retains the new object before releasing the old one, so passing the object already in the slot
// cannot destroy it in between. A null object just empties the slot.
template <typename T>
void replaceRetained(T *&slot, T *object) {
  T *old = slot;
  slot = object;
  if (slot != nullptr) slot->retain();
  if (old != nullptr) old->release();
}

}  // namespace

// The text object exists from construction on, which lets setText clear it without a null check.
MSP_VKTableCell::MSP_VKTableCell() : text_(new PubText()) {}

MSP_VKTableCell::~MSP_VKTableCell() {
  VKReleaseAndNull(&text_);
  VKReleaseAndNull(&fill_);
  for (MSP_VKColor *&colour : borderColours_) VKReleaseAndNull(&colour);
  VKReleaseAndNull(&characterRuns_);
  VKReleaseAndNull(&paragraphRuns_);
  VKReleaseAndNull(&inlineRuns_);
}

void MSP_VKTableCell::setText(const char16_t *units, int64_t n) {
  text_->clear();
  // With null units or a count of zero or less, the text stays empty after the clear.
  if (units != nullptr && n > 0) text_->appendCountedUnits(units, n);
}

void MSP_VKTableCell::setCharacterRuns(VKArray *runs) { replaceRetained(characterRuns_, runs); }
void MSP_VKTableCell::setParagraphRuns(VKArray *runs) { replaceRetained(paragraphRuns_, runs); }
void MSP_VKTableCell::setInlineRuns(VKArray *runs) { replaceRetained(inlineRuns_, runs); }
void MSP_VKTableCell::setFill(MSP_VKColor *colour) { replaceRetained(fill_, colour); }

void MSP_VKTableCell::setBorderColour(MSP_VKColor *colour, int32_t side) {
  if (side < 0) {
    // Each of the four slots takes its own reference to the same colour, matching the destructor,
    // which releases each slot separately.
    for (MSP_VKColor *&slot : borderColours_) replaceRetained(slot, colour);
  } else if (side < 4) {
    replaceRetained(borderColours_[side], colour);
  }
}

MSP_VKColor *MSP_VKTableCell::borderColour(int32_t side) const {
  return side >= 0 && side < 4 ? borderColours_[side] : nullptr;
}

void MSP_VKTableCell::setBorderWidth(int32_t side, double width) {
  if (side < 0) {
    for (double &slot : borderWidths_) slot = width;
  } else if (side < 4) {
    borderWidths_[side] = width;
  }
}

double MSP_VKTableCell::borderWidth(int32_t side) const {
  return side >= 0 && side < 4 ? borderWidths_[side] : 0;
}

void MSP_VKTableCell::setInsets(double left, double top, double right, double bottom) {
  insets_[kLeft] = left;
  insets_[kTop] = top;
  insets_[kRight] = right;
  insets_[kBottom] = bottom;
}

MSP_VKTable::MSP_VKTable(int32_t rows, int32_t columns)
    : grid_(new VKArray()),
      listed_(new VKArray()),
      columns_(columns > 0 ? columns : 0),
      rows_(rows > 0 ? rows : 0) {
  // Widened before multiplying: 70000 rows by 70000 columns is 4900000000, which does not fit in
  // 32 bits.
  const int64_t cells = int64_t{rows_} * columns_;
  for (int64_t i = 0; i < cells; ++i) {
    auto *cell = new MSP_VKTableCell();
    grid_->addObject(cell);
    // Gives up the creation reference, so the grid array is what keeps the cell.
    cell->release();
  }
}

MSP_VKTable::~MSP_VKTable() {
  VKReleaseAndNull(&grid_);
  VKReleaseAndNull(&listed_);
}

int64_t MSP_VKTable::cellCount() const { return grid_->count(); }

MSP_VKTableCell *MSP_VKTable::cellAt(int32_t column, int32_t row) const {
  // The column needs its own check: with 3 columns, (3, 0) would otherwise compute place 3, which
  // is cell (0, 1).
  if (column < 0 || column >= columns_ || row < 0 || row >= rows_) return nullptr;
  return cellAtPlace(column + int64_t{row} * columns_);
}

MSP_VKTableCell *MSP_VKTable::cellAtPlace(int64_t place) const {
  return static_cast<MSP_VKTableCell *>(grid_->objectAtIndex(place));
}

void MSP_VKTable::setColumnWidth(int32_t column, double width) {
  for (int32_t row = 0; row < rows_; ++row) {
    if (MSP_VKTableCell *cell = cellAt(column, row)) cell->setWidth(width);
  }
}

void MSP_VKTable::setRowHeight(int32_t row, double height) {
  for (int32_t column = 0; column < columns_; ++column) {
    if (MSP_VKTableCell *cell = cellAt(column, row)) cell->setHeight(height);
  }
}

void MSP_VKTable::setCellText(int32_t column, int32_t row, const char16_t *units, int64_t n) {
  if (MSP_VKTableCell *cell = cellAt(column, row)) cell->setText(units, n);
}

void MSP_VKTable::setRowSpan(int32_t column, int32_t row, int32_t value) {
  if (MSP_VKTableCell *cell = cellAt(column, row)) cell->setRowSpan(value);
}

void MSP_VKTable::setColumnSpan(int32_t column, int32_t row, int32_t value) {
  if (MSP_VKTableCell *cell = cellAt(column, row)) cell->setColumnSpan(value);
}

void MSP_VKTable::setCellCharacterRuns(int32_t column, int32_t row, VKArray *runs) {
  if (MSP_VKTableCell *cell = cellAt(column, row)) cell->setCharacterRuns(runs);
}

void MSP_VKTable::setCellParagraphRuns(int32_t column, int32_t row, VKArray *runs) {
  if (MSP_VKTableCell *cell = cellAt(column, row)) cell->setParagraphRuns(runs);
}

void MSP_VKTable::setCellInlineRuns(int32_t column, int32_t row, VKArray *runs) {
  if (MSP_VKTableCell *cell = cellAt(column, row)) cell->setInlineRuns(runs);
}

void MSP_VKTable::addListedCell(MSP_VKTableCell *cell) { listed_->addObject(cell); }

int32_t MSP_VKTable::listedCellCount() const { return static_cast<int32_t>(listed_->count()); }

MSP_VKTableCell *MSP_VKTable::listedCellAt(int64_t index) const {
  return static_cast<MSP_VKTableCell *>(listed_->objectAtIndex(index));
}
