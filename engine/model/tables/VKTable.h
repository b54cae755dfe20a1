#pragma once

// A table anchored in a story: its grid of rows, columns and cells, its own
// formatting defaults and the story that holds the texts of all its cells.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"
#include "engine/model/tables/VKCellAttributes.h"

class VKStory;

// Most cells a table's grid may hold; larger counts in a file are refused.
constexpr int64_t kVKMaximumTableCellCount = 1 << 20;

// Anchor keys of tables: this tag plus the table's index in its story's list.
constexpr int32_t kVKTableKeyTag = 0x544d0000;  // "TM"

// Bits of VKTableCellRec::state.
enum VKTableCellState : uint8_t {
  kVKCellCreated = 2,              // the low three bits of a cell a reader made
  kVKCellCoveredBySpan = 1u << 3,  // covered by another cell's span
};

// One cell. Cell records live in the table's cell buffer; their object
// members are owned and released by the table.
struct VKTableCellRec {
  int32_t Self;
  VKRect bounds;      // top, left, bottom, right
  int32_t textStart;  // the cell's text range in the table's cell story
  int32_t textLength;
  int32_t RowSpan;
  int32_t ColumnSpan;
  int32_t row;
  int32_t column;
  int32_t AppliedCellStyle;          // cell style id
  int32_t AppliedCellStylePriority;  // as read; 0 when the source gives none
  VKBinaryDict *cellAttributes;      // the cell's own attributes as read
  // The attributes of the cell whose values this one repeats (a reader that
  // stores runs of alike cells keeps the run's dictionary here); they stand
  // for the cell's own when it has none.
  VKBinaryDict *inheritedAttributes;
  VKString *Name;
  VKString *appliedCellStyleName;  // the cell style reference as read
  VKArray *pageItems;              // the VKPageItems of a graphic cell; null for a text cell
  uint8_t state;                   // VKTableCellState bits
  VKCellAttributes attributes;
  VKData *segments;  // the cell text's segment list, built by story finishing
};

struct VKTableRowRec {
  int32_t value;
  double SingleRowHeight;
  double MinimumHeight;
  double MaximumHeight;
  int32_t KeepWithNextRow;
  int32_t StartRow;
  int32_t AutoGrow;
};

struct VKTableColumnRec {
  int32_t value;
  double SingleColumnWidth;
};

struct VKTableRec {
  int32_t anchorValue = 0;     // anchor position + 1 when created
  int32_t tableKey = 0;        // kVKTableKeyTag + the index in the story's table list
  int32_t anchorPosition = 0;  // the parent story's text length at the anchor
  int32_t readValue = 0;       // 0 after reading
  int32_t textLength = 0;      // of the table's own story after reading
  int32_t Self = 0;
  int32_t values[2] = {};
  int32_t BodyRowCount = 0;
  int32_t ColumnCount = 0;
  int32_t HeaderRowCount = 0;
  int32_t FooterRowCount = 0;
  int32_t rowCount = 0;          // header + body + footer rows
  int32_t cellCount = 0;         // column count x row count
  VKStory *cellStory = nullptr;  // borrowed: the texts of all cells
  VKRef<VKData> cells;           // VKTableCellRec, row by row
  VKRef<VKData> rows;            // VKTableRowRec
  VKRef<VKData> columns;         // VKTableColumnRec
  VKRef<VKObject> readerObject;
  VKRef<VKString> AppliedTableStyle;
  VKRef<VKObject> secondReaderObject;
  int32_t TableDirection = 0;
  VKCellAttributes defaults;  // the table's own cell attributes
  VKRef<VKObject> trailingObjects[3];
};

class VKTable : public VKModelObject<VKTableRec> {
 public:
  // The cell at index, or null outside 0 ... cellCount - 1 or before the grid
  // is made.
  VKTableCellRec *cellAt(int32_t index) const;

 protected:
  // Releases the object members of every cell, then the buffers.
  ~VKTable() override;
};

// Makes the cell, row and column buffers (zeroed) from the row and column
// counts of the record, and sets rowCount and cellCount. Any buffers held
// before are released. 0 on success; -1 for negative counts or more than
// kVKMaximumTableCellCount cells; kVKStatusMemoryFull when a buffer cannot be made, in which
// case none of the three is kept.
int32_t VKMakeTableGrid(VKTable *table);
