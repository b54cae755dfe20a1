#include "engine/pdf/reconstruct/tables/VKPDFTableDetection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/tables/VKPDFRulingLines.h"
#include "engine/pdf/reconstruct/tables/VKPDFTablesTesting.h"

namespace {

using ardix::testing::RuleFixture;
using ardix::testing::TextRunSpec;

VKPDFPageRules &rulesOf(RuleFixture &fixture) {
  return fixture.context()->reconstruction->pageRules;
}

// The table held by the page's table object, null when there is none.
VKPDFTable *tableOf(RuleFixture &fixture) {
  VKPDFPageRules &rules = rulesOf(fixture);
  for (int64_t index = 0; index < rules.count(); ++index) {
    if (rules.object(index)->kind == kVKPDFObjectMerged) return rules.at(index)->table.get();
  }
  return nullptr;
}

std::u16string pieceText(const VKPDFPageObject *piece) {
  std::u16string text;
  for (int32_t index = 0; index < VKPDFRunCharCount(piece); ++index)
    text += VKPDFRunChars(piece)[index].code;
  return text;
}

std::vector<int32_t> kinds(RuleFixture &fixture) {
  std::vector<int32_t> result;
  const VKPDFPageObject *objects = VKPDFPageObjects(fixture.page()->objects);
  for (int64_t index = 0; index < VKPDFPageObjectCount(fixture.page()->objects); ++index)
    result.push_back(objects[index].kind);
  return result;
}

// A Word page holding a 3 x 3 grid, a run in the first cell and one in the
// second row that crosses into the next cell.
struct GridPage {
  explicit GridPage(int32_t producer = kVKPDFProducerWord) {
    fixture.context()->producerCode = producer;
    fixture.addGrid({100, 200, 300, 400}, {100, 120, 140, 160});
    first = &fixture.addRun(TextRunSpec{u"Cell", 105, 115});
    crossing = &fixture.addRun(TextRunSpec{u"ABCDEFGHIJKLMNOPQRST", 105, 135});
    fixture.end();
  }
  RuleFixture fixture;
  VKPDFPageObject *first;
  VKPDFPageObject *crossing;
};

TEST(VKPDFTableDetection, AGridOfAKnownProducerBecomesATableObject) {
  GridPage page;
  RuleFixture &fixture = page.fixture;
  VKPDFDetectTables(fixture.context(), fixture.page());
  VKPDFTable *table = tableOf(fixture);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount, 3);
  EXPECT_EQ(table->columnCount, 3);
  ASSERT_EQ(table->cells.size(), 9u);
  // The first rule is the table object; every other rule and both runs
  // are hidden with their kinds kept.
  const std::vector<int32_t> after = kinds(fixture);
  EXPECT_EQ(after[1], kVKPDFObjectMerged);
  for (size_t index = 2; index + 1 < after.size(); ++index) EXPECT_EQ(after[index], 0) << index;
  EXPECT_EQ(page.first->savedKind, kVKPDFObjectText);
  EXPECT_EQ(rulesOf(fixture).object(2)->savedKind, kVKPDFObjectRectangle);
  // The outer rules' sides, and half their line width beyond.
  EXPECT_NEAR(table->bounds.top, 99.25, 1e-9);
  EXPECT_NEAR(table->bounds.right, 400.75, 1e-9);

  const VKPDFTableCell &cell = *table->cellAt(0, 0);
  ASSERT_EQ(cell.textPieces.pieceCount(), 1);
  EXPECT_EQ(pieceText(cell.textPieces.piece(0)), u"Cell");
  EXPECT_NE(cell.topEdge, kVKPDFNoObject);
  EXPECT_NE(cell.rightEdge, kVKPDFNoObject);
  // The crossing run is split after the glyph that passed the column's edge
  // (at 105 + 16 x 6 = 201); the rest starts there in the next cell.
  const VKPDFTableCell &left = *table->cellAt(1, 0);
  const VKPDFTableCell &right = *table->cellAt(1, 1);
  ASSERT_EQ(left.textPieces.pieceCount(), 1);
  ASSERT_EQ(right.textPieces.pieceCount(), 1);
  EXPECT_EQ(pieceText(left.textPieces.piece(0)), u"ABCDEFGHIJKLMNOP");
  EXPECT_EQ(pieceText(right.textPieces.piece(0)), u"QRST");
  EXPECT_DOUBLE_EQ(right.textPieces.piece(0)->text.origin.x, 201);
  EXPECT_DOUBLE_EQ(right.textPieces.piece(0)->text.origin.y, 135);
  EXPECT_EQ(table->cellAt(2, 2)->textPieces.pieceCount(), 0);

  // Given back, every object has its kind again.
  std::unique_ptr<VKPDFTable> held = std::move(rulesOf(fixture).at(1)->table);
  EXPECT_EQ(VKPDFUndoTable(fixture.context(), 1, held.get()), -1);
  for (size_t index = 1; index + 1 < after.size(); ++index) {
    EXPECT_NE(rulesOf(fixture).object(static_cast<int64_t>(index))->kind, 0) << index;
  }
}

TEST(VKPDFTableDetection, OnlyKnownProducersAndTheSettingOpenTheGate) {
  struct Case {
    int32_t producer;
    int32_t setting;
    int32_t gateOpen;
    bool table;
  };
  const Case cases[] = {{kVKPDFProducerWord, 1, 0, true},
                        {kVKPDFProducerInDesign, 1, 0, true},
                        {kVKPDFProducerQuarkXPress, 1, 0, true},
                        {kVKPDFProducerPublisher, 1, 0, true},
                        {0, 1, 0, false},
                        {9, 1, 0, false},
                        {kVKPDFProducerWord, 0, 0, false},
                        {9, 1, 1, true}};
  for (const Case &test : cases) {
    GridPage page(test.producer);
    VKPDFReconstructionState &state = *page.fixture.context()->reconstruction;
    state.tableDetection = test.setting;
    state.tableDetectionGateOpen = test.gateOpen;
    VKPDFDetectTables(page.fixture.context(), page.fixture.page());
    EXPECT_EQ(tableOf(page.fixture) != nullptr, test.table) << test.producer << " " << test.setting;
    if (!test.table) {
      EXPECT_EQ(page.first->kind, kVKPDFObjectText);
    }
  }
}

TEST(VKPDFTableDetection, GridsThatMakeNoTable) {
  struct Case {
    const char *name;
    std::vector<double> xs;
    std::vector<double> ys;
  };
  const Case cases[] = {
      {"one column", {100, 300}, {100, 120, 140}},
      {"one row", {100, 200, 300}, {100, 120}},
  };
  for (const Case &test : cases) {
    RuleFixture fixture;
    fixture.context()->producerCode = kVKPDFProducerWord;
    fixture.addGrid(test.xs, test.ys);
    fixture.end();
    const std::vector<int32_t> before = kinds(fixture);
    VKPDFDetectTables(fixture.context(), fixture.page());
    EXPECT_EQ(tableOf(fixture), nullptr) << test.name;
    EXPECT_EQ(kinds(fixture), before) << test.name;
  }

  // A middle cell without any edge: every object is given back.
  RuleFixture fixture;
  fixture.context()->producerCode = kVKPDFProducerWord;
  fixture.addBar(99.75, 100, 100.25, 400);
  fixture.addBar(159.75, 100, 160.25, 400);
  for (double y : {120.0, 140.0}) {
    fixture.addBar(y - 0.25, 100, y + 0.25, 200);
    fixture.addBar(y - 0.25, 300, y + 0.25, 400);
  }
  fixture.addBar(100, 99.75, 160, 100.25);
  fixture.addBar(100, 399.75, 160, 400.25);
  for (double x : {200.0, 300.0}) {
    fixture.addBar(100, x - 0.25, 120, x + 0.25);
    fixture.addBar(140, x - 0.25, 160, x + 0.25);
  }
  fixture.end();
  const std::vector<int32_t> before = kinds(fixture);
  VKPDFDetectTables(fixture.context(), fixture.page());
  EXPECT_EQ(tableOf(fixture), nullptr);
  EXPECT_EQ(kinds(fixture), before);
}

TEST(VKPDFTableDetection, MissingInnerEdgesMakeSpansAndDuplicatesAreHidden) {
  RuleFixture fixture;
  fixture.context()->producerCode = kVKPDFProducerWord;
  // The first cell's shading, drawn before the rules as layout programs
  // draw it.
  VKPDFPageObject &shade = fixture.addObject(kVKPDFObjectRectangle);
  shade.bounds = VKRect{100, 100, 120, 200};
  shade.paint.flags = kVKPDFPaintFill;
  shade.objectFlags = kVKPDFObjectFlagRectangle;
  for (double y : {100.0, 120.0, 140.0}) fixture.addBar(y - 0.25, 100, y + 0.25, 300);
  VKPDFPageObject &duplicate = fixture.addBar(139.75, 100, 140.25, 300);
  fixture.addBar(100, 99.75, 140, 100.25);
  fixture.addBar(100, 299.75, 140, 300.25);
  fixture.addBar(100, 199.75, 120, 200.25);  // the middle rule stops halfway
  fixture.end();
  VKPDFDetectTables(fixture.context(), fixture.page());
  VKPDFTable *table = tableOf(fixture);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->cells.size(), 4u);
  EXPECT_EQ(table->cellAt(1, 0)->columnSpan, 1);
  EXPECT_EQ(table->cellAt(1, 1)->covered, 1);
  EXPECT_EQ(table->cellAt(0, 0)->columnSpan, 0);
  EXPECT_EQ(table->cellAt(0, 0)->fill, rulesOf(fixture).indexOf(&shade));
  EXPECT_EQ(table->cellAt(0, 1)->fill, kVKPDFNoObject);
  // The rule drawn again over the bottom one is no edge.
  const int64_t duplicateIndex = rulesOf(fixture).indexOf(&duplicate);
  EXPECT_EQ(duplicate.kind, 0);
  for (const VKPDFTableCell &cell : table->cells) {
    EXPECT_NE(cell.bottomEdge, duplicateIndex);
    EXPECT_NE(cell.topEdge, duplicateIndex);
  }
}

TEST(VKPDFTableDetection, AShadeOverTwoCellsIsNoCellsFill) {
  RuleFixture fixture;
  fixture.context()->producerCode = kVKPDFProducerWord;
  fixture.addGrid({100, 200, 300}, {100, 120, 140});
  VKPDFPageObject &shade = fixture.addObject(kVKPDFObjectRectangle);
  shade.bounds = VKRect{100, 100, 120, 300};
  shade.paint.flags = kVKPDFPaintFill;
  shade.objectFlags = kVKPDFObjectFlagRectangle;
  fixture.end();
  VKPDFDetectTables(fixture.context(), fixture.page());
  VKPDFTable *table = tableOf(fixture);
  ASSERT_NE(table, nullptr);
  for (const VKPDFTableCell &cell : table->cells) EXPECT_EQ(cell.fill, kVKPDFNoObject);
}

// A filled path of one rectangle per cell, drawn before the rules as layout
// programs draw a table's shading.
VKPDFPageObject &addCellShading(RuleFixture &fixture, const std::vector<VKRect> &cells) {
  VKPDFPageObject &shade = fixture.addObject(kVKPDFObjectRectangle);
  VKRectInitEmpty(&shade.bounds);
  shade.paint.flags = kVKPDFPaintFill | kVKPDFPaintFillSet;
  shade.paint.fillTint = shade.paint.fillAlpha = 1;
  shade.objectFlags = kVKPDFObjectFlagRectangle;
  auto *paths = new VKArray();
  for (const VKRect &cell : cells) {
    VKArray *one = ardix::testing::pathListThrough({{cell.left, cell.top},
                                                    {cell.right, cell.top},
                                                    {cell.right, cell.bottom},
                                                    {cell.left, cell.bottom},
                                                    {cell.left, cell.top}});
    paths->addObject(one->objectAtIndex(0));
    one->release();
    shade.bounds.top = std::min(shade.bounds.top, cell.top);
    shade.bounds.left = std::min(shade.bounds.left, cell.left);
    shade.bounds.bottom = std::max(shade.bounds.bottom, cell.bottom);
    shade.bounds.right = std::max(shade.bounds.right, cell.right);
  }
  shade.paths = paths;
  return shade;
}

// Two such shadings, the header band and the last row in one colour and the
// body rows in another: each shades its own cells. Their bounds, taller
// than wide, made rules of them, and the header's took the left edge and
// the fill of every cell of the first column, and the body's, a second
// left edge, was hidden: the body cells lost their shading.
TEST(VKPDFTableDetection, CellShadingsOfSeveralRectanglesShadeTheirOwnCells) {
  RuleFixture fixture;
  fixture.context()->producerCode = kVKPDFProducerWord;
  const std::vector<double> xs = {100, 150, 200};
  const std::vector<double> ys = {100, 120, 200, 280, 300};
  auto cell = [&](size_t row, size_t column) {
    return VKRect{ys[row], xs[column], ys[row + 1], xs[column + 1]};
  };
  VKPDFPageObject &header =
      addCellShading(fixture, {cell(0, 0), cell(0, 1), cell(3, 0), cell(3, 1)});
  VKPDFPageObject &body = addCellShading(fixture, {cell(1, 0), cell(1, 1), cell(2, 0), cell(2, 1)});
  fixture.addGrid(xs, ys);
  fixture.end();
  VKPDFDetectTables(fixture.context(), fixture.page());
  VKPDFTable *table = tableOf(fixture);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->cells.size(), 8u);
  for (const VKPDFTableCell &each : table->cells) {
    const VKPDFPageObject &expected = each.row == 0 || each.row == 3 ? header : body;
    EXPECT_EQ(each.fill, rulesOf(fixture).indexOf(&expected)) << each.row << ", " << each.column;
  }
  for (VKPDFPageObject *shade : {&header, &body}) {
    shade->paths->release();
    shade->paths = nullptr;
  }
}

TEST(VKPDFTableDetection, EdgePaintOfFilledRulesIsTheirFillAsStroke) {
  VKPDFPageObject rule{};
  rule.paint.flags = kVKPDFPaintFill | kVKPDFPaintFillOverprint;
  rule.paint.fillColorSecondId = 7;
  rule.paint.fillTint = 0.5;
  rule.paint.fillAlpha = 1;
  rule.paint.strokeColorSecondId = 9;
  VKPDFPaint paint{};
  paint.flags = kVKPDFPaintShading;
  VKPDFEdgePaint(&rule, &paint);
  EXPECT_EQ(paint.strokeColorSecondId, 7);
  EXPECT_DOUBLE_EQ(paint.strokeTint, 0.5);
  EXPECT_EQ(paint.fillColorSecondId, 9);
  EXPECT_EQ(paint.flags, kVKPDFPaintStroke | kVKPDFPaintStrokeOverprint | kVKPDFPaintShading);

  rule.paint.flags = kVKPDFPaintStroke;
  VKPDFEdgePaint(&rule, &paint);
  EXPECT_EQ(paint.flags, kVKPDFPaintStroke);
  EXPECT_EQ(paint.strokeColorSecondId, 9);
  VKPDFEdgePaint(nullptr, &paint);
  EXPECT_EQ(VKPDFUndoTable(nullptr, 0, nullptr), 0);
}

}  // namespace
