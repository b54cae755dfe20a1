/*
 * Lays real text out in a test frame and checks three things the views draw or write: tab leaders,
 * column rules and page numbers. Leader placement is first checked as plain numbers. Leaders and
 * rules are then drawn into a pixel grid, where dark pixels are counted and measured. The page
 * number test compares the stored string and the marker ranges instead, since setPageNum rewrites
 * both together.
 */
#include "views/DVTextLayout.h"

#include <gtest/gtest.h>

#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/model/text/VKStory.h"
#include "views/display/DVDisplayAttributeIDs.h"
#include "views/testing/ViewTextFrame.h"

namespace {

using ardix::platform::AttributedString;
using ardix::platform::TextTab;
using view_test::DrawInk;
using view_test::Ink;
using view_test::StyledText;
using view_test::TextFrame;

TEST(TabLeaders, SizeStepAndCount) {
  const DVLeaderLayout leader = DVComputeLeader({40, 0, 20, 16}, 70);
  EXPECT_EQ(leader.size, 12);
  EXPECT_DOUBLE_EQ(leader.step, 3.1641625);
  // Size 12 is three quarters of 16. A character at x is placed while x + 3.164 stays below 70:
  // the ninth stands at 65.31 and 68.48 still fits, but a tenth at 68.48 would reach 71.64.
  ASSERT_EQ(leader.xs.size(), 9u);
  EXPECT_DOUBLE_EQ(leader.xs[8], 40 + 8 * 3.1641625);
  EXPECT_TRUE(DVComputeLeader({40, 0, 20, 1}, 70).xs.empty()) << "a box under 4/3 high has size 0";
  // The gap of 2 is smaller than one step, so not even the first character goes in.
  EXPECT_TRUE(DVComputeLeader({40, 0, 20, 16}, 42).xs.empty());
}

TextTab stop(double location, int32_t leader) {
  TextTab tab;
  tab.location = location;
  if (leader != 0) tab.options[std::string(kDVLeaderStrID)] = leader;
  return tab;
}

// "A", a tab to the stops and "B", drawn at 4 pixels per point: the ink
// between the A and x = until.
struct LeaderInk {
  int64_t count = 0;
  int longestRun = 0;  // longest dark run in a pixel row
};
// Passing flagged as false leaves the story without its leader flag while the stops stay the same,
// which separates the flag's effect from that of the stops.
LeaderInk leaderInk(std::vector<TextTab> stops, double until, bool flagged = true) {
  TextFrame frame(10, 10, 300, 40, StyledText(u"A\tB\r", 12, stops), [&](TextFrame &f) {
    if (flagged) f.story.storyFlags = kDVStoryHasLeaderTab;
  });
  const Ink ink = DrawInk(300, 40, 4, [&](ardix::platform::Canvas &canvas) {
    DVTextContainer *container = frame.first->textContainer();
    frame.layout->drawGlyphsForGlyphRange(frame.layout->glyphRangeForTextContainer(container),
                                          {0, 0}, canvas);
  });
  LeaderInk result;
  // Counting starts 16 points in, to leave out the A. Callers pass an end 2 points short of the
  // tab stop, to leave out the B.
  const int32_t left = 4 * 16;
  const auto right = static_cast<int32_t>(4 * until);
  result.count = ink.countIn(left, 0, right, 160);
  for (int32_t y = 0; y < 160; ++y) {
    // The run starts afresh in each row, so dark pixels at the end of one row and the start of the
    // next never join.
    int run = 0;
    for (int32_t x = left; x < right; ++x) {
      run = ink.dark(x, y) ? run + 1 : 0;
      result.longestRun = std::max(result.longestRun, run);
    }
  }
  return result;
}

TEST(TabLeaders, DotsUnderscoresAndTheFirstStop) {
  const LeaderInk dots = leaderInk({stop(120, 46)}, 118);
  EXPECT_GT(dots.count, 100);
  // 12 pixels are 3 points, while an underline must stay dark for more than 20 points, which takes
  // several characters joined together.
  EXPECT_LT(dots.longestRun, 4 * 3) << "dots, not a line";
  const LeaderInk underscores = leaderInk({stop(120, 95)}, 118);
  EXPECT_GT(underscores.longestRun, 4 * 20) << "an underline";
  // The first stop past the tab has no leader: none, though the next has.
  EXPECT_EQ(leaderInk({stop(60, 0), stop(120, 46)}, 58).count, 0);
  // Without the story's leader flag no column looks for leaders.
  EXPECT_EQ(leaderInk({stop(120, 46)}, 118, false).count, 0);
}

TEST(ColumnRules, OnlyColumnsWithANeighbourDrawTheirRule) {
  TextFrame frame(10, 10, 300, 100, StyledText(u"Text\r"), [](TextFrame &f) {
    f.item->record.textFramePreferences->TextColumnCount = 2;
    f.item->record.textFramePreferences->TextColumnGutter = 20;
    VKColumnRuleRec &rule = f.item->record.textFramePreferences->columnRule;
    rule.ColumnRuleOverride = 1;
    rule.ColumnRuleStrokeWidth = 2;
    rule.ColumnRuleOffset = 3;
  });
  frame.item->drawCache().columnRuleColor =
      VKRef<VKObject>::retain(const_cast<VKColor *>(DVPageBorderColor()));
  const auto views = frame.views();
  ASSERT_EQ(views.size(), 2u);
  // Half the gutter gives 10 and the rule's offset 3; with the fixed -11 and 5 the centre is
  // expected at the column width plus 7.
  const double expected = frame.box->mColumnWidth - 11 + 20 / 2.0 + 5 + 3;
  for (size_t index = 0; index < views.size(); ++index) {
    // Each view draws into its own canvas, so the first column's rule cannot be counted for the
    // second.
    const Ink ink = DrawInk(340, 140, 1, [&](ardix::platform::Canvas &canvas) {
      views[index]->drawColumnRule(canvas);
    });
    const Ink::Moments m = ink.moments();
    if (index == 0) {
      ASSERT_GT(m.count, 50);
      EXPECT_NEAR(m.cx, expected, 0.6);
      EXPECT_GT(m.bottom - m.top, 60);
    } else {
      EXPECT_EQ(m.count, 0) << "the last column has no rule";
    }
  }
}

TEST(PageNumbers, MarkersShowTheNumberOfThePageDrawnOn) {
  // "Page #, § end": a page number at 5 and a second marker after it.
  TextFrame frame(10, 10, 300, 100, StyledText(u"Page # and # end\r"));
  auto *markers = new VKData(sizeof(VKPageNumberMarker), 2, 0, 0, true);
  auto *entries = reinterpret_cast<VKPageNumberMarker *>(markers->bytes());
  // The ranges are half open: 5 to 6 covers the first # and 11 to 12 the second.
  entries[0] = {kVKCurrentPageNumberMarker, 5, 5, 6, -1};
  entries[1] = {kVKCurrentPageNumberMarker, 11, 11, 12, -1};
  frame.story.pageNumberMarkers = VKRef<VKData>::adopt(markers);
  const auto text = [&] { return frame.layout->textStorage().utf8String(); };

  frame.first->setPageNum(3);
  EXPECT_EQ(text(), "Page 3 and 3 end\r");
  frame.first->setPageNum(12);
  EXPECT_EQ(text(), "Page 12 and 12 end\r");
  EXPECT_EQ(entries[0].end, 7) << "the marker's end moves by one";
  EXPECT_EQ(entries[1].start, 12) << "the later marker moves by one";
  EXPECT_EQ(entries[1].end, 14);
  // The string would look the same after a needless rewrite, so the storage's change count is
  // compared.
  const uint64_t changes = frame.layout->textStorage().changeCount();
  frame.first->setPageNum(12);
  EXPECT_EQ(frame.layout->textStorage().changeCount(), changes) << "the same page changes nothing";
  frame.first->setPageNum(-4);
  EXPECT_EQ(text(), "Page 1 and 1 end\r") << "numbers below 1 count as 1";

  // An empty marker takes the view's typing attributes.
  entries[1].start = entries[1].end = 0;
  frame.first->mTypingAttributes[std::string(ardix::platform::NSKernAttributeName)] = 2.0;
  frame.first->setPageNum(7);
  // The second marker is now empty at 0, so a 7 is inserted there and nothing is replaced. The 1
  // it used to cover stays as ordinary text.
  EXPECT_EQ(text(), "7Page 7 and 1 end\r");
  EXPECT_NE(frame.layout->textStorage().attribute(ardix::platform::NSKernAttributeName, 0),
            nullptr);
}

}  // namespace
