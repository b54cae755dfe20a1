#pragma once

// The formatting of a table or of one cell in one flat record: insets,
// fills, strokes, alternating patterns, region styles, header and footer
// options and the cell's text placement. Every cell record of a table
// embeds one; the table embeds one more as its defaults.
//
// Colours are swatch ids, tints percentages, lengths points, stroke types
// stroke style ids.

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKModelCodes.h"

struct VKDocumentDataRec;
struct VKTableCellRec;
struct VKTableRec;
class VKStylesGroup;

struct VKCellFill {
  int32_t color = 0;
  double tint = 0;  // -1: not set
  double percent = 0;
  int32_t readerValues[2] = {};
};

struct VKCellStroke {
  int32_t color = 0;
  double tint = 0;
  double weight = 0;
  int32_t type = 0;
  double percent = 0;
  int32_t overprint = 0;
  int32_t readerValue = 0;
  int32_t gapColor = 0;
  double gapTint = 0;
  double gapPercent = 0;
  int32_t gapOverprint = 0;
  int32_t gapReaderValue = 0;
};

// Bits of VKCellAttributes::clipFlags.
enum VKCellClipFlag : uint8_t {
  kVKClipContentToCell = 0x1,
  kVKClipContentToGraphicCell = 0x2,
};

// A table cell's attribute record (the cell attribute record, VKCellAttribs):
// insets, clipping, fills, strokes and the region cell styles; the cell's
// applied cell style is kept in its cell record (VKTableCellRec).
struct VKCellAttributes {
  int32_t readerValue = 0;
  int32_t cellTypeIsText = 0;  // attribute 46641 equals 46693
  int32_t cellTypeValue = 0;   // attribute 46640
  int32_t readerValue2 = 0;
  double readerDoubles[2] = {};  // attributes 46604, 46605
  double TopInset = 0;
  double LeftInset = 0;
  double BottomInset = 0;
  double RightInset = 0;
  double GraphicTopInset = 0;
  double GraphicLeftInset = 0;
  double GraphicBottomInset = 0;
  double GraphicRightInset = 0;
  uint8_t clipFlags = 0;  // VKCellClipFlag bits
  int32_t ColumnFillsPriority = 0;
  VKCellFill fill;
  // Attribute 46649: the cell's fill overprints. Kept beside the fill so
  // that a cell shading a PDF paints with overprint reaches the package
  // overprinting; read and written like the cell's other attributes.
  uint8_t OverprintFill = 0;
  int32_t SkipFirstAlternatingFillRows = 0;
  int32_t SkipLastAlternatingFillRows = 0;
  int16_t StartRowFillCount = 0;
  VKCellFill startRowFill;
  int32_t EndRowFillCount = 0;
  VKCellFill endRowFill;
  int32_t SkipFirstAlternatingFillColumns = 0;
  int32_t SkipLastAlternatingFillColumns = 0;
  int16_t StartColumnFillCount = 0;
  VKCellFill startColumnFill;
  int16_t EndColumnFillCount = 0;
  VKCellFill endColumnFill;
  uint64_t fillReaderWord = 0;  // attribute 46797
  VKCellStroke defaultRowStroke;
  VKCellStroke defaultColumnStroke;
  VKCellStroke topEdgeStroke;
  VKCellStroke leftEdgeStroke;
  VKCellStroke bottomEdgeStroke;
  VKCellStroke rightEdgeStroke;
  int32_t SkipFirstAlternatingStrokeRows = 0;
  int32_t SkipLastAlternatingStrokeRows = 0;
  int16_t StartRowStrokeCount = 0;
  VKCellStroke startRowStroke;
  int16_t EndRowStrokeCount = 0;
  VKCellStroke endRowStroke;
  int32_t SkipFirstAlternatingStrokeColumns = 0;
  int32_t SkipLastAlternatingStrokeColumns = 0;
  int16_t StartColumnStrokeCount = 0;
  VKCellStroke startColumnStroke;
  int16_t EndColumnStrokeCount = 0;
  VKCellStroke endColumnStroke;
  VKCellStroke innerColumnStroke;
  VKCellStroke innerRowStroke;
  VKCellStroke topBorderStroke;
  VKCellStroke leftBorderStroke;
  VKCellStroke bottomBorderStroke;
  VKCellStroke rightBorderStroke;
  int32_t StrokeOrder = 0;
  int32_t LeftEdgeStrokePriority = 0;
  int32_t RightEdgeStrokePriority = 0;
  int32_t TopEdgeStrokePriority = 0;
  int32_t BottomEdgeStrokePriority = 0;
  uint64_t strokeReaderWord = 0;  // attribute 46798
  int16_t TopLeftDiagonalLine = 0;
  int16_t TopRightDiagonalLine = 0;
  int16_t DiagonalLineInFront = 0;
  double DiagonalLineStrokeWeight = 0;
  int32_t DiagonalLineStrokeType = 0;
  int32_t DiagonalLineStrokeColor = 0;
  double DiagonalLineStrokeTint = 0;
  int32_t BodyRegionCellStyle = 0;
  int32_t LeftColumnRegionCellStyle = 0;
  int32_t RightColumnRegionCellStyle = 0;
  int16_t LeftColumnRegionSameAsBodyRegion = 0;
  int16_t RightColumnRegionSameAsBodyRegion = 0;
  int32_t HeaderRegionCellStyle = 0;
  int16_t HeaderRegionSameAsBodyRegion = 0;
  int32_t FooterRegionCellStyle = 0;
  int16_t FooterRegionSameAsBodyRegion = 0;
  int16_t StartRow = 0;
  int32_t BreakHeaders = 0;
  int32_t BreakFooters = 0;
  int16_t SkipFirstHeader = 0;
  int16_t SkipLastFooter = 0;
  double SpaceBefore = 0;
  double SpaceAfter = 0;
  double MinimumHeight = 0;
  double MaximumHeight = 0;
  double RotationAngle = 0;
  int32_t FirstBaselineOffset = 0;
  double MinimumFirstBaselineOffset = 0;
  int32_t VerticalJustification = 0;
  double ParagraphSpacingLimit = 0;
  int32_t AutoGrow = 0;
  int32_t KeepWithNextRow = 0;
  int32_t AppliedParagraphStyle = 0;  // paragraph style id
};

// Sets the record to the document's defaults: 4-point insets, no fills,
// 1-point solid black strokes with paper gaps. Fields without a default keep
// their values.
void VKInitCellAttribs(const VKDocumentDataRec *document, VKCellAttributes *record);

// Stores every recognised attribute of dictionary in the record; a later
// attribute of the same id overwrites an earlier one. A null dictionary
// changes nothing.
void VKReadCellAttributes(const VKBinaryDict *dictionary, VKCellAttributes *record);

// Applies the cell style stored under id in group, after the styles it is
// based on (root first). 1 when the style was found and applied; 0 for a
// null group or record, an id of 0 or less or a missing style.
int32_t VKApplyCellStyle(const VKStylesGroup *group, int32_t id, VKCellAttributes *record);

// A new attribute dictionary (owned by the caller) with the cell's insets,
// fill, text placement and edge strokes under the names of the Cell element.
VKBinaryDict *VKWriteCellAttributes(const VKDocumentDataRec *document, const VKTableCellRec *cell);
// A new attribute dictionary (owned by the caller) with the table defaults'
// border strokes, insets and fill under the names of the Table element.
VKBinaryDict *VKWriteTableAttributes(const VKDocumentDataRec *document, const VKTableRec *table);

// The cell's size with its insets, where half an edge stroke wider than the
// inset replaces it.
double VKCellOuterWidth(const VKTableCellRec *cell);
double VKCellOuterHeight(const VKTableCellRec *cell);
