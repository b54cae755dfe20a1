/*
 * Checks the flat cell attribute record from its defaults through reading, writing and style
 * chains, and then the table grid that holds the cells. Attributes are set under their Cell
 * element names and checked either in the record's fields or by numeric id in a written
 * dictionary. The style tests share one group, whose styles dictionary is put in place before each
 * test and goes with the group afterwards. Dictionaries and tables made in a test are released by
 * that test.
 */
#include "engine/model/tables/VKCellAttributes.h"

#include <gtest/gtest.h>

#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/tables/VKTable.h"

namespace {

// Three different ids, so a fill, stroke or gap that takes the wrong swatch fails its check: fills
// expect 14, strokes 11 and stroke gaps 15.
VKDocumentDataRec newDocumentSwatches() {
  VKDocumentDataRec document;
  document.noneSwatchID = 14;
  document.paperSwatchID = 15;
  document.blackSwatchID = 11;
  return document;
}

// The value is passed by address, and its type does not show in the call: a double here, a uint8_t
// for the clip attribute further down.
void setReal(VKBinaryDict *dictionary, const char *name, double value) {
  VKSetAttributeByName(dictionary, VKIDMLSchemaElement(vkIDMLKind::kCell), name, &value);
}

TEST(CellAttributes, InitialisedRecordHoldsTheDocumentDefaults) {
  const VKDocumentDataRec document = newDocumentSwatches();
  VKCellAttributes record;
  // Both fields start away from zero to tell a reset from a field left alone: 9 becomes 0, while 7
  // survives because MinimumHeight has no default.
  record.ParagraphSpacingLimit = 9;
  record.MinimumHeight = 7;
  VKInitCellAttribs(&document, &record);
  for (const VKCellStroke *stroke : {&record.topEdgeStroke, &record.innerRowStroke,
                                     &record.rightBorderStroke, &record.defaultColumnStroke}) {
    EXPECT_EQ(stroke->weight, 1.0);
    EXPECT_EQ(stroke->color, 11);
    EXPECT_EQ(stroke->type, kVKSolidStrokeType);
    EXPECT_EQ(stroke->gapColor, 15);
    EXPECT_EQ(stroke->tint, 100);
  }
  for (const VKCellFill *fill : {&record.fill, &record.endColumnFill}) {
    EXPECT_EQ(fill->color, 14);
    EXPECT_EQ(fill->tint, -1);
  }
  EXPECT_EQ(record.TopInset, 4);
  EXPECT_EQ(record.RightInset, 4);
  EXPECT_EQ(record.SpaceAfter, -4);
  EXPECT_EQ(record.AutoGrow, 1);
  EXPECT_EQ(record.HeaderRegionSameAsBodyRegion, 1);
  EXPECT_EQ(record.ParagraphSpacingLimit, 0);
  EXPECT_EQ(record.MinimumHeight, 7);
}

// Reading turns a stored tint of -1 into 100 and keeps 35 as it is, for fills and strokes alike.
// The initialised record differs: its fill tints stay at -1.
TEST(CellAttributes, ReadingStoresTintsAndFlags) {
  const struct {
    double stored;
    double read;
  } tints[] = {{-1, 100}, {35, 35}};
  for (const auto &tint : tints) {
    VKBinaryDict *dictionary = new VKBinaryDict();
    setReal(dictionary, "FillTint", tint.stored);
    setReal(dictionary, "LeftEdgeStrokeTint", tint.stored);
    const uint8_t on = 1;
    VKSetAttributeByName(dictionary, VKIDMLSchemaElement(vkIDMLKind::kCell), "ClipContentToCell",
                         &on);
    VKCellAttributes record;
    VKReadCellAttributes(dictionary, &record);
    EXPECT_EQ(record.fill.tint, tint.read);
    EXPECT_EQ(record.leftEdgeStroke.tint, tint.read);
    // Comparing the whole byte also shows that the graphic cell bit stayed clear.
    EXPECT_EQ(record.clipFlags, kVKClipContentToCell);
    dictionary->release();
  }
  // TopInset stays at the member initialiser's 0, not the document default of 4, since
  // VKInitCellAttribs has not run on this record.
  VKCellAttributes untouched;
  VKReadCellAttributes(nullptr, &untouched);
  EXPECT_EQ(untouched.TopInset, 0);
}

// Each side adds the larger of its inset and half its stroke. A weight of 10 gives 5 against an
// inset of 4, so 100 x 20 grows to 110 x 30; a weight of 6 gives 3 and the inset wins, for 108 x
// 28; a weight of 8 is the tie.
TEST(CellAttributes, OuterSizeTakesHalfStrokesWiderThanInsets) {
  const struct {
    double strokeWeight;
    double width;
    double height;
  } cases[] = {{10, 110, 30}, {6, 108, 28}, {8, 108, 28}};
  for (const auto &sample : cases) {
    // The empty braces are needed: the record's object pointers have no initialisers of their own
    // and would otherwise hold indeterminate values.
    VKTableCellRec cell{};
    cell.bounds = {0, 0, 20, 100};
    VKCellAttributes &record = cell.attributes;
    record.TopInset = record.LeftInset = record.BottomInset = record.RightInset = 4;
    for (VKCellStroke *edge : {&record.topEdgeStroke, &record.leftEdgeStroke,
                               &record.bottomEdgeStroke, &record.rightEdgeStroke}) {
      edge->weight = sample.strokeWeight;
    }
    EXPECT_EQ(VKCellOuterWidth(&cell), sample.width);
    EXPECT_EQ(VKCellOuterHeight(&cell), sample.height);
  }
}

TEST(CellAttributes, WrittenCellHoldsItsEdgesButNoInnerStrokes) {
  const VKDocumentDataRec document = newDocumentSwatches();
  VKTableCellRec cell{};
  VKInitCellAttribs(&document, &cell.attributes);
  VKBinaryDict *dictionary = VKWriteCellAttributes(&document, &cell);
  double number = 0;
  ASSERT_NE(VKGetAttribute(dictionary, 46636, &number), nullptr);  // TopInset
  EXPECT_EQ(number, 4);
  ASSERT_NE(VKGetAttribute(dictionary, 46661, &number), nullptr);  // LeftEdgeStrokeWeight
  EXPECT_EQ(number, 1);
  // With a null result pointer the call only asks whether the attribute is present.
  EXPECT_EQ(VKGetAttribute(dictionary, 46826, nullptr), nullptr);  // InnerRowStrokeWeight
  // Eight attributes for each of the four edges and ten others make 42, so an extra or a lost
  // attribute shows even if no check names it.
  EXPECT_EQ(dictionary->count(), 10 + 4 * 8);
  dictionary->release();

  // The destructor of VKTable is protected, so a table cannot live on the stack; it is made with
  // new and ended by release.
  VKTable *table = new VKTable();
  VKInitCellAttribs(&document, &table->record.defaults);
  dictionary = VKWriteTableAttributes(&document, &table->record);
  EXPECT_EQ(dictionary->count(), 4 * 8 + 6);
  EXPECT_NE(VKGetAttribute(dictionary, 46681, nullptr), nullptr);  // TopBorderStrokeWeight
  dictionary->release();
  table->release();
}

class CellStyles : public ::testing::Test {
 protected:
  void SetUp() override { group_->record.styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict()); }
  void TearDown() override { group_->release(); }

  // The returned dictionary is borrowed. The local reference to the style is given up before the
  // return, so both rely on the group's styles dictionary keeping the style.
  VKBinaryDict *addStyle(int32_t id, int32_t basedOn) {
    auto *style = new VKStyle();
    style->record.Self = id;
    style->record.BasedOn = basedOn;
    style->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    group_->record.styles->setObjectForKey(style, id, kVKValueTypeObject, 0);
    style->release();
    return style->record.attributes.get();
  }

  VKStylesGroup *group_ = new VKStylesGroup();
};

// Root first means 100, 200, 300: TopInset is set to 1 and then overwritten with 2, LeftInset
// keeps the root's 1, and RightInset comes from 300 itself.
TEST_F(CellStyles, ChainAppliesFromTheRootStyle) {
  VKBinaryDict *a = addStyle(100, 0);
  setReal(a, "TopInset", 1);
  setReal(a, "LeftInset", 1);
  setReal(addStyle(200, 100), "TopInset", 2);
  setReal(addStyle(300, 200), "RightInset", 3);

  VKCellAttributes record;
  EXPECT_EQ(VKApplyCellStyle(group_, 300, &record), 1);
  EXPECT_EQ(record.TopInset, 2);
  EXPECT_EQ(record.LeftInset, 1);
  EXPECT_EQ(record.RightInset, 3);
}

TEST_F(CellStyles, SelfBasedAndCyclicChainsEnd) {
  setReal(addStyle(100, 100), "TopInset", 1);
  VKCellAttributes record;
  EXPECT_EQ(VKApplyCellStyle(group_, 100, &record), 1);
  EXPECT_EQ(record.TopInset, 1);

  // The styles form the ring 200, 300, 400, 200. BottomInset 4 shows that the walk gets as far as
  // 400, and LeftInset 2 that the requested style is still applied last, over the 3 from 300.
  setReal(addStyle(200, 300), "LeftInset", 2);
  setReal(addStyle(300, 400), "LeftInset", 3);
  setReal(addStyle(400, 200), "BottomInset", 4);
  EXPECT_EQ(VKApplyCellStyle(group_, 200, &record), 1);
  EXPECT_EQ(record.LeftInset, 2);
  EXPECT_EQ(record.BottomInset, 4);
}

TEST_F(CellStyles, MissingStylesApplyNothing) {
  VKCellAttributes record;
  EXPECT_EQ(VKApplyCellStyle(nullptr, 100, &record), 0);
  EXPECT_EQ(VKApplyCellStyle(group_, 0, &record), 0);
  EXPECT_EQ(VKApplyCellStyle(group_, 555, &record), 0);
  // A missing base, here 777, only ends the chain; the style itself still applies and the result
  // is 1.
  setReal(addStyle(600, 777), "TopInset", 6);
  EXPECT_EQ(VKApplyCellStyle(group_, 600, &record), 1);
  EXPECT_EQ(record.TopInset, 6);
}

TEST(TableGrid, CountsRowsAndCells) {
  VKTable *table = new VKTable();
  VKTableRec &record = table->record;
  record.HeaderRowCount = 2;
  record.BodyRowCount = 5;
  record.FooterRowCount = 1;
  record.ColumnCount = 3;
  ASSERT_EQ(VKMakeTableGrid(table), 0);
  EXPECT_EQ(record.rowCount, 8);
  EXPECT_EQ(record.cellCount, 24);
  ASSERT_NE(table->cellAt(23), nullptr);
  EXPECT_EQ(table->cellAt(24), nullptr);
  // The table takes over this string: the next VKMakeTableGrid releases it along with the old
  // cells.
  table->cellAt(5)->Name = new VKString("cell");

  record.ColumnCount = -1;
  EXPECT_EQ(VKMakeTableGrid(table), -1);
  EXPECT_EQ(table->cellAt(0), nullptr);
  // 65539 rows by 65536 columns are each below the limit of 1048576, but their product is far
  // above it and would not fit in 32 bits.
  record.ColumnCount = 1 << 16;
  record.BodyRowCount = 1 << 16;
  EXPECT_EQ(VKMakeTableGrid(table), -1);
  table->release();
}

}  // namespace
