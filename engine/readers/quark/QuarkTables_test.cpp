// QuarkXPress tables from groups made in the test: grids and edges of older
// and newer tables, header and footer rows, the table style rules, the
// wrapper frame of a table and its move into a story.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/styles/VKStyleMapping.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/quark/QuarkItemRecordsTestBytes.h"

namespace {

using quarktest::Bytes;
using namespace vkReader;

// Builds documents, table groups and raw extension bytes in memory, runs the table code on them
// and compares the resulting records with numbers worked out by hand. TableFixture owns the
// project and the group that the grid tests pass to buildTableBefore3840 or buildTable, while
// olderTableRecord and gridDescription supply the bytes. StyleFixture skips reading and plants a
// style record straight into the document, so that border resolution is tested alone. StoryFixture
// prepares a table item and cell stories for wrapping and insertion, where the receiving story has
// to be finished before the table goes in.
std::vector<uint8_t> words32(std::initializer_list<int32_t> values) {
  Bytes b;
  for (int32_t v : values) b.u32(static_cast<uint32_t>(v));
  return b.v;
}

// The members build on each other in the order declared: project first, then document and data,
// which point into it. Reordering them would read project before it exists.
struct TableFixture {
  quarktest::RecordProject project;
  QuarkDocument *document = project.document.get();
  VKDocumentDataRec *data = document->dataRec;
  VKRef<QuarkPageItem> group;

  // The version goes with the route a test takes: 2304 with buildTableBefore3840, 3840 with
  // buildTable. The child array starts empty and is filled by add.
  explicit TableFixture(int32_t version) : project({}, version) {
    group = item(kVKPageItemGroup, kQuarkItemTablePart);
    group->quark.linkId = 0x100;
    group->record.childItems = VKRef<VKArray>::adopt(new VKArray());
  }
  VKRef<QuarkPageItem> item(int32_t kind, uint64_t secondFlags) {
    auto made = VKRef<QuarkPageItem>::adopt(new QuarkPageItem(data));
    VKInitPageItemRecord(data, &made->record);
    made->record.itemKind = kind;
    made->record.Self = VKNextObjectID(data);
    made->quark.secondFlags = secondFlags;
    return made;
  }
  // The returned pointer is borrowed. The local reference ends here, so the item lives on through
  // the group's child array.
  QuarkPageItem *add(int32_t kind, uint64_t secondFlags, const Bytes &extension) {
    auto made = item(kind, secondFlags);
    made->quark.xtensionData = VKRef<VKData>::adopt(
        new VKData(extension.v.data(), static_cast<int64_t>(extension.size())));
    group->record.childItems->addObject(made.get());
    return made.get();
  }
  // A cell box of an older table at (column, row).
  QuarkPageItem *cellBox(int16_t column, int16_t row, int16_t columnSpan = 1, int16_t rowSpan = 1) {
    Bytes e;
    Bytes position;
    // The spans come last, after a zero. A column span of -1 is how a test below makes a place
    // that does not fit the grid.
    position.u16(column).u16(row).u16(0).u16(columnSpan).u16(rowSpan);
    quarktest::entry(&e, "XZZZ", position.v);
    return add(kVKPageItemTextFrame, 0, e);
  }
  VKTable *table() const { return group->quark.table.get(); }
  VKTableCellRec *cell(int32_t index) const {
    return table() != nullptr ? table()->cellAt(index) : nullptr;
  }
};

// The table record of an older table: counts, widths, heights and grid lines
// (32-byte lines, line k of width widths[k] points).
Bytes olderTableRecord(int16_t columns, int16_t rows, const std::vector<int32_t> &lineWidths) {
  // Horizontal lines come first, rows + 1 of them, then columns + 1 vertical ones. A 2 by 2 grid
  // needs 3 + 3 = 6 widths; 2 columns and 1 row need 2 + 3 = 5.
  Bytes e;
  Bytes counts;
  counts.u16(0)
      .u16(0)
      .u16(static_cast<uint16_t>(columns))
      .u16(static_cast<uint16_t>(rows))
      .zeros(12);
  quarktest::entry(&e, "ZZZZ", counts.v);
  std::vector<int32_t> widths(static_cast<size_t>(columns), 50 << 16);
  std::vector<int32_t> heights(static_cast<size_t>(rows), 20 << 16);
  Bytes w;
  for (int32_t v : widths) w.u32(static_cast<uint32_t>(v));
  Bytes h;
  for (int32_t v : heights) h.u32(static_cast<uint32_t>(v));
  quarktest::entry(&e, "XPT\x02", w.v);
  quarktest::entry(&e, "XPT\x03", h.v);
  Bytes lines;
  for (int32_t width : lineWidths) {
    lines.u32(static_cast<uint32_t>(width << 16)).u32(50 << 16).u32(0x10000).u32(0).u32(0x10000);
    // The 5 is the line's colour, which a test finds again in a cell's right edge.
    lines.u16(0).u16(5).u16(0).u16(0).u32(0);
  }
  quarktest::entry(&e, "XPT\x01", lines.v);
  return e;
}

TEST(QuarkTables, OlderTableTakesEdgesFromItsGridLines) {
  TableFixture t(2304);
  QuarkPageItem *record =
      t.add(12, kQuarkItemTableRecord, olderTableRecord(2, 2, {0, 2, 3, 4, 5, 6}));
  record->record.FillColor = 9;
  record->record.itemFlags |= kVKPageItemOverprintFill;
  record->quark.fillBlendMode = 3;
  // Text angles: 90 (stored) gives 270, -44 gives 0, -46 gives 90, 44 gives 360.
  const double angles[4] = {90, -44, -46, 44};
  // The angles are compared without wrapping, so 0 and 360 are different results here.
  const double rotations[4] = {270, 0, 90, 360};
  for (int16_t index = 0; index < 4; ++index)
    t.cellBox(index % 2, index / 2)->quark.rotation = angles[index];
  ASSERT_EQ(t.document->tables.buildTableBefore3840(t.group.get()), 0);
  EXPECT_EQ(t.group->record.itemKind, 100);
  ASSERT_NE(t.table(), nullptr);
  EXPECT_EQ(t.table()->record.ColumnCount, 2);
  EXPECT_EQ(t.table()->record.BodyRowCount, 2);
  EXPECT_FALSE(t.group->record.childItems);  // every member went into a cell
  // The table's own cell fill is the table record's, overprint and blend mode
  // included.
  const VKCellFill &fill = t.table()->record.defaults.fill;
  EXPECT_EQ(fill.color, 9);
  EXPECT_EQ(fill.readerValues[0], 1);
  EXPECT_EQ(fill.readerValues[1], 3);
  // Horizontal lines 0-2, then vertical lines 3-5.
  const VKTableCellRec *first = t.cell(0);
  // A line of width 0 gives weight -1 and colour -3, although its stored colour is 5.
  EXPECT_EQ(first->attributes.topEdgeStroke.weight, -1);  // width 0
  EXPECT_EQ(first->attributes.topEdgeStroke.color, -3);
  EXPECT_EQ(first->attributes.bottomEdgeStroke.weight, 2);
  EXPECT_EQ(first->attributes.leftEdgeStroke.weight, 4);
  EXPECT_EQ(first->attributes.rightEdgeStroke.weight, 5);
  const VKTableCellRec *last = t.cell(3);
  EXPECT_EQ(last->attributes.topEdgeStroke.weight, 2);
  EXPECT_EQ(last->attributes.bottomEdgeStroke.weight, 3);
  EXPECT_EQ(last->attributes.leftEdgeStroke.weight, 5);
  EXPECT_EQ(last->attributes.rightEdgeStroke.weight, 6);
  EXPECT_EQ(last->attributes.rightEdgeStroke.color, 5);
  for (int32_t index = 0; index < 4; ++index) {
    EXPECT_EQ(t.cell(index)->attributes.RotationAngle, rotations[index]) << index;
    EXPECT_EQ(t.cell(index)->RowSpan, 1);
    EXPECT_EQ(t.cell(index)->ColumnSpan, 1);
    ASSERT_NE(t.cell(index)->pageItems, nullptr);
  }
}

TEST(QuarkTables, OlderTableWithBadPlacesAndMissingParts) {
  {
    // A cell placed outside the grid is marked invalid and loses its story.
    TableFixture t(2304);
    t.add(12, kQuarkItemTableRecord, olderTableRecord(2, 1, {1, 1, 1, 1, 1}));
    QuarkPageItem *box = t.cellBox(0, 0, -1, 1);
    auto *units = new VKData(2, 2, 0, 2, true);
    VKStory *story = VKAddFrameStory(t.data, box, units);
    // The id is taken before the build because the story is expected to be gone afterwards and
    // could not be asked for it.
    const int32_t id = story->record.Self;
    t.document->tables.buildTableBefore3840(t.group.get());
    ASSERT_NE(t.table(), nullptr);
    EXPECT_NE(t.cell(0)->state & (1u << 3), 0);
    EXPECT_EQ(t.data->stories->objectForKey(id), nullptr);
  }
  {
    // Without heights there is no table; counts beyond the widths are cut.
    TableFixture t(2304);
    Bytes e;
    Bytes counts;
    // Claims 40 columns, while the entry that follows gives one width.
    counts.u16(0).u16(0).u16(40).u16(1).zeros(12);
    quarktest::entry(&e, "ZZZZ", counts.v);
    quarktest::entry(&e, "XPT\x02", words32({50 << 16}));
    t.add(12, kQuarkItemTableRecord, e);
    t.document->tables.buildTableBefore3840(t.group.get());
    EXPECT_EQ(t.group->record.itemKind, 100);
    EXPECT_EQ(t.table(), nullptr);
    TableFixture u(2304);
    // The same bytes gain the missing heights, so that entry alone makes the difference between no
    // table and a table, now cut to one column.
    quarktest::entry(&e, "XPT\x03", words32({20 << 16}));
    u.add(12, kQuarkItemTableRecord, e);
    u.document->tables.buildTableBefore3840(u.group.get());
    ASSERT_NE(u.table(), nullptr);
    EXPECT_EQ(u.table()->record.ColumnCount, 1);
  }
}

// A newer table's grid description: rows (height, kind, cell link ids) and
// column widths, each in points.
Bytes gridDescription(const std::vector<std::pair<int16_t, std::vector<int32_t>>> &rows,
                      const std::vector<int32_t> &widths) {
  Bytes body;
  // The head is 28 bytes, a row takes 10 plus 18 for each link, and the widths 4 plus 4 each. One
  // row with two links and two widths makes 28 + 10 + 36 + 4 + 8 = 86 bytes.
  body.zeros(16).u32(0).zeros(4).u32(static_cast<uint32_t>(rows.size()));
  for (const auto &[kind, links] : rows) {
    body.u32(20 << 16).u16(static_cast<uint16_t>(kind)).u32(static_cast<uint32_t>(links.size()));
    for (int32_t link : links)
      body.u8(0).u32(static_cast<uint32_t>(link)).u32(0).u32(1).u32(1).u8(0);
  }
  body.u32(static_cast<uint32_t>(widths.size()));
  for (int32_t width : widths) body.u32(static_cast<uint32_t>(width << 16));
  // The length covers the whole body and is known once the widths are in, so the zero written at
  // offset 16 is replaced afterwards.
  const auto length = static_cast<uint32_t>(body.size());
  std::memcpy(body.v.data() + 16, &length, 4);
  Bytes e;
  quarktest::entry(&e, "WZZZ", body.v);
  return e;
}

TEST(QuarkTables, NewerTableRowsAndEdgeWeights) {
  {
    // Rows marked 1 and 256 are a header and a footer row.
    TableFixture t(3840);
    // No cell boxes are added; the row kinds alone have to sort the three rows.
    t.add(12, kQuarkItemTableRecord, gridDescription({{1, {0}}, {0, {0}}, {256, {0}}}, {50}));
    t.document->tables.buildTable(t.group.get());
    ASSERT_NE(t.table(), nullptr);
    EXPECT_EQ(t.table()->record.HeaderRowCount, 1);
    EXPECT_EQ(t.table()->record.BodyRowCount, 1);
    EXPECT_EQ(t.table()->record.FooterRowCount, 1);
  }
  struct Case {
    std::vector<int32_t> widths;
    int32_t column;
    double lost;  // of the cell's width, with default edges of weight 1
  };
  // An edge at the table's border costs its full weight, one between two cells half. A middle
  // column loses 0.5 + 0.5 = 1, an end column 1 + 0.5 = 1.5 and a lone column 1 + 1 = 2.
  const Case cases[] = {
      {{50}, 0, 2}, {{50, 50, 50}, 1, 1}, {{50, 50, 50}, 2, 1.5}, {{50, 50, 50}, 0, 1.5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.widths.size() << " columns, column " << c.column);
    TableFixture t(3840);
    std::vector<int32_t> links;
    // Filler ids that match no member, so the box can reach its cell only through the 0x77 set
    // below.
    for (size_t k = 0; k < c.widths.size(); ++k) links.push_back(0x90 + static_cast<int32_t>(k));
    links[static_cast<size_t>(c.column)] = 0x77;
    t.add(12, kQuarkItemTableRecord, gridDescription({{0, links}}, c.widths));
    QuarkPageItem *box = t.add(kVKPageItemTextFrame, 0, Bytes{});
    box->quark.linkId = 0x77;
    t.document->tables.buildTable(t.group.get());
    ASSERT_NE(t.table(), nullptr);
    const VKTableCellRec *cell = t.cell(c.column);
    ASSERT_NE(cell->pageItems, nullptr);
    EXPECT_DOUBLE_EQ(cell->bounds.right, 50 - c.lost);
    EXPECT_DOUBLE_EQ(cell->bounds.bottom, 20 - 2);  // one row: both edges fully
  }
  {
    // A record with link id 0 is claimed by the next member looked up.
    TableFixture t(3840);
    // The box's id 0x66 equals neither link. A filled cell 0 therefore comes from the link 0, and
    // cell 1, linked to 0x55, stays empty.
    t.add(12, kQuarkItemTableRecord, gridDescription({{0, {0, 0x55}}}, {50, 50}));
    QuarkPageItem *box = t.add(kVKPageItemTextFrame, 0, Bytes{});
    box->quark.linkId = 0x66;
    t.document->tables.buildTable(t.group.get());
    ASSERT_NE(t.table(), nullptr);
    EXPECT_NE(t.cell(0)->pageItems, nullptr);
    EXPECT_EQ(t.cell(1)->pageItems, nullptr);
  }
  {
    // A description running past its entry leaves no table.
    TableFixture t(3840);
    Bytes e = gridDescription({{0, {0, 0}}}, {50, 50});
    // Cuts six bytes off the end, then stores the shortened length in the entry's first word. The
    // description's own length keeps its full value, so it now claims more than the entry holds.
    e.v.resize(e.v.size() - 6);
    const auto length = static_cast<uint32_t>(e.v.size() - 12);
    std::memcpy(e.v.data(), &length, 4);
    t.add(12, kQuarkItemTableRecord, e);
    t.document->tables.buildTable(t.group.get());
    EXPECT_EQ(t.table(), nullptr);
  }
}

// Table styles: a style record, its rules and per-cell records.
QuarkBorder border(int32_t width) {
  QuarkBorder b;
  b.width = width;
  return b;
}
// Copies bytewise because the borders of a rule start at odd offsets. The fields at 18, 24, 28 and
// 32 are not written and keep the buffer's zeros.
void putBorder(std::vector<uint8_t> *bytes, size_t at, const QuarkBorder &b) {
  std::memcpy(bytes->data() + at, &b.width, 4);
  std::memcpy(bytes->data() + at + 4, &b.lineStyle, 4);
  std::memcpy(bytes->data() + at + 8, &b.colour, 2);
  std::memcpy(bytes->data() + at + 10, &b.shade, 4);
  std::memcpy(bytes->data() + at + 14, &b.opacity, 4);
  std::memcpy(bytes->data() + at + 22, &b.gapColour, 2);
}
std::vector<uint8_t> rule(uint32_t type, int32_t first, int32_t second) {
  // Bytes behind the borders stay zero, the masks from 337 on among them, so a merged rule border
  // replaces all fields of its target.
  std::vector<uint8_t> bytes(888, 0);
  std::memcpy(bytes.data(), &type, 4);
  std::memcpy(bytes.data() + 4, &first, 4);
  std::memcpy(bytes.data() + 8, &second, 4);
  // Top 11, left 12, bottom 13, right 14, inner 15 and 16.
  const size_t at[6] = {13, 49, 85, 121, 157, 193};
  for (int k = 0; k < 6; ++k) putBorder(&bytes, at[k], border(11 + k));
  return bytes;
}

struct StyleFixture {
  TableFixture t{3840};
  VKRef<VKTable> table = VKRef<VKTable>::adopt(new VKTable());
  // Side k gets width 1 + k: top 1, left 2, bottom 3, right 4, inner 5 and 6. These differ from
  // the 11 to 16 of the rules, so an expected list shows which layer supplied a side.
  StyleFixture(int32_t header, int32_t body, int32_t columns,
               std::vector<std::vector<uint8_t>> rules) {
    table->record.HeaderRowCount = header;
    table->record.BodyRowCount = body;
    table->record.ColumnCount = columns;
    QuarkTableStyle style;
    // applyTableStyleBorders passes over a record shorter than 578 bytes, so the full size is
    // needed even though few fields are set.
    style.record.assign(578, 0);
    const uint32_t id = 9;
    std::memcpy(style.record.data(), &id, 4);
    for (int k = 0; k < 6; ++k)
      putBorder(&style.record, 12 + 36 * static_cast<size_t>(k), border(1 + k));
    style.regionRules = std::move(rules);
    t.document->tableStyles.tableStyles = std::vector<QuarkTableStyle>{style};
    // Empty but present: with cellStyles absent the call under test would return 0 for the known
    // style too.
    t.document->tableStyles.cellStyles = std::vector<std::vector<uint8_t>>{};
  }
  // The resolved borders of (row, column), widths in stored units.
  std::vector<int32_t> widths(int32_t row, int32_t column, int32_t styleId = 9) {
    VKTableCellRec cell{};
    cell.row = row;
    cell.column = column;
    QuarkCellBorders result;
    // An empty list stands for a return of 0, so an unknown style cannot be mistaken for borders
    // of width 0.
    if (t.document->tableStyles.applyTableStyleBorders(table.get(), &cell, styleId, &result) == 0)
      return {};
    return {result.sides[0].width, result.sides[1].width, result.sides[2].width,
            result.sides[3].width};
  }
};

TEST(QuarkTableStyles, RegionRulesReachTheirCells) {
  {
    StyleFixture s(0, 3, 3, {});
    EXPECT_TRUE(s.widths(0, 0, 4).empty());  // an unknown style
    // Outer borders at the table's edges, inner ones between cells.
    EXPECT_EQ(s.widths(0, 0), (std::vector<int32_t>{1, 2, 5, 6}));
    // The cell in the last row and column has inner borders at its top and left, 5 and 6, and
    // outer ones at its bottom and right, 3 and 4.
    EXPECT_EQ(s.widths(2, 2), (std::vector<int32_t>{5, 6, 3, 4}));
  }
  {
    // The top-left corner rule: all sides of (0, 0), the left of (0, 1) and
    // the top of (1, 0).
    StyleFixture s(0, 3, 3, {rule(1, 0, 0)});
    EXPECT_EQ(s.widths(0, 0), (std::vector<int32_t>{11, 12, 13, 14}));
    // 14 is the rule's right border: the neighbour takes the side of the corner that faces it.
    EXPECT_EQ(s.widths(0, 1)[1], 14);
    EXPECT_EQ(s.widths(1, 0)[0], 13);
    // This cell touches the corner only diagonally, so the style's inner borders remain.
    EXPECT_EQ(s.widths(1, 1), (std::vector<int32_t>{5, 6, 5, 6}));
  }
  {
    // With a header row the rule never replaces the first body row's top.
    StyleFixture s(1, 3, 3, {rule(1, 0, 0)});
    // Row 1 is the first body row. Its top keeps the style's inner 5 while the rule's 11 is held
    // back; the other three sides change.
    EXPECT_EQ(s.widths(1, 0), (std::vector<int32_t>{5, 12, 13, 14}));
  }
  {
    // Column stripes of width 1 every 2 columns: columns 0, 2 and 4.
    StyleFixture s(0, 2, 5, {rule(9, 1, 2)});
    for (int32_t column : {0, 2, 4}) EXPECT_EQ(s.widths(0, column)[1], 12) << column;
    // Column 1 lies between two stripes. Its left is the right border, 14, of the stripe at column
    // 0, and its right the left border, 12, of the stripe at column 2.
    EXPECT_EQ(s.widths(0, 1)[1], 14);
    EXPECT_EQ(s.widths(0, 1)[3], 12);
    EXPECT_EQ(s.widths(0, 3)[1], 14);
  }
}

TEST(QuarkTableStyles, MergeBorderKeepsMaskedFieldsAndWidthDefaults) {
  const uint8_t none[3] = {0, 0, 0};
  QuarkBorder target = border(7);
  QuarkBorder source = border(0);
  source.lineStyle = 5;
  // The default 2 is even, so the zero width becomes 8192. The call after it has the odd default 1
  // and lets the zero through.
  QuarkTableStyleReader::mergeBorder(&target, source, none, 2);
  EXPECT_EQ(target.width, 8192);
  target = border(7);
  QuarkTableStyleReader::mergeBorder(&target, source, none, 1);
  EXPECT_EQ(target.width, 0);
  target = border(7);
  // Bit 0 of the first byte guards the width alone, so the line style beside it still changes to
  // 5.
  const uint8_t widthMasked[3] = {0x01, 0, 0};
  QuarkTableStyleReader::mergeBorder(&target, source, widthMasked, 0);
  EXPECT_EQ(target.width, 7);
  EXPECT_EQ(target.lineStyle, 5);
}

// A table item on a page: wrapped into a frame, then moved into the story
// that holds its mark.
struct StoryFixture {
  // Declared before tableItem because that item is created in this fixture's document.
  TableFixture t{2304};
  VKRef<QuarkPageItem> tableItem = t.item(100, kQuarkItemTablePart);
  StoryFixture() {
    tableItem->record.geometricBounds = VKRect{10, 20, 110, 220};
    tableItem->record.PathBoundingBox = tableItem->record.geometricBounds;
  }
  // A cell story holding text and its box, which shows all of it.
  VKRef<QuarkPageItem> cellBox(const std::u16string &text, int32_t linkId) {
    auto box = t.item(kVKPageItemTextFrame, 0);
    box->quark.linkId = linkId;
    auto *units = new VKData(2, static_cast<int64_t>(text.size()), 0, 16, true);
    std::memcpy(units->bytes(), text.data(), text.size() * 2);
    VKStory *story = VKAddFrameStory(t.data, box.get(), units);
    // The story's chain starts at the box's own link id, so both must be given the same number.
    story->record.firstChainID = linkId;
    story->record.paragraphRuns = VKRef<VKArray>::adopt(new VKArray());
    story->record.characterRuns = VKRef<VKArray>::adopt(new VKArray());
    auto run = VKRef<VKAttributesRun>::adopt(new VKAttributesRun());
    run->record.end = static_cast<int32_t>(text.size());
    story->record.paragraphRuns->addObject(run.get());
    return box;
  }
};

TEST(QuarkTableStories, WrapperFrameHoldsTheTableMark) {
  StoryFixture f;
  f.tableItem->quark.linkId = 0x7F234567;
  f.tableItem->quark.secondFlags |= 1ull << 7;  // anchored by its height
  VKRef<VKPageItem> frame =
      VKRef<VKPageItem>::adopt(f.t.document->tables.wrapTableInTextFrame(f.tableItem.get()));
  ASSERT_TRUE(frame);
  const VKPageItemRec &r = frame->record;
  EXPECT_EQ(r.itemKind, kVKPageItemTextFrame);
  // The frame keeps the table's top and left corner but reaches 3 further down than 110 and 2
  // further right than 220.
  EXPECT_EQ(r.geometricBounds.top, 10);
  EXPECT_EQ(r.geometricBounds.left, 20);
  EXPECT_EQ(r.geometricBounds.bottom, 113);
  EXPECT_EQ(r.geometricBounds.right, 222);
  EXPECT_EQ(r.textFramePreferences.read().TextColumnCount, 1);
  EXPECT_EQ(r.textFramePreferences.read().TextColumnGutter, 12);
  EXPECT_EQ(r.FillColor, f.t.data->noneSwatchID);
  ASSERT_NE(r.storyLink->story, nullptr);
  EXPECT_EQ(r.storyLink->story->textLengthWithEnd, 4);
  // The mark carries the low 24 bits of the link id.
  const auto &markers = f.t.document->storyStates[r.storyLink->story->Self].markers;
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].owner, 1);
  // 0x7F234567 without its top byte is 0x234567, while the item's anchorMark keeps the whole id.
  EXPECT_EQ(markers[0].value, 0x234567);
  EXPECT_EQ(f.tableItem->quark.anchorMark, 0x7F234567);
  EXPECT_EQ(f.tableItem->record.rare->anchoredObjectSetting->record.AnchorYoffset, 10 - 100);

  // A second table waits under the next anchor id.
  auto second = f.t.item(100, kQuarkItemTablePart);
  second->quark.anchorOffset = 5;
  VKRef<VKPageItem> other =
      VKRef<VKPageItem>::adopt(f.t.document->tables.wrapTableInTextFrame(second.get()));
  ASSERT_EQ(f.t.document->anchoredItems->count(), 2);
  auto *a = dynamic_cast<VKAnchorBox *>(f.t.document->anchoredItems->objectAtIndex(0));
  auto *b = dynamic_cast<VKAnchorBox *>(f.t.document->anchoredItems->objectAtIndex(1));
  EXPECT_EQ(a->record.anchorID, 0x414D0000);
  EXPECT_EQ(b->record.anchorID, 0x414D0001);
  // This item lacks the height flag, and its stored offset of 5 arrives with the sign turned.
  EXPECT_EQ(second->record.rare->anchoredObjectSetting->record.AnchorYoffset, -5);
}

// The story's own 4 units are followed by 3 from the first cell and 2 from the second, 9 in all.
// The cells therefore start at 4 and at 4 + 3 = 7, and their lengths, 2 and 1, leave out the
// closing return.
TEST(QuarkTableStories, CellTextsFollowTheStoryText) {
  StoryFixture f;
  auto holder = f.t.item(kVKPageItemTextFrame, 0);
  const std::u16string own = u"xyz\r";
  auto *units = new VKData(2, 4, 0, 16, true);
  std::memcpy(units->bytes(), own.data(), 8);
  VKStory *story = VKAddFrameStory(f.t.data, holder.get(), units);

  // A story without segments refuses the table and stays as it is.
  auto table = VKRef<VKTable>::adopt(new VKTable());
  table->record.ColumnCount = 2;
  table->record.BodyRowCount = 1;
  ASSERT_EQ(VKMakeTableGrid(table.get()), 0);
  f.tableItem->quark.table = table;
  EXPECT_EQ(f.t.document->tables.insertTableIntoStory(story, f.tableItem.get(), 3), -1);
  EXPECT_FALSE(story->record.tables);
  EXPECT_EQ(story->record.text->length() / 2, 4);

  // Finishing gives the story the segments the refused call above lacked, so it has to come before
  // the second attempt.
  VKFinishStory(f.t.data, story);
  auto first = f.cellBox(u"ab\r", 0x41);
  auto second = f.cellBox(u"c\r", 0x42);
  // Kept as a number because the cell's story is expected to be removed by the insertion, and its
  // pointer would then be of no use.
  const int32_t firstStory = first->record.storyLink->story->Self;
  for (int32_t index = 0; index < 2; ++index) {
    VKTableCellRec *cell = table->cellAt(index);
    cell->pageItems = new VKArray();
    cell->pageItems->addObject(index == 0 ? first.get() : second.get());
  }
  // The table's spreadsheet link comes with import preferences.
  f.tableItem->quark.hasSpreadsheetImport = true;
  // Seven of the ten numbers' worth is checked after the move: the first six arrive in place, the
  // seventh is 1 although stored[6] is 0.
  const int32_t stored[10] = {1, 1, 2, 0, 1, 0, 0, 0, 0, 1};
  std::copy(stored, stored + 10, f.tableItem->quark.spreadsheetImport.values);
  f.tableItem->quark.spreadsheetImport.sheet = VKRef<VKString>::adopt(new VKString("Sheet1"));
  f.tableItem->quark.spreadsheetImport.range = VKRef<VKString>::adopt(new VKString("A1:B2"));
  ASSERT_EQ(f.t.document->tables.insertTableIntoStory(story, f.tableItem.get(), 3), 0);
  EXPECT_EQ(story->record.text->length() / 2, 9);
  auto *imported = dynamic_cast<VKExcelImportPrefs *>(story->record.excelImportPreferences.get());
  ASSERT_NE(imported, nullptr);
  EXPECT_EQ(std::vector<int32_t>(imported->record.values, imported->record.values + 7),
            (std::vector<int32_t>{1, 1, 2, 0, 1, 0, 1}));
  EXPECT_STREQ(dynamic_cast<VKString *>(imported->record.members[0].get())->cString(), "Sheet1");
  EXPECT_STREQ(dynamic_cast<VKString *>(imported->record.members[1].get())->cString(), "A1:B2");
  // The preferences now belong to the story, so the item must no longer claim them.
  EXPECT_FALSE(f.tableItem->quark.hasSpreadsheetImport);
  EXPECT_EQ(table->cellAt(0)->textStart, 4);
  EXPECT_EQ(table->cellAt(0)->textLength, 2);
  EXPECT_EQ(table->cellAt(1)->textStart, 7);
  EXPECT_EQ(table->cellAt(1)->textLength, 1);
  EXPECT_EQ(table->record.anchorPosition, 3);
  EXPECT_EQ(table->record.cellStory, story);
  ASSERT_TRUE(story->record.tables);
  EXPECT_EQ(story->record.tables->count(), 1);
  EXPECT_EQ(f.t.data->stories->objectForKey(firstStory), nullptr);
  EXPECT_NE(table->cellAt(0)->segments, nullptr);
  // The item gives up its table as well, which is why the repeated call at the end returns -1.
  EXPECT_FALSE(f.tableItem->quark.table);
  // The moved paragraph run now covers the cell's text.
  auto *run = dynamic_cast<VKAttributesRun *>(
      story->record.paragraphRuns->objectAtIndex(story->record.paragraphRuns->count() - 2));
  ASSERT_NE(run, nullptr);
  // Each of the two cells brought one paragraph run, so the second from the end is the first
  // cell's. Its start has moved to 4, where that cell's text begins.
  EXPECT_EQ(run->record.start, 4);
  // A table item without table is refused.
  EXPECT_EQ(f.t.document->tables.insertTableIntoStory(story, f.tableItem.get(), 3), -1);
}

}  // namespace

namespace {

// The links lead from 0x41 to 0x42 and back, so following them without a check would not end. The
// insertion has to succeed all the same and report the loop as a single error.
TEST(QuarkTableStories, LoopingFrameChainOfACellStoryEnds) {
  StoryFixture f;
  auto holder = f.t.item(kVKPageItemTextFrame, 0);
  auto *units = new VKData(2, 2, 0, 16, true);
  const char16_t own[2] = {u'x', 13};
  std::memcpy(units->bytes(), own, 4);
  VKStory *story = VKAddFrameStory(f.t.data, holder.get(), units);
  VKFinishStory(f.t.data, story);
  auto table = VKRef<VKTable>::adopt(new VKTable());
  table->record.ColumnCount = 1;
  table->record.BodyRowCount = 1;
  ASSERT_EQ(VKMakeTableGrid(table.get()), 0);
  f.tableItem->quark.table = table;
  auto box = f.cellBox(u"ab\r", 0x41);
  box->quark.cellIndex = 0;
  table->cellAt(0)->pageItems = new VKArray();
  table->cellAt(0)->pageItems->addObject(box.get());
  // Two frames of the cell's story whose next links point at each other.
  VKStoryRec *cellStory = box->record.storyLink->story;
  cellStory->frameChain = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  for (const auto &[key, next] : {std::pair<int32_t, int32_t>{0x41, 0x42}, {0x42, 0x41}}) {
    auto entry = VKRef<VKTextChain>::adopt(new VKTextChain());
    entry->record.pageItem = VKRef<VKPageItem>::retain(box.get());
    entry->record.NextTextFrame = next;
    cellStory->frameChain->setObjectForKey(entry.get(), key, kVKValueTypeObject, 0);
  }
  // Taken right before the call, so that errors from the setup do not count.
  const int64_t errors = f.t.project.errorCount();
  ASSERT_EQ(f.t.document->tables.insertTableIntoStory(story, f.tableItem.get(), 0), 0);
  EXPECT_EQ(f.t.project.errorCount(), errors + 1);
  // The story's own two units come first, so the cell's text starts at 2.
  EXPECT_EQ(table->cellAt(0)->textStart, 2);
}

}  // namespace
