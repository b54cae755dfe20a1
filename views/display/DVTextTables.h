#pragma once

// Tables in the display text: each table marker becomes the table's cells,
// row by row, every cell's paragraphs carrying a text block of one text
// table with the cell's place, spans, size, padding, borders and fill, as
// the cell styles, region styles and alternating fills and strokes give
// them. Table-end markers are removed.
//
// What the document model holds shapes some steps. It keeps no row-range
// list of shown rows, so every header, body and footer row shows, each
// table with its own record. A cell's text lies in the table's one cell
// story, so a cell's display text is cut from that story's display text by
// the cell's range (and no per-story count of cell text is kept). Where the
// cell story is the table's own story (IDML, InDesign and QuarkXPress keep
// cell texts in the story), the cell texts are cut from the story's display
// text and leave its flow, and the table stands in paragraphs of its own:
// text before it in its paragraph ends a line, and a paragraph return right
// after it closes the last cell. A cell
// has no height value apart from its bounds, so the short-cell rule reads
// the bounds' height. A cell without bounds (IDML cells, InDesign cells
// without a size entry) stands as wide as the columns it spans and as high
// as its rows, as their records state.

#include <cstdint>
#include <optional>

#include "platform/text/AttributedString.h"

namespace vkReader {
class VKDocument;
}
class VKPageItem;
class VKTable;
struct VKCellAttributes;
struct VKTableCellRec;
struct VKStoryRec;

// Always 0. Nothing without an item, a story with tables and special
// characters, or when the story's first table has no cells.
int32_t DVInsertTables(vkReader::VKDocument *document, VKPageItem *item, VKStoryRec *story,
                       ardix::platform::AttributedString &text);

// The table's four outer borders from the table settings' border strokes.
void DVApplyTableBorders(vkReader::VKDocument *document, ardix::platform::TextTable &table,
                         const VKCellAttributes &settings);

// The cell's block over the whole of cellText, with the resolved settings.
void DVMakeCellBlock(vkReader::VKDocument *document, const VKTable &table,
                     const VKCellAttributes &settings,
                     const std::shared_ptr<const ardix::platform::TextTable> &textTable,
                     ardix::platform::AttributedString &cellText, const VKTableCellRec &cell);

// The colour of a document colour at a tint percentage (-1: the colour's
// own); nothing for a missing colour.
std::optional<ardix::platform::CanvasColor> DVColorForSwatch(vkReader::VKDocument *document,
                                                             int32_t colorID, double tint);
