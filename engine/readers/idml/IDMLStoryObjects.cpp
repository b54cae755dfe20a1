// Objects inside a story's text: tables, notes, footnotes, endnotes,
// endnote ranges, page references, hyperlink text sources and destinations,
// text variable instances, XML elements; the merge of their texts behind the
// story's own text; the XML parts and the XMLElement wrappers; the link of a
// text frame to its story.

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFileTime.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/navigation/VKLinkAnnotations.h"
#include "engine/model/tables/VKCellAttributes.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySegment.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/model/text/VKTextVariable.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLElementReader.h"
#include "engine/readers/idml/IDMLReadErrors.h"
#include "engine/readers/idml/IDMLStoriesReader.h"

namespace vkReader {

namespace {

// Gives null both for a missing list and for an object of another type, so callers test a single
// pointer. The object stays owned by the list; code that takes it out of the list and goes on
// using it must retain it first, as carryFootnoteObjects does with tables.
template <typename T>
T *objectAt(const VKArray *array, int64_t index) {
  return array != nullptr ? dynamic_cast<T *>(array->objectAtIndex(index)) : nullptr;
}

// Makes the list on first use, so a story without such objects keeps a null slot, and code that
// walks these lists has to allow for null. The slot owns the list; the returned pointer is
// borrowed.
VKArray *madeList(VKRef<VKArray> *slot, int64_t capacity, int64_t growStep) {
  if (!*slot) *slot = VKRef<VKArray>::adopt(new VKArray(capacity, growStep));
  return slot->get();
}

// The zero-width marker that stands for page references and the ends of XML
// elements in story text.
constexpr char16_t kZeroWidthMarker = 0xEF11;
constexpr int32_t kCurrentPageReference = 1;
// Marks, in the clip flags of a cell being read, that the Cell element gave
// ClipContentToTextCell; the bit never reaches a placed cell.
constexpr uint8_t kOwnClipToTextCell = 0x80;

// An element name without the "/" of an empty element.
std::string elementNameOf(const std::string &name) {
  return !name.empty() && name.back() == '/' ? name.substr(0, name.size() - 1) : name;
}

// The merge methods join a sub-story's text together with its paragraph and character runs. A
// story that lacks one of the three is left out of the merge rather than joined in part.
bool hasTextAndRuns(const VKStory *story) {
  return story != nullptr && story->record.text && story->record.paragraphRuns &&
         story->record.characterRuns;
}

// Ends a sub-story's text: its lengths, then one paragraph return.
void closeSubStory(VKStory *sub) {
  const int32_t length = sub->record.text ? static_cast<int32_t>(sub->record.text->count()) : 0;
  // The lengths are taken before the return is added, so they leave it out while the text holds
  // it: five units of text give lengths of 5 and a text of 6 units. Callers store the length of a
  // note or footnote before this call for the same reason.
  sub->record.textLength = length;
  sub->record.textLengthWithEnd = length;
  IDMLStoriesReader::appendTextUnit(sub, kVKParagraphReturn);
}

// A cell's Name, "column:row" in decimal, as its grid place; false when the
// name is not of that form.
bool parseCellName(std::string_view name, int32_t *column, int32_t *row) {
  // The first colon splits the name, so "2:1" is column 2, row 1, while "1:2:3" fails because
  // "2:3" is not a number to its end.
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos) return false;
  auto number = [](std::string_view digits, int32_t *value) {
    const char *end = digits.data() + digits.size();
    // from_chars takes no leading space or plus sign and reports a number too large for 32 bits as
    // an error. It does take a minus sign, so "-1" parses and has to be refused by the test for a
    // negative value; trailing characters are caught by comparing stop with end.
    const auto [stop, error] = std::from_chars(digits.data(), end, *value);
    return !digits.empty() && error == std::errc() && stop == end && *value >= 0;
  };
  // With a name such as "3:x" the column is already written when the row fails, so the two outputs
  // count only when the result is true.
  return number(name.substr(0, colon), column) && number(name.substr(colon + 1), row);
}

// Where the Cell elements of a table go. A package leaves out the cells a
// merged cell covers, so the k-th Cell element is not grid place k: a cell
// goes to the place its Name gives while that place is empty, else to the
// next place that no cell fills or covers. The places a cell's spans cover
// are marked covered until a Cell element of their own fills them.
class CellPlacement {
 public:
  // The grid must be made before this object: filled_ gets one flag per cell record from the
  // table's cellCount. A negative count is treated as zero, which leaves the placement full from
  // the start.
  explicit CellPlacement(VKTable *table)
      : table_(table),
        filled_(static_cast<size_t>(std::max(table->record.cellCount, 0)), false),
        // A sound table covers each place at most once; overlapping spans of
        // a damaged one stop marking when that many places are spent.
        marksLeft_(std::max<int64_t>(table->record.cellCount, 0)) {}

  // Counts the cells put down, not the places closed to further cells. Covered places that no
  // element has filled therefore still leave room, and place falls back on them when nothing open
  // remains.
  bool full() const { return placed_ >= static_cast<int64_t>(filled_.size()); }

  // Moves what readCell read into its place; the read record keeps nothing.
  void place(VKTableCellRec *read) {
    const VKTableRec &fields = table_->record;
    const int64_t columns = fields.ColumnCount;
    const int64_t count = static_cast<int64_t>(filled_.size());
    int64_t index = -1;
    // A cell without a usable Name arrives with column and row at -1 and fails this test, as does
    // a name beyond the grid. Both then go to the next open place.
    if (read->column >= 0 && read->column < columns && read->row >= 0 &&
        read->row < fields.rowCount) {
      // In a table of 4 columns the name "2:1" gives 1 * 4 + 2 = 6; columns is 64 bits wide, so
      // the product is too. A covered place is accepted here and a filled one is not, so a second
      // cell of the same name moves on instead of overwriting the first.
      const int64_t named = read->row * columns + read->column;
      if (named < count && !filled_[static_cast<size_t>(named)]) index = named;
    }
    // With 3 columns, a first cell of ColumnSpan 2 fills place 0 and covers place 1, so a second
    // cell without a Name lands on place 2. The scan can resume where it stopped because a closed
    // place does not open again: filled flags are not reset, and a covered bit is cleared only on
    // a cell that has just been filled.
    if (index < 0) {
      while (nextOpen_ < count && !isOpen(nextOpen_)) ++nextOpen_;
      index = nextOpen_;
    }
    // With every open place taken, a covered one that no cell fills.
    while (index >= count && nextUnfilled_ < count) {
      if (!filled_[static_cast<size_t>(nextUnfilled_)]) index = nextUnfilled_;
      ++nextUnfilled_;
    }
    VKTableCellRec *cell = index < count ? table_->cellAt(static_cast<int32_t>(index)) : nullptr;
    // The read record owns its style name and attribute dictionary through plain pointers, so a
    // cell that finds no place has to release both here or they leak. Its text stays in the
    // sub-story, without a cell that points to it.
    if (cell == nullptr) {
      VKReleaseAndNull(&read->appliedCellStyleName);
      VKReleaseAndNull(&read->cellAttributes);
      return;
    }
    filled_[static_cast<size_t>(index)] = true;
    ++placed_;
    cell->textStart = read->textStart;
    cell->textLength = read->textLength;
    cell->RowSpan = read->RowSpan;
    cell->ColumnSpan = read->ColumnSpan;
    cell->AppliedCellStylePriority = read->AppliedCellStylePriority;
    // Ownership moves by pointer: the old name is released, the new one taken over, and the source
    // set to null so that one owner remains. The attribute dictionary below is handed over in the
    // same way.
    VKReleaseAndNull(&cell->appliedCellStyleName);
    cell->appliedCellStyleName = read->appliedCellStyleName;
    read->appliedCellStyleName = nullptr;
    // The record holds the table's defaults; the cell's own values go over
    // them, and its dictionary stays as read for the package writer.
    if ((read->attributes.clipFlags & kOwnClipToTextCell) != 0) {
      cell->attributes.clipFlags =
          static_cast<uint8_t>((cell->attributes.clipFlags & ~kVKClipContentToCell) |
                               (read->attributes.clipFlags & kVKClipContentToCell));
    }
    VKReadCellAttributes(read->cellAttributes, &cell->attributes);
    VKReleaseAndNull(&cell->cellAttributes);
    cell->cellAttributes = read->cellAttributes;
    read->cellAttributes = nullptr;
    // An element of its own makes the place a real cell even if a span had covered it.
    // mergeTableText skips cells with this bit when it shifts text starts, so leaving it set would
    // make this cell point to the wrong text after the merge.
    cell->state = static_cast<uint8_t>(cell->state & ~kVKCellCoveredBySpan);
    coverSpans(*cell, index);
  }

 private:
  bool isOpen(int64_t index) const {
    // Asks for a place that is neither filled nor covered. The index must lie within filled_,
    // which the scan in place checks before it calls this.
    return !filled_[static_cast<size_t>(index)] &&
           !(table_->cellAt(static_cast<int32_t>(index))->state & kVKCellCoveredBySpan);
  }

  // Marks the rectangle right of and below the cell. With 4 columns, a cell at column 1, row 0
  // that spans 2 rows and 2 columns walks places 1, 2, 5 and 6; place 1 is the cell itself, and
  // the other three get the covered bit unless they are already filled.
  void coverSpans(const VKTableCellRec &cell, int64_t index) {
    const int64_t columns = table_->record.ColumnCount;
    // The sum is made in 64 bits, so a huge span cannot wrap round, and it is then cut at the
    // table's edge: row 1 with a RowSpan of 2147483647 in a table of 5 rows ends at row 5. A span
    // below 1 counts as 1.
    const int64_t lastRow =
        std::min<int64_t>(int64_t{cell.row} + std::max(cell.RowSpan, 1), table_->record.rowCount);
    const int64_t lastColumn =
        std::min<int64_t>(int64_t{cell.column} + std::max(cell.ColumnSpan, 1), columns);
    // Every place a span walks over is charged, filled ones too: the spans
    // of a valid table tile it, so the walks of all its cells visit each
    // place once, while a file whose cells name places backwards with huge
    // spans would otherwise walk filled rectangles again and again.
    for (int64_t row = cell.row; row < lastRow; ++row) {
      for (int64_t column = cell.column; column < lastColumn; ++column) {
        // The cell's own place is charged as well, so even a cell without spans uses up one mark.
        // Once the marks are spent, later cells are still placed but cover nothing.
        if (marksLeft_-- <= 0) return;
        const int64_t place = row * columns + column;
        if (place == index || place >= static_cast<int64_t>(filled_.size()) ||
            filled_[static_cast<size_t>(place)])
          continue;
        VKTableCellRec *covered = table_->cellAt(static_cast<int32_t>(place));
        covered->state = static_cast<uint8_t>(covered->state | kVKCellCoveredBySpan);
      }
    }
  }

  // Borrowed. readTable holds the table in a reference declared before the placement, so the table
  // outlives it.
  VKTable *table_;
  // One flag per grid place, row by row, set when an element's cell is moved there. Places that
  // are merely covered stay false.
  std::vector<bool> filled_;
  int64_t marksLeft_;
  // Number of true flags in filled_, kept apart so that full need not count them.
  int64_t placed_ = 0;
  int64_t nextOpen_ = 0;
  // Scan position for the fallback to covered places. It moves forward only, which is enough
  // because a filled place stays filled; the place it picks is stepped over at once since it is
  // about to be filled.
  int64_t nextUnfilled_ = 0;
};

}  // namespace

// Adds a warning to the document's error list and lets the caller go on reading. The parameter
// text is the current part, followed by ": " and the reason when one is given; a null or empty
// reason leaves the part alone.
void IDMLStoriesReader::warnSkipped(const char *what) {
  std::string parameters = in_.currentPart();
  if (what != nullptr && *what != 0) parameters += std::string(": ") + what;
  VKAddDocumentError(in_.document(), kVKDocumentErrorRead, kVKDocumentErrorWarn,
                     kVKIDMLErrorSkippedElement, parameters.c_str());
}

// Puts a one-unit marker for the table into the story and reads the text of its cells into a
// sub-story. The grid is made at the first Row, Column or Cell, when the counts are known, and
// cells are then placed one by one. Later mergeInlineStories finds the table through its marker
// and mergeTableText moves the cell text behind the story's own.
int32_t IDMLStoriesReader::readTable(VKStory *story) {
  VKStoryRec &record = story->record;
  VKArray *tables = madeList(&record.tables, 8, 4);
  auto table = VKRef<VKTable>::adopt(new VKTable());
  VKTableRec &fields = table->record;
  fields.tableKey = kVKTableKeyTag + static_cast<int32_t>(tables->count());
  // Taken before the marker unit is added, so it is the index of that unit. mergeInlineStories
  // pairs the inline marker with the table by comparing this position, so the two must stay equal;
  // notes and footnotes rely on the same rule.
  fields.anchorPosition = textLength(story);
  fields.anchorValue = fields.anchorPosition + 1;
  tables->addObject(table.get());
  addInlineMarker(story, fields.tableKey, IDMLStoriesReader::kInlineTable, fields.anchorPosition);
  appendTextUnit(story, kVKTableMarker);

  // readerObject owns the sub-story and cellStory is a plain pointer to the same object.
  // mergeTableText takes the equality of the two as the sign that the text is still to be merged.
  VKStory *sub = newStory(record.Self);
  fields.readerObject = VKRef<VKObject>::adopt(sub);
  fields.cellStory = sub;
  VKInitCellAttribs(in_.documentData(), &fields.defaults);

  // "u", the story id in lower-case hexadecimal and "i" lead a table's Self.
  char selfPrefix[16];
  // The longest prefix is "u", 8 hexadecimal digits, "i" and the closing null, 11 characters, so
  // the buffer of 16 holds it. The cast keeps a negative id from being printed with a sign.
  std::snprintf(selfPrefix, sizeof selfPrefix, "u%" PRIx32 "i", static_cast<uint32_t>(record.Self));
  const VKIDMLReadLimits limits = in_.readLimits();
  // Set at the first attempt, whether it succeeds or not, so the grid is tried once. From then on
  // the count attributes are ignored, and the end of this method can tell whether the row count is
  // still to be summed.
  bool gridTried = false;
  // Limits a table to one warning from the size check and skipBeyond together, however many excess
  // elements it holds.
  bool warned = false;
  int32_t rowsRead = 0;
  int32_t columnsRead = 0;
  std::optional<CellPlacement> placement;
  auto makeGrid = [&] {
    if (gridTried) return;
    gridTried = true;
    // Summed in 64 bits because three large 32-bit counts could overflow before the limit is
    // tested.
    const int64_t rows =
        int64_t{fields.HeaderRowCount} + fields.BodyRowCount + fields.FooterRowCount;
    const int64_t columns = fields.ColumnCount;
    // The order matters: signs and single limits are tested first, so the product is formed only
    // from two values that are not negative and already capped. The signs are tested per count
    // because a negative one could hide in a sum that looks fine.
    const bool fits = fields.HeaderRowCount >= 0 && fields.BodyRowCount >= 0 &&
                      fields.FooterRowCount >= 0 && columns >= 0 && rows <= limits.tableRows &&
                      columns <= limits.tableColumns && rows * columns <= limits.tableCells;
    if (!fits) {
      warnSkipped("table size limit");
      warned = true;
      return;
    }
    // A failed grid leaves placement empty, so the cells that follow are passed over by skipBeyond
    // instead of being placed.
    if (VKMakeTableGrid(table.get()) != 0) return;
    placement.emplace(table.get());
    // The cells take the defaults as they stand at the first Row, Column or Cell. The table's
    // insets and clip flags therefore have to be read before its children to reach the cells.
    const VKCellAttributes defaults = fields.defaults;
    for (int32_t index = 0; index < fields.cellCount; ++index) {
      VKTableCellRec *cell = table->cellAt(index);
      cell->Self = index;
      cell->state = kVKCellCreated;
      // Places run row by row: with 3 columns, index 7 is column 1, row 2. The test for zero
      // columns guards the division.
      cell->column = fields.ColumnCount > 0 ? index % fields.ColumnCount : 0;
      cell->row = fields.ColumnCount > 0 ? index / fields.ColumnCount : 0;
      cell->attributes = defaults;
      cell->attributes.cellTypeIsText = 0;
    }
  };
  // A Row, Column or Cell beyond the table's counts, or any of them in a
  // table whose grid was refused by the size limits, is passed over with a
  // warning instead of ending the package read with -1: a damaged table then
  // costs only its excess cells, not every story and spread after it. The
  // counts are fixed once the grid is made, so a later count attribute
  // cannot move the records under the cells already read.
  auto skipBeyond = [&]() -> int32_t {
    if (!warned) {
      warnSkipped("row, column or cell beyond the table's size");
      warned = true;
    }
    return IDMLElementReader::kItemNotHandled;
  };
  const int32_t status =
      in_.readElementItems("Table", [&](const std::string &rawName, bool isChild) -> int32_t {
        if (isChild) {
          const std::string name = !rawName.empty() && rawName.back() == '/'
                                       ? rawName.substr(0, rawName.size() - 1)
                                       : rawName;
          if (name == "Properties") return in_.readPropertiesBlock("Table", nullptr);
          if (name != "Row" && name != "Column" && name != "Cell")
            return IDMLElementReader::kItemNotHandled;
          makeGrid();
          if (name == "Row") {
            // Rows carry no place of their own, so the k-th Row element fills record k; columns
            // work the same way. The bound is tested before the child is opened, and the counter
            // moves on when the record is handed to readRow.
            if (!fields.rows || rowsRead >= fields.rowCount) return skipBeyond();
            auto *rows = reinterpret_cast<VKTableRowRec *>(fields.rows->bytes());
            return in_.readNamedChild([&] { return readRow(&rows[rowsRead++]); });
          }
          if (name == "Column") {
            if (!fields.columns || columnsRead >= fields.ColumnCount) return skipBeyond();
            auto *columns = reinterpret_cast<VKTableColumnRec *>(fields.columns->bytes());
            return in_.readNamedChild([&] { return readColumn(&columns[columnsRead++]); });
          }
          if (!fields.cells || !placement || placement->full()) return skipBeyond();
          return in_.readNamedChild([&] {
            // The cell is read into a temporary record because its Name, which decides the place,
            // is one of its attributes. The -1 values mean that no Name was given.
            VKTableCellRec read{};
            read.column = read.row = -1;
            const int32_t result = readCell(sub, &read);
            // Called even when readCell failed: place takes over or releases what the record owns,
            // so nothing leaks on an error. The status of the read is still returned.
            placement->place(&read);
            return result;
          });
        }
        const std::string &name = rawName;
        VKCellAttributes &defaults = fields.defaults;
        if (name == "Self") {
          // With a story id of 0x1a2 the prefix is "u1a2i", and a Self of "u1a2i3f" is cut to "3f"
          // before it is read as an id. A Self without this prefix is read whole.
          if (in_.tokenText().compare(0, std::strlen(selfPrefix), selfPrefix) == 0)
            in_.setToken(in_.tokenText().c_str() + std::strlen(selfPrefix));
          fields.Self = in_.tokenAsObjectID(nullptr);
        } else if (name == "HeaderRowCount") {
          if (!gridTried) fields.HeaderRowCount = in_.tokenAsInt();
        } else if (name == "BodyRowCount") {
          if (!gridTried) fields.BodyRowCount = in_.tokenAsInt();
        } else if (name == "FooterRowCount") {
          if (!gridTried) fields.FooterRowCount = in_.tokenAsInt();
        } else if (name == "ColumnCount") {
          if (!gridTried) fields.ColumnCount = in_.tokenAsInt();
        } else if (name == "AppliedTableStyle") {
          fields.AppliedTableStyle = VKRef<VKString>::adopt(in_.tokenAsString("TableStyle"));
        } else if (name == "TableDirection") {
          fields.TableDirection = in_.tokenText() == "RightToLeftDirection" ? 1 : 0;
        } else if (name == "TextTopInset") {
          defaults.TopInset = in_.tokenAsDouble();
        } else if (name == "TextLeftInset") {
          defaults.LeftInset = in_.tokenAsDouble();
        } else if (name == "TextBottomInset") {
          defaults.BottomInset = in_.tokenAsDouble();
        } else if (name == "TextRightInset") {
          defaults.RightInset = in_.tokenAsDouble();
        } else if (name == "GraphicTopInset") {
          defaults.GraphicTopInset = in_.tokenAsDouble();
        } else if (name == "GraphicLeftInset") {
          defaults.GraphicLeftInset = in_.tokenAsDouble();
        } else if (name == "GraphicBottomInset") {
          defaults.GraphicBottomInset = in_.tokenAsDouble();
        } else if (name == "GraphicRightInset") {
          defaults.GraphicRightInset = in_.tokenAsDouble();
        } else if (name == "ClipContentToTextCell" || name == "ClipContentToGraphicCell") {
          const uint8_t bit =
              name == "ClipContentToTextCell" ? kVKClipContentToCell : kVKClipContentToGraphicCell;
          defaults.clipFlags = in_.tokenIsTrue() ? static_cast<uint8_t>(defaults.clipFlags | bit)
                                                 : static_cast<uint8_t>(defaults.clipFlags & ~bit);
        } else if (name == "CellType") {
          defaults.cellTypeIsText = in_.tokenText() == "TextTypeCell" ? 1 : 0;
        }
        return 0;
      });
  if (!gridTried) {
    // A table without rows, columns or cells still gets its counts.
    fields.rowCount = fields.HeaderRowCount + fields.BodyRowCount + fields.FooterRowCount;
  }
  // Each cell ended its own paragraph; the table's text adds no return.
  sub->record.textLength = textLength(sub);
  sub->record.textLengthWithEnd = sub->record.textLength;
  fields.textLength = sub->record.textLength;
  return status;
}

// Row attributes go straight into the grid's record. The three fields set to -1 below keep "not
// given" apart from false, which is stored as 0.
int32_t IDMLStoriesReader::readRow(VKTableRowRec *row) {
  if (row == nullptr) return -1;
  row->KeepWithNextRow = -1;
  row->StartRow = -1;
  row->AutoGrow = -1;
  return in_.readElementItems("Row", [&](const std::string &name, bool isChild) -> int32_t {
    if (isChild) return in_.readPropertiesBlock("Row", nullptr);
    if (name == "SingleRowHeight")
      row->SingleRowHeight = in_.tokenAsDouble();
    else if (name == "MinimumHeight")
      row->MinimumHeight = in_.tokenAsDouble();
    else if (name == "MaximumHeight")
      row->MaximumHeight = in_.tokenAsDouble();
    else if (name == "KeepWithNextRow")
      row->KeepWithNextRow = in_.tokenIsTrue() ? 1 : 0;
    else if (name == "AutoGrow")
      row->AutoGrow = in_.tokenIsTrue() ? 1 : 0;
    else if (name == "StartRow")
      row->StartRow = designmap::indexIn(
          in_.tokenText(),
          {"Anywhere", "NextColumn", "NextFrame", "NextPage", "NextOddPage", "NextEvenPage"});
    return 0;
  });
}

int32_t IDMLStoriesReader::readColumn(VKTableColumnRec *column) {
  if (column == nullptr) return -1;
  return in_.readElementItems("Column", [&](const std::string &name, bool isChild) -> int32_t {
    if (isChild) return in_.readPropertiesBlock("Column", nullptr);
    if (name == "SingleColumnWidth") column->SingleColumnWidth = in_.tokenAsDouble();
    return 0;
  });
}

// Appends the cell's paragraphs to the text shared by the cells of the table and notes where they
// lie. If the shared text starts empty and the cells hold "ab" and "c", the first has start 0 and
// length 2, its return is unit 2, and the second has start 3 and length 1. The starts count from
// the sub-story until mergeTableText shifts them.
int32_t IDMLStoriesReader::readCell(VKStory *sub, VKTableCellRec *cell) {
  if (sub == nullptr || cell == nullptr) return -1;
  const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed("Cell");
  cell->textStart = textLength(sub);
  const int32_t status =
      in_.readElementItems("Cell", [&](const std::string &rawName, bool isChild) -> int32_t {
        if (isChild) {
          if (rawName == "Properties") return in_.readPropertiesBlock("Cell", nullptr);
          if (rawName == "ParagraphStyleRange") return readParagraphStyleRange(sub);
          return IDMLElementReader::kItemNotHandled;
        }
        // The model keeps the spans as counts of rows and columns, at least 1.
        if (rawName == "RowSpan") {
          cell->RowSpan = std::max(in_.tokenAsInt(), 1);
        } else if (rawName == "ColumnSpan") {
          cell->ColumnSpan = std::max(in_.tokenAsInt(), 1);
        } else if (rawName == "Name") {
          // Read into locals first, since parseCellName may write the column and then fail on the
          // row. The cell keeps -1 for both unless the whole name parses.
          int32_t column = 0;
          int32_t row = 0;
          if (parseCellName(in_.tokenText(), &column, &row)) {
            cell->column = column;
            cell->row = row;
          }
        } else if (rawName == "AppliedCellStyle") {
          // The record owns this string through a plain pointer, so a repeated attribute must
          // release the earlier value before it is replaced.
          VKReleaseAndNull(&cell->appliedCellStyleName);
          cell->appliedCellStyleName = in_.tokenAsString(nullptr);
        } else if (rawName == "AppliedCellStylePriority") {
          cell->AppliedCellStylePriority = in_.tokenAsInt();
        } else if (rawName == "ClipContentToTextCell") {
          // Its schema row has no attribute of its own: the flag goes to the
          // record, marked as given so that an unset one keeps the table's.
          const uint8_t own = in_.tokenIsTrue() ? kVKClipContentToCell : 0;
          cell->attributes.clipFlags = static_cast<uint8_t>(kOwnClipToTextCell | own);
        } else if (const VKIDMLSchemaEntry *entry =
                       VKIDMLSchemaEntryByName(entries, rawName.c_str());
                   entry != nullptr && entry->key > 0 &&
                   (entry->flags & kVKIDMLFlagNotWrittenGenerically) == 0) {
          // The cell keeps its own insets, fills, strokes and text placement,
          // only those the source gives, so that the page draws them and a
          // package written from the cell keeps them without gaining local
          // values the source left to its styles.
          if (cell->cellAttributes == nullptr) cell->cellAttributes = new VKBinaryDict();
          in_.setAttributeFromToken(cell->cellAttributes, entry, nullptr);
        }
        return 0;
      });
  // Measured before the return is appended, so a cell's length leaves out its closing return, and
  // an empty cell has length 0 yet still adds one unit to the shared text.
  cell->textLength = textLength(sub) - cell->textStart;
  sub->record.textLength = textLength(sub);
  sub->record.textLengthWithEnd = sub->record.textLength;
  appendTextUnit(sub, kVKParagraphReturn);
  return status;
}

// Leaves a marker unit in the story and reads the note's paragraphs into a story of its own, which
// the note owns. The key is numbered from 0 by the count before the note is added, and the
// position is that of the marker unit, by which mergeInlineStories finds the note again.
int32_t IDMLStoriesReader::readNote(VKStory *story) {
  VKArray *notes = madeList(&story->record.notes, 8, 4);
  auto note = VKRef<VKNote>::adopt(new VKNote());
  VKNoteRec &fields = note->record;
  fields.key = kVKNoteKeyTag + static_cast<int32_t>(notes->count());
  fields.anchorPosition = textLength(story);
  notes->addObject(note.get());
  addInlineMarker(story, fields.key, IDMLStoriesReader::kInlineNote, fields.anchorPosition);
  appendTextUnit(story, kVKNoteMarker);
  VKStory *sub = newStory(story->record.Self);
  fields.story = VKRef<VKStory>::adopt(sub);
  const int32_t status =
      in_.readElementItems("Note", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) {
          if (name == "ParagraphStyleRange") return readParagraphStyleRange(sub);
          if (name == "Properties") return in_.readPropertiesBlock("Note", nullptr);
          return IDMLElementReader::kItemNotHandled;
        }
        if (name == "Collapsed") {
          fields.Collapsed = in_.tokenIsTrue() ? 1 : 0;
        } else if (name == "CreationDate" || name == "ModificationDate") {
          const uint64_t date =
              VKFileTimeFromISO8601(in_.tokenText().c_str(), in_.tokenText().size() >= 20);
          (name == "CreationDate" ? fields.CreationDate : fields.ModificationDate) = date;
        } else if (name == "UserName") {
          fields.UserName = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        }
        return 0;
      });
  // The two values are the start and end of the note's text within its own story.
  // mergeInlineStories adds the same offset to both: a text of 5 units merged at 100 gives 100 and
  // 105, so after the merge textLength is an end position rather than a length.
  fields.readValue = 0;
  fields.textLength = textLength(sub);
  closeSubStory(sub);
  return status;
}

int32_t IDMLStoriesReader::readFootnote(VKStory *story) {
  VKArray *footnotes = madeList(&story->record.footnotes, 8, 4);
  auto footnote = VKRef<VKFootnote>::adopt(new VKFootnote());
  VKFootnoteRec &fields = footnote->record;
  fields.key = kVKFootnoteKeyTag + static_cast<int32_t>(footnotes->count());
  fields.anchorPosition = textLength(story);
  footnotes->addObject(footnote.get());
  // Taken after the footnote is in the list, so the numbers start at 1 while the keys count from
  // 0. It follows the order in which the story's footnotes are read.
  fields.number = static_cast<int32_t>(footnotes->count());
  addInlineMarker(story, fields.key, IDMLStoriesReader::kInlineFootnote, fields.anchorPosition);
  appendTextUnit(story, kVKFootnoteMarker);
  VKStory *sub = newStory(story->record.Self);
  fields.story = VKRef<VKStory>::adopt(sub);
  // The last argument names the attribute list to check against, which differs from the element's
  // own name here, much as the endnote elements borrow the "Endnote" list.
  const int32_t status = in_.readElementItems(
      "Footnote",
      [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) {
          if (name == "ParagraphStyleRange") return readParagraphStyleRange(sub);
          if (name == "Properties") return in_.readPropertiesBlock("Footnote", nullptr);
          return IDMLElementReader::kItemNotHandled;
        }
        return 0;  // no Footnote attribute is kept
      },
      "FootnoteOption");
  // Start and end of the text within the footnote's own story, without the return that
  // closeSubStory adds. The merge shifts both by the place where the text lands in the main story.
  fields.values[0] = 0;
  fields.values[1] = textLength(sub);
  closeSubStory(sub);
  return status;
}

// Shared by the two endnote elements that hold no text of their own: each leaves a marker unit and
// an endnote record. The inline marker is entered with the text position before the attributes are
// read, so an attribute that replaces anchorPosition afterwards does not move the marker.
int32_t IDMLStoriesReader::readEndnoteElement(VKStory *story, const char *elementName,
                                              bool keepValues) {
  VKArray *endnotes = madeList(&story->record.endnotes, 8, 4);
  auto endnote = VKRef<VKEndnote>::adopt(new VKEndnote());
  VKEndnoteRec &fields = endnote->record;
  fields.key = kVKEndnoteKeyTag + static_cast<int32_t>(endnotes->count());
  fields.anchorPosition = textLength(story);
  endnotes->addObject(endnote.get());
  addInlineMarker(story, fields.key, IDMLStoriesReader::kInlineEndnote, fields.anchorPosition);
  // Endnotes use the same marker unit as footnotes. The kind and key of the inline marker tell the
  // two apart, not the character in the text.
  appendTextUnit(story, kVKFootnoteMarker);
  // Both elements' attributes are checked against the Endnote list.
  const int32_t status = in_.readElementItems(
      elementName,
      [&](const std::string &name, bool isChild) -> int32_t {
        // Children are refused in both modes. Without keepValues the attributes are still
        // accepted, with a result of 0, but nothing is stored from them.
        if (isChild || !keepValues) return isChild ? IDMLElementReader::kItemNotHandled : 0;
        if (name == "EndnoteAnchor")
          fields.anchorPosition = in_.tokenAsObjectID(nullptr);
        else if (name == "EndnoteTextRange")
          fields.EndnoteTextRange = in_.tokenAsObjectID(nullptr);
        else if (name == "StoryOffset")
          fields.anchorPosition = in_.tokenAsInt();
        return 0;
      },
      "Endnote");
  fields.readValue = 0;
  fields.textLength = textLength(story);
  // A missing "=" ends the element without failing the story.
  return status == -3 && in_.failureStatus() == 0 ? 0 : status;
}

int32_t IDMLStoriesReader::readEndnoteAnchor(VKStory *story) {
  return readEndnoteElement(story, "EndnoteAnchor", true);
}

int32_t IDMLStoriesReader::readEndnoteRange(VKStory *story) {
  return readEndnoteElement(story, "EndnoteRange", false);
}

int32_t IDMLStoriesReader::readEndnote(VKStory *story) {
  VKArray *endnotes = madeList(&story->record.endnotes, 8, 4);
  auto endnote = VKRef<VKEndnote>::adopt(new VKEndnote());
  VKEndnoteRec &fields = endnote->record;
  fields.key = kVKEndnoteKeyTag + static_cast<int32_t>(endnotes->count());
  fields.anchorPosition = textLength(story);
  endnotes->addObject(endnote.get());
  addInlineMarker(story, fields.key, IDMLStoriesReader::kInlineEndnote, fields.anchorPosition);
  appendTextUnit(story, kVKFootnoteMarker);
  const int32_t status =
      in_.readElementItems("Endnote", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) {
          return elementNameOf(name) == "Properties" ? in_.readPropertiesBlock("Endnote", nullptr)
                                                     : IDMLElementReader::kItemNotHandled;
        }
        if (name == "Self")
          fields.value = in_.tokenAsObjectID(nullptr);
        else if (name == "EndnoteTextRange")
          fields.EndnoteTextRange = in_.tokenAsObjectID(nullptr);
        return 0;
      });
  fields.textLength = textLength(story);
  return status;
}

// Wraps the text its children add to the story: if the story holds 10 units before and 14 after,
// the range runs from 10 up to but not including 14. No marker unit is added. The child handler
// comes from the caller, so the text inside is read as it would be without the wrapper.
int32_t IDMLStoriesReader::readEndnoteTextRange(VKStory *story, const ChildHandler &children) {
  auto marker = VKRef<VKTextMarker>::adopt(new VKTextMarker());
  VKTextMarkerRec &fields = marker->record;
  fields.kind = kVKTextMarkerEndnoteRange;
  fields.code = kVKTextMarkerRangeStart;
  fields.position = fields.rangeStart = textLength(story);
  const int32_t status =
      in_.readElementItems("EndnoteRange", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) {
          if (elementNameOf(name) == "Properties")
            return in_.readPropertiesBlock("EndnoteRange", nullptr);
          return children(name);
        }
        if (name == "Self")
          fields.Self = in_.tokenAsObjectID(nullptr);
        else if (name == "SourceEndnote")
          fields.SourceEndnote = in_.tokenAsObjectID(nullptr);
        return 0;
      });
  fields.rangeEnd = textLength(story);
  // A range without text has nothing to wrap in the story's segments.
  if (story->record.text && fields.rangeEnd > fields.rangeStart)
    madeList(&story->record.textMarkers, 8, 64)->addObject(marker.get());
  return status;
}

// Finds the topic whose first text has the current token as its Self and returns the topic's
// numeric key, or 0 when none matches. The indexes must have been read before the stories for a
// match to be possible.
int32_t IDMLStoriesReader::topicKeyForToken() const {
  const VKBinaryDict *indexes = in_.documentData()->indexTopics;
  for (int64_t at = 0; indexes != nullptr && at < indexes->count(); ++at) {
    const auto *index = dynamic_cast<const VKTopicIndex *>(indexes->objectAtIndex(at));
    const VKArray *topics = index != nullptr ? index->record.topics.get() : nullptr;
    for (int64_t position = 0; topics != nullptr && position < topics->count(); ++position) {
      const auto *topic = objectAt<VKTopic>(topics, position);
      const auto *text =
          topic != nullptr ? objectAt<VKTopicStr>(topic->record.texts.get(), 0) : nullptr;
      if (text != nullptr && text->record.Self && in_.tokenText() == text->record.Self->cString())
        return topic->record.Self;
    }
  }
  return 0;
}

int32_t IDMLStoriesReader::readPageReference(VKStory *story) {
  auto reference = VKRef<VKTextIndexAnchor>::adopt(new VKTextIndexAnchor());
  VKTextIndexAnchorRec &fields = reference->record;
  fields.anchorPosition = textLength(story);
  // Stands when the element gives no PageReferenceType; the attribute overwrites it.
  fields.PageReferenceType = kCurrentPageReference;
  VKDocumentDataRec *data = in_.documentData();
  const int32_t status =
      in_.readElementItems("PageReference", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) {
          if (elementNameOf(name) != "Properties") return IDMLElementReader::kItemNotHandled;
          return in_.readPropertiesBlock("PageReference", [&](VKBinaryDict *block) {
            VKRef<VKString> limit =
                VKRef<VKString>::adopt(designmap::propertyValue(block, "PageReferenceLimit"));
            if (!limit || limit->cString() == nullptr) return;
            const std::string text = limit->cString();
            // The limit is either a paragraph style or a number. appliedStyleNumber is not given
            // the text and works from the reader's token, so the text is put there first. For
            // other text strtol reads the leading digits and gives 0 when there are none.
            if (text.rfind("ParagraphStyle/", 0) == 0) {
              in_.setToken(text);
              fields.limitStyle = appliedStyleNumber(data->paragraphStyleGroup, "ParagraphStyle");
            } else {
              fields.limitCount = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
            }
          });
        }
        if (name == "Self") {
          fields.Self = in_.tokenAsObjectID(nullptr);
        } else if (name == "PageReferenceType") {
          fields.PageReferenceType = in_.tokenAsEnum(vkIDMLEnumTable::kPageReferenceType);
        } else if (name == "ReferencedTopic") {
          fields.topic = topicKeyForToken();
        } else if (name == "PageNumberStyleOverride") {
          fields.PageNumberStyleOverride =
              appliedStyleNumber(data->characterStyleGroup, "CharacterStyle");
        }
        return 0;
      });
  // Nothing before this adds text to the story, so anchorPosition, taken at the start, is the
  // index of this unit.
  appendTextUnit(story, kZeroWidthMarker);
  madeList(&story->record.pageReferences, 8, 8)->addObject(reference.get());
  return status;
}

// Reads a tagged stretch inside a line of text, with a zero-width unit before it and, if it is not
// empty, one after it. The caller's handler reads the content. If the content turns out to contain
// a break, the element is given up at the end and its text is kept.
int32_t IDMLStoriesReader::readInlineXMLElement(VKStory *story, const ChildHandler &children) {
  auto element = VKRef<VKInlineXMLElement>::adopt(new VKInlineXMLElement());
  VKInlineXMLElementRec &fields = element->record;
  fields.start = textLength(story);
  // Kept ahead of the elements inside it: the list stays in start order.
  VKArray *elements = madeList(&story->record.xmlElements, 4, 8);
  elements->addObject(element.get());
  appendTextUnit(story, kZeroWidthMarker);
  ChildHandler inner = [&](const std::string &rawName) -> int32_t {
    const std::string name = elementNameOf(rawName);
    if (name == "Properties") return in_.readPropertiesBlock("XMLElement", nullptr);
    if (name != "XMLAttribute") return children(rawName);
    return in_.readNamedChild([&] {
      VKRef<VKString> parts[3];
      const int32_t status = in_.readElementItems(
          "XMLAttribute", [&](const std::string &item, bool isChild) -> int32_t {
            if (isChild) return IDMLElementReader::kItemNotHandled;
            if (item == "Self") parts[0] = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
            if (item == "Name") parts[1] = VKRef<VKString>::adopt(in_.tokenAsPlainString(11));
            if (item == "Value") parts[2] = VKRef<VKString>::adopt(in_.tokenAsPlainString(11));
            return 0;
          });
      // Attributes are stored flat as Self, Name, Value, so attribute k starts at 3 * k and two
      // attributes make six strings. One without a Name is dropped whole, and a missing Self or
      // Value becomes an empty string to keep the step of three.
      if (parts[1]) {
        if (!fields.attributes) fields.attributes = VKRef<VKArray>::adopt(new VKArray());
        for (VKRef<VKString> &part : parts) {
          if (!part) part = VKRef<VKString>::adopt(new VKString(""));
          fields.attributes->addObject(part.get());
        }
      }
      return status;
    });
  };
  const int32_t status =
      in_.readElementItems("XMLElement", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) return inner(name);
        if (name == "Self") fields.Self = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        if (name == "MarkupTag")
          fields.MarkupTag = VKRef<VKString>::adopt(in_.tokenAsStringWithFlags("XMLTag", 11));
        return 0;
      });
  const int32_t end = textLength(story);
  // Fetched after all children are read, since text appended by them may move the buffer. For the
  // same reason the pointer is not used after the end marker is appended.
  auto *units =
      story->record.text ? reinterpret_cast<char16_t *>(story->record.text->bytes()) : nullptr;
  // Counts as crossing as well when there is no text or when the start marker did not make it into
  // the text. The scan starts one unit later because the start holds the element's own marker.
  bool crossing = units == nullptr || fields.start >= end;
  for (int32_t position = fields.start + 1; !crossing && position < end; ++position) {
    const char16_t unit = units[position];
    crossing = unit == kVKParagraphReturn || unit == 0x2029 || unit == 11 || unit == 12;
  }
  // Overwriting the marker keeps the text length, so positions that the objects inside recorded
  // while they were read still hold. Taking the unit out would shift them by one.
  if (crossing) {
    // Written as a range element it would cut through the story's ranges:
    // its text stays, its start marker becomes a skipped character.
    if (units != nullptr && fields.start < end) units[fields.start] = kVKPlaceholderUnit;
    elements->removeObject(element.get());
    return status;
  }
  // The end is the index of the closing marker. With the start at 20 and three units of content,
  // the text is 24 units long, so end is 24 and the marker goes there. An empty element keeps end
  // equal to start and gets no second marker.
  fields.end = fields.start;
  if (end > fields.start + 1) {
    fields.end = end;
    appendTextUnit(story, kZeroWidthMarker);
  }
  return status;
}

// Reads the linked text into the story as usual and then fills in the source record that the
// document already holds for it. The sources must therefore have been read before the story; when
// none matches, the text stays but no link range is recorded.
int32_t IDMLStoriesReader::readHyperlinkTextSource(VKStory *story, const ChildHandler &children) {
  const int32_t start = textLength(story);
  int32_t self = 0;
  VKRef<VKString> name;
  const int32_t status = in_.readElementItems(
      "HyperlinkTextSource", [&](const std::string &itemName, bool isChild) -> int32_t {
        if (isChild) return children(itemName);
        if (itemName == "Self")
          self = in_.tokenAsObjectID(nullptr);
        else if (itemName == "Name")
          name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        return 0;
      });
  VKArray *sources = in_.documentData()->hyperlinkSources;
  const int64_t count = sources != nullptr ? sources->count() : 0;
  for (int64_t index = 0; index < count; ++index) {
    auto *source = objectAt<VKHyperlinkSource>(sources, index);
    // The first source with the same id is used and ends the search. Its end is exclusive, so text
    // from 12 up to 17 has length 5.
    if (source == nullptr || source->record.Source != self) continue;
    VKHyperlinkSourceRec &fields = source->record;
    fields.sourceStory = story->record.Self;
    fields.storyValue = story->record.value;
    fields.Name = name;
    fields.start = start;
    fields.end = textLength(story);
    fields.length = fields.end - fields.start;
    VKStoryRec &record = story->record;
    if (!record.hyperlinkSourceRanges) {
      record.hyperlinkSourceRanges =
          VKRef<VKData>::adopt(new VKData(sizeof(int32_t), 0, 64, 64, false));
    }
    // The entry is the source's index in the document's list, not a text position, so reordering
    // that list later would make it point to another source.
    if (auto *slot =
            static_cast<int32_t *>(record.hyperlinkSourceRanges->appendElements(1, false))) {
      *slot = static_cast<int32_t>(index);
    }
    break;
  }
  return status;
}

// Records a place in the text without adding a unit to it, so the position is that of the next
// unit to be read. The key is formed after the anchor is in the list, so the first one is the base
// plus 1.
int32_t IDMLStoriesReader::readHyperlinkTextDestination(VKStory *story) {
  VKArray *anchors = madeList(&story->record.hyperlinkTextAnchors, 8, 8);
  auto anchor = VKRef<VKHyperlinkAnchor>::adopt(new VKHyperlinkAnchor());
  anchors->addObject(anchor.get());
  anchor->record.key = kVKHyperlinkAnchorKeyBase + static_cast<int32_t>(anchors->count());
  anchor->record.anchorPosition = textLength(story);
  return in_.readElementItems(
      "HyperlinkTextDestination", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) return IDMLElementReader::kItemNotHandled;
        if (name == "Self") anchor->record.Self = in_.tokenAsObjectID("HyperlinkTextDestination/");
        return 0;
      });
}

int32_t IDMLStoriesReader::readTextVariableInstance(VKStory *story) {
  VKBinaryDict *variables = in_.documentData()->textVariables;
  if (variables == nullptr) {
    // Passed over with a warning rather than ending the package read with
    // -1: one stray instance would otherwise cost every story and spread
    // still to be read.
    warnSkipped("text variable instance without text variables");
    // An empty element has no content or end tag to skip. Clearing the flag and reading the rest
    // of the tag leaves the reader behind the element, as skipElement is used to do for one with
    // content.
    if (in_.emptyElement()) {
      in_.setEmptyElement(false);
      in_.readToken(IDMLElementReader::kTokenName);  // the ">" of "/>"
      return in_.failureStatus();
    }
    return in_.skipElement();
  }
  VKArray *instances = madeList(&story->record.textVariableInstances, 8, 4);
  auto instance = VKRef<VKCalcTextVariable>::adopt(new VKCalcTextVariable());
  VKCalcTextVariableRec &fields = instance->record;
  fields.textPosition = textLength(story);
  instances->addObject(instance.get());
  appendTextUnit(story, kVKTextVariableMarker);
  return in_.readElementItems(
      "TextVariableInstance", [&](const std::string &name, bool isChild) -> int32_t {
        if (isChild) return IDMLElementReader::kItemNotHandled;
        if (name == "Self") {
          fields.Self = in_.tokenAsObjectID(nullptr);
        } else if (name == "Name") {
          const auto wanted = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
          // The instance is tied to its variable by name, and the first variable of that name
          // wins. The index is a position in the document's variable list; if no name matches, the
          // three fields keep their initial values.
          for (int64_t index = 0; index < variables->count(); ++index) {
            auto *variable = dynamic_cast<VKTextVariable *>(variables->objectAtIndex(index));
            if (variable == nullptr || !variable->record.Name ||
                std::string_view(variable->record.Name->cString()) != wanted->cString())
              continue;
            fields.variableIndex = static_cast<int32_t>(index);
            fields.variableValue = variable->record.value;
            fields.VariableType = variable->record.VariableType;
            break;
          }
        } else if (name == "ResultText") {
          fields.ResultText = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        }
        return 0;
      });
}

// Copies the runs of a merged sub-story to the end of the story's runs. The offset must be the
// story's length before the text was appended, so that run positions match the new text.
// Attributes are not compared, so neighbouring runs that look alike stay separate.
void IDMLStoriesReader::mergeStoryRuns(VKStory *story, VKStory *sub, int32_t offset) {
  if (story == nullptr || sub == nullptr) return;
  VKStoryRec &record = story->record;
  if (!record.paragraphRuns || !record.characterRuns || !sub->record.paragraphRuns ||
      !sub->record.characterRuns)
    return;
  for (const bool paragraph : {true, false}) {
    VKArray *runs = paragraph ? record.paragraphRuns.get() : record.characterRuns.get();
    const VKArray *subRuns =
        paragraph ? sub->record.paragraphRuns.get() : sub->record.characterRuns.get();
    for (int64_t index = 0; index < subRuns->count(); ++index) {
      auto *run = objectAt<VKAttributesRun>(subRuns, index);
      // A story list without runs gets none here: the copies are meant to follow an existing run
      // whose end can be set.
      if (run == nullptr || runs->count() == 0) continue;
      // The copy shares the attributes: the sub-story may keep its runs.
      auto copy = VKRef<VKAttributesRun>::adopt(new VKAttributesRun());
      copy->record = run->record;
      copy->record.start += offset;
      copy->record.end += offset;
      // The previous run is made to end where the copy starts, so the runs stay without gaps or
      // overlaps. With an offset of 100, a sub-story run from 0 to 6 becomes 100 to 106 and the
      // run before it ends at 100.
      if (auto *last = objectAt<VKAttributesRun>(runs, runs->count() - 1))
        last->record.end = copy->record.start;
      runs->addObject(copy.get());
      record.textLengthWithEnd = std::max(record.textLengthWithEnd, copy->record.end);
    }
  }
}

// Moves the text of all cells behind the story's text and makes the story the holder of that text.
// It works once per table: afterwards readerObject is empty, so another call returns false and
// changes nothing.
bool IDMLStoriesReader::mergeTableText(VKStory *story, VKTable *table) {
  auto *sub = dynamic_cast<VKStory *>(table->record.readerObject.get());
  if (!hasTextAndRuns(sub) || table->record.cellStory != sub) return false;
  // Must be read before the append, because it is both the place where the text lands and the
  // shift for the cells and runs.
  const int32_t offset = textLength(story);
  if (!appendSubStoryText(story, sub)) return false;
  for (int32_t cellIndex = 0; cellIndex < table->record.cellCount; ++cellIndex) {
    VKTableCellRec *cell = table->cellAt(cellIndex);
    // A cell that starts at 3 in the sub-story starts at 103 after a merge at 100. Covered cells
    // without an element of their own have no text and are left alone.
    if (cell != nullptr && !(cell->state & kVKCellCoveredBySpan)) cell->textStart += offset;
  }
  mergeStoryRuns(story, sub, offset);
  // cellStory is switched before the sub-story's owning reference is dropped, since that may
  // destroy the object it pointed to. The runs are copied earlier for the same reason.
  table->record.cellStory = story;
  table->record.readerObject = VKRef<VKObject>();
  return true;
}

// An empty sub-story counts as success, so the caller still goes on to update its positions and
// runs.
bool IDMLStoriesReader::appendSubStoryText(VKStory *story, const VKStory *sub) {
  const int32_t count = textLength(sub);
  if (count == 0) return true;
  return VKAppendStoryText(story, reinterpret_cast<const char16_t *>(sub->record.text->bytes()),
                           count) == 0;
}

// Appends the texts of tables, footnotes and notes behind the story's own text in the order of the
// markers, each starting where the last one ended. Objects are found through the position shared
// with their marker. The story must be read completely first, since any text added later would
// land behind these.
void IDMLStoriesReader::mergeInlineStories(VKStory *story) {
  if (!hasTextAndRuns(story) || !story->record.textMarkers) return;
  VKStoryRec &record = story->record;
  // Fixed before the loop because carryFootnoteObjects enters more markers in this story while it
  // runs. A carried table that is met again costs nothing, as its text is already merged and
  // mergeTableText returns false.
  const int64_t markerCount = record.textMarkers->count();
  for (int64_t markerIndex = 0; markerIndex < markerCount; ++markerIndex) {
    const auto *marker = objectAt<VKTextMarker>(record.textMarkers.get(), markerIndex);
    if (marker == nullptr) continue;
    const int32_t position = marker->record.position;
    if (marker->record.kind == IDMLStoriesReader::kInlineTable) {
      for (int64_t index = 0; record.tables && index < record.tables->count(); ++index) {
        auto *table = objectAt<VKTable>(record.tables.get(), index);
        if (table == nullptr || table->record.anchorPosition != position) continue;
        mergeTableText(story, table);
        break;
      }
      continue;
    }
    if (marker->record.kind == IDMLStoriesReader::kInlineFootnote) {
      for (int64_t index = 0; record.footnotes && index < record.footnotes->count(); ++index) {
        auto *footnote = objectAt<VKFootnote>(record.footnotes.get(), index);
        if (footnote == nullptr || footnote->record.anchorPosition != position) continue;
        VKStory *sub = footnote->record.story.get();
        // A sub-story that is the story itself is refused, as the append would read from the very
        // text it is extending.
        if (!hasTextAndRuns(sub) || sub == story) break;
        const int32_t offset = textLength(story);
        if (!appendSubStoryText(story, sub)) break;
        footnote->record.values[0] += offset;
        footnote->record.values[1] += offset;
        mergeStoryRuns(story, sub, offset);
        // Comes after the footnote's text is in place: tables carried over append their cell text
        // as well, and it has to follow the footnote's text for the offset to stay right.
        carryFootnoteObjects(story, sub, offset);
        break;
      }
      continue;
    }
    if (marker->record.kind == IDMLStoriesReader::kInlineNote) {
      // The note's text joins the story, and the note keeps its own story
      // too: the package writer writes the Note element from it.
      for (int64_t index = 0; record.notes && index < record.notes->count(); ++index) {
        auto *note = objectAt<VKNote>(record.notes.get(), index);
        if (note == nullptr || note->record.anchorPosition != position) continue;
        VKStory *sub = note->record.story.get();
        if (!hasTextAndRuns(sub) || sub == story) break;
        const int32_t offset = textLength(story);
        if (!appendSubStoryText(story, sub)) break;
        note->record.readValue += offset;
        note->record.textLength += offset;
        mergeStoryRuns(story, sub, offset);
        break;
      }
    }
  }
  // Set last to cover everything appended, including the cell text of tables carried over from
  // footnotes.
  record.textLengthWithEnd = textLength(story);
}

// The text variable instances, anchored boxes and tables of a footnote's
// text are also entered in the story, at their places in the merged text.
// The footnote keeps its own text for the writers, which find its tables in
// the story at the footnote's text start plus their place in that text.
void IDMLStoriesReader::carryFootnoteObjects(VKStory *story, VKStory *sub, int32_t offset) {
  VKStoryRec &record = story->record;
  const VKArray *instances = sub->record.textVariableInstances.get();
  for (int64_t index = 0; instances != nullptr && index < instances->count(); ++index) {
    const auto *instance = objectAt<VKCalcTextVariable>(instances, index);
    if (instance == nullptr) continue;
    auto copy = VKRef<VKCalcTextVariable>::adopt(new VKCalcTextVariable());
    copy->record = instance->record;
    // The instance is copied because its position differs between the two texts: place 4 in the
    // footnote becomes 104 in a story where the text landed at 100. The footnote's own instance
    // keeps 4.
    copy->record.textPosition += offset;
    madeList(&record.textVariableInstances, 8, 4)->addObject(copy.get());
  }
  const VKArray *markers = sub->record.textMarkers.get();
  for (int64_t index = 0; markers != nullptr && index < markers->count(); ++index) {
    const auto *marker = objectAt<VKTextMarker>(markers, index);
    if (marker == nullptr || marker->record.kind != IDMLStoriesReader::kInlineAnchoredItem)
      continue;
    const VKArray *boxes = sub->record.inlineBoxes.get();
    for (int64_t boxIndex = 0; boxes != nullptr && boxIndex < boxes->count(); ++boxIndex) {
      auto *box = objectAt<VKAnchorBox>(boxes, boxIndex);
      if (box == nullptr || box->record.anchorID != marker->record.Self) continue;
      addInlineMarker(story, box->record.anchorID, IDMLStoriesReader::kInlineAnchoredItem,
                      marker->record.position + offset);
      // The same box object is now in both lists, unlike the copied variable instances, so a
      // change to it shows in the footnote and in the story.
      madeList(&record.inlineBoxes, 8, 8)->addObject(box);
      break;
    }
  }
  VKArray *tables = sub->record.tables.get();
  for (int64_t index = 0; tables != nullptr && index < tables->count();) {
    auto *table = objectAt<VKTable>(tables, index);
    auto *cells = table ? dynamic_cast<VKStory *>(table->record.readerObject.get()) : nullptr;
    // Passes over tables whose cell text has already been merged, or has nothing to merge, and
    // leaves them in the footnote's list.
    if (!hasTextAndRuns(cells) || table->record.cellStory != cells) {
      ++index;
      continue;
    }
    // Holds the table while it changes lists, since removing it from the footnote's list drops the
    // reference kept there.
    VKRef<VKTable> moved = VKRef<VKTable>::retain(table);
    VKTableRec &fields = moved->record;
    fields.anchorPosition += offset;
    // Keeps the rule set in readTable that this value is one past the marker unit, so it must
    // follow any change of the position.
    fields.anchorValue = fields.anchorPosition + 1;
    fields.readValue += fields.anchorPosition;
    fields.textLength += fields.anchorPosition;
    madeList(&record.tables, 8, 4)->addObject(moved.get());
    addInlineMarker(story, fields.tableKey, IDMLStoriesReader::kInlineTable, fields.anchorPosition);
    mergeTableText(story, moved.get());
    // The next table moves into this index, so the index is advanced only when a table is passed
    // over.
    tables->removeObjectAtIndex(index);
  }
}

// XML/Tags.xml: the tag definitions are read and dropped.
int32_t IDMLStoriesReader::readTagsPart() {
  return in_.readRootLoop("idPkg:Tags", [this] { return readTagsChild(); });
}

int32_t IDMLStoriesReader::readTagsChild() {
  // An empty element arrives with a "/" at the end of its name, so both spellings are accepted.
  // Another element in this place returns -1 instead of being skipped.
  if (in_.tokenText() != "XMLTag" && in_.tokenText() != "XMLTag/") return -1;
  return in_.readNamedChild([&] { return readXMLTag(); });
}

int32_t IDMLStoriesReader::readXMLTag() {
  return in_.readElementItems("XMLTag", [&](const std::string &name, bool isChild) -> int32_t {
    if (isChild)
      return name == "Properties" ? in_.readPropertiesBlock("XMLTag", nullptr)
                                  : IDMLElementReader::kItemNotHandled;
    return 0;
  });
}

// XML/BackingStory.xml: its XmlStory is read like a story into the
// backing-story dictionary.
int32_t IDMLStoriesReader::readBackingStory() {
  // An earlier dictionary is released first, so reading the part again replaces the backing
  // stories rather than adding to them.
  VKReleaseAndNull(&in_.documentData()->xmlStories);
  in_.documentData()->xmlStories = new VKBinaryDict();
  return in_.readRootLoop("idPkg:BackingStory", [this] { return readBackingStoryChild(); });
}

int32_t IDMLStoriesReader::readBackingStoryChild() {
  if (in_.tokenText() != "XmlStory" && in_.tokenText() != "XmlStory/") return -1;
  // Makes the dictionary if it is missing, so that this child can be read without relying on
  // readBackingStory having run first.
  if (in_.documentData()->xmlStories == nullptr)
    in_.documentData()->xmlStories = new VKBinaryDict();
  return in_.readNamedChild([&] { return readStory(in_.documentData()->xmlStories, "XmlStory"); });
}

// An XMLElement is read through: its paragraph ranges and nested elements
// go into the story, its attributes and Properties are dropped. Inside a
// character range an element wraps that range's own children (Content, Br,
// tables, notes), so `content`, the enclosing reader's handler, reads them;
// dropping them would lose the tagged text. Other unknown children are read
// through as well, so that text nested in them is kept.
int32_t IDMLStoriesReader::readXMLElement(VKStory *story, const ChildHandler &content) {
  // Declared before it is assigned because the lambda passes itself to readWrapper for nested
  // elements. It is captured by reference, so it may be used only while this call runs.
  ChildHandler children;
  children = [&](const std::string &name) -> int32_t {
    if (name == "ParagraphStyleRange") return readParagraphStyleRange(story);
    if (name == "XMLElement") return readXMLElement(story, content);
    if (name == "Properties") return in_.readPropertiesBlock("XMLElement", nullptr);
    // An empty handler means that there is no enclosing character range to read such children;
    // they are then read through as plain wrappers. Nested elements get the same handler, so the
    // rule holds at any depth.
    if (content) return content(name);
    return readWrapper(name, children);
  };
  return in_.readElementItems("XMLElement", [&](const std::string &name, bool isChild) -> int32_t {
    return isChild ? children(name) : 0;
  });
}

}  // namespace vkReader
