#include <algorithm>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/styles/IDMLWriterStyleSupport.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKStory.h"

namespace {

// Attribute ids of the text insets (top, left, bottom, right).
constexpr int32_t kInsetIDs[4] = {46636, 46635, 46638, 46637};
constexpr const char *kInsetNames[4] = {"TextTopInset", "TextLeftInset", "TextBottomInset",
                                        "TextRightInset"};

const VKStylesGroup *cellStyleGroup(const VKDocumentDataRec *data) {
  return data ? VKStyleFamily(data->cellStyleGroup) : nullptr;
}

template <typename Record>
int64_t recordCount(const VKData *data) {
  return data && data->elementSize() == sizeof(Record) ? data->count() : 0;
}

}  // namespace

// The insets and clip switch of a resolved record, each unless the
// element's own dictionary holds it.
static void writeInsets(IDMLStoryWriter *writer, const VKCellAttributes &record,
                        const VKBinaryDict *attributes) {
  const double insets[4] = {record.TopInset, record.LeftInset, record.BottomInset,
                            record.RightInset};
  for (int side = 0; side < 4; ++side) {
    if (writer->valueWriter.attributeForID(attributes, kInsetIDs[side]) == nullptr) {
      writer->writeNumberAttribute(kInsetNames[side], insets[side]);
    }
  }
  if (writer->valueWriter.attributeForID(attributes, kClipContentToTextCellID) == nullptr) {
    writer->writeBoolAttribute("ClipContentToTextCell", record.clipFlags & kVKClipContentToCell);
  }
}

int32_t IDMLStoryWriter::writeTable(VKStory *story, int32_t position) {
  if (!story->record.text) return 0;
  auto tableAt = [](const VKArray *tables, int32_t at) -> VKTable * {
    for (int64_t index = 0; tables != nullptr && index < tables->count(); ++index) {
      auto *candidate = dynamic_cast<VKTable *>(tables->objectAtIndex(index));
      if (candidate && candidate->record.anchorPosition == at &&
          recordCount<VKTableCellRec>(candidate->record.cells.get()) > 0 &&
          candidate->record.cellCount > 0)
        return candidate;
    }
    return nullptr;
  };
  VKTable *table = tableAt(story->record.tables.get(), position);
  // A table in a footnote's text was moved into the story that anchors the
  // footnote, where the footnote's text was appended (so it starts past the
  // story's first unit), and its character is there too.
  if (table == nullptr && story == footnoteInWriting.text && footnoteInWriting.host != nullptr &&
      footnoteInWriting.start > 0) {
    const int32_t at = footnoteInWriting.start + position;
    const VKData *hostText = footnoteInWriting.host->record.text.get();
    if (hostText != nullptr && hostText->elementSize() == sizeof(char16_t) && at >= 0 &&
        at < hostText->count() &&
        reinterpret_cast<const char16_t *>(hostText->bytes())[at] == kVKTableMarker)
      table = tableAt(footnoteInWriting.host->record.tables.get(), at);
  }
  if (table == nullptr) return 0;
  const VKTableRec &record = table->record;
  VKCellAttributes resolved = record.defaults;
  const VKStylesGroup *cellStyles = cellStyleGroup(documentData);
  VKRef<VKBinaryDict> tableAttributes =
      VKRef<VKBinaryDict>::adopt(VKWriteTableAttributes(documentData, &record));
  const std::string reference =
      makeObjectRef(story->record.Self, "u") + "i" + makeObjectRef(record.Self, "");
  const bool withInsets = targetVersion >= vkInDesignVersion::kVersion11;
  const int32_t level = depth;

  indent(level);
  beginElement("Table");
  writeAttribute("Self", reference);
  writeIntAttribute("HeaderRowCount", record.HeaderRowCount);
  writeIntAttribute("FooterRowCount", record.FooterRowCount);
  if (withInsets) writeInsets(this, resolved, tableAttributes.get());
  writeIntAttribute("BodyRowCount", record.BodyRowCount);
  writeIntAttribute("ColumnCount", record.ColumnCount);
  // A table style the model knows only by name: the document's style of
  // that name when there is one, else no table style. A name no style of
  // the package has is not written, since the reference would then name a
  // style that Styles.xml does not hold. The style's settings are not
  // applied here: the model keeps a table's settings as one record
  // that the reader filled with the table's own values over the defaults,
  // so the style's values would overwrite the table's own. The record, with
  // its region cell styles, is written as read.
  std::string style;
  if (record.AppliedTableStyle && record.AppliedTableStyle->length() > 0) {
    const VKBinaryDict *tableStyles =
        VKFamilyStyles(documentData ? documentData->tableStyleGroup : nullptr);
    const VKStyle *found =
        valueWriter.styleNamed(tableStyles, record.AppliedTableStyle.get(), "TableStyle/");
    if (found)
      style = valueWriter.styleReferenceName(tableStyles, found->record.Self, kVKEscapeSet17);
  }
  if (style.empty()) style = "$ID/[No table style]";
  writeAttribute("AppliedTableStyle", "TableStyle/" + style);
  writeEnumAttribute("TableDirection", vkIDMLEnumTable::kTableDirectionOptions,
                     record.TableDirection);
  if (resolved.BreakHeaders != 0)
    writeEnumAttribute("BreakHeaders", vkIDMLEnumTable::kHeaderFooterBreakTypes,
                       resolved.BreakHeaders);
  if (resolved.BreakFooters != 0)
    writeEnumAttribute("BreakFooters", vkIDMLEnumTable::kHeaderFooterBreakTypes,
                       resolved.BreakFooters);
  if (resolved.SkipFirstHeader != 0) writeBoolAttribute("SkipFirstHeader", 1);
  if (resolved.SkipLastFooter != 0) writeBoolAttribute("SkipLastFooter", 1);
  if (resolved.StrokeOrder != 0) writeAttribute("StrokeOrder", "ColumnOnTop");
  valueWriter.writeSchemaAttributes(tableAttributes.get(), VKIDMLSchemaElement(vkIDMLKind::kTable),
                                    false);
  closeTag(false);

  // Rows and columns as many as both the counts and the arrays hold.
  const auto *rows =
      reinterpret_cast<const VKTableRowRec *>(record.rows ? record.rows->bytes() : nullptr);
  const int64_t rowCount =
      std::min<int64_t>(record.rowCount, recordCount<VKTableRowRec>(record.rows.get()));
  for (int64_t index = 0; index < rowCount; ++index) {
    const VKTableRowRec &row = rows[index];
    indent(level + 1);
    beginElement("Row");
    writeAttribute("Self", reference + "Row" + VKIDMLFormatHex(static_cast<int32_t>(index)));
    writeAttribute("Name", std::to_string(index));
    if (withInsets) writeInsets(this, resolved, nullptr);
    if (row.SingleRowHeight != 0) writeNumberAttribute("SingleRowHeight", row.SingleRowHeight);
    if (row.MinimumHeight != 0) writeNumberAttribute("MinimumHeight", row.MinimumHeight);
    if (row.AutoGrow != -1) writeBoolAttribute("AutoGrow", row.AutoGrow);
    if (row.KeepWithNextRow != -1) writeBoolAttribute("KeepWithNextRow", row.KeepWithNextRow);
    if (row.StartRow != -1)
      writeEnumAttribute("StartRow", vkIDMLEnumTable::kStartParagraph,
                         row.StartRow > 0 ? row.StartRow - 1 : 0);
    closeTag(true);
  }
  const auto *columns = reinterpret_cast<const VKTableColumnRec *>(
      record.columns ? record.columns->bytes() : nullptr);
  const int64_t columnCount =
      std::min<int64_t>(record.ColumnCount, recordCount<VKTableColumnRec>(record.columns.get()));
  for (int64_t index = 0; index < columnCount; ++index) {
    indent(level + 1);
    beginElement("Column");
    writeAttribute("Self", reference + "Column" + VKIDMLFormatHex(static_cast<int32_t>(index)));
    writeAttribute("Name", std::to_string(index));
    if (withInsets) writeInsets(this, resolved, nullptr);
    writeNumberAttribute("SingleColumnWidth", columns[index].SingleColumnWidth);
    closeTag(true);
  }

  const int64_t cellCount =
      std::min<int64_t>(record.cellCount, recordCount<VKTableCellRec>(record.cells.get()));
  // A cell marked covered is not written. Not every reader marks the cells
  // a merged cell covers, so the grid places that the spans of the cells
  // written so far reach count as covered too.
  const int64_t gridColumns = std::max<int64_t>(record.ColumnCount, 0);
  std::vector<bool> covered(static_cast<size_t>(cellCount), false);
  for (int64_t index = 0; index < cellCount; ++index) {
    VKTableCellRec *cell = table->cellAt(static_cast<int32_t>(index));
    if (cell == nullptr || (cell->state & kVKCellCoveredBySpan) != 0) continue;
    const int64_t place = static_cast<int64_t>(cell->row) * gridColumns + cell->column;
    const bool onGrid =
        cell->row >= 0 && cell->column >= 0 && cell->column < gridColumns && place < cellCount;
    if (onGrid && covered[static_cast<size_t>(place)]) continue;
    const int32_t rowSpan = std::max(cell->RowSpan, 1);
    const int32_t columnSpan = std::max(cell->ColumnSpan, 1);
    for (int64_t row = 0; onGrid && row < rowSpan && place + row * gridColumns < cellCount; ++row) {
      for (int64_t column = 0; column < columnSpan && cell->column + column < gridColumns;
           ++column) {
        const int64_t spanned = place + row * gridColumns + column;
        if (spanned < cellCount) covered[static_cast<size_t>(spanned)] = true;
      }
    }
    VKTableCellRec resolvedCell = *cell;
    int32_t region = resolved.BodyRegionCellStyle;
    if (cell->row < record.HeaderRowCount) {
      if (!resolved.HeaderRegionSameAsBodyRegion) region = resolved.HeaderRegionCellStyle;
    } else if (cell->row >= record.rowCount - record.FooterRowCount) {
      if (!resolved.FooterRegionSameAsBodyRegion) region = resolved.FooterRegionCellStyle;
    } else if (cell->column == 0) {
      if (!resolved.LeftColumnRegionSameAsBodyRegion) region = resolved.LeftColumnRegionCellStyle;
    } else if (cell->column == record.ColumnCount - 1) {
      if (!resolved.RightColumnRegionSameAsBodyRegion) region = resolved.RightColumnRegionCellStyle;
    }
    int32_t cellStyle = 0;
    if (region > 0) VKApplyCellStyle(cellStyles, region, &resolvedCell.attributes);
    // A package's cell names its style; the InDesign reader gives its id.
    // "[None]" adds nothing.
    int32_t ownStyle = cell->AppliedCellStyle;
    if (ownStyle <= 0 && cellStyles != nullptr) {
      const VKStyle *named = valueWriter.styleNamed(cellStyles->record.styles.get(),
                                                    cell->appliedCellStyleName, "CellStyle/");
      if (named != nullptr && named->record.isRoot == 0) ownStyle = named->record.Self;
    }
    if (ownStyle > 0 && VKApplyCellStyle(cellStyles, ownStyle, &resolvedCell.attributes)) {
      cellStyle = ownStyle;
    }
    // The cell's own dictionary carries its local values only: what the
    // region and cell styles give stays with the styles.
    const VKBinaryDict *cellAttributes =
        cell->cellAttributes != nullptr ? cell->cellAttributes : cell->inheritedAttributes;
    VKReadCellAttributes(cellAttributes, &resolvedCell.attributes);

    // A graphic cell holds page items where a text cell holds text.
    const VKArray *cellItems = cell->pageItems;
    const bool graphicCell = cellItems != nullptr && cellItems->count() > 0;
    indent(level + 1);
    beginElement("Cell");
    writeAttribute("Self", reference + "i" + makeObjectRef(cell->Self, ""));
    writeAttribute("Name", std::to_string(cell->column) + ":" + std::to_string(cell->row));
    writeIntAttribute("RowSpan", rowSpan);
    writeIntAttribute("ColumnSpan", columnSpan);
    if (withInsets) {
      writeAttribute("CellType", graphicCell ? "GraphicTypeCell" : "TextTypeCell");
      writeInsets(this, resolvedCell.attributes, cellAttributes);
    }
    std::string styleName;
    if (cellStyle > 0)
      styleName = valueWriter.styleReferenceName(cellStyles->record.styles.get(), cellStyle,
                                                 kVKEscapeSet17);
    if (styleName.empty()) styleName = "$ID/[None]";
    writeAttribute("AppliedCellStyle", "CellStyle/" + styleName);
    writeIntAttribute("AppliedCellStylePriority", cell->AppliedCellStylePriority);
    valueWriter.writeSchemaAttributes(cellAttributes, VKIDMLSchemaElement(vkIDMLKind::kCell),
                                      false);
    closeTag(false);
    depth = level + 2;
    VKStory *cellStory = record.cellStory;
    if (graphicCell) {
      for (int64_t item = 0; item < cellItems->count(); ++item) {
        depth = level + 2;
        spreadWriter.writePageItem(dynamic_cast<VKPageItem *>(cellItems->objectAtIndex(item)));
      }
    } else if (cellStory != nullptr && cell->segments != nullptr) {
      writeStoryContents(cellStory, cell->segments);
    }
    // A tab owed at the end of a cell is not carried into the next one.
    if (cellStory != nullptr) cellStory->record.storyFlags &= ~kVKStoryPendingTab;
    indent(level + 1);
    endElement("Cell");
  }
  indent(level);
  endElement("Table");
  return 1;
}
