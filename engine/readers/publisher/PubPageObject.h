#pragma once

// One object of a Publisher page, read from its Contents chunk: wrap,
// border, object id, text key and, for a table, its grid, cells and the
// cell fills and border lines drawn by the shapes anchored to it. The
// object-information chunk that field 58 may name (a flag and a byte
// string, readObjectInfo) is not read: nothing uses its values, and the field's own bytes
// are passed over as any other field's. Field 45, which carries its value
// in its type, is passed over by its type too: a boolean has no bytes, and
// a field of any other type would otherwise have its bytes read as the
// tags of the fields after it.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

class EscherShape;
class MSPubReader;
class MSP_VKTable;
class MSP_VKTableCell;
class PubBorder;

class PubPageObject : public VKObject {
 public:
  // Tables of more cells are refused: a cell record is made for every grid
  // place up front, and the counts of a damaged file could ask for millions.
  static constexpr int64_t kMaximumCells = 100 * 100;

  // Reads the object's block at the position of the parser's stream, then
  // the cell list when the object is a table with one.
  PubPageObject(MSPubReader *parser, int32_t chunkNumber);

  // 1 when the other's chunk number is smaller, -1 when larger, else 0.
  int compare(const VKObject *other, int64_t option) const override;

  // At field 109's payload: makes the table, reads the column widths and
  // row heights, applies the anchored cell shapes and border lines and
  // shares borders between neighbours. Answers the payload's length.
  int32_t readTableGrid(MSPubReader *parser);
  // Seeks to the cell list chunk and reads its cells.
  void readTableCells(MSPubReader *parser);
  // One cell block of the cell list. An entry that is not a block is
  // passed over whole, and adds no cell: taking it as the first cell once
  // more would give that cell a second share of the table's text.
  void readTableCell(MSPubReader *parser);
  // A cell shape's fill and line become the cell's fill and borders.
  void applyCellShape(MSPubReader *parser, MSP_VKTableCell *cell, EscherShape *shape);
  // The cell and side a border line at grid place (k, l) draws.
  MSP_VKTableCell *cellSideAt(int32_t k, int32_t l, bool vertical, int32_t *side) const;

  int32_t chunkNumber = 0;
  int32_t orderPosition = 0;
  int32_t wrapType = 1;
  int32_t wrapSide = 0;
  PubBorder *border = nullptr;  // owned
  int32_t objectId = 0;
  int32_t textKey = 0;
  int32_t rows = 0;
  int32_t columns = 0;
  int32_t cellListChunk = 0;
  MSP_VKTable *table = nullptr;  // owned

 protected:
  ~PubPageObject() override;
};
