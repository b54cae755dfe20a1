// Tables of InDesign stories. A table marker's anchor object names the table
// object, which holds the size, the row and column groups, the table style
// and attributes, and a cell strand whose runs give column spans, repeated
// blocks and the cells' sizes and contents. Sizes the file leaves open are
// derived from the cells; each text cell then takes its owner range of the
// story's text.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKAttributeTypeTables.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/tables/VKCellAttributes.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDPageItemReader.h"
#include "engine/readers/indesign/IDStoryReader.h"
#include "engine/readers/indesign/IDTextRangeReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;
namespace property = vkInDesignProperty;

using namespace vkInDesignVersion;

namespace {

// Tables larger than this are refused before their cells are made: the row
// and column counts come from the file, and a damaged count would otherwise
// make billions of cells. No real layout table comes near these sizes.
constexpr int64_t kMaxTableRowsOrColumns = 10 * 1000;
// The limit on each side is not enough: 10,000 rows by 10,000 columns would pass it and still make
// 100 million cells.
constexpr int64_t kMaxTableCells = 1000 * 1000;
// The cells of all the document's tables: a small file whose markers name
// one large table again and again must not make its cells each time.
constexpr int64_t kMaxDocumentTableCells = 4 * kMaxTableCells;
// Sizes closer than this count as equal.
constexpr double kSizeSlack = 0.1;

using parts::readLong;
// Widened without its sign, so a count above 32767 does not turn negative and end a loop early.
int32_t readCount16(VKData *data) { return static_cast<uint16_t>(data->readUInt16()); }
using parts::bytesLeft;

// Walks the attribute groups at the data's position: visit(class, data,
// valueLength) once per entry with the data at the entry's value.
template <typename Visit>
void readAttributeGroups(VKData *data, int32_t groupCount, Visit visit) {
  // Eight bytes are the fixed head of a group: class code, length and entry count.
  for (int32_t group = 0; group < groupCount && bytesLeft(data) >= 8; ++group) {
    const int32_t classCode = readLong(data);
    const int32_t length = readCount16(data);
    // The length is counted from just behind its own word, so it takes in the entry count read
    // next.
    const int64_t groupEnd = data->position() + length;
    const int32_t entries = readCount16(data);
    // An entry starts with four skipped bytes and a two-byte value length, hence the 6.
    for (int32_t entry = 0; entry < entries && bytesLeft(data) >= 6 && data->position() < groupEnd;
         ++entry) {
      data->skip(4);
      const int32_t valueLength = readCount16(data);
      const int64_t entryEnd = data->position() + valueLength;
      visit(classCode, data, valueLength);
      // The position is set from the stored length whatever the visitor read, so a visitor may
      // ignore a class it does not know or read only part of a value.
      data->seek(entryEnd);
    }
    data->seek(groupEnd);
  }
}

// An index outside the grid gives null. The result points into the table's own row buffer, so it
// is not to be released.
VKTableRowRec *rowAt(const VKTableRec &table, int32_t row) {
  return row >= 0 && row < table.rowCount
             ? reinterpret_cast<VKTableRowRec *>(table.rows->bytes()) + row
             : nullptr;
}

VKTableColumnRec *columnAt(const VKTableRec &table, int32_t column) {
  return column >= 0 && column < table.ColumnCount
             ? reinterpret_cast<VKTableColumnRec *>(table.columns->bytes()) + column
             : nullptr;
}

// The dictionary a cell repeats from the cell that leads its run or block.
void setInheritedAttributes(VKTableCellRec *cell, VKBinaryDict *attributes) {
  // The new dictionary is retained before the old one is released; when both are the same object,
  // the other order could free it in between.
  if (attributes != nullptr) attributes->retain();
  VKReleaseAndNull(&cell->inheritedAttributes);
  cell->inheritedAttributes = attributes;
}

bool isCovered(const VKTableCellRec *cell) { return (cell->state & kVKCellCoveredBySpan) != 0; }
void setCovered(VKTableCellRec *cell, bool covered) {
  // Only the one bit changes, so the created mark in the same byte stays. The casts bring the
  // result back from int.
  cell->state = covered ? static_cast<uint8_t>(cell->state | kVKCellCoveredBySpan)
                        : static_cast<uint8_t>(cell->state & ~kVKCellCoveredBySpan);
}

void readRowGroups(VKData *data, VKTableRec *table, int32_t versionCode) {
  if (data == nullptr) return;
  const int64_t groups = data->readUInt32();
  int32_t row = 0;
  for (int64_t group = 0; group < groups && row < table->rowCount && bytesLeft(data) >= 8;
       ++group) {
    VKTableRowRec record{};
    // This is the number of rows the group stands for. Zero or a negative number counts as 1, so
    // each group fills at least one row.
    record.value = std::max(readLong(data), 1);
    // These three start at -1 so that a stored 0 can be told from a value the file does not give.
    // The heights start at 0, which deriveTableSizes takes as open.
    record.AutoGrow = -1;
    record.KeepWithNextRow = -1;
    record.StartRow = -1;
    data->skip(2);
    readAttributeGroups(data, readCount16(data), [&](int32_t classCode, VKData *value, int32_t) {
      switch (classCode) {
        case property::kRowSingleHeight:
          record.SingleRowHeight = value->readDouble();
          break;
        case property::kRowMinimumHeight:
          record.MinimumHeight = value->readDouble();
          break;
        case property::kRowMaximumHeight:
          record.MaximumHeight = value->readDouble();
          break;
        case property::kRowAutoGrow:
          record.AutoGrow = readLong(value);
          break;
        case property::kRowKeepWithNextRow:
          record.KeepWithNextRow = readLong(value);
          break;
        case property::kRowStartRow: {
          const int32_t start = readLong(value);
          // The file counts from 1 and the model from 0: a stored 3 becomes 2, while 0 and 1 both
          // become 0.
          record.StartRow = start == 0 ? 0 : start - 1;
          break;
        }
        default:
          break;
      }
    });
    // From kVersion5 on, eight bytes lie between two groups but only six follow the last one.
    if (versionCode >= kVersion5) data->skip(group + 1 < groups ? 8 : 6);
    // Each row gets its own copy of the record. With five rows, groups of 3 and 4 fill rows 0 to 2
    // and then 3 and 4; the rest of the second group is dropped.
    for (int32_t repeat = 0; repeat < record.value && row < table->rowCount; ++repeat)
      *rowAt(*table, row++) = record;
  }
}

void readColumnGroups(VKData *data, VKTableRec *table, int32_t versionCode) {
  if (data == nullptr) return;
  const int64_t groups = data->readUInt32();
  int32_t column = 0;
  for (int64_t group = 0; group < groups && column < table->ColumnCount && bytesLeft(data) >= 8;
       ++group) {
    VKTableColumnRec record{};
    record.value = std::max(readLong(data), 1);
    // A group that stores no width leaves its columns at 3.0. deriveTableSizes fills only widths
    // of exactly 0, so it does not replace this value.
    record.SingleColumnWidth = 3.0;
    data->skip(2);
    readAttributeGroups(data, readCount16(data), [&](int32_t classCode, VKData *value, int32_t) {
      if (classCode == property::kColumnSingleWidth) record.SingleColumnWidth = value->readDouble();
    });
    // Unlike the row groups, the last column group is skipped by the same eight bytes as the
    // others.
    if (versionCode >= kVersion5) data->skip(8);
    for (int32_t repeat = 0; repeat < record.value && column < table->ColumnCount; ++repeat) {
      *columnAt(*table, column++) = record;
    }
  }
}

}  // namespace

int32_t IDStoryReader::readTable(VKStory *story, int32_t anchorObjectId, int32_t markerId,
                                 int32_t position) {
  VKStoryRec &storyRecord = story->record;
  // The result is 0 on every path, so it does not tell the caller whether a table was read.
  if (!storyRecord.tables) return 0;
  auto anchorObject = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(anchorObjectId));
  IDPacket *anchorPacket = InDesignFileMgr::packetOfObject(anchorObject.get(), tag::kTableAnchor);
  if (!objects_.hasPacketData(anchorPacket)) return 0;
  const int32_t tableId = readLong(anchorPacket->data.get());

  VKTable *table = nullptr;
  // The search looks for the table already set up for this marker, known by its key and its
  // position in the text. A table met on the way that already has this id ends the call.
  for (int64_t index = 0; index < storyRecord.tables->count(); ++index) {
    auto *candidate = static_cast<VKTable *>(storyRecord.tables->objectAtIndex(index));
    if (candidate == nullptr) continue;
    if (candidate->record.Self == tableId) return 0;  // read before
    if (candidate->record.tableKey == markerId && candidate->record.anchorPosition == position) {
      table = candidate;
      break;
    }
  }
  if (table == nullptr) return 0;
  VKTableRec &fields = table->record;
  // The id is set before the rest is read, so a later marker that names the same table can be
  // recognised by the search above even if reading stops below.
  fields.Self = tableId;

  auto tableObject = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(tableId));
  IDPacket *sizePacket = InDesignFileMgr::packetOfObject(tableObject.get(), tag::kTableSize);
  IDPacket *strandPacket = InDesignFileMgr::packetOfObject(tableObject.get(), tag::kTableStrand);
  if (!objects_.hasPacketData(sizePacket) || !objects_.hasPacketData(strandPacket)) return 0;
  // The strand's object id comes after twelve bytes of this packet.
  strandPacket->data->skip(12);
  auto strand =
      VKRef<IDMarkerPacket>::adopt(objects_.loadObject(readLong(strandPacket->data.get())));
  IDPacket *pieceList = InDesignFileMgr::packetOfObject(strand.get(), tag::kStrandPieces);
  if (!objects_.hasPacketData(pieceList)) return 0;

  // The size: rows x columns is checked in 64 bits before any cell exists.
  VKData *size = sizePacket->data.get();
  const int64_t rows = parts::readCount(size);
  const int64_t columns = parts::readCount(size);
  int64_t header = parts::readCount(size);
  // Before kVersion4 no footer count is stored, and such tables have no footer rows.
  int64_t footer = context_.versionCode >= kVersion4 ? parts::readCount(size) : 0;
  // Passing one test is not enough: 10,000 rows by 200 columns keeps within both sides but makes 2
  // million cells and is refused. The last test adds the cells of the tables made earlier.
  if (rows < 0 || columns < 0 || rows > kMaxTableRowsOrColumns ||
      columns > kMaxTableRowsOrColumns || rows * columns > kMaxTableCells ||
      tableCellsMade_ + rows * columns > kMaxDocumentTableCells) {
    return 0;
  }
  // The cells are counted before the grid is made, so a table that fails further down still uses
  // up its share.
  tableCellsMade_ += rows * columns;
  // The header is limited first and the footer gets what is left: 5 rows with a stored header of 2
  // and footer of 4 give 2, 3 and no body rows. The three parts therefore always add up to the row
  // count.
  header = std::clamp<int64_t>(header, 0, rows);
  footer = std::clamp<int64_t>(footer, 0, rows - header);
  fields.HeaderRowCount = static_cast<int32_t>(header);
  fields.FooterRowCount = static_cast<int32_t>(footer);
  fields.BodyRowCount = static_cast<int32_t>(rows - header - footer);
  fields.ColumnCount = static_cast<int32_t>(columns);
  // The counts above have to be set before the grid is made. The row and cell totals are read from
  // the record only after this call.
  if (VKMakeTableGrid(table) != 0) return 0;

  IDTableExtras &extras = storyExtras_[storyRecord.Self].tables[tableId];
  // Starting from an empty record keeps values stored earlier under this table id from mixing with
  // the new ones.
  extras = IDTableExtras();
  extras.objectId = tableId;
  extras.bodyRows = fields.BodyRowCount;
  const int32_t rowCount = fields.rowCount;
  const int32_t columnCount = fields.ColumnCount;

  // The groups need the rows and columns of the finished grid to write into, and they must come
  // before the cells, because readCellEntry falls back on their sizes.
  readRowGroups(
      parts::existingData(InDesignFileMgr::packetOfObject(tableObject.get(), tag::kTableRowGroups)),
      &fields, context_.versionCode);
  readColumnGroups(parts::existingData(
                       InDesignFileMgr::packetOfObject(tableObject.get(), tag::kTableColumnGroups)),
                   &fields, context_.versionCode);
  IDPacket *stylePacket =
      InDesignFileMgr::packetOfObject(tableObject.get(), tag::kAppliedTableStyle);
  // The id is kept even when the lookup below finds no style to name.
  if (objects_.hasPacketData(stylePacket)) extras.tableStyleId = readLong(stylePacket->data.get());
  // The model names a table's style as a package does, by the style's name;
  // without it every table would be written without its table style.
  if (const auto *family = dynamic_cast<const VKStylesGroup *>(context_.dataRec()->tableStyleGroup);
      family != nullptr && extras.tableStyleId != 0) {
    const VKStyle *style = VKStyleByID(family->record.styles.get(), extras.tableStyleId);
    // The root style is not written as a name; a table that uses it keeps its style name unset.
    if (style != nullptr && style->record.isRoot == 0 && style->record.Name) {
      auto name = VKRef<VKString>::adopt(new VKString(style->record.Name.get()));
      name->setTag(style->record.Name->tag());
      fields.AppliedTableStyle = name;
    }
  }

  // Attributes are built in layers: the defaults, then the table's own values over them, then a
  // copy in every cell, and last the values each cell run brings. A changed order would let a
  // general value overwrite a special one.
  VKInitCellAttribs(context_.dataRec(), &fields.defaults);
  IDPacket *attributePacket =
      InDesignFileMgr::packetOfObject(tableObject.get(), tag::kTableAttributes);
  if (objects_.hasPacketData(attributePacket)) {
    extras.attributes = VKRef<VKBinaryDict>::adopt(objects_.readAttributeList(
        attributePacket->data.get(), VKCellAttributeTypes(), false, true));
    VKReadCellAttributes(extras.attributes.get(), &fields.defaults);
  }

  // There is one extras record per cell in the same row-by-row order, so the same index serves
  // both.
  extras.cells.resize(static_cast<size_t>(fields.cellCount));
  for (int32_t index = 0; index < fields.cellCount; ++index) {
    VKTableCellRec *cell = table->cellAt(index);
    cell->state = kVKCellCreated;
    // Cells are numbered row by row: with 3 columns, index 7 is row 2, column 1.
    cell->row = columnCount > 0 ? index / columnCount : 0;
    cell->column = columnCount > 0 ? index % columnCount : 0;
    // This number is provisional; assignCellTexts gives every cell that is not covered another
    // one.
    cell->Self = index + 1;
    // Spans count the rows and columns a cell takes; the sizes widen them below.
    cell->RowSpan = 1;
    cell->ColumnSpan = 1;
    cell->attributes = fields.defaults;
  }
  // Positions outside the grid give null, which the column check also needs to do, since a column
  // past the end would otherwise land in the next row.
  auto cellAt = [&](int32_t row, int32_t column) -> VKTableCellRec * {
    if (row < 0 || row >= rowCount || column < 0 || column >= columnCount) return nullptr;
    return table->cellAt(row * columnCount + column);
  };
  // The index is not checked here, so the cell has to come from this grid with its row and column
  // set by the loop above.
  auto extrasOf = [&](const VKTableCellRec *cell) -> IDTableCellExtras & {
    return extras.cells[static_cast<size_t>(cell->row * columnCount + cell->column)];
  };

  const int64_t tableCount = storyRecord.tables->count();
  // A table without cells has no cell strand to read.
  int32_t currentRow = fields.cellCount > 0 ? 0 : rowCount;
  int64_t blockCopies = fields.cellCount;
  VKData *pieces = pieceList->data.get();
  // A piece takes eight bytes, four skipped and four for its object id, so a count larger than the
  // data can hold is cut down.
  const int32_t pieceCount =
      static_cast<int32_t>(std::min<int64_t>(readCount16(pieces), bytesLeft(pieces) / 8));
  // The current row carries over from piece to piece and run to run, so the pieces have to be read
  // in their stored order.
  for (int32_t piece = 0; piece < pieceCount && currentRow < rowCount; ++piece) {
    // The continuation data belongs to the table and not to a piece, so it is read once, and only
    // when the story has several tables.
    if (piece == 0 && tableCount > 1) {
      VKData *data = parts::existingData(
          InDesignFileMgr::packetOfObject(tableObject.get(), tag::kTableContinuation));
      if (data != nullptr) readTableContinuation(data, tableCount, &extras);
    }
    pieces->skip(4);
    auto pieceObject = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(readLong(pieces)));
    IDPacket *runPacket = InDesignFileMgr::packetOfObject(pieceObject.get(), tag::kStrandRuns);
    if (!objects_.hasPacketData(runPacket)) break;
    VKData *data = runPacket->data.get();
    data->skip(8);
    const int32_t runCount = readCount16(data);
    for (int32_t run = 0; run < runCount && currentRow < rowCount && bytesLeft(data) >= 4; ++run) {
      // The length does not include its own four bytes, hence the 4 in the end position. The end
      // is also kept within the data, because every read of the run is measured against it.
      const int64_t runStart = data->position();
      const int64_t runLength = data->readUInt32();
      const int64_t runEnd = std::min<int64_t>(runStart + 4 + runLength, data->length());

      // Column spans across the current row.
      int64_t spanCount = data->readUInt32();
      // A span entry takes at least six bytes: the span and the two-byte attribute mark.
      spanCount = std::min<int64_t>(spanCount, bytesLeft(data) / 6);
      int32_t column = 0;
      for (int64_t entry = 0; entry < spanCount && data->position() < runEnd; ++entry) {
        int32_t span = readLong(data);
        // A first word that cannot be a span in this table is dropped: the word after it is passed
        // over and the third one is taken instead.
        if (span < 1 || span > columnCount) {
          data->skip(4);
          span = readLong(data);
        }
        // A span ends at the last column: with 4 columns, a span of 3 starting at column 3 becomes
        // 1. The inner maximum keeps the upper limit from falling below the lower one, which clamp
        // requires.
        span = std::clamp(span, 1, std::max(columnCount - column, 1));
        VKRef<VKBinaryDict> attributes;
        // The two bytes only tell whether an attribute list follows; on zero the next field starts
        // right here.
        if (data->readUInt16() != 0) {
          attributes = VKRef<VKBinaryDict>::adopt(
              objects_.readAttributeList(data, VKCellAttributeTypes(), false, true));
        }
        int32_t priority = 0;
        int32_t style = 0;
        if (context_.versionCode >= kVersion5) {
          priority = readLong(data);
          style = readLong(data);
        }
        // The first cell of the span holds the dictionary as its own and the others hold it as
        // inherited, yet all of them get its values applied to their attributes.
        for (int32_t offset = 0; offset < span; ++offset) {
          VKTableCellRec *cell = cellAt(currentRow, column + offset);
          if (cell == nullptr) break;
          IDTableCellExtras &cellExtras = extrasOf(cell);
          if (offset == 0) {
            cellExtras.rawColumnSpan = span;
            // A run without content rows leaves the current row where it is, so the next run can
            // reach the same cell again; the dictionary from before is released first.
            VKReleaseAndNull(&cell->cellAttributes);
            cell->cellAttributes = attributes.get();
            // The cell's field is a plain pointer and needs its own reference, as the local one
            // ends with this entry.
            if (attributes) attributes->retain();
          } else {
            setInheritedAttributes(cell, attributes.get());
          }
          VKReadCellAttributes(attributes.get(), &cell->attributes);
          if (context_.versionCode >= kVersion5) {
            cell->AppliedCellStylePriority = priority;
            cell->AppliedCellStyle = style;
          }
        }
        column += span;
        // Entries past the last column start again at the first one, still in the same row.
        if (column >= columnCount) column = 0;
      }

      // A block repeats the current row's first cells over the rows below.
      if (data->position() < runEnd && bytesLeft(data) >= 8) {
        // Read as signed, a count above the 32-bit signed range turns negative. It then gives an
        // empty block here and sends the position to the run's end below.
        const int64_t fileRows = static_cast<int32_t>(data->readUInt32());
        const int64_t fileColumns = static_cast<int32_t>(data->readUInt32());
        const int32_t blockRows =
            static_cast<int32_t>(std::clamp<int64_t>(fileRows, 0, rowCount - currentRow));
        const int32_t blockColumns =
            static_cast<int32_t>(std::clamp<int64_t>(fileColumns, 0, columnCount));
        // The size of the block is noted on the row's first cell only, after it was limited to the
        // rows and columns that exist.
        if (VKTableCellRec *first = cellAt(currentRow, 0)) {
          extrasOf(first).blockRows = blockRows;
          extrasOf(first).blockColumns = blockColumns;
        }
        // A sound strand copies each cell at most once; runs that repeat a
        // block without moving on stop copying when the cells are spent.
        for (int32_t row = 1; row < blockRows && blockCopies > 0; ++row) {
          for (int32_t col = 0; col < blockColumns && blockCopies-- > 0; ++col) {
            VKTableCellRec *source = cellAt(currentRow, col);
            VKTableCellRec *target = cellAt(currentRow + row, col);
            if (source == nullptr || target == nullptr) continue;
            IDTableCellExtras &from = extrasOf(source);
            IDTableCellExtras &to = extrasOf(target);
            to.rawColumnSpan = from.rawColumnSpan;
            // A source inside a span has no dictionary of its own, so the one it inherited is
            // handed on. The target always holds it as inherited.
            setInheritedAttributes(target, source->cellAttributes != nullptr
                                               ? source->cellAttributes
                                               : source->inheritedAttributes);
            target->attributes = source->attributes;
          }
        }
        // The block's own words are skipped; counts from the file can only
        // move the position to the run's end.
        const int64_t words = fileRows * (fileColumns + 1) - 1;
        // Dividing the remaining bytes by 4 avoids multiplying a large word count. At the run's
        // end the content part below finds nothing to read.
        if (fileRows < 0 || fileColumns < 0 || words > (runEnd - data->position()) / 4) {
          data->seek(runEnd);
        } else if (words > 0) {
          data->skip(words * 4);
        }
      }

      // The content: cell entries row by row.
      if (data->position() + 4 <= runEnd) {
        // Only the rows from the current one down can take content, so a larger count is cut to
        // them.
        const int64_t contentRows = std::min<int64_t>(data->readUInt32(), rowCount - currentRow);
        for (int64_t contentRow = 0; contentRow < contentRows && currentRow < rowCount;
             ++contentRow) {
          if (data->position() + 2 > runEnd) break;
          const int32_t entries = readCount16(data);
          int32_t column = 0;
          for (int32_t entry = 0; entry < entries && currentRow < rowCount; ++entry) {
            // A group of entries may go on past the end of a row. With 3 columns, 5 entries fill
            // one row and two cells of the next, whose third cell is then covered.
            if (entry > 0 && column == 0) ++currentRow;
            // Eight bytes are the fixed start of a cell entry: class code, length and property
            // count.
            if (currentRow >= rowCount || data->position() + 8 > runEnd) break;
            VKTableCellRec *cell = cellAt(currentRow, column);
            // The cell above was passed earlier in this order, so its size is ready for an entry
            // that stores none of its own.
            readCellEntry(data, runEnd, table, cell, &extrasOf(cell),
                          currentRow > 0 ? cellAt(currentRow - 1, column) : nullptr,
                          currentRow > 0 ? &extrasOf(cellAt(currentRow - 1, column)) : nullptr);
            column = (column + 1) % columnCount;
          }
          // Cells the last group of entries left out are covered.
          if (currentRow < rowCount && (column != 0 || entries == 0)) {
            for (int32_t rest = column; rest < columnCount; ++rest)
              setCovered(cellAt(currentRow, rest), true);
          }
          ++currentRow;
        }
      }
      // The next run starts at the stored end, however much of this one was understood.
      data->seek(runEnd);
    }
    if (currentRow >= rowCount) break;
  }

  // Both steps need the whole grid, since whether a cell is covered is settled only after the last
  // run. Neither of them changes that mark.
  deriveTableSizes(table, &extras);
  assignCellTexts(story, table, &extras);
  return 0;
}

void IDStoryReader::readTableContinuation(VKData *data, int64_t tableCount, IDTableExtras *extras) {
  constexpr int64_t kEntryBytes = 56;
  int64_t count = 0;
  // From kVersion7 on the count has a fixed place behind 18 bytes and needs no search.
  if (context_.versionCode >= kVersion7) {
    data->skip(18);
    count = data->readUInt32();
  } else {
    // Older files: the count word is searched near the end, followed by a
    // word from 0 to 3; the entries start at the count word itself.
    int64_t start = data->length() - 52 * tableCount - 4;
    // A start this close to the beginning is dropped, and the whole data is searched.
    if (start <= kEntryBytes) start = 0;
    bool found = false;
    for (int64_t at = start; data->length() - at >= kEntryBytes; at += 4) {
      data->seek(at);
      const uint32_t word = data->readUInt32();
      const uint32_t next = data->readUInt32();
      if (word == static_cast<uint64_t>(tableCount) && next <= 3) {
        data->seek(at);
        count = word;
        found = true;
        break;
      }
    }
    if (!found) return;
  }
  // The entries are kept only when there is one for each table of the story; otherwise the list
  // stays empty.
  if (count != tableCount) return;
  count = std::min<int64_t>(count, bytesLeft(data) / 32);
  extras->continuation.reserve(static_cast<size_t>(count));
  for (int64_t index = 0; index < count; ++index) {
    IDTableContinuation entry;
    entry.flags = readLong(data);
    entry.values[0] = readLong(data);
    entry.values[1] = readLong(data);
    entry.doubles[0] = data->readDouble();
    entry.doubles[1] = data->readDouble();
    entry.more[0] = readLong(data);
    entry.more[1] = readLong(data);
    // Each of the two low bits adds a pair of words, so an entry takes 36, 44 or 52 bytes. Leaving
    // out a pair would shift all the entries after it.
    if (entry.flags & 1) {
      entry.more[2] = readLong(data);
      entry.more[3] = readLong(data);
    }
    if (entry.flags & 2) {
      entry.more[4] = readLong(data);
      entry.more[5] = readLong(data);
    }
    extras->continuation.push_back(entry);
  }
}

void IDStoryReader::readCellEntry(VKData *data, int64_t runEnd, VKTable *table,
                                  VKTableCellRec *cell, IDTableCellExtras *cellExtras,
                                  const VKTableCellRec *above,
                                  const IDTableCellExtras *aboveExtras) {
  const int32_t classCode = readLong(data);
  const int32_t length = readCount16(data);
  // The length takes in the property count read next. The end is held within the run, so a damaged
  // length cannot lead into the following one.
  const int64_t entryEnd = std::min<int64_t>(data->position() + length, runEnd);
  const int32_t properties = readCount16(data);
  // A covered entry only fills its place in the grid, so its properties are not read.
  if (classCode == vkInDesignClass::kCoveredCell) {
    setCovered(cell, true);
    data->seek(entryEnd);
    return;
  }
  // The mark is cleared first and set again below when the size turns out to be missing or not
  // positive.
  setCovered(cell, false);
  bool sized = false;
  bool shortBounds = false;
  double width = 0;
  double height = 0;
  for (int32_t property = 0; property < properties && data->position() + 6 <= entryEnd;
       ++property) {
    const int32_t propertyClass = readLong(data);
    const int32_t valueLength = readCount16(data);
    const int64_t valueStart = data->position();
    // The value's end is limited to the entry, as the entry's end was to the run.
    const int64_t valueEnd = std::min<int64_t>(valueStart + valueLength, entryEnd);
    switch (propertyClass) {
      case property::kCellBounds:
        // The full form needs 44 bytes: 8 skipped, a 4-byte word and four doubles of 8 bytes.
        // Anything shorter has no rectangle.
        if (valueLength < 44) {
          shortBounds = true;
          break;
        }
        data->skip(8);
        // The word is read in every version, because it stands on the left of the condition. From
        // kVersion12 on, its top bit tells that one more word comes before the doubles.
        if (static_cast<uint32_t>(readLong(data)) & 0x80000000u &&
            context_.versionCode >= kVersion12)
          data->skip(4);
        {
          const double x1 = data->readDouble();
          const double y1 = data->readDouble();
          const double x2 = data->readDouble();
          const double y2 = data->readDouble();
          width = x2 - x1;
          height = y2 - y1;
          sized = true;
          // When the rectangle has no extent, the last 16 bytes of the value give the size, width
          // first and then height. The inset is taken off, and it is already the cell's own one
          // because the column spans of the run were read before its content.
          if (context_.versionCode >= kVersion3 && valueEnd - valueStart >= 16) {
            if (width <= 0) {
              data->seek(valueEnd - 16);
              width = data->readDouble() - cell->attributes.RightInset;
            }
            if (height <= 0) {
              data->seek(valueEnd - 8);
              height = data->readDouble() - cell->attributes.BottomInset;
            }
          }
        }
        break;
      case property::kCellPageItems: {
        // The object id comes after 70 bytes of the value.
        data->skip(50 + 16 + 4);
        auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(readLong(data)));
        IDPacket *items = InDesignFileMgr::packetOfObject(object.get(), tag::kCellItems);
        if (objects_.hasPacketData(items)) {
          items->data->skip(8);
          // The field is a plain pointer, so a list from an earlier property of the same entry is
          // released before it is replaced.
          VKReleaseAndNull(&cell->pageItems);
          cell->pageItems = items_.readPageItemList(0, items->data.get());
        }
        break;
      }
      case property::kCellValuePair:
        if (valueLength >= 8) {
          cellExtras->pairValues[0] = readLong(data);
          cellExtras->pairValues[1] = readLong(data);
        }
        break;
      default:
        break;
    }
    // Every property ends at its stored length, so unknown ones and those left early by a break do
    // no harm to the next.
    data->seek(valueEnd);
  }
  data->seek(entryEnd);

  if (shortBounds && !sized) {
    // A short size entry takes the size of the cell above; in the first
    // row there is none and the cell is covered.
    if (above == nullptr || aboveExtras == nullptr) {
      setCovered(cell, true);
      return;
    }
    // The size is copied after the cell above got its own, so a column of short entries hands the
    // first full size down row by row. A size of 0 above makes this cell covered as well.
    width = aboveExtras->outerWidth;
    height = aboveExtras->outerHeight;
    cellExtras->outerWidth = width;
    cellExtras->outerHeight = height;
    cell->bounds = above->bounds;
    if (width <= 0 || height <= 0) setCovered(cell, true);
    return;
  }
  // Without any size entry the cell takes the sizes its row and column groups gave, and its bounds
  // are not touched. A row height still open stays 0 here and may be filled from another cell of
  // the row.
  if (!sized) {
    const VKTableRec &fields = table->record;
    if (const VKTableColumnRec *column = columnAt(fields, cell->column))
      cellExtras->outerWidth = column->SingleColumnWidth;
    if (const VKTableRowRec *row = rowAt(fields, cell->row))
      cellExtras->outerHeight = row->SingleRowHeight;
    return;
  }
  // A rectangle without extent means the place belongs to a neighbour; deriveTableSizes can then
  // stretch that cell over it.
  if (width <= 0 || height <= 0) {
    setCovered(cell, true);
    return;
  }
  // The rectangle is moved to the origin, so only its size is kept. It has to be set before the
  // outer sizes are worked out from the cell.
  cell->bounds.top = 0;
  cell->bounds.left = 0;
  cell->bounds.bottom = height;
  cell->bounds.right = width;
  cellExtras->outerWidth = VKCellOuterWidth(cell);
  cellExtras->outerHeight = VKCellOuterHeight(cell);
}

void IDStoryReader::deriveTableSizes(VKTable *table, IDTableExtras *extras) {
  VKTableRec &fields = table->record;
  const int32_t rows = fields.rowCount;
  const int32_t columns = fields.ColumnCount;
  auto cellAt = [&](int32_t row, int32_t column) { return table->cellAt(row * columns + column); };
  auto extrasAt = [&](int32_t row, int32_t column) -> IDTableCellExtras & {
    return extras->cells[static_cast<size_t>(row * columns + column)];
  };
  for (int32_t row = 0; row < rows; ++row) {
    VKTableRowRec *record = rowAt(fields, row);
    // The loop goes on until a height other than 0 is found: outer heights of 0 and 24 give the
    // row 24. Heights from the row groups are kept, and a row with only covered cells stays 0.
    for (int32_t column = 0; column < columns && record->SingleRowHeight == 0; ++column) {
      if (!isCovered(cellAt(row, column)))
        record->SingleRowHeight = extrasAt(row, column).outerHeight;
    }
  }
  // Columns are filled the same way. Both passes must be finished before the spans, which compare
  // each cell with these sizes.
  for (int32_t column = 0; column < columns; ++column) {
    VKTableColumnRec *record = columnAt(fields, column);
    for (int32_t row = 0; row < rows && record->SingleColumnWidth == 0; ++row) {
      if (!isCovered(cellAt(row, column)))
        record->SingleColumnWidth = extrasAt(row, column).outerWidth;
    }
  }
  // A cell larger than its row or column spans the covered cells beside it;
  // spans never leave the grid.
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t column = 0; column < columns; ++column) {
      VKTableCellRec *cell = cellAt(row, column);
      if (isCovered(cell)) continue;
      const IDTableCellExtras &cellExtras = extrasAt(row, column);
      // A cell 50 high in rows of 20, 15 and 15 has an excess of 30. If both cells below are
      // covered, the first leaves 15 and the second 0, which makes a row span of 3.
      double excess = cellExtras.outerHeight - rowAt(fields, row)->SingleRowHeight;
      // The first cell that is not covered ends the span, even with excess left, so a span does
      // not run over a cell with its own content.
      for (int32_t below = row + 1;
           below < rows && excess > kSizeSlack && isCovered(cellAt(below, column)); ++below) {
        ++cell->RowSpan;
        excess -= rowAt(fields, below)->SingleRowHeight;
      }
      // The width is compared along the cell's own row only, as the height was along its own
      // column; the rest of a spanned block is not checked.
      excess = cellExtras.outerWidth - columnAt(fields, column)->SingleColumnWidth;
      for (int32_t right = column + 1;
           right < columns && excess > kSizeSlack && isCovered(cellAt(row, right)); ++right) {
        ++cell->ColumnSpan;
        excess -= columnAt(fields, right)->SingleColumnWidth;
      }
    }
  }
  // A row counts towards the height once, as soon as one of its cells is not covered. Rows covered
  // from end to end add nothing, and the same goes for columns and the width.
  extras->height = 0;
  extras->width = 0;
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t column = 0; column < columns; ++column) {
      if (isCovered(cellAt(row, column))) continue;
      extras->height += rowAt(fields, row)->SingleRowHeight;
      break;
    }
  }
  for (int32_t column = 0; column < columns; ++column) {
    for (int32_t row = 0; row < rows; ++row) {
      if (isCovered(cellAt(row, column))) continue;
      extras->width += columnAt(fields, column)->SingleColumnWidth;
      break;
    }
  }
}

void IDStoryReader::assignCellTexts(VKStory *story, VKTable *table, IDTableExtras *extras) {
  (void)extras;
  VKTableRec &fields = table->record;
  // A lookup with find does not create an entry for a story that has none. The owner ranges have
  // to be read before the table, or its cells get no text of their own.
  auto found = storyExtras_.find(story->record.Self);
  const std::vector<IDOwnerRange> *ranges =
      found != storyExtras_.end() ? &found->second.ownerRanges : nullptr;
  size_t next = 0;
  if (ranges != nullptr) {
    // The end of the list stands for no match, and then every cell takes the branch without a
    // range.
    next = ranges->size();
    for (size_t index = 0; index < ranges->size(); ++index) {
      // Only the first range is matched by its owner. The ones after it are handed out in stored
      // order, one per text cell, so the order of the cells in this loop matters.
      if ((*ranges)[index].owner == fields.Self) {
        next = index;
        break;
      }
    }
  }
  // Until a range is taken, cells point to the table's anchor with a length of 0.
  int32_t start = fields.anchorPosition;
  int32_t end = fields.anchorPosition;
  for (int32_t index = 0; index < fields.cellCount; ++index) {
    VKTableCellRec *cell = table->cellAt(index);
    // Covered cells take no range; counting them would move every later text to the wrong cell.
    if (isCovered(cell)) continue;
    const bool graphic = cell->pageItems != nullptr && cell->pageItems->count() > 0;
    // A cell with page items takes no range either, so the next range is left for the next text
    // cell.
    if (!graphic && ranges != nullptr && next < ranges->size()) {
      const IDOwnerRange &range = (*ranges)[next++];
      cell->Self = range.kind;
      start = range.first;
      // The last position belongs to the range: first 10 and last 14 give a start of 10 and a
      // length of 5.
      end = range.last + 1;
    } else {
      // Without a range the cell is numbered by its place, counting from 0: row 2, column 1 of 3
      // columns is 7.
      cell->Self = cell->row * fields.ColumnCount + cell->column;
    }
    cell->textStart = start;
    cell->textLength = end - start;
  }
}

}  // namespace vkReader
