/*
 * Builds a table's cell, row and column buffers from its counts and hands out cells by index.
 * Cells are plain records inside one data buffer, so the objects they point to must be released by
 * walking the cells before the buffer goes, both on a rebuild and in the destructor. The old grid
 * is dropped before the new counts are checked, so a refused rebuild leaves the table with none.
 */
#include "engine/model/tables/VKTable.h"

namespace {

constexpr int32_t kStatusBadCounts = -1;

void releaseCellMembers(VKTableCellRec *cell) {
  VKReleaseAndNull(&cell->cellAttributes);
  VKReleaseAndNull(&cell->inheritedAttributes);
  VKReleaseAndNull(&cell->Name);
  VKReleaseAndNull(&cell->appliedCellStyleName);
  VKReleaseAndNull(&cell->pageItems);
  VKReleaseAndNull(&cell->segments);
}

void releaseCells(VKTableRec *record) {
  if (!record->cells || record->cells->bytes() == nullptr) return;
  auto *cells = reinterpret_cast<VKTableCellRec *>(record->cells->bytes());
  const int64_t count = record->cells->count();
  for (int64_t index = 0; index < count; ++index) releaseCellMembers(&cells[index]);
}

// An empty reference stands for a failed allocation or a short count, so the caller has one test
// for both.
VKRef<VKData> zeroedBuffer(int64_t elementSize, int64_t count) {
  auto buffer = VKRef<VKData>::adopt(new VKData(elementSize, count, 0, 0, true));
  if (buffer->bytes() == nullptr || buffer->count() != count) return VKRef<VKData>();
  return buffer;
}

}  // namespace

VKTableCellRec *VKTable::cellAt(int32_t index) const {
  if (!record.cells || record.cells->bytes() == nullptr) return nullptr;
  if (index < 0 || index >= record.cells->count()) return nullptr;
  return reinterpret_cast<VKTableCellRec *>(record.cells->bytes()) + index;
}

VKTable::~VKTable() { releaseCells(&record); }

int32_t VKMakeTableGrid(VKTable *table) {
  if (table == nullptr) return kStatusBadCounts;
  VKTableRec &record = table->record;
  releaseCells(&record);
  record.cells = VKRef<VKData>();
  record.rows = VKRef<VKData>();
  record.columns = VKRef<VKData>();
  record.rowCount = 0;
  record.cellCount = 0;

  // Widened to 64 bits so that adding three large 32-bit counts cannot overflow.
  const int64_t header = record.HeaderRowCount;
  const int64_t body = record.BodyRowCount;
  const int64_t footer = record.FooterRowCount;
  const int64_t columns = record.ColumnCount;
  if (header < 0 || body < 0 || footer < 0 || columns < 0) return kStatusBadCounts;
  const int64_t rows = header + body + footer;
  const int64_t limit = kVKMaximumTableCellCount;
  // Dividing the limit avoids forming a huge product: 8 rows allow 1048576 / 8 = 131072 columns.
  // The test for rows above 0 guards the division.
  if (rows > limit || columns > limit || (rows > 0 && columns > limit / rows))
    return kStatusBadCounts;
  const int64_t cells = rows * columns;

  // All three are held in locals first, so a failure frees whatever was made and leaves the record
  // empty.
  VKRef<VKData> cellBuffer = zeroedBuffer(sizeof(VKTableCellRec), cells);
  VKRef<VKData> rowBuffer = zeroedBuffer(sizeof(VKTableRowRec), rows);
  VKRef<VKData> columnBuffer = zeroedBuffer(sizeof(VKTableColumnRec), columns);
  if (!cellBuffer || !rowBuffer || !columnBuffer) return kVKStatusMemoryFull;

  record.cells = cellBuffer;
  record.rows = rowBuffer;
  record.columns = columnBuffer;
  record.rowCount = static_cast<int32_t>(rows);
  record.cellCount = static_cast<int32_t>(cells);
  return 0;
}
