/*
 * Checks how text runs are joined into lines and blocks. A test adds runs to a TextFixture, opens
 * a block on one of them, places the later ones and then reads the line's text, pen and flags or
 * the run's changed state. Runs that placement looks ahead to must be in the page's list before
 * the call. Small probes call neighbouring reconstruction steps first, and checks that depend on
 * those steps are skipped or relaxed when a probe fails. The last tests call the helpers directly,
 * for neighbours, characters, space widths and malformed input.
 */
#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFLineClosing.h"
#include "engine/pdf/reconstruct/text/VKPDFListLabels.h"
#include "engine/pdf/reconstruct/text/VKPDFSpaceMetrics.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/VKPDFTextTesting.h"

namespace {

using ardix::testing::TextFixture;
using ardix::testing::TextRunSpec;

// The line starts at (100, 200) with "Hello" in 12 pt: five glyphs of 6 pt,
// its pen at 130, a space width of 3 and a leading of 14.4.
constexpr double kLineX = 100;
constexpr double kBaseline = 200;
constexpr double kLineEnd = 130;
constexpr double kSpace = 3;
// 1.2 times the 12 pt size. The y axis grows down the page, so the next line's baseline is 200 +
// 14.4 = 214.4 and a negative offset raises a run.
constexpr double kLead = 14.4;

// Whether the steps other parts of the text reconstruction own are built:
// trackings checked against their range, run texts collected, blocks made.
bool trackingIsChecked(VKPDFContext *context) { return VKPDFTrackingInRange(context, 0); }

// The probe run stays in the caller's fixture, so its page list holds one extra run at the origin
// afterwards.
bool runTextIsCollected(TextFixture &fixture) {
  VKPDFPageObject &probe = fixture.addRun({u"1", 0, 0});
  VKUniStr1024 text;
  VKUniStrClear(&text);
  double width = 0;
  return VKPDFCollectRunText(fixture.context(), &probe, &text, &width) > 0;
}

// Works in a fixture of its own, so the caller's page list stays unchanged. Label detection is
// tried only once run texts are known to be collected, and a result of 1 or more counts as a
// label.
bool bulletsAreLabels() {
  TextFixture scratch;
  VKPDFPageObject &text = scratch.addRun({u"Item", kLineX, kBaseline});
  VKPDFPageObject &bullet = scratch.addRun({u"\u2022", kLineX - 20, kBaseline});
  VKPDFTextBlock &opened = scratch.openBlock(text);
  return runTextIsCollected(scratch) &&
         VKPDFDetectListLabel(scratch.context(), &bullet, &opened.line) >= 1;
}

// A null result for a plain one-letter run means that blocks are not made, and tests then leave
// out the check that the current block changed.
bool blocksAreMade() {
  TextFixture scratch;
  VKPDFPageObject &run = scratch.addRun({u"a", 0, 0});
  return VKPDFNewTextBlock(scratch.context(), nullptr, &run) != nullptr;
}

// A run placed relative to the line (mode 2) shows a new block even while
// blocks are not made: the new block starts it absolutely.
TextRunSpec relativeRun(std::u16string text, double x, double y) {
  // Fields not named here keep the spec's defaults, so callers set size, rotation or move on the
  // result afterwards.
  TextRunSpec spec{std::move(text), x, y};
  spec.mode = kVKPDFRunRelative;
  return spec;
}

// Shared setup: "Hello" is in the page list from the start, but no block exists until a test calls
// open(). Tests that loop over cases build a local fixture for each case instead, so that no case
// sees the line left by the one before.
struct PlacementTest : ::testing::Test {
  PlacementTest() : first(fixture.addRun({u"Hello", kLineX, kBaseline})) {}

  // Also stores the block in the member, which is null before this call. Tests keep it to compare
  // with the current block after placing.
  VKPDFTextBlock &open() { return *(block = &fixture.openBlock(first)); }
  // Looks up the current block on each call, so after a run has started a new block it gives that
  // block's line. There must be a current block, since the result is not checked for null.
  VKPDFTextLine &line() { return VKPDFCurrentTextBlock(fixture.context())->line; }
  int32_t tabCount() {
    int32_t tabs = 0;
    for (char16_t code : fixture.lineText()) tabs += code == kVKPDFTabChar;
    return tabs;
  }

  // Must stay declared before the run reference: members are initialised in declaration order, and
  // the constructor calls addRun on this fixture.
  TextFixture fixture;
  VKPDFPageObject &first;
  VKPDFTextBlock *block = nullptr;
};

// Five glyphs of 6 pt take the pen from 100 to 130. The space width has to show up both in the
// line and in the run's own metrics.
TEST_F(PlacementTest, TheFirstLineTakesTheRunsMetrics) {
  open();
  EXPECT_EQ(line().firstRun, &first);
  EXPECT_DOUBLE_EQ(line().startX, kLineX);
  EXPECT_DOUBLE_EQ(line().penX, kLineEnd);
  EXPECT_DOUBLE_EQ(line().spaceWidth, kSpace);
  EXPECT_DOUBLE_EQ(line().paragraph.largestSize, 12);
  EXPECT_DOUBLE_EQ(first.text.spaceMetrics.spaceWidth, kSpace);
  EXPECT_EQ(fixture.lineText(), u"Hello");
}

TEST_F(PlacementTest, RunsOnTheSameBaselineContinueOrGetASpaceOrATab) {
  struct Case {
    const char *name;
    double lineWidthShare;  // the first run's glyph advance per size
    double gap;
    std::u16string expected;
    bool needsTrackingRange;
    bool pendingTab;
  };
  // "Hello" ends at 130, or at 140 with 8-point glyphs.
  const Case cases[] = {
      {"0.3 pt apart", 0.5, 0.3, u"HelloWorld", false, false},
      {"a run right at the line's end", 0.5, 0, u"HelloWorld", false, false},
      {"one space width and a point", 0.5, kSpace + 1, u"Hello World", true, false},
      {"half a space: tracking", 0.5, kSpace / 2, u"HelloWorld", false, false},
      {"most of a space: a word gap", 0.5, kSpace * 0.8, u"Hello World", false, false},
      {"under two spaces: a word gap", 0.5, kSpace * 1.8, u"Hello World", false, false},
      {"a gap to 72 pt on the 36-point grid", 8.0 / 12, 32, u"Hello\tWorld", false, true},
      {"a gap of 40 pt", 0.5, 40, u"Hello\tWorld", false, false},
      {"a gap of 72 pt", 0.5, 72, u"Hello\tWorld", false, false},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    TextFixture fixture;
    TextRunSpec lineSpec{u"Hello", kLineX, kBaseline};
    // A share of 0.5 gives 6 pt glyphs at 12 pt, and 8/12 gives 8 pt glyphs, which moves the
    // line's end from 130 to 140.
    lineSpec.advanceShare = test.lineWidthShare;
    VKPDFPageObject &hello = fixture.addRun(lineSpec);
    const double end = kLineX + 5 * 12 * test.lineWidthShare;
    VKPDFPageObject &world = fixture.addRun({u"World", end + test.gap, kBaseline});
    // Leaves out this one case only; the remaining gaps are still checked.
    if (test.needsTrackingRange && !trackingIsChecked(fixture.context())) continue;
    VKPDFTextBlock &opened = fixture.openBlock(hello);
    fixture.place(world);
    EXPECT_EQ(fixture.lineText(), test.expected);
    // The pending case puts "World" at 140 + 32 = 172, which is 72 pt from the line's start and so
    // on the 36-point grid. The 40 pt gap ends 70 pt from the start and the 72 pt gap 102 pt from
    // it, both off the grid, so their tabs are not pending.
    EXPECT_EQ((opened.line.flags & kVKPDFLinePendingTab) != 0, test.pendingTab);
    if (test.pendingTab) {
      EXPECT_DOUBLE_EQ(opened.line.pendingTabStop.position, 72);
    }
    // Whatever fills the gap, the run has to stay in the block that was opened.
    EXPECT_EQ(VKPDFCurrentTextBlock(fixture.context()), &opened);
  }
}

TEST_F(PlacementTest, AnExplicitTabStopMarksTheGapsEnd) {
  open();
  VKPDFPageObject &world = fixture.addRun({u"World", kLineEnd + 40, kBaseline});
  fixture.place(world);
  // Stops the test when there is no tab, because the next check reads index 5, the record right
  // after the five letters of "Hello".
  ASSERT_EQ(tabCount(), 1);
  EXPECT_DOUBLE_EQ(VKPDFLineChars(&line())[5].advance, 40);
  EXPECT_EQ(line().flags & kVKPDFLinePendingTab, 0u);
  const VKData *stops = line().paragraph.tabStops;
  // The list may be absent, and then only the tab character is checked. When present, its one stop
  // is measured from the line's start, not from the gap: 170 - 100 = 70.
  if (stops != nullptr) {
    ASSERT_EQ(stops->count(), 1);
    EXPECT_DOUBLE_EQ(reinterpret_cast<const VKPDFTabStop *>(stops->bytes())->position, 70);
  }
}

TEST_F(PlacementTest, ShiftedRunsBecomeScriptsOrGetABaselineShift) {
  struct Case {
    double size;
    double dy;
    uint32_t flag;
    double size_after;
    double baselineShift;
  };
  // A run at 0.583 of the line's size becomes a script: it takes the flag, its size returns to 12
  // and its shift stays 0. Other shifted runs keep their size and get a shift that is positive
  // upwards, so 2.5 pt below gives -2.5. A rise of 3.04 is expected as exactly 3.0, so the shift
  // is not simply the raw difference.
  const Case cases[] = {
      {12 * 0.583, -3, kVKPDFRunSuperscript, 12, 0},
      {12 * 0.583, 3, kVKPDFRunSubscript, 12, 0},
      // Drawn at another share than the document's script size: its own
      // size, raised as drawn.
      {12 * 0.66, -3, 0, 12 * 0.66, 3.0},
      {12, -3.04, 0, 12, 3.0},
      {12, 2.5, 0, 12, -2.5},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.dy);
    TextFixture fixture;
    VKPDFPageObject &hello = fixture.addRun({u"Hello", kLineX, kBaseline});
    VKPDFPageObject &shifted = fixture.addRun({u"2", kLineEnd, kBaseline + test.dy, test.size});
    fixture.openBlock(hello);
    fixture.place(shifted);
    const uint32_t scripts = kVKPDFRunSuperscript | kVKPDFRunSubscript;
    // Masks both script bits, so a run marked with the wrong script, or with both, fails too.
    EXPECT_EQ(shifted.text.state.textFlags & scripts, test.flag);
    EXPECT_DOUBLE_EQ(shifted.text.state.fontSize, test.size_after);
    EXPECT_DOUBLE_EQ(shifted.text.baselineShift, test.baselineShift);
    EXPECT_EQ(fixture.lineText(), u"Hello2");
  }
}

TEST_F(PlacementTest, ALeadingBelowStartsTheNextLine) {
  open();
  VKPDFPageObject &next = fixture.addRun({u"World", kLineX, kBaseline + kLead});
  fixture.place(next);
  EXPECT_EQ(line().firstRun, &next);
  EXPECT_DOUBLE_EQ(line().startY, kBaseline + kLead);
  EXPECT_EQ(fixture.lineText(), u"World");
  // The closed line is examined only if one was recorded. Its last character must then be the
  // return that ended it, while the current line holds just "World".
  if (VKPDFClosedLineCount(block) > 0) {
    const VKPDFTextLine &closed = VKPDFClosedLines(block)[0];
    EXPECT_EQ(VKPDFLineChars(&closed)[VKPDFLineCharCount(&closed) - 1].code, kVKPDFReturnChar);
  }
}

TEST_F(PlacementTest, TwoToFourLeadingsBelowAtTheBlocksLeftEdgeGiveOneReturn) {
  for (int leadings : {2, 3, 4}) {
    SCOPED_TRACE(leadings);
    TextFixture fixture;
    VKPDFPageObject &indented = fixture.addRun({u"Hello", kLineX + 30, kBaseline});
    VKPDFPageObject &next =
        fixture.addRun(relativeRun(u"World", kLineX, kBaseline + leadings * kLead));
    VKPDFTextBlock &opened = fixture.openBlock(indented);
    // The rectangle is given as top, left, bottom, right. Its left edge of 100 lies 30 pt left of
    // the indented first line, so the next run starts at the block's edge rather than under that
    // line's start.
    opened.bounds = VKRect{kBaseline - 12, kLineX, kBaseline, kLineX + 300};
    fixture.place(next);
    EXPECT_EQ(opened.line.firstRun, &next);
    EXPECT_DOUBLE_EQ(opened.line.startY, kBaseline + leadings * kLead);
    // The run would have become absolute had it started a new block, so an unchanged mode shows
    // that it stayed in this one.
    EXPECT_EQ(next.text.placementMode, kVKPDFRunRelative);
  }
}

TEST_F(PlacementTest, JumpsStartANewBlock) {
  struct Case {
    const char *name;
    TextRunSpec spec;
  };
  TextRunSpec rotated = relativeRun(u"World", 0, 0);
  rotated.rotation = 2;
  // The move is 40 pt from the line's start, so the run begins at 140, 10 pt past the end of
  // "Hello". At that distance an upright run would stay in the line, which leaves the 2 degrees as
  // the reason for the new block.
  rotated.move = VKPoint{kLineEnd - kLineX + 10, 0};
  TextRunSpec heading = relativeRun(u"World", kLineEnd + 120, kBaseline);
  heading.size = 24;
  const Case cases[] = {
      {"five leadings below", relativeRun(u"World", kLineX, kBaseline + 5 * kLead)},
      {"a rotation 2 degrees off", rotated},
      {"a run far left of the line", relativeRun(u"World", kLineX - 80, kBaseline)},
      {"twice the size a column's width away", heading},
  };
  const bool made = blocksAreMade();
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    TextFixture fixture;
    VKPDFPageObject &hello = fixture.addRun({u"Hello", kLineX, kBaseline});
    VKPDFPageObject &jumping = fixture.addRun(test.spec);
    VKPDFTextBlock &opened = fixture.openBlock(hello);
    fixture.place(jumping);
    // A run given relative to the old line has nothing to be relative to in a new block, so it
    // must become absolute, with the opened block's pen as its origin.
    EXPECT_EQ(jumping.text.placementMode, kVKPDFRunAbsolute);
    EXPECT_DOUBLE_EQ(jumping.text.origin.x, opened.penX);
    EXPECT_DOUBLE_EQ(jumping.text.origin.y, opened.penY);
    EXPECT_EQ(opened.line.firstRun, &hello);
    // Compares only the first five characters, so that anything added after "Hello" when the line
    // ends does not matter.
    EXPECT_EQ(fixture.lineText(&opened.line).substr(0, 5), u"Hello");
    if (made) {
      EXPECT_NE(VKPDFCurrentTextBlock(fixture.context()), &opened);
    }
  }
}

TEST_F(PlacementTest, ARotationWithinOneDegreeStaysInTheBlock) {
  open();
  TextRunSpec spec = relativeRun(u"World", 0, 0);
  // Same move as the run 2 degrees off that starts a new block, so only the angle differs. The 10
  // pt gap is more than two spaces of 3 pt and becomes a tab.
  spec.rotation = 0.8;
  spec.move = VKPoint{kLineEnd - kLineX + 10, 0};
  VKPDFPageObject &tilted = fixture.addRun(spec);
  fixture.place(tilted);
  EXPECT_EQ(tilted.text.placementMode, kVKPDFRunRelative);
  EXPECT_EQ(VKPDFCurrentTextBlock(fixture.context()), block);
  EXPECT_EQ(line().firstRun, &first);
  EXPECT_EQ(fixture.lineText(), u"Hello\tWorld");
}

TEST_F(PlacementTest, AnAbsoluteRunWithAnotherRotationEndsTheLine) {
  open();
  TextRunSpec spec{u"World", kLineEnd + 10, kBaseline};
  spec.rotation = 30;
  VKPDFPageObject &rotated = fixture.addRun(spec);
  fixture.place(rotated);
  // Reads the line that is current after placing, so the mark is expected there.
  EXPECT_NE(line().flags & kVKPDFLineOtherRotation, 0u);
}

TEST_F(PlacementTest, TheSameGlyphDrawnBesideItselfIsFakeBold) {
  TextFixture local;
  VKPDFPageObject &letter = local.addRun({u"H", kLineX, kBaseline});
  VKPDFPageObject &again = local.addRun({u"H", kLineX + 0.2, kBaseline});
  // The second "H" ends at 100.2 + 6 = 106.2, and this run starts 0.2 pt after that. Measured from
  // the first "H", which ends at 106, the distance is 0.4 pt.
  VKPDFPageObject &other = local.addRun({u"i", kLineX + 6.2 + 0.2, kBaseline});
  local.openBlock(letter);
  local.place(again);
  EXPECT_NE(again.text.state.textFlags & kVKPDFRunOverprint, 0u);
  EXPECT_EQ(local.lineText(), u"H");
  // The run after the overprinted one continues the line.
  local.place(other);
  EXPECT_EQ(local.lineText(), u"Hi");
}

TEST_F(PlacementTest, ABulletLeftOfTheLineIsOfferedToTheListLabels) {
  open();
  VKPDFPageObject &bullet = fixture.addRun({u"\u2022", kLineX - 20, kBaseline});
  if (!bulletsAreLabels()) GTEST_SKIP() << "list labels are not recognised yet";
  fixture.place(bullet);
  // Both marks for a run that cannot be attached must stay clear, since a bullet 20 pt to the left
  // is taken as the line's label.
  EXPECT_EQ(line().flags & kVKPDFLineNotAttached, 0u);
  EXPECT_EQ(bullet.text.state.textFlags & kVKPDFRunNoAttachment, 0u);
}

TEST_F(PlacementTest, ARunThatCannotBeAttachedIsMarked) {
  open();
  VKPDFPageObject &word = fixture.addRun(relativeRun(u"Word", kLineX - 80, kBaseline));
  // The run then starts a new block; the mark stays on the line it left.
  VKPDFTextLine &marked = line();
  fixture.place(word);
  EXPECT_NE(marked.flags & kVKPDFLineNotAttached, 0u);
  EXPECT_NE(word.text.state.textFlags & kVKPDFRunNoAttachment, 0u);
}

TEST_F(PlacementTest, ANumberRightOfTheBlocksEdgeGetsATabFromIt) {
  // The probe adds its run between "Hello" and the number in this fixture's list. It is never
  // placed, so it does not show up in the line's text.
  if (!runTextIsCollected(fixture)) GTEST_SKIP() << "run texts are not collected yet";
  open();
  block->bounds = VKRect{kBaseline - 12, kLineX, kBaseline, kLineX + 300};
  VKPDFPageObject &number = fixture.addRun(relativeRun(u"42", kLineX + 100, kBaseline + kLead));
  fixture.place(number);
  EXPECT_EQ(line().firstRun, &number);
  // The new line starts at the block's left edge of 100 and not at the number's 200. The tab in
  // front spans the difference, hence its advance of 100.
  EXPECT_DOUBLE_EQ(line().startX, kLineX);
  EXPECT_EQ(fixture.lineText(), u"\t42");
  EXPECT_DOUBLE_EQ(VKPDFLineChars(&line())[0].advance, 100);
}

TEST_F(PlacementTest, TableCellRunsNeverStartABlock) {
  open();
  VKPDFPageObject &cell = fixture.addRun(relativeRun(u"Cell", kLineX, kBaseline + 5 * kLead));
  // Five leadings below would start a new block for an ordinary relative run. The secondary kind
  // is what keeps this one in the current block, with its mode unchanged.
  cell.secondaryKind = kVKPDFObjectText;
  fixture.place(cell);
  EXPECT_EQ(cell.text.placementMode, kVKPDFRunRelative);
  EXPECT_EQ(VKPDFCurrentTextBlock(fixture.context()), block);
}

TEST_F(PlacementTest, PScriptRepeatsOfASpaceAfterALigatureAreDropped) {
  struct Case {
    uint16_t lastGlyphFlags;
    std::u16string run;
    std::u16string expected;
  };
  // With this producer code the flags of the ligature's last glyph decide how many leading spaces
  // are dropped: 2 drops one, 4 drops two and 0 drops none. Two spaces after a flag of 2 therefore
  // leave one in the line.
  const Case cases[] = {
      {2, u" next", u"xffnext"},
      {4, u"  next", u"xffnext"},
      {2, u"  next", u"xff next"},
      {0, u" next", u"xff next"},
  };
  for (const Case &test : cases) {
    TextFixture local;
    local.context()->producerCode = 1019;
    VKPDFPageObject &ligature = local.addRun({u"xff", kLineX, kBaseline});
    VKPDFTextChar *glyphs = VKPDFRunChars(&ligature);
    // The glyph records are changed before the block is opened, so the line is started from a
    // ligature that already carries these flags.
    glyphs[1].flags = kVKPDFCharNotMeasured;
    glyphs[2].flags = test.lastGlyphFlags;
    VKPDFPageObject &next = local.addRun({test.run, kLineX + 10, kBaseline});
    local.openBlock(ligature);
    local.place(next);
    EXPECT_EQ(local.lineText(), test.expected) << test.lastGlyphFlags;
  }
}

TEST_F(PlacementTest, RunsJustAboveTheBaselineLandInTheLineOrStartABlock) {
  struct Case {
    std::u16string text;
    double x;
    bool lands;
  };
  // 5 pt above the line: too far for a script, not a line of its own.
  const Case cases[] = {
      {u"12", kLineEnd + 5, true},
      {u"12", kLineEnd - 10, true},
      {u"ab", kLineEnd - 10, false},
      {u"ab", kLineX - 50, false},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(std::string(test.text.begin(), test.text.end()) + " at " + std::to_string(test.x));
    TextFixture local;
    VKPDFPageObject &hello = local.addRun({u"Hello", kLineX, kBaseline});
    VKPDFPageObject &raised = local.addRun(relativeRun(test.text, test.x, kBaseline - 5));
    VKPDFTextBlock &opened = local.openBlock(hello);
    local.place(raised);
    if (test.lands) {
      // The digits rise by the full 5 pt and join the line directly: even at 135, 5 pt past the
      // line's end, no space is put before them. Letters at the same height start a new block and
      // get no shift.
      EXPECT_DOUBLE_EQ(raised.text.baselineShift, 5);
      EXPECT_NE(raised.text.state.textFlags & kVKPDFRunBaselineShifted, 0u);
      // Names the opened block's line explicitly instead of relying on the current block.
      EXPECT_EQ(local.lineText(&opened.line), u"Hello" + test.text);
    } else {
      EXPECT_EQ(raised.text.placementMode, kVKPDFRunAbsolute);
      EXPECT_EQ(raised.text.state.textFlags & kVKPDFRunBaselineShifted, 0u);
    }
  }
}

TEST_F(PlacementTest, ExactlyFourPointEightLeadingsBelowEndTheLineWithReturns) {
  open();
  // Replaces the measured 14.4 after opening, so that the 48 pt step is exactly 4.8 leadings of
  // 10.
  line().leading = 10;
  VKPDFPageObject &next = fixture.addRun({u"World", kLineX, kBaseline + 48});
  fixture.place(next);
  EXPECT_EQ(line().firstRun, &next);
  EXPECT_DOUBLE_EQ(line().startY, kBaseline + 48);
  EXPECT_DOUBLE_EQ(line().paragraph.textLeading, 10);
  if (VKPDFClosedLineCount(block) > 0) {
    // The 48 pt split into four lines of 10 pt, at 200, 210, 220 and 230, and a rest of 8 pt. The
    // last closed line carries that rest as space above, and the new line starts at 230 + 10 + 8 =
    // 248.
    ASSERT_EQ(VKPDFClosedLineCount(block), 4);
    const VKPDFTextLine *closed = VKPDFClosedLines(block);
    for (int32_t index = 0; index < 4; ++index) {
      EXPECT_DOUBLE_EQ(closed[index].startY, kBaseline + 10 * index);
    }
    EXPECT_DOUBLE_EQ(closed[3].paragraph.spaceAbove, 8);
  }
}

TEST_F(PlacementTest, ARunDrawnBackOverTheLineIsAbsorbed) {
  open();
  // "Hi" drawn at the line's start, and the text after it continuing where
  // "Hi" would end: the run repeats text the line has.
  VKPDFPageObject &repeat = fixture.addRun({u"Hi", kLineX, kBaseline});
  // This run is never placed. It has to be in the list before the call, because its start at 112
  // is what shows that the text goes on after "Hi".
  fixture.addRun({u"x", kLineX + 12, kBaseline});
  fixture.place(repeat);
  EXPECT_NE(repeat.objectFlags & kVKPDFObjectFlagAbsorbed, 0u);
  // The pen goes back from 130 to 112, where the next run starts, while the line's characters stay
  // as they are.
  EXPECT_DOUBLE_EQ(line().penX, kLineX + 12);
  EXPECT_EQ(fixture.lineText(), u"Hello");
}

TEST_F(PlacementTest, AGapIsAbsorbedInTheTrackingOfTheCharacterBeforeIt) {
  if (!trackingIsChecked(fixture.context())) GTEST_SKIP() << "trackings are not checked yet";
  struct Case {
    double gap;
    bool absorbed;
  };
  // The line's five characters are one run of a record with a tracking of
  // 0.1 em; 1.2 pt more at 12 pt is 0.2 em, 200 pt is far out of range.
  for (const Case &test : {Case{1.2, true}, Case{200, false}}) {
    SCOPED_TRACE(test.gap);
    TextFixture local;
    VKPDFPageObject &hello = local.addRun({u"Hello", kLineX, kBaseline});
    VKPDFPageObject &next = local.addRun({u"World", kLineEnd + test.gap, kBaseline});
    VKPDFTextBlock &opened = local.openBlock(hello);
    VKPDFContext *context = local.context();
    VKPDFCharAttributes record{};
    record.tracking = 0.1;
    // The style run below names its record by the number 1, so the append has to return exactly
    // that.
    ASSERT_EQ(VKPDFAppendCharAttributes(context, record), 1);
    opened.charRuns = new VKData(sizeof(VKPDFCharStyleRun), 1, 0, 32, true);
    *reinterpret_cast<VKPDFCharStyleRun *>(opened.charRuns->bytes()) = {1, 0, 5, 0};
    // The gap function is called directly, without placing the run, so the test itself moves the
    // block's pen to where the run starts.
    opened.penX = kLineEnd + test.gap;
    EXPECT_EQ(VKPDFAbsorbGapInTracking(context, &next, &opened.line, test.gap), test.absorbed);
    ASSERT_NE(opened.charRuns, nullptr);
    // Absorbing changes the tracking of the last character only, so that character leaves the
    // five-character run and 4 remain. A gap that is refused leaves the run whole.
    EXPECT_EQ(reinterpret_cast<VKPDFCharStyleRun *>(opened.charRuns->bytes())->length,
              test.absorbed ? 4 : 5);
    // The line's pen moves across the gap only when the gap was absorbed; otherwise it stays at
    // 130 for another way of filling it.
    EXPECT_DOUBLE_EQ(opened.line.penX, test.absorbed ? kLineEnd + test.gap : kLineEnd);
  }
}

// First checks the lone hyphen test, which needs a single "-" with no digit after it, then walks
// along a list of four runs to find the next one and its start.
TEST(TextPlacement, TheRunsAroundARunAreFoundInThePagesList) {
  struct Case {
    std::u16string next;
    std::u16string after;
    bool loneHyphen;
  };
  const Case cases[] = {
      {u"-", u"word", true},
      {u"-", u"5", false},
      {u"--", u"word", false},
      {u"x", u"word", false},
  };
  for (const Case &test : cases) {
    TextFixture fixture;
    VKPDFPageObject &run = fixture.addRun({u"Hello", 0, 0});
    // A path between the runs must be passed over, so the next run is the next text object and not
    // the next object.
    fixture.addObject(kVKPDFObjectPath);
    fixture.addRun({test.next, 40, 0});
    fixture.addRun({test.after, 50, 0});
    EXPECT_EQ(VKPDFNextRunIsLoneHyphen(fixture.context(), &run), test.loneHyphen);
  }

  TextFixture fixture;
  VKPDFPageObject &first = fixture.addRun({u"a", 10, 20});
  VKPDFPageObject &second = fixture.addRun({u"b", 30, 40});
  TextRunSpec rotated{u"c", 50, 60};
  rotated.mode = kVKPDFRunRelative;
  rotated.rotation = 10;
  rotated.move = VKPoint{5, 6};
  VKPDFPageObject &third = fixture.addRun(rotated);
  TextRunSpec continuing{u"d", 0, 0};
  continuing.mode = kVKPDFRunContinues;
  VKPDFPageObject &fourth = fixture.addRun(continuing);

  VKPoint point{1, 2};
  EXPECT_EQ(VKPDFNextRunOrigin(fixture.context(), &first, &point), &second);
  EXPECT_DOUBLE_EQ(point.x, 30);
  EXPECT_DOUBLE_EQ(point.y, 40);
  // The point still holds (30, 40) from the call before, and the third run's move of (5, 6) takes
  // it to (35, 46). The 50 and 60 in the spec and the 10 degree rotation do not enter into it, and
  // changing the order of these calls could change the result.
  EXPECT_EQ(VKPDFNextRunOrigin(fixture.context(), &second, &point), &third);
  EXPECT_DOUBLE_EQ(point.x, 35);
  EXPECT_DOUBLE_EQ(point.y, 46);
  // A next run that merely continues has no start of its own, so the result is null although the
  // run exists. The line after this one covers the end of the list.
  EXPECT_EQ(VKPDFNextRunOrigin(fixture.context(), &third, &point), nullptr);
  EXPECT_EQ(VKPDFNextRunOrigin(fixture.context(), &fourth, &point), nullptr);
  EXPECT_EQ(VKPDFFirstRunChar(&third), u'c');
  EXPECT_DOUBLE_EQ(VKPDFFirstGlyphAdvance(&third), 6);

  // A run outside the page's list has no neighbours.
  VKPDFPageObject stray = first;
  // The copy has the first run's contents but another address, so a run must be found in the list
  // by identity and not by its values.
  EXPECT_EQ(VKPDFNextRunOrigin(fixture.context(), &stray, &point), nullptr);
}

TEST(TextPlacement, CharactersAreAppendedInsertedAndReused) {
  TextFixture fixture;
  VKPDFTextLine line{};
  VKPDFAppendTextChar(fixture.context(), &line, 'a', -1, 5);
  VKPDFAppendTextChar(fixture.context(), &line, kVKPDFTabChar, -1, 20);
  // Index 0 inserts in front, so the order becomes b, a, tab, return although b came third.
  VKPDFAppendTextChar(fixture.context(), &line, 'b', 0, 4);
  VKPDFAppendTextChar(fixture.context(), &line, kVKPDFReturnChar, -1, 0);
  ASSERT_EQ(VKPDFLineCharCount(&line), 4);
  const VKPDFTextChar *chars = VKPDFLineChars(&line);
  EXPECT_EQ(chars[0].code, 'b');
  EXPECT_EQ(chars[1].code, 'a');
  EXPECT_EQ(chars[2].code, kVKPDFTabChar);
  EXPECT_DOUBLE_EQ(chars[2].naturalAdvance, 20);
  EXPECT_DOUBLE_EQ(chars[2].measuredWidth, 20);
  EXPECT_DOUBLE_EQ(chars[2].adjustment, 0);
  // Of the widths 5, 20, 4 and 0 only the tab's 20 reaches the pen; letters are appended without
  // moving it.
  EXPECT_DOUBLE_EQ(line.penX, 20);
  // The last ordinary character added counts, even when it was inserted at the front. The return
  // that followed does not replace it.
  EXPECT_EQ(line.lastCharacter, 'b');

  // With a free tail of 1 the append reuses a record instead of adding one: c takes index 2, where
  // the tab stood, the count stays 4 and the tail drops to 0.
  line.freeTail = 1;
  VKPDFAppendTextChar(fixture.context(), &line, 'c', -1, 3);
  EXPECT_EQ(VKPDFLineCharCount(&line), 4);
  EXPECT_EQ(line.freeTail, 0);
  EXPECT_EQ(VKPDFLineChars(&line)[2].code, 'c');
  // The line belongs to no block, so the test has to release its character list itself.
  VKPDFReleaseTextLine(&line);
}

TEST(TextPlacement, SpaceMetricsAreMeasuredOncePerFontAndSize) {
  TextFixture fixture;
  VKPDFPageObject &twelve = fixture.addRun({u"a", 0, 0, 12});
  VKPDFPageObject &almost = fixture.addRun({u"a", 0, 0, 12.2});
  VKPDFPageObject &larger = fixture.addRun({u"a", 0, 0, 24});
  VKPDFPageObject &blank = fixture.addRun({u"a", 0, 0, 12});
  blank.text.font.fontID = 2;
  blank.text.font.flags = kVKPDFRunFontNoSpaceWidth;
  VKPDFSpaceMetrics metrics{};
  VKPDFMeasureSpaceWidth(fixture.context(), nullptr, &twelve.text, &metrics);
  EXPECT_DOUBLE_EQ(metrics.spaceWidth, 3);
  EXPECT_DOUBLE_EQ(metrics.fontSpaceWidth, 3);
  EXPECT_DOUBLE_EQ(twelve.text.spaceWidth, 3);
  EXPECT_EQ(metrics.cacheIndex, 0);
  VKPDFMeasureSpaceWidth(fixture.context(), nullptr, &almost.text, &metrics);
  EXPECT_EQ(metrics.cacheIndex, 0);
  // A size of 12.2 finds the 12 pt entry and takes its width of 3 unchanged, not scaled to 3.05.
  EXPECT_DOUBLE_EQ(metrics.spaceWidth, 3);
  VKPDFMeasureSpaceWidth(fixture.context(), nullptr, &larger.text, &metrics);
  EXPECT_EQ(metrics.cacheIndex, 1);
  EXPECT_DOUBLE_EQ(metrics.spaceWidth, 6);
  VKPDFMeasureSpaceWidth(fixture.context(), nullptr, &blank.text, &metrics);
  EXPECT_EQ(metrics.cacheIndex, 2);
  // A font flagged as having no space width still gets a usable width, while a font space width of
  // 0 shows that it did not come from the font.
  EXPECT_NEAR(metrics.spaceWidth, 3.333, 1e-9);
  EXPECT_DOUBLE_EQ(metrics.fontSpaceWidth, 0);
  // Four measurements give three entries, since 12 and 12.2 share one.
  EXPECT_EQ(VKPDFSpaceMetricsCount(fixture.context()), 3);
}

// Runs of many fonts met in turn each find the first entry of their own
// font, name and size, wherever the document's other fonts put it in the
// list; a font id met again under another name gets an entry of its own.
TEST(TextPlacement, SpaceMetricsOfManyFontsFindTheirOwnFirstEntry) {
  TextFixture fixture;
  VKPDFPageObject &run = fixture.addRun({u"a", 0, 0, 12});
  // Rewrites the same run for each measurement and returns the index of the entry used. Only font
  // id, name and size change, so these alone decide which entry is found.
  const auto measure = [&](uint32_t fontID, const char16_t *name, double size) {
    run.text.font.fontID = fontID;
    run.text.font.fontName.count = static_cast<uint32_t>(std::char_traits<char16_t>::length(name));
    std::char_traits<char16_t>::copy(run.text.font.fontName.units, name,
                                     run.text.font.fontName.count);
    run.text.state.fontSize = size;
    VKPDFSpaceMetrics metrics{};
    VKPDFMeasureSpaceWidth(fixture.context(), nullptr, &run.text, &metrics);
    return metrics.cacheIndex;
  };
  // Entries 0 ... 11: fonts 1 to 6 at 10 points, then at 20.
  for (const double size : {10.0, 20.0}) {
    for (uint32_t font = 1; font <= 6; ++font) {
      // Entries are numbered in the order they are first met: font 3 gets 2 at 10 points and 2 + 6
      // = 8 at 20 points.
      EXPECT_EQ(measure(font, u"Face", size), static_cast<int32_t>(font - 1 + (size > 10 ? 6 : 0)));
    }
  }
  struct Case {
    uint32_t font;
    const char16_t *name;
    double size;
    int32_t entry;
  };
  const Case cases[] = {
      {3, u"Face", 10.1, 2},    // within the size tolerance of the first entry
      {6, u"Face", 19.8, 11},   // of the second size
      {4, u"Other", 10, 12},    // the same id under another name: a new entry
      {4, u"Other", 10.2, 12},  // which is found from then on
      {4, u"Face", 10, 3},      // beside the first entry of the id
      {7, u"Face", 10, 13},     // a font not met before
      {1, u"Face", 15, 14},     // a size between the entries
  };
  // The order of the cases matters, because each new entry takes the next free number: 12 for the
  // other name, 13 for font 7 and 14 for size 15.
  for (const Case &test : cases) {
    EXPECT_EQ(measure(test.font, test.name, test.size), test.entry)
        << test.font << " at " << test.size;
  }
  // Twelve entries from the loops and three new ones from the cases; the other four cases found an
  // entry that existed.
  EXPECT_EQ(VKPDFSpaceMetricsCount(fixture.context()), 15);
}

// Feeds in empty text, zero size, values that are not numbers, huge coordinates and a zero
// horizontal scale. No positions are checked, only that a current block remains after each run.
TEST(TextPlacement, MalformedRunsArePlacedWithoutHarm) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double huge = 1e300;
  TextFixture fixture;
  VKPDFPageObject &hello = fixture.addRun({u"Hello", kLineX, kBaseline});
  VKPDFPageObject &empty = fixture.addRun({u"", kLineX + 50, kBaseline});
  VKPDFPageObject &zeroSize = fixture.addRun({u"ab", kLineX + 80, kBaseline + 3, 0});
  VKPDFPageObject &notANumber = fixture.addRun({u"cd", nan, nan, nan});
  VKPDFPageObject &far = fixture.addRun({u"ef", huge, -huge, huge});
  VKPDFPageObject &flat = fixture.addRun(relativeRun(u"gh", kLineX, kBaseline + 30));
  flat.text.horizontalScale = 0;
  fixture.openBlock(hello);
  // The runs are placed one after another in the same fixture, so each meets the line state left
  // by the malformed runs before it.
  for (VKPDFPageObject *run : {&empty, &zeroSize, &notANumber, &far, &flat}) {
    fixture.place(*run);
    ASSERT_NE(VKPDFCurrentTextBlock(fixture.context()), nullptr);
  }
  VKPDFPlaceTextRun(fixture.context(), nullptr, nullptr, nullptr);
  VKPDFEndTextBlock(fixture.context(), nullptr);
  // Placing a run with no current block and no line must not create a block, so the current block
  // is still null afterwards.
  VKPDFPlaceTextRun(fixture.context(), nullptr, &hello, nullptr);
  EXPECT_EQ(VKPDFCurrentTextBlock(fixture.context()), nullptr);
}

TEST(TextPlacement, EndingABlockGivesItsBoundsToItsFirstRun) {
  TextFixture fixture;
  VKPDFPageObject &hello = fixture.addRun({u"Hello", kLineX, kBaseline});
  VKPDFTextBlock &opened = fixture.openBlock(hello);
  // In the order top, left, bottom, right, so the run must end up with a top of 188 and a right
  // edge of 130. Both the current block and the current text frame must be null after the call.
  opened.bounds = VKRect{188, 100, 203, 130};
  VKPDFEndTextBlock(fixture.context(), nullptr);
  EXPECT_DOUBLE_EQ(hello.bounds.right, 130);
  EXPECT_DOUBLE_EQ(hello.bounds.top, 188);
  EXPECT_EQ(VKPDFCurrentTextBlock(fixture.context()), nullptr);
  EXPECT_EQ(fixture.context()->reconstruction->currentTextFrame, nullptr);
}

}  // namespace
