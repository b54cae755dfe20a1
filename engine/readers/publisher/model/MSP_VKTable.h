#pragma once

// A Publisher table: a grid of rows x columns cells (cell (column, row) at
// place column + row x columns) with widths, heights, text, runs, fills,
// borders, spans and insets, and the list of cells in the order the table's
// text is distributed.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

class VKArray;
class MSP_VKColor;
class PubText;

class MSP_VKTableCell : public VKObject {
 public:
  // Sides of the border operations; a negative side means all four.
  enum Side : int32_t { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

  MSP_VKTableCell();

  double width() const { return width_; }
  void setWidth(double width) { width_ = width; }
  double height() const { return height_; }
  void setHeight(double height) { height_ = height; }
  int32_t cellFlags() const { return cellFlags_; }
  void setCellFlags(int32_t flags) { cellFlags_ = flags; }
  int32_t rowSpan() const { return rowSpan_; }
  void setRowSpan(int32_t span) { rowSpan_ = span; }
  int32_t columnSpan() const { return columnSpan_; }
  void setColumnSpan(int32_t span) { columnSpan_ = span; }

  // Lent; never null.
  const PubText *text() const { return text_; }
  // Replaces the text by the n units.
  void setText(const char16_t *units, int64_t n);

  VKArray *characterRuns() const { return characterRuns_; }
  VKArray *paragraphRuns() const { return paragraphRuns_; }
  VKArray *inlineRuns() const { return inlineRuns_; }
  // Each retains the new object and releases the old one.
  void setCharacterRuns(VKArray *runs);
  void setParagraphRuns(VKArray *runs);
  void setInlineRuns(VKArray *runs);
  void setFill(MSP_VKColor *colour);
  MSP_VKColor *fill() const { return fill_; }

  void setBorderColour(MSP_VKColor *colour, int32_t side);
  // Null for a side outside 0 to 3.
  MSP_VKColor *borderColour(int32_t side) const;
  void setBorderWidth(int32_t side, double width);
  // 0 for a side outside 0 to 3.
  double borderWidth(int32_t side) const;
  void setInsets(double left, double top, double right, double bottom);
  double inset(int32_t side) const { return side >= 0 && side < 4 ? insets_[side] : 0; }

 protected:
  ~MSP_VKTableCell() override;

 private:
  double width_ = 0;
  double height_ = 0;
  int32_t cellFlags_ = 0;
  PubText *text_ = nullptr;
  VKArray *characterRuns_ = nullptr;
  VKArray *paragraphRuns_ = nullptr;
  VKArray *inlineRuns_ = nullptr;
  MSP_VKColor *fill_ = nullptr;
  MSP_VKColor *borderColours_[4] = {};
  double borderWidths_[4] = {};
  int32_t rowSpan_ = 0;
  int32_t columnSpan_ = 0;
  double insets_[4] = {};
};

class MSP_VKTable : public VKObject {
 public:
  // rows x columns new cells; a negative dimension counts as 0.
  MSP_VKTable(int32_t rows, int32_t columns);

  int32_t dimension1() const { return rows_; }
  int32_t dimension2() const { return columns_; }
  int32_t rows() const { return rows_; }
  int32_t columns() const { return columns_; }
  int64_t cellCount() const;
  // Lent; null unless 0 <= column < columns and 0 <= row < rows.
  MSP_VKTableCell *cellAt(int32_t column, int32_t row) const;
  // The cell at a grid place; null outside the grid.
  MSP_VKTableCell *cellAtPlace(int64_t place) const;

  // Every cell of the column or row; one outside the grid changes nothing.
  void setColumnWidth(int32_t column, double width);
  void setRowHeight(int32_t row, double height);
  // The cell operations of the same name on cellAt(column, row); nothing
  // outside the grid. They serve callers that place by grid position: the
  // reader's table text goes to the cells the page object listed, through
  // the cells' own setters.
  void setCellText(int32_t column, int32_t row, const char16_t *units, int64_t n);
  void setRowSpan(int32_t column, int32_t row, int32_t value);
  void setColumnSpan(int32_t column, int32_t row, int32_t value);
  void setCellCharacterRuns(int32_t column, int32_t row, VKArray *runs);
  void setCellParagraphRuns(int32_t column, int32_t row, VKArray *runs);
  void setCellInlineRuns(int32_t column, int32_t row, VKArray *runs);

  void addListedCell(MSP_VKTableCell *cell);
  int32_t listedCellCount() const;
  MSP_VKTableCell *listedCellAt(int64_t index) const;

 protected:
  ~MSP_VKTable() override;

 private:
  VKArray *grid_ = nullptr;
  VKArray *listed_ = nullptr;
  int32_t columns_ = 0;
  int32_t rows_ = 0;
};
