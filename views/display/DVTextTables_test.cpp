/*
 * Checks DVInsertTables on small documents built in memory. A test adds a story whose text holds
 * table markers, attaches a table with cell texts and ranges, builds the story's display text and
 * lets DVInsertTables change that text in place. It then compares the string, the text blocks
 * found at chosen indices and, in some tests, the story's map from story positions to display
 * positions. Cell texts lie either in a story of their own or, through renderedInStory, in the
 * table's own story, where their ranges have to be moved first.
 */
#include "views/display/DVTextTables.h"

#include <gtest/gtest.h>

#include "engine/model/tables/VKCellAttributes.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKStory.h"
#include "views/display/DVStoryMarkers.h"
#include "views/display/VKDisplayText.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using ardix::platform::AttributedString;
using ardix::platform::TextBlock;
using view_test::Document;

// Each test gets a fresh document with one spread and one text frame. The helpers build on these
// three, so a test only states its text, its cell ranges and what should show.
class TextTables : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = new Document();
    document_->dataRec->blackSwatchID = Document::kBlack;
    // The order matters: the frame is added to the spread, which is added to the document.
    spread_ = document_->addSpread();
    frame_ = document_->addRect(spread_, 10, 10, 300, 200);
    frame_->record.itemKind = kVKPageItemTextFrame;
  }
  // The document's count from new is given up here. The stories in cellStories_ go later, with the
  // fixture itself, so they outlast this release.
  void TearDown() override { document_->release(); }

  VKStory *addStory(const std::u16string &units, VKPageItem *frame) {
    // The closing return is added here, so callers leave it out: "x" becomes two units, and the
    // data object gets four bytes because its size counts bytes, not units.
    const std::u16string text = units + u"\r";
    return VKAddFrameStory(document_->dataRec, frame,
                           new VKData(text.data(), static_cast<int64_t>(text.size() * 2)));
  }
  // A table of rows x columns at the anchor whose cells hold the texts, with
  // strokes of the weight on every edge (0: none).
  VKTable *addTable(VKStory *story, int32_t anchor, int32_t rows, int32_t columns,
                    const std::vector<std::u16string> &texts, double strokeWeight) {
    // The counts have to be set before VKMakeTableGrid, and the grid has to exist before cellAt is
    // used below. The cell ranges made here count from the start of the table's separate cell
    // story.
    auto *table = new VKTable();
    table->record.anchorPosition = anchor;
    table->record.BodyRowCount = rows;
    table->record.ColumnCount = columns;
    EXPECT_EQ(VKMakeTableGrid(table), 0);
    VKInitCellAttribs(document_->dataRec, &table->record.defaults);
    std::u16string all;
    for (int32_t index = 0; index < rows * columns; ++index) {
      VKTableCellRec *cell = table->cellAt(index);
      cell->row = index / columns;
      cell->column = index % columns;
      cell->RowSpan = cell->ColumnSpan = 1;
      VKInitCellAttribs(document_->dataRec, &cell->attributes);
      // All four edges get the same stroke. A weight of 0 also sets the type to 0, so such a table
      // has no edge strokes at all.
      for (VKCellStroke *stroke :
           {&cell->attributes.topEdgeStroke, &cell->attributes.leftEdgeStroke,
            &cell->attributes.bottomEdgeStroke, &cell->attributes.rightEdgeStroke}) {
        stroke->weight = strokeWeight;
        stroke->type = strokeWeight > 0 ? 1 : 0;
        stroke->color = Document::kBlack;
      }
      // Cells beyond the given texts are empty, so a test may pass fewer texts than cells.
      const std::u16string text =
          index < static_cast<int32_t>(texts.size()) ? texts[static_cast<size_t>(index)] : u"";
      cell->textStart = static_cast<int32_t>(all.size());
      // The range takes in the cell's return. The texts A, B, empty and D give starts 0, 2, 4, 5
      // and lengths 2, 2, 1, 2.
      cell->textLength = static_cast<int32_t>(text.size()) + 1;
      all += text + u"\r";
    }
    // The fixture holds the cell story, so it stays alive through the test whatever the table
    // record does with its pointer.
    cellStories_.push_back(VKRef<VKStory>::adopt(new VKStory()));
    VKStory *cells = cellStories_.back().get();
    VKAppendStoryText(cells, all.data(), static_cast<int32_t>(all.size()));
    table->record.cellStory = cells;
    // The array is made once for a story, so a second call on the same story would append its
    // table after the first.
    if (!story->record.tables) story->record.tables = VKRef<VKArray>::adopt(new VKArray());
    story->record.tables->addObject(table);
    // This gives up the count from new. The returned pointer stays usable because the story's
    // array holds the table, so it is good only as long as that story keeps its tables.
    table->release();
    return table;
  }
  // For cell texts in a story of their own. No position list is asked for here, so tests that
  // check the map build the text themselves or use renderedInStory.
  std::shared_ptr<AttributedString> rendered(VKStory *story) {
    auto text = VKBuildStoryRunsText(document_, &story->record);
    DVInsertTables(document_, frame_, &story->record, *text);
    return text;
  }
  // The display text of the story, with its markers' map kept, once its
  // table's cells are ranges of the story itself.
  std::shared_ptr<AttributedString> renderedInStory(VKStory *story, VKTable *table) {
    // Only the story pointer changes here. The caller must already have set each cell's range to
    // positions in this story.
    table->record.cellStory = story;
    std::vector<int32_t> positions;
    auto text = VKBuildStoryRunsText(document_, &story->record, &positions);
    DVStoryMarkers *markers = DVMarkersOf(document_, &story->record, false);
    // An ASSERT macro returns without a value and cannot stand in a function that returns one, so
    // the failure is recorded and the text is returned unfinished.
    EXPECT_NE(markers, nullptr);
    if (markers == nullptr) return text;
    // The map must be in place before DVInsertTables runs, as that call moves its entries along
    // with the text it cuts and inserts.
    markers->displayPositions = positions;
    DVInsertTables(document_, frame_, &story->record, *text);
    return text;
  }
  // Gives the last block of the paragraph style at the index. Null stands both for no paragraph
  // style and for a style without blocks, which is how tests tell text outside a table.
  static std::shared_ptr<const TextBlock> blockAt(const AttributedString &text, size_t index) {
    auto style = ardix::platform::ParagraphStyleAttribute(text.attributes(index));
    return style && !style->textBlocks.empty() ? style->textBlocks.back() : nullptr;
  }

  Document *document_ = nullptr;
  VKSpread *spread_ = nullptr;
  VKPageItem *frame_ = nullptr;
  // One entry for each addTable call. The stories are kept even where renderedInStory points the
  // table at another story.
  std::vector<VKRef<VKStory>> cellStories_;
};

TEST_F(TextTables, CellsRowByRowWithHalfInnerBorders) {
  VKStory *story = addStory(u"x\uEF16\uEF17y", frame_);
  addTable(story, 1, 2, 2, {u"A", u"B", u"", u"D"}, 1);
  auto text = rendered(story);
  EXPECT_EQ(text->string(), u"xA\nB\n\nD\ny\r") << "an empty cell is one \\n; the end marker goes";
  struct Case {
    size_t index;
    int32_t row, column;
    double left, top, right, bottom;
  };
  // With strokes of weight 1, the outer edges keep 1 and an edge between two cells gives 0.5 to
  // each. The indices count in the shown string: A is at 1, B at 3, the empty cell's newline at 5
  // and D at 6.
  for (const Case &c : {Case{1, 0, 0, 1, 1, 0.5, 0.5}, Case{3, 0, 1, 0.5, 1, 1, 0.5},
                        Case{5, 1, 0, 1, 0.5, 0.5, 1}, Case{6, 1, 1, 0.5, 0.5, 1, 1}}) {
    auto block = blockAt(*text, c.index);
    ASSERT_TRUE(block) << c.index;
    EXPECT_EQ(block->startingRow, c.row);
    EXPECT_EQ(block->startingColumn, c.column);
    EXPECT_EQ(block->border[TextBlock::minX], c.left) << c.index;
    EXPECT_EQ(block->border[TextBlock::minY], c.top) << c.index;
    EXPECT_EQ(block->border[TextBlock::maxX], c.right) << c.index;
    EXPECT_EQ(block->border[TextBlock::maxY], c.bottom) << c.index;
    EXPECT_EQ(block->borderColor[TextBlock::minX].alpha, 1);
    EXPECT_EQ(block->table->numberOfColumns, 2);
  }
  // Index 0 is the x before the table and index 8 the y after it, so neither may carry a block.
  EXPECT_EQ(blockAt(*text, 0), nullptr);
  EXPECT_EQ(blockAt(*text, 8), nullptr);
  // The story's later positions moved with the table.
  DVStoryMarkers *markers = DVMarkersOf(document_, &story->record, false);
  ASSERT_NE(markers, nullptr);
  // Both markers have left the text, so no entry may still point at a character there.
  for (const DVSpecialCharacter &entry : markers->entries) EXPECT_EQ(entry.displayPosition, -1);
}

TEST_F(TextTables, PlaceholdersGoAndShiftLaterPositions) {
  VKStory *story = addStory(u"a\uEF17b\uEF17c", frame_);
  // DVInsertTables does nothing unless the story's first table has cells, so one is needed for the
  // end markers to go. Anchor 50 lies past this six-unit story, so no cell shows.
  addTable(story, 50, 1, 1, {u"A"}, 0);
  std::vector<int32_t> positions;
  auto text = VKBuildStoryRunsText(document_, &story->record, &positions);
  DVStoryMarkers *markers = DVMarkersOf(document_, &story->record, false);
  markers->displayPositions = positions;
  DVInsertTables(document_, frame_, &story->record, *text);
  EXPECT_EQ(text->string(), u"abc\r");
  // The story has six units and the map one more entry for the end. Each removed marker shares the
  // position of the character after it: the first marker and b are both at 1, the second marker
  // and c both at 2.
  EXPECT_EQ(markers->displayPositions, (std::vector<int32_t>{0, 1, 1, 2, 2, 3, 4}));
}

// IDML, InDesign and QuarkXPress keep cell texts in the table's own story,
// after the text of the story: the table shows them once, in its cells, and
// the text around it keeps its order on lines of its own.
TEST_F(TextTables, CellTextsOfTheStoryItselfShowOnlyInTheTable) {
  struct Case {
    const char16_t *units;
    int32_t anchor;
    const char16_t *shown;
    const char *what;
  };
  // The three cases share the same cells and differ in what surrounds the marker. In the second
  // the return after it is used up as the end of the last cell, so no blank line appears before
  // "af".
  const Case cases[] = {
      {u"be\uEF16af", 2, u"be\nA\nB\n\nD\naf\r", "a table in the middle of a paragraph"},
      {u"be\uEF16\raf", 2, u"be\nA\nB\n\nD\naf\r", "the return after it closes its last cell"},
      {u"\uEF16af", 0, u"A\nB\n\nD\naf\r", "a table at the start of the story"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The cells' texts follow the story's own, each closed by a return that
    // its range leaves out, as the IDML reader keeps them.
    const std::u16string own = std::u16string(c.units) + u"\r";
    const std::u16string cells = u"A\rB\r\rD\r";
    // addStory adds a closing return, so the last one of the cell texts is dropped here to avoid
    // two.
    VKStory *story = addStory(own + cells.substr(0, cells.size() - 1), frame_);
    VKTable *table = addTable(story, c.anchor, 2, 2, {u"A", u"B", u"", u"D"}, 0);
    const auto start = static_cast<int32_t>(own.size());
    for (int32_t index = 0; index < 4; ++index) {
      VKTableCellRec *cell = table->cellAt(index);
      // The ranges from addTable start at 0 and include the returns. In the first case, whose own
      // text is 6 units long, they become starts 6, 8, 10, 11 with lengths 1, 1, 0, 1.
      cell->textStart += start;
      cell->textLength -= 1;
    }
    auto text = renderedInStory(story, table);
    DVStoryMarkers *markers = DVMarkersOf(document_, &story->record, false);
    ASSERT_NE(markers, nullptr);
    EXPECT_EQ(text->string(), c.shown);
    // The story's own text has no capital A, so the first one found opens the table. Its 7 units
    // are A, B and D with a newline each, and the empty cell's newline.
    const size_t first = text->string().find(u'A');
    for (size_t index = 0; index < text->length(); ++index) {
      const bool inTable = index >= first && index < first + 7;
      EXPECT_EQ(blockAt(*text, index) != nullptr, inTable) << index;
    }
    // Every position of the cell texts now lies at the end of the flow.
    const std::vector<int32_t> &map = markers->displayPositions;
    // One entry for each unit of the story and one for its end: 6 + 7 + 1 = 14 in the first case.
    ASSERT_EQ(map.size(), static_cast<size_t>(start) + cells.size() + 1);
    for (size_t position = static_cast<size_t>(start); position < map.size(); ++position)
      EXPECT_EQ(map[position], static_cast<int32_t>(text->length())) << position;
  }
}

// InDesign keeps each cell's text, its return included, right after the
// table's anchor, before the text that follows the table.
TEST_F(TextTables, CellTextsRightAfterTheAnchorLeaveTheFlow) {
  VKStory *story = addStory(u"x\uEF16A\rB\r\rD\ry", frame_);
  VKTable *table = addTable(story, 1, 2, 2, {u"A", u"B", u"", u"D"}, 0);
  // Each range counts in the whole story and includes the return: A starts at 2, B at 4, the empty
  // cell is the lone return at 6, and D starts at 7. These replace the ranges addTable set.
  const int32_t ranges[4][2] = {{2, 2}, {4, 2}, {6, 1}, {7, 2}};
  for (int32_t index = 0; index < 4; ++index) {
    table->cellAt(index)->textStart = ranges[index][0];
    table->cellAt(index)->textLength = ranges[index][1];
  }
  auto text = renderedInStory(story, table);
  DVStoryMarkers *markers = DVMarkersOf(document_, &story->record, false);
  ASSERT_NE(markers, nullptr);
  EXPECT_EQ(text->string(), u"x\nA\nB\n\nD\ny\r");
  // In the story y stands at 9, after the marker and seven units of cell text. It is at 9 in the
  // display too, since one newline takes the marker's place and the cells keep their seven units.
  EXPECT_EQ(markers->displayPositions[9], 9) << "the text after the table follows it";
}

TEST_F(TextTables, ShortCellsKeepATopInsetOfOnePoint) {
  VKStory *story = addStory(u"\uEF16", frame_);
  VKTable *table = addTable(story, 0, 1, 2, {u"A", u"B"}, 0);
  table->cellAt(0)->attributes.TopInset = 4;
  // The bounds read top, left, bottom, right. This cell is 12 high and 50 wide, and the other one
  // 30 high and 120 - 50 = 70 wide.
  table->cellAt(0)->bounds = {0, 0, 12, 50};
  table->cellAt(1)->attributes.TopInset = 0.5;
  table->cellAt(1)->bounds = {0, 50, 30, 120};
  auto text = rendered(story);
  auto first = blockAt(*text, 0);
  auto second = blockAt(*text, 2);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->padding[TextBlock::minY], 0.5) << "inset 4 held to 1, halved";
  // An inset of 0.5 is already under the limit of 1, so it is only halved.
  EXPECT_EQ(second->padding[TextBlock::minY], 0.25);
  EXPECT_EQ(first->contentWidth, 50);
  EXPECT_EQ(second->contentWidth, 70);
  EXPECT_EQ(first->padding[TextBlock::maxY], 0);
}

// IDML cells have no bounds of their own: a cell stands as wide as the
// columns it spans and as high as its rows, its edges and insets inside;
// a cell with bounds keeps them.
TEST_F(TextTables, CellsWithoutBoundsTakeTheirColumnsAndRows) {
  VKStory *story = addStory(u"\uEF16", frame_);
  VKTable *table =
      addTable(story, 0, 3, 3, {u"A", u"", u"B", u"C", u"D", u"", u"E", u"F", u"G"}, 1);
  const double widths[] = {80, 40, 5};
  const double heights[] = {20, 40, 30};
  // The column and row records lie as plain arrays in the data that VKMakeTableGrid made, so these
  // pointers are good only after addTable and for three entries each.
  auto *columns = reinterpret_cast<VKTableColumnRec *>(table->record.columns->bytes());
  auto *rows = reinterpret_cast<VKTableRowRec *>(table->record.rows->bytes());
  for (int index = 0; index < 3; ++index) {
    columns[index].SingleColumnWidth = widths[index];
    rows[index].SingleRowHeight = heights[index];
  }
  // A row height of 0 makes the third row take its height from MinimumHeight, so its cells must
  // still come out 30 high.
  rows[2].SingleRowHeight = 0;
  rows[2].MinimumHeight = 30;
  table->cellAt(0)->ColumnSpan = 2;
  // A covered cell gives no text and no block, not even an empty line. The nine cells therefore
  // show as seven paragraphs.
  table->cellAt(1)->state |= kVKCellCoveredBySpan;
  table->cellAt(2)->RowSpan = 2;
  table->cellAt(5)->state |= kVKCellCoveredBySpan;
  table->cellAt(8)->bounds = {0, 0, 10, 50};
  auto text = rendered(story);
  ASSERT_EQ(text->string(), u"A\nB\nC\nD\nE\nF\nG\n\r");
  struct Case {
    size_t index;
    double width, height;
  };
  // A spans the first two columns, 80 + 40 = 120 wide. B spans the first two rows, 20 + 40 = 60
  // high, in the 5-point column.
  for (const Case &c : {Case{0, 120, 20}, Case{2, 5, 60}, Case{4, 80, 40}, Case{6, 40, 40},
                        Case{8, 80, 30}, Case{10, 40, 30}}) {
    auto block = blockAt(*text, c.index);
    ASSERT_TRUE(block) << c.index;
    const double across = block->padding[TextBlock::minX] + block->padding[TextBlock::maxX] +
                          block->border[TextBlock::minX] + block->border[TextBlock::maxX];
    const double down = block->padding[TextBlock::minY] + block->padding[TextBlock::maxY] +
                        block->border[TextBlock::minY] + block->border[TextBlock::maxY];
    // The narrow column is the hard case: edges and insets take part of its 5 points, yet some
    // width must remain for the text.
    EXPECT_GT(block->contentWidth, 0) << c.index;
    EXPECT_NEAR(block->contentWidth + across, c.width, 1e-9) << c.index;
    EXPECT_NEAR(block->contentHeight + down, c.height, 1e-9) << c.index;
  }
  // Bounds go into contentWidth whole, without taking off edges and insets as is done for the
  // cells above.
  EXPECT_EQ(blockAt(*text, 12)->contentWidth, 50) << "the cell's own bounds";
  EXPECT_EQ(blockAt(*text, 0)->padding[TextBlock::minY], 0) << "a 20-point row is a short cell";
  EXPECT_EQ(blockAt(*text, 4)->padding[TextBlock::minY], 1.5) << "a 40-point row keeps its inset";
}

TEST_F(TextTables, CellsCarryTheirVerticalJustification) {
  VKStory *story = addStory(u"\uEF16", frame_);
  VKTable *table = addTable(story, 0, 1, 4, {u"A", u"B", u"C", u"D"}, 0);
  for (int32_t index = 0; index < 4; ++index)
    table->cellAt(index)->attributes.VerticalJustification = index;
  auto text = rendered(story);
  const int32_t expected[] = {TextBlock::topAlignment, TextBlock::middleAlignment,
                              TextBlock::bottomAlignment, TextBlock::baselineAlignment};
  for (size_t cell = 0; cell < 4; ++cell) {
    // Each cell is one letter and a newline, so cell n starts at index 2n.
    auto block = blockAt(*text, 2 * cell);
    ASSERT_TRUE(block) << cell;
    EXPECT_EQ(block->verticalAlignment, expected[cell]) << cell;
  }
}

TEST_F(TextTables, AlternatingRowFillsShowBlackAtTwentyPercent) {
  VKStory *story = addStory(u"\uEF16", frame_);
  VKTable *table = addTable(story, 0, 4, 1, {u"1", u"2", u"3", u"4"}, 0);
  // The alternating fills are set on the table's settings, not on its cells. One row with the
  // start fill and one with the end fill repeat down the table.
  VKCellAttributes &settings = table->record.defaults;
  settings.StartRowFillCount = 1;
  settings.startRowFill.color = 0;
  settings.startRowFill.tint = -1;
  settings.EndRowFillCount = 1;
  settings.endRowFill.color = 0;
  auto text = rendered(story);
  ASSERT_EQ(text->string(), u"1\n2\n3\n4\n\r");
  for (size_t row = 0; row < 4; ++row) {
    auto block = blockAt(*text, row * 2);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->hasBackground, row % 2 == 0) << row;
    if (row % 2 == 0) {
      // Black at 20 percent leaves 1 - 0.2 = 0.8 in each colour channel.
      EXPECT_NEAR(block->backgroundColor.red, 0.8, 0.01);
      EXPECT_NEAR(block->backgroundColor.green, 0.8, 0.01);
    }
  }
}

TEST_F(TextTables, TablesWithoutCellsLeaveTheirMarkers) {
  VKStory *story = addStory(u"a\uEF16b", frame_);
  // VKMakeTableGrid is not called, so this table has no cells, and DVInsertTables must leave the
  // text as it found it.
  auto *table = new VKTable();
  table->record.anchorPosition = 1;
  story->record.tables = VKRef<VKArray>::adopt(new VKArray());
  story->record.tables->addObject(table);
  table->release();
  auto text = rendered(story);
  EXPECT_EQ(text->string(), u"a\uFEFFb\r");
  // An unknown colour number and a null document both give no colour, not a default one.
  EXPECT_FALSE(DVColorForSwatch(document_, 9999, -1).has_value());
  EXPECT_FALSE(DVColorForSwatch(nullptr, Document::kRed, -1).has_value());
  auto red = DVColorForSwatch(document_, Document::kRed, 50);
  ASSERT_TRUE(red.has_value());
  EXPECT_NEAR(red->green, 0.5, 0.01) << "red at 50 % is pink";
}

// A long table whose cell texts follow the story's own: every cell shows its
// own text once, in its place, and every position of the cell texts comes
// to the end of the flow.
TEST_F(TextTables, ManyCellTextsOfTheStoryLeaveTheFlowOnce) {
  constexpr int32_t kRows = 150;
  constexpr int32_t kColumns = 4;
  const std::u16string own = u"intro\uEF16after\r";
  std::vector<std::u16string> texts;
  std::u16string cells;
  std::u16string shown = u"intro\n";
  for (int32_t index = 0; index < kRows * kColumns; ++index) {
    std::u16string text;
    for (char c : std::to_string(index)) text.push_back(static_cast<char16_t>(c));
    // Cells 3, 10, 17 and so on are empty, so empty cells fall in each of the four columns.
    if (index % 7 == 3) text.clear();  // some empty cells
    texts.push_back(text);
    cells += text + u"\r";
    shown += text + u"\n";
  }
  shown += u"after\r";
  VKStory *story = addStory(own + cells.substr(0, cells.size() - 1), frame_);
  VKTable *table = addTable(story, 5, kRows, kColumns, texts, 0);
  const auto start = static_cast<int32_t>(own.size());
  for (int32_t index = 0; index < kRows * kColumns; ++index) {
    table->cellAt(index)->textStart += start;
    table->cellAt(index)->textLength -= 1;
  }
  auto text = renderedInStory(story, table);
  ASSERT_EQ(text->string(), shown);
  // The table starts after the five letters of "intro" and the newline that ends their line.
  size_t at = 6;
  for (int32_t index = 0; index < kRows * kColumns; ++index) {
    auto block = blockAt(*text, at);
    ASSERT_TRUE(block) << index;
    EXPECT_EQ(block->startingRow, index / kColumns);
    EXPECT_EQ(block->startingColumn, index % kColumns);
    // Every cell is followed by one newline, and an empty cell moves on by that newline alone.
    at += texts[static_cast<size_t>(index)].size() + 1;
  }
  EXPECT_EQ(blockAt(*text, at), nullptr) << "the text after the table";
  const std::vector<int32_t> &map = DVMarkersOf(document_, &story->record, false)->displayPositions;
  ASSERT_EQ(map.size(), own.size() + cells.size() + 1);
  // Position 6 in the story is the a of "after", just behind the marker at 5. The last six units
  // shown are "after" and its return.
  EXPECT_EQ(map[6], static_cast<int32_t>(shown.size()) - 6) << "'after' follows the table";
  for (size_t position = own.size(); position < map.size(); ++position)
    ASSERT_EQ(map[position], static_cast<int32_t>(text->length())) << position;
}

// Cell ranges a file may give wrongly: a cell whose text the display does
// not hold shows empty and cuts nothing; rows past the counts are not shown
// and keep their text in the flow; a range over the table's anchor is cut
// on either side of it, and the table stands in its place.
TEST_F(TextTables, DamagedCellRangesCutOnlyWhatTheTableShows) {
  struct Case {
    const char *what;
    int32_t bodyRows;      // rows the counts show of the two stored
    int32_t ranges[4][2];  // each cell's start and length
    const char16_t *shown;
  };
  // In this story x is at 0, the marker at 1, A at 2, B at 4, the empty cell's return at 6, D at 7
  // and y at 9. A bad range changes what its cell shows, and text that no shown cell claims stays
  // after the table.
  const Case cases[] = {
      {"every cell in its range", 2, {{2, 2}, {4, 2}, {6, 1}, {7, 2}}, u"x\nA\nB\n\nD\ny\r"},
      {"a cell past the story shows empty",
       2,
       {{2, 2}, {4, 2}, {6, 1}, {500, 2}},
       u"x\nA\nB\n\n\nD\ry\r"},
      // The second row's first cell is empty: its return closes the table.
      {"the second row is past the counts",
       1,
       {{2, 2}, {4, 2}, {6, 1}, {7, 2}},
       u"x\nA\nB\nD\ry\r"},
      {"the first cell's range holds the anchor",
       2,
       {{0, 4}, {4, 2}, {6, 1}, {7, 2}},
       u"x\uEF16A\nB\n\nD\ny\r"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    VKStory *story = addStory(u"x\uEF16A\rB\r\rD\ry", frame_);
    VKTable *table = addTable(story, 1, 2, 2, {u"A", u"B", u"", u"D"}, 0);
    // The count is lowered after the grid was built for two rows, so all four cell records still
    // exist and can be given ranges below.
    table->record.BodyRowCount = c.bodyRows;
    for (int32_t index = 0; index < 4; ++index) {
      table->cellAt(index)->textStart = c.ranges[index][0];
      table->cellAt(index)->textLength = c.ranges[index][1];
    }
    auto text = renderedInStory(story, table);
    EXPECT_EQ(text->string(), c.shown);
  }
}

}  // namespace
