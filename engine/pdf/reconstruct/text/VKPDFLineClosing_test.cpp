#include "engine/pdf/reconstruct/text/VKPDFLineClosing.h"

#include <gtest/gtest.h>

#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFTextLineTesting.h"

namespace {

using ardix::testing::lineText;
using ardix::testing::tabStops;
using ardix::testing::TextBlockContext;

constexpr double kAdvance = 5;

const VKPDFTextLine &lastClosedLine(TextBlockContext &fixture) {
  return VKPDFClosedLines(&fixture.block())[VKPDFClosedLineCount(&fixture.block()) - 1];
}

TEST(LineClosing, ClosingMovesTheLineIntoTheBlockAndClearsIt) {
  TextBlockContext fixture;
  VKPDFTextLine &line = fixture.setLine("Hello\r", kAdvance, 20);
  line.penY = 100;
  VKPDFCloseTextLine(fixture.context(), &line);
  ASSERT_EQ(VKPDFClosedLineCount(&fixture.block()), 1);
  const VKPDFTextLine &closed = lastClosedLine(fixture);
  EXPECT_EQ(lineText(closed), u"Hello\r");
  EXPECT_NE(closed.flags & kVKPDFLineClosed, 0u);
  EXPECT_DOUBLE_EQ(closed.startX, 20);
  EXPECT_DOUBLE_EQ(closed.penY, 100);
  EXPECT_EQ(line.characters, nullptr);
  EXPECT_EQ(line.flags, 0u);
  EXPECT_DOUBLE_EQ(line.penX, 0);

  // A closed line and a context without a block are left alone.
  VKPDFTextLine &again = fixture.setLine("x\r", kAdvance);
  again.flags |= kVKPDFLineClosed;
  VKPDFCloseTextLine(fixture.context(), &again);
  EXPECT_EQ(VKPDFClosedLineCount(&fixture.block()), 1);
  fixture.context()->reconstruction->currentTextBlock = nullptr;
  again.flags = 0;
  VKPDFCloseTextLine(fixture.context(), &again);
  EXPECT_EQ(again.flags, 0u);
}

TEST(LineClosing, DotLeaderBecomesOneTabWithALeaderStop) {
  TextBlockContext fixture;
  const std::string text = "Title" + std::string(26, '.') + "12\r";
  VKPDFTextLine &line = fixture.setLine(text, kAdvance);
  const double width = line.penX - line.startX;
  VKPDFTabStop early{{0, 0}, 0, 10};
  VKPDFTabStop late{{0, 0}, 0, 60};
  VKPDFAddTabStop(fixture.context(), &line, &early);
  VKPDFAddTabStop(fixture.context(), &line, &late);
  VKPDFCloseTextLine(fixture.context(), &line);

  const VKPDFTextLine &closed = lastClosedLine(fixture);
  EXPECT_EQ(lineText(closed), u"Title\t12\r");
  EXPECT_EQ(closed.freeTail, 25);
  EXPECT_NE(closed.flags & kVKPDFLineLeaderFound, 0u);
  // Stops from the leader's start on give way to the leader stop.
  const std::vector<VKPDFTabStop> stops = tabStops(closed);
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_DOUBLE_EQ(stops[0].position, 10);
  EXPECT_EQ(stops[1].leader, kVKPDFDotLeader);
  // The number after the leader ends the line: a right tab at its end.
  EXPECT_EQ(stops[1].reserved[0], 2);
  EXPECT_DOUBLE_EQ(stops[1].position, width);
  // The moved characters keep their own widths.
  EXPECT_DOUBLE_EQ(VKPDFLineChars(&closed)[8].advance, 0);
}

TEST(LineClosing, LeaderAfterAGapTabIsOneTab) {
  // The gap from the title to dots that start at a fixed place became a
  // tab with a stop at the dots: the tab, the dots and the gap after them
  // are one leader tab, the stop at the dots gives way to it.
  TextBlockContext fixture;
  const std::string text = "Title\t" + std::string(20, '.') + "\t12\r";
  VKPDFTextLine &line = fixture.setLine(text, kAdvance);
  const double width = line.penX - line.startX;
  VKPDFTabStop gap{{0, 0}, 0, 6 * kAdvance};
  VKPDFAddTabStop(fixture.context(), &line, &gap);
  VKPDFCloseTextLine(fixture.context(), &line);
  const VKPDFTextLine &closed = lastClosedLine(fixture);
  EXPECT_EQ(lineText(closed), u"Title\t12\r");
  const std::vector<VKPDFTabStop> stops = tabStops(closed);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].leader, kVKPDFDotLeader);
  EXPECT_EQ(stops[0].reserved[0], 2);
  EXPECT_DOUBLE_EQ(stops[0].position, width);

  // Text with a tab of its own after the leader keeps a left stop where
  // the text after the leader starts.
  VKPDFTextLine &more = fixture.setLine("Title" + std::string(26, '.') + "12\tx\r", kAdvance);
  VKPDFCloseTextLine(fixture.context(), &more);
  const VKPDFTextLine &left = lastClosedLine(fixture);
  EXPECT_EQ(lineText(left), u"Title\t12\tx\r");
  ASSERT_EQ(tabStops(left).size(), 1u);
  EXPECT_EQ(tabStops(left)[0].reserved[0], 0);
  EXPECT_DOUBLE_EQ(tabStops(left)[0].position, 31 * kAdvance);
}

TEST(LineClosing, BlankLeaders) {
  TextBlockContext fixture;
  VKPDFTextLine &line = fixture.setLine("Word        12\r", kAdvance);
  const double width = line.penX - line.startX;
  VKPDFCloseTextLine(fixture.context(), &line);
  const VKPDFTextLine &eightSpaces = lastClosedLine(fixture);
  EXPECT_EQ(lineText(eightSpaces), u"Word\t12\r");
  EXPECT_EQ(eightSpaces.freeTail, 7);
  ASSERT_EQ(tabStops(eightSpaces).size(), 1u);
  EXPECT_EQ(tabStops(eightSpaces)[0].leader, kVKPDFBlankLeader);
  EXPECT_EQ(tabStops(eightSpaces)[0].reserved[0], 2);
  EXPECT_DOUBLE_EQ(tabStops(eightSpaces)[0].position, width);

  // Four spaces form no two groups: the text stays, the stop lies at the
  // width of all but the last four characters.
  VKPDFTextLine &shorter = fixture.setLine("Word    12\r", kAdvance);
  VKPDFCloseTextLine(fixture.context(), &shorter);
  const VKPDFTextLine &fourSpaces = lastClosedLine(fixture);
  EXPECT_EQ(lineText(fourSpaces), u"Word    12\r");
  EXPECT_NE(fourSpaces.flags & kVKPDFLineLeaderFound, 0u);
  ASSERT_EQ(tabStops(fourSpaces).size(), 1u);
  EXPECT_EQ(tabStops(fourSpaces)[0].leader, kVKPDFBlankLeader);
  EXPECT_DOUBLE_EQ(tabStops(fourSpaces)[0].position, 7 * kAdvance);
}

TEST(LineClosing, TextsThatAreNoLeaders) {
  const struct {
    const char *text;
    uint32_t flags;
  } cases[] = {
      {"Title........12\r", 0},                // one repeated group, nothing after it
      {"........Title 12\r", 0},               // the line starts with the group
      {"Title..........................", 0},  // nothing follows the dots
      {"Title........................12\r", kVKPDFLineNoLeaders},
      {"Title........................12\r", kVKPDFLineLeaderFound},
      {"Hi\r", 0},
  };
  for (const auto &sample : cases) {
    TextBlockContext fixture;
    VKPDFTextLine &line = fixture.setLine(sample.text, kAdvance);
    line.flags = sample.flags;
    VKPDFCloseTextLine(fixture.context(), &line);
    const VKPDFTextLine &closed = lastClosedLine(fixture);
    std::u16string expected;
    for (const char *code = sample.text; *code != 0; ++code)
      expected.push_back(static_cast<char16_t>(*code));
    EXPECT_EQ(lineText(closed), expected) << sample.text;
    EXPECT_TRUE(tabStops(closed).empty()) << sample.text;
  }
}

TEST(LineClosing, LeaderKindsOfFourCharacterGroups) {
  const struct {
    const char16_t *group;
    uint64_t kind;
  } cases[] = {
      {u"....", kVKPDFDotLeader},
      {u". . ", kVKPDFDotLeader},
      {u" . .", kVKPDFDotLeader},
      {u".  .", kVKPDFDotLeader},
      {u"  . ", kVKPDFDotLeader},
      {u" .  ", kVKPDFDotLeader},
      {u".   ", kVKPDFDotLeader},
      {u"   .", kVKPDFDotLeader},
      {u"    ", kVKPDFBlankLeader},
      {u" \t \uFFF7", kVKPDFBlankLeader},
      {u"..  ", 0},
      {u"... ", 0},
      {u"..a.", 0},
      {u"\t...", 0},
  };
  for (const auto &sample : cases) {
    uint16_t codes[4];
    for (int index = 0; index < 4; ++index) codes[index] = sample.group[index];
    EXPECT_EQ(VKPDFLeaderKindAt(codes), sample.kind);
  }
}

// Where in a line the search finds a leader: the group's window slides
// over letters, leader characters and their mixes, at the line's start and
// end and after the leading characters.
TEST(LineClosing, LeaderSearchAlongALine) {
  const struct {
    const char *text;
    int32_t leading;
    uint64_t kind;
  } cases[] = {
      {"Title......12", 0, kVKPDFDotLeader},     // a group and two dots
      {"Title.....12", 0, 0},                    // a group and one dot
      {"T.a.b.c.d......9", 0, kVKPDFDotLeader},  // dots between letters, then a leader
      {"T.a.b.c.d.e.f", 0, 0},                   // never four leader characters in a row
      {"Ab......", 0, 0},                        // nothing follows the dots
      {"......Ab", 0, 0},                        // the group starts the line
      {"  ......Ab", 0, kVKPDFDotLeader},        // the line's leading spaces are passed over
      {"A    B", 0, kVKPDFBlankLeader},
      {"A   B", 0, 0},                   // three spaces make no group
      {"A....\t9", 0, kVKPDFDotLeader},  // a tab after the group
      {"A..a..b....", 0, 0},
      {"A.\t. ......9", 0, kVKPDFDotLeader},  // leader characters of no group, then a group
      {"xxA......9", 2, kVKPDFDotLeader},     // the leading characters are not text
      {"A......9", 1, 0},                     // after them the group starts the text
      {"A...", 0, 0},
      {"", 0, 0},
  };
  for (const auto &sample : cases) {
    TextBlockContext fixture;
    VKPDFTextLine &line = fixture.setLine(sample.text, kAdvance);
    line.leadingCharacters = sample.leading;
    EXPECT_EQ(VKPDFFindLeaderPattern(&line), sample.kind) << sample.text;
  }
}

TEST(LineClosing, TabStopsAreAddedOnceAndTrimmed) {
  TextBlockContext fixture;
  VKPDFTextLine &line = fixture.setLine("x", kAdvance);
  const auto add = [&](double position, uint64_t leader = 0) {
    const VKPDFTabStop stop{{0, 0}, leader, position};
    VKPDFAddTabStop(fixture.context(), &line, &stop);
  };
  add(99);
  add(100.5, kVKPDFDotLeader);
  ASSERT_EQ(tabStops(line).size(), 1u);
  EXPECT_DOUBLE_EQ(tabStops(line)[0].position, 100.5);
  EXPECT_EQ(tabStops(line)[0].leader, kVKPDFDotLeader);

  VKPDFTrimTabStops(fixture.context(), &line, 0);
  EXPECT_EQ(line.paragraph.tabStops, nullptr);
  for (double position : {36.0, 72.0, 160.0, 200.0}) add(position);
  VKPDFTrimTabStops(fixture.context(), &line, 150);
  ASSERT_EQ(tabStops(line).size(), 2u);
  EXPECT_DOUBLE_EQ(tabStops(line)[1].position, 72);

  // A pending stop comes first when a stop is added, and survives a trim
  // only when it lies before the cut.
  line.flags |= kVKPDFLinePendingTab;
  line.pendingTabStop = VKPDFTabStop{{0, 0}, 0, 108};
  add(144);
  ASSERT_EQ(tabStops(line).size(), 4u);
  EXPECT_DOUBLE_EQ(tabStops(line)[2].position, 108);
  EXPECT_EQ(line.flags & kVKPDFLinePendingTab, 0u);
  line.flags |= kVKPDFLinePendingTab;
  line.pendingTabStop = VKPDFTabStop{{0, 0}, 0, 120};
  VKPDFTrimTabStops(fixture.context(), &line, 115);
  EXPECT_EQ(line.flags & kVKPDFLinePendingTab, 0u);
  ASSERT_EQ(tabStops(line).size(), 3u);
  EXPECT_DOUBLE_EQ(tabStops(line)[2].position, 108);
}

TEST(LineClosing, TabStopsShiftIntoBlockCoordinates) {
  TextBlockContext fixture;
  VKPDFTextLine &line = fixture.setLine("a\tb\r", kAdvance, 80);
  const VKPDFTabStop stop{{0, 0}, 0, 36};
  VKPDFAddTabStop(fixture.context(), &line, &stop);
  VKPDFCloseTextLine(fixture.context(), &line);
  // Unset bounds move nothing.
  VKPDFShiftTabStops(fixture.context());
  EXPECT_DOUBLE_EQ(tabStops(lastClosedLine(fixture))[0].position, 36);
  fixture.block().bounds = VKRect{100, 50, 200, 300};
  VKPDFShiftTabStops(fixture.context());
  EXPECT_DOUBLE_EQ(tabStops(lastClosedLine(fixture))[0].position, 66);
}

TEST(LineClosing, DropCapIsAttachedWhenTheLastLineOfItsSpanCloses) {
  TextBlockContext fixture;
  VKPDFTextBlock &block = fixture.block();
  block.dropCap = VKPDFDropCap{1, 40, 4, 1, 3, 12};
  for (int32_t index = 0; index < 7; ++index) {
    VKPDFTextLine &line = fixture.setLine("line\r", kAdvance);
    VKPDFCloseTextLine(fixture.context(), &line);
    if (index < 6) {
      EXPECT_EQ(block.dropCap.active, 1) << index;
    }
  }
  EXPECT_EQ(block.dropCap.active, 0);
  const VKPDFTextLine *lines = VKPDFClosedLines(&block);
  EXPECT_EQ(lines[4].paragraph.dropCap.lineCount, 3);
  EXPECT_DOUBLE_EQ(lines[4].paragraph.dropCap.width, 40);
  EXPECT_EQ(lines[6].paragraph.dropCap.active, 0);
}

TEST(LineClosing, PagesDropsTrailingSpacesButOne) {
  TextBlockContext fixture;
  fixture.context()->producerCode = 31;
  VKPDFTextLine &line = fixture.setLine("ab   \r", kAdvance);
  VKPDFCloseTextLine(fixture.context(), &line);
  EXPECT_DOUBLE_EQ(lastClosedLine(fixture).penX, 3 * kAdvance);
  fixture.context()->producerCode = 0;
  VKPDFTextLine &other = fixture.setLine("ab   \r", kAdvance);
  VKPDFCloseTextLine(fixture.context(), &other);
  EXPECT_DOUBLE_EQ(lastClosedLine(fixture).penX, 5 * kAdvance);
}

TEST(LineClosing, LeadWordWidths) {
  TextBlockContext fixture;
  VKPDFTextBlock &block = fixture.block();
  block.bounds = VKRect{0, 10, 100, 210};
  for (const char *text : {"Hello world\r", "end.\r", "\tindented\r", "right left\r"}) {
    VKPDFTextLine &line = fixture.setLine(text, kAdvance);
    VKPDFCloseTextLine(fixture.context(), &line);
  }
  VKPDFTextLine *lines = VKPDFClosedLines(&block);
  // Read backwards once a Hebrew glyph was seen in the block.
  VKPDFLineChars(&lines[3])[0].flags = kVKPDFCharHebrew;
  block.flags |= kVKPDFBlockHebrew;
  VKPDFMeasureLineLeadWords(fixture.context(), &block);
  EXPECT_DOUBLE_EQ(lines[0].leadWordWidth, 5 * kAdvance);
  EXPECT_DOUBLE_EQ(lines[1].leadWordWidth, 4 * kAdvance);
  EXPECT_DOUBLE_EQ(lines[2].leadWordWidth, 200);
  EXPECT_NE(lines[3].flags & (1u << 16), 0u);
  EXPECT_DOUBLE_EQ(lines[3].leadWordWidth, 4 * kAdvance);
}

}  // namespace
