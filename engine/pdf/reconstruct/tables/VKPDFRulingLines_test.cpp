#include "engine/pdf/reconstruct/tables/VKPDFRulingLines.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/objects/VKPDFExtGState.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/tables/VKPDFTablesTesting.h"

namespace {

using ardix::testing::RuleFixture;

TEST(VKPDFRulingLines, ClassifiesRulesOnce) {
  RuleFixture fixture;
  VKPDFPageObject &line = fixture.addLine(100, 50.25, 300, 50.75, 1);  // 200 x 0.5
  VKPDFPageObject &thick = fixture.addLine(100, 60, 102.25, 160, 1);   // 2.25 wide: not thin
  VKPDFPageObject &dashed = fixture.addLine(100, 70, 300, 70, 0.5);
  dashed.dashPattern = new VKData(sizeof(VKPDFDashPattern), 0, 1, 1, true);
  auto *dash = reinterpret_cast<VKPDFDashPattern *>(dashed.dashPattern->appendElements(1, true));
  dash->count = 2;
  dash->lengths[0] = 3;
  dash->lengths[1] = 2;
  dash->phase = 1;
  VKPDFPageObject &square = fixture.addBar(0, 0, 100.02, 100);
  VKPDFPageObject &bar = fixture.addBar(0, 0, 0.8, 100);
  VKPDFPageObject &upright = fixture.addBar(0, 0, 100, 0.8);
  VKPDFPageObject &both = fixture.addBar(0, 0, 0.8, 100);
  both.paint.flags |= kVKPDFPaintStroke;
  VKPDFPageObject &box = fixture.addBar(0, 0, 50, 100);
  box.paint.flags = kVKPDFPaintStroke;
  VKPDFPageObject &bent = fixture.addLine(100, 80, 300, 80.5, 1);
  bent.paths = ardix::testing::pathListThrough({{100, 80}, {200, 80.5}, {300, 80}});
  fixture.end();

  VKPDFPageRules &rules = fixture.context()->reconstruction->pageRules;
  rules.reset(fixture.page());
  struct Case {
    VKPDFPageObject *object;
    int32_t ruleClass;
  };
  const Case cases[] = {
      {&line, kVKPDFRuleHorizontal}, {&thick, kVKPDFNoRule},       {&dashed, kVKPDFRuleHorizontal},
      {&square, kVKPDFRuleSquare},   {&bar, kVKPDFRuleHorizontal}, {&upright, kVKPDFRuleVertical},
      {&both, kVKPDFNoRule},         {&box, kVKPDFRuleBox},        {&bent, kVKPDFNoRule}};
  for (const Case &test : cases) {
    EXPECT_EQ(VKPDFClassifyRule(rules, test.object, nullptr), test.ruleClass)
        << rules.indexOf(test.object);
    EXPECT_TRUE(rules.of(test.object)->classified);
  }
  // A stroked line covers half its width on each side; a dashed one is
  // lengthened by its first dash and gap less the phase.
  const VKPDFRuleGeometry &geometry = *rules.of(&line);
  EXPECT_DOUBLE_EQ(geometry.ruleRect.top, 49.75);
  EXPECT_DOUBLE_EQ(geometry.ruleRect.bottom, 51.25);
  EXPECT_DOUBLE_EQ(geometry.x1, 100);
  EXPECT_DOUBLE_EQ(geometry.thickness, 1);
  EXPECT_DOUBLE_EQ(rules.of(&dashed)->x1, 96);
  EXPECT_DOUBLE_EQ(rules.of(&dashed)->x2, 304);

  // The class is kept: a later change of the object does not reclassify it,
  // while the collecting rectangle still grows by the rule.
  bent.paths->release();
  bent.paths = nullptr;
  EXPECT_EQ(VKPDFClassifyRule(rules, &bent, nullptr), kVKPDFNoRule);
  VKRect collected;
  VKRectInitEmpty(&collected);
  VKPDFClassifyRule(rules, &line, &collected);
  VKPDFClassifyRule(rules, &upright, &collected);
  EXPECT_DOUBLE_EQ(collected.top, 0);
  EXPECT_DOUBLE_EQ(collected.left, 0);
  EXPECT_DOUBLE_EQ(collected.bottom, 100);
  EXPECT_DOUBLE_EQ(collected.right, 300);
}

TEST(VKPDFRulingLines, GridPositionsMergeWithinTheirThickness) {
  struct Case {
    std::vector<std::pair<double, double>> inserted;
    std::vector<std::pair<double, double>> expected;
  };
  const Case cases[] = {
      {{{100, 1}, {101, 0.5}}, {{100, 1}}},
      {{{100, 1}, {101.2, 0.5}}, {{100, 1}, {101.2, 0.5}}},
      {{{101.2, 0.5}, {100, 1}}, {{100, 1}, {101.2, 0.5}}},
      {{{300, 0.5}, {100, 0.5}, {200, 0.5}, {200.5, 2}}, {{100, 0.5}, {200, 2}, {300, 0.5}}},
  };
  for (const Case &test : cases) {
    std::vector<VKPDFGridPosition> list;
    for (auto [position, thickness] : test.inserted)
      VKPDFInsertGridPosition(list, position, thickness);
    ASSERT_EQ(list.size(), test.expected.size());
    for (size_t index = 0; index < list.size(); ++index) {
      EXPECT_DOUBLE_EQ(list[index].position, test.expected[index].first);
      EXPECT_DOUBLE_EQ(list[index].thickness, test.expected[index].second);
    }
  }
}

TEST(VKPDFRulingLines, RulesTouchWithinTheirTolerance) {
  // Two horizontal rules end to end with a gap at the top of a frame of two
  // verticals and a bottom rule: each top rule meets one vertical, so it
  // is kept only when it touches the other.
  struct Case {
    double gap;
    double secondWidth;
    bool touch;
  };
  const Case cases[] = {{2.9, 1, true}, {3.2, 1, false}, {3.2, 2, true}};
  for (const Case &test : cases) {
    RuleFixture fixture;
    fixture.addLine(100, 100, 200, 100, 1);
    fixture.addLine(200 + test.gap, 100, 300, 100, test.secondWidth);
    fixture.addLine(100, 100, 100, 200, 1);
    fixture.addLine(300, 100, 300, 200, 1);
    fixture.addLine(100, 200, 300, 200, 1);
    fixture.end();
    VKPDFPageRules &rules = fixture.context()->reconstruction->pageRules;
    rules.reset(fixture.page());
    for (int64_t index = 1; index <= 5; ++index)
      VKPDFClassifyRule(rules, rules.object(index), nullptr);
    VKPDFTable table;
    table.first = 1;
    table.last = 5;
    std::vector<VKPDFGridPosition> columns;
    std::vector<VKPDFGridPosition> rows;
    VKPDFCollectTableGrid(rules, table, columns, rows);
    EXPECT_EQ(rows.size(), test.touch ? 2u : 1u) << test.gap;
    // Verticals are taken only from the region the first kept horizontal
    // starts: below the top they start above it.
    EXPECT_EQ(columns.size(), test.touch ? 2u : 0u) << test.gap;
    EXPECT_EQ(table.first, test.touch ? 1 : 3) << test.gap;
  }
}

TEST(VKPDFRulingLines, GridOfACandidate) {
  RuleFixture fixture;
  fixture.addGrid({100, 200, 300, 400}, {100, 120, 140});
  fixture.addBar(500, 100, 500.5, 400);  // alone: no contacts
  fixture.end();
  VKPDFPageRules &rules = fixture.context()->reconstruction->pageRules;
  rules.reset(fixture.page());
  for (int64_t index = 1; index < rules.count() - 1; ++index)
    VKPDFClassifyRule(rules, rules.object(index), nullptr);
  VKPDFTable table;
  table.first = 1;
  table.last = rules.count() - 2;
  std::vector<VKPDFGridPosition> columns;
  std::vector<VKPDFGridPosition> rows;
  VKPDFCollectTableGrid(rules, table, columns, rows);
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(columns.size(), 4u);
  EXPECT_DOUBLE_EQ(rows[0].position, 99.75);
  EXPECT_DOUBLE_EQ(columns[3].position, 399.75);
  EXPECT_EQ(table.first, 1);
  EXPECT_EQ(table.last, 7);  // the lone bar is no part of it

  // Horizontal rules alone make no grid.
  RuleFixture lines;
  lines.addBar(100, 100, 100.5, 300);
  lines.addBar(120, 100, 120.5, 300);
  lines.end();
  VKPDFPageRules &onlyRows = lines.context()->reconstruction->pageRules;
  onlyRows.reset(lines.page());
  VKPDFClassifyRule(onlyRows, onlyRows.object(1), nullptr);
  VKPDFClassifyRule(onlyRows, onlyRows.object(2), nullptr);
  VKPDFTable rowsOnly;
  rowsOnly.first = 1;
  rowsOnly.last = 2;
  columns.clear();
  rows.clear();
  VKPDFCollectTableGrid(onlyRows, rowsOnly, columns, rows);
  EXPECT_TRUE(rows.empty());
  EXPECT_TRUE(columns.empty());
}

}  // namespace
