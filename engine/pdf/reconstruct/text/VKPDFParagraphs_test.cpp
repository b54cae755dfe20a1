#include "engine/pdf/reconstruct/text/VKPDFParagraphs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/VKPDFTextBlockFinishing.h"
#include "engine/pdf/reconstruct/text/VKPDFTextBlockTesting.h"

namespace {

using ardix::testing::addTestBlock;
using ardix::testing::testBlockText;
using ardix::testing::TestLine;
using ardix::testing::testLine;

constexpr uint32_t kStarts = kVKPDFLineParagraphStarts;
constexpr uint32_t kEnds = kVKPDFLineParagraphEnds;

class ParagraphsTest : public ::testing::Test {
 protected:
  ~ParagraphsTest() override { VKPDFReleaseTextBlocks(&context); }
  VKPDFTextBlock *block(const std::vector<TestLine> &lines) {
    return addTestBlock(&context, lines);
  }
  void build() {
    VKPDFBuildParagraphs(&context);
    VKPDFDetectAlignment(&context);
  }
  VKPDFReconstructionContext context;
};

// A label that hangs left of the line's text.
void giveListLabel(VKPDFTextLine *line) {
  line->paragraph.listLabel = new VKData(sizeof(VKPDFListLabel), 1, 0, 0, true);
  auto *label = reinterpret_cast<VKPDFListLabel *>(line->paragraph.listLabel->bytes());
  label->active = 1;
  label->labelX = line->startX - 18;
  label->textX = line->startX;
  label->offset = -18;
}

TEST_F(ParagraphsTest, JoinsLinesOrBreaksParagraphs) {
  struct Case {
    const char *name;
    std::vector<TestLine> lines;
    std::u16string text;
    bool firstEnds;
  };
  const std::vector<Case> cases = {
      // The first line ends 5 points before the edge; a 30-point word could
      // not have fitted there.
      {"long word",
       {{u"aaaa bbbb", 0, 100}, {u"cccccc ddd", 0, 112, 5, 10, false}},
       u"aaaa bbbb cccccc ddd",
       false},
      // A 5-point word would have fitted: the writer broke the line.
      {"short word",
       {{u"aaaa bbbb", 0, 100}, {u"c ddddddd", 0, 112}, {u"eeeeeeeeee", 0, 124, 5, 10, false}},
       u"aaaa bbbb\rc ddddddd eeeeeeeeee",
       true},
      {"indent 18",
       {{u"aaaa bbbb", 0, 100}, {u"cccccc ddd", 18, 112, 5, 10, false}},
       u"aaaa bbbb\rcccccc ddd",
       true},
      {"indent 2 counts as 0",
       {{u"aaaa bbbb", 0, 100}, {u"cccccc ddd", 2, 112, 5, 10, false}},
       u"aaaa bbbb cccccc ddd",
       false},
      // The hyphen-minus hangs past the text: no gap, the word goes on.
      {"hyphen-minus",
       {{u"aaaa bbb-", 0, 100}, {u"ccccccc dd", 0, 112, 5, 10, false}},
       u"aaaa bbb-ccccccc dd",
       false},
      {"en dash",
       {{u"aaaa bbb\u2013", 0, 100}, {u"ccccccc dd", 0, 112, 5, 10, false}},
       u"aaaa bbb\u2013ccccccc dd",
       false},
      // A dash after a space stands between words: it stays with the spaces.
      {"spaced hyphen-minus",
       {{u"aaaa bbb -", 0, 100}, {u"ccccccc dd", 0, 112, 5, 10, false}},
       u"aaaa bbb - ccccccc dd",
       false},
      {"spaced en dash",
       {{u"aaaa bbb \u2013", 0, 100}, {u"ccccccc dd", 0, 112, 5, 10, false}},
       u"aaaa bbb \u2013 ccccccc dd",
       false},
      // Spaces after a line-end hyphen do not make the broken word two.
      {"hyphen then spaces",
       {{u"aaaa bbb-  ", 0, 100}, {u"ccccccc dd", 0, 112, 5, 10, false}},
       u"aaaa bbb-ccccccc dd",
       false},
      {"spaced hyphen then space",
       {{u"aaaa bbb - ", 0, 100}, {u"ccccccc dd", 0, 112, 5, 10, false}},
       u"aaaa bbb - ccccccc dd",
       false},
      // A line ending in a space keeps it and loses its return.
      {"trailing space",
       {{u"aaaa bbb ", 0, 100}, {u"cccccc ddd", 0, 112, 5, 10, false}},
       u"aaaa bbb cccccc ddd",
       false},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    VKPDFReconstructionContext local;
    VKPDFTextBlock *made = addTestBlock(&local, test.lines);
    VKPDFBuildParagraphs(&local);
    EXPECT_EQ(testBlockText(made), test.text);
    EXPECT_EQ((testLine(made, 0).flags & kEnds) != 0, test.firstEnds);
    EXPECT_EQ(testLine(made, 1).flags & kStarts, test.firstEnds ? kStarts : 0u);
    EXPECT_NE(testLine(made, VKPDFClosedLineCount(made) - 1).flags & kEnds, 0u);
    VKPDFReleaseTextBlocks(&local);
  }
}

TEST_F(ParagraphsTest, AHyphenFromAnotherSourceBecomesSoft) {
  VKPDFTextBlock *made = block({{u"aaaa bbb-", 0, 100}, {u"ccccccc dd", 0, 112, 5, 10, false}});
  VKPDFLineChars(&testLine(made, 0))[8].source = 0xAD;
  VKPDFBuildParagraphs(&context);
  EXPECT_EQ(testBlockText(made), u"aaaa bbb\u00ADccccccc dd");
  EXPECT_EQ(testLine(made, 0).rightIndent, 0);
  EXPECT_NE(testLine(made, 0).flags & kVKPDFLineRightIndentSnapped, 0u);
}

TEST_F(ParagraphsTest, AHyphenBeforeAWordThatFittedStaysABreak) {
  // The block is 20 points wider than the hyphenated line: the next line's
  // 5-point word would have fitted, so the line keeps its return, and the
  // hyphen stays visible before it, whatever its source.
  VKPDFTextBlock *made = block(
      {{u"aaaa bbb-", 0, 100}, {u"c ddddd", 0, 112}, {u"eeeeeeeeeeee", 0, 124, 5, 10, false}});
  VKPDFLineChars(&testLine(made, 0))[8].source = 0;
  VKPDFBuildParagraphs(&context);
  EXPECT_EQ(testBlockText(made).substr(0, 10), u"aaaa bbb-\r");
  EXPECT_EQ(testLine(made, 0).flags & kEnds, 0u);
}

TEST_F(ParagraphsTest, SpacesAfterALineEndHyphenLeaveTheTextAndItsRuns) {
  // An OCR line "bbb- " without a recorded source: the spaces go, the
  // return is hidden and the hyphen becomes soft; the next line's text
  // offset counts only what is left.
  VKPDFTextBlock *made = block({{u"aaaa bbb- ", 0, 100}, {u"ccccccc dd", 0, 112, 5, 10, false}});
  VKPDFLineChars(&testLine(made, 0))[8].source = 0;
  VKPDFBuildParagraphs(&context);
  EXPECT_EQ(testBlockText(made), u"aaaa bbb\u00ADccccccc dd");
  EXPECT_EQ(testLine(made, 1).textOffset, 9);
  EXPECT_EQ(testLine(made, 0).penX, 45);
}

TEST_F(ParagraphsTest, ALineBeforeAListItemEndsAParagraph) {
  VKPDFTextBlock *made = block({{u"aaaa bbbb", 0, 100}, {u"cccccc ddd", 0, 112, 5, 10, false}});
  giveListLabel(&testLine(made, 1));
  VKPDFBuildParagraphs(&context);
  EXPECT_NE(testLine(made, 0).flags & kEnds, 0u);
  EXPECT_EQ(testBlockText(made), u"aaaa bbbb\rcccccc ddd");
}

TEST_F(ParagraphsTest, TextOffsetsFollowTheHiddenRecords) {
  VKPDFTextBlock *made =
      block({{u"aaaa bbb ", 0, 100}, {u"cccccc ddd", 0, 112}, {u"e", 0, 124, 5, 10, false}});
  VKPDFBuildParagraphs(&context);
  EXPECT_EQ(testLine(made, 0).textOffset, 0);
  EXPECT_EQ(testLine(made, 1).textOffset, 9);  // the return after the space is hidden
  EXPECT_EQ(testLine(made, 2).textOffset, 20);
}

TEST_F(ParagraphsTest, AlignsOneLineParagraphs) {
  // A full-width line, then lines centred, right-aligned and left-aligned
  // within it; each becomes a paragraph of its own.
  VKPDFTextBlock *made = block({{u"aaaaaaaaaaaaaaaaaaaa", 0, 100},
                                {u"bbbb", 40, 112},
                                {u"cccc", 75, 124},
                                {u"d eeee", 20, 136, 5, 10, false}});
  build();
  const int32_t expected[] = {0, 1, 2, 0};
  for (int32_t index = 0; index < 4; ++index) {
    const VKPDFTextLine &line = testLine(made, index);
    EXPECT_EQ(line.flags & (kStarts | kEnds), kStarts | kEnds) << index;
    EXPECT_EQ(line.paragraph.alignment, expected[index]) << index;
  }
  EXPECT_EQ(testLine(made, 3).paragraph.leftIndent, 20);
  EXPECT_EQ(testLine(made, 3).paragraph.rightIndent, 0);
}

TEST_F(ParagraphsTest, CentredLinesOfEqualIndentAreALeftAlignedList) {
  VKPDFTextBlock *made = block(
      {{u"bbbb", 40, 100}, {u"cccc", 40, 112}, {u"a bbbbbbbbbbbbbbbbbb", 0, 124, 5, 10, false}});
  build();
  for (int32_t index = 0; index < 2; ++index) {
    const VKPDFTextLine &line = testLine(made, index);
    EXPECT_EQ(line.paragraph.alignment, 0) << index;
    EXPECT_EQ(line.paragraph.leftIndent, 40) << index;
    EXPECT_EQ(line.paragraph.rightIndent, 40) << index;
  }
}

TEST_F(ParagraphsTest, AJustifiedParagraphIsCarriedByItsLastLine) {
  std::vector<TestLine> lines;
  for (int32_t index = 0; index < 4; ++index) {
    lines.push_back({u"aaaa bbbb cccc dddde", 0, 100.0 + 12 * index});
  }
  lines.push_back({u"ffff", 0, 148, 5, 10, false});
  VKPDFTextBlock *made = block(lines);
  build();
  for (int32_t index = 0; index < 4; ++index) {
    EXPECT_EQ(testLine(made, index).flags & kEnds, 0u) << index;
  }
  const VKPDFTextLine &last = testLine(made, 4);
  EXPECT_NE(last.flags & kEnds, 0u);
  EXPECT_EQ(last.paragraph.alignment, 4);
  EXPECT_EQ(last.paragraph.leftIndent, 0);
  EXPECT_EQ(
      testBlockText(made),
      u"aaaa bbbb cccc dddde aaaa bbbb cccc dddde aaaa bbbb cccc dddde aaaa bbbb cccc dddde ffff");
}

TEST_F(ParagraphsTest, AFirstLineIndentIsKeptAgainstTheSecondLine) {
  VKPDFTextBlock *made = block({{u"aaaa bbbb cc", 20, 100},
                                {u"dddd eeee ffff ggg", 0, 112},
                                {u"hhhh", 0, 124, 5, 10, false}});
  // The first line starts indented, so it does not end a paragraph there.
  build();
  const VKPDFTextLine &last = testLine(made, 2);
  EXPECT_EQ(testLine(made, 0).flags & kEnds, 0u);
  EXPECT_EQ(last.paragraph.alignment, 0);
  EXPECT_EQ(last.paragraph.firstLineIndent, 20);
  EXPECT_EQ(last.paragraph.leftIndent, 0);
}

// A justified paragraph whose second line is much larger is split; the
// line before it ends a paragraph whose leading is automatic at 1.2 x its
// size and explicit otherwise.
TEST_F(ParagraphsTest, EndLinesGetAutomaticOrExplicitLeading) {
  for (const double distance : {14.4, 16.0}) {
    VKPDFReconstructionContext local;
    VKPDFTextBlock *made = addTestBlock(&local, {{u"aaaa", 0, 100, 5, 12},
                                                 {u"bbbb cccc", 0, 100 + distance, 5, 12},
                                                 {u"dddd", 0, 120 + distance, 5, 20, false}});
    VKPDFTextLine *lines = VKPDFClosedLines(made);
    lines[0].flags |= kStarts | kEnds;
    lines[0].nextLineDistance = distance;
    lines[1].flags |= kStarts | kVKPDFLineRightIndentSnapped;
    lines[2].flags |= kEnds;
    VKPDFDetectAlignment(&local);
    EXPECT_NE(lines[1].flags & kEnds, 0u);
    EXPECT_NE(lines[2].flags & kStarts, 0u);
    EXPECT_EQ(lines[1].leading, distance == 16.0 ? 16.0 : 0.0);
    EXPECT_EQ(lines[1].paragraph.alignment, 4);
    VKPDFReleaseTextBlocks(&local);
  }
}

// A paragraph split after its first line becomes a paragraph of one line
// whose leading is the distance from the paragraph before; that paragraph
// keeps no space after, which would push the line down a second time.
TEST_F(ParagraphsTest, AOneLineParagraphSplitOffKeepsItsDistanceFromTheOneBefore) {
  VKPDFTextBlock *made = block(
      {{u"aaaa", 0, 100, 5, 12}, {u"bbbb cccc", 0, 124, 5, 12}, {u"dddd", 0, 140, 5, 20, false}});
  VKPDFTextLine *lines = VKPDFClosedLines(made);
  lines[0].flags |= kStarts | kEnds;
  lines[0].nextLineDistance = 24;
  lines[0].paragraph.spaceAfter = 8;  // 24 less the 16 between the lines after
  lines[1].flags |= kStarts | kVKPDFLineRightIndentSnapped;
  lines[1].nextLineDistance = 16;
  lines[2].flags |= kEnds;
  VKPDFDetectAlignment(&context);
  ASSERT_NE(lines[1].flags & kEnds, 0u);
  EXPECT_EQ(lines[1].leading, 24.0);
  EXPECT_EQ(lines[1].paragraph.textLeading, 24.0);
  EXPECT_EQ(lines[0].paragraph.spaceAfter, 0.0);
}

// A justified line ending in a word broken across lines is not split from
// the next line in another size: its return is gone, so the end of a
// paragraph there would have no return to stand on.
TEST_F(ParagraphsTest, AWordBrokenAtALineEndKeepsItsTwoLinesInOneParagraph) {
  VKPDFTextBlock *made =
      block({{u"aaaa bbbb cc-", 0, 100, 5, 12}, {u"dddd", 0, 116, 5, 20, false}});
  build();
  EXPECT_EQ(testBlockText(made), u"aaaa bbbb cc-dddd");
  EXPECT_EQ(testLine(made, 0).flags & kEnds, 0u);
  EXPECT_NE(testLine(made, 1).flags & kEnds, 0u);
}

TEST_F(ParagraphsTest, ALabelledParagraphSplitAfterItsFirstLineKeepsItsLabel) {
  VKPDFTextBlock *made =
      block({{u"aaaa\tbbbb", 20, 100}, {u"cccc dddd", 30, 112}, {u"e", 30, 124, 5, 10, false}});
  VKPDFTextLine *lines = VKPDFClosedLines(made);
  giveListLabel(&lines[0]);
  lines[0].paragraph.tabStops = new VKData(sizeof(VKPDFTabStop), 1, 0, 0, true);
  for (VKPDFTextLine *line : {&lines[0], &lines[1]}) line->leftIndent = line->startX;
  lines[0].flags |= kStarts;
  lines[2].flags |= kEnds;
  VKPDFDetectAlignment(&context);
  EXPECT_EQ(lines[0].flags & (kStarts | kEnds), kStarts | kEnds);
  EXPECT_NE(lines[1].flags & kStarts, 0u);
  EXPECT_NE(lines[0].paragraph.listLabel, nullptr);
  EXPECT_NE(lines[0].paragraph.tabStops, nullptr);
  EXPECT_EQ(lines[0].paragraph.alignment, 4);
}

TEST_F(ParagraphsTest, EmptyBlocksAndLinesAreLeftAlone) {
  VKPDFBuildParagraphs(&context);
  VKPDFDetectAlignment(&context);
  VKPDFTextBlock *made = block({{u"", 0, 100}, {u"aaaa", 0, 112, 5, 10, false}});
  build();
  EXPECT_EQ(testBlockText(made), u"\raaaa");
  EXPECT_NE(testLine(made, 0).flags & kEnds, 0u);
}

TEST_F(ParagraphsTest, ALineAtAnotherDistanceAfterAFullLineStartsAParagraph) {
  // Three full body lines 12 points apart; the last one fills the measure,
  // so its right indent says nothing.
  const std::vector<TestLine> body = {
      {u"aaaa bbbb", 0, 100}, {u"cccc dddd", 0, 112}, {u"eeee ffff", 0, 124}};
  struct Case {
    const char *name;
    std::vector<TestLine> after;
    std::u16string text;
  };
  const std::vector<Case> cases = {
      // A heading in a larger size 33 points below, with its body 22 below.
      {"heading",
       {{u"Head", 0, 157, 5, 14}, {u"gggg hhhh", 0, 179, 5, 10, false}},
       u"aaaa bbbb cccc dddd eeee ffff\rHead\rgggg hhhh"},
      // A folio in the body's size far below the last line.
      {"folio", {{u"2", 0, 160, 5, 10, false}}, u"aaaa bbbb cccc dddd eeee ffff\r2"},
      // A line a little farther (a taller character) goes on.
      {"slightly farther",
       {{u"gggg hhhh", 0, 138}, {u"iiii jjjj", 0, 150, 5, 10, false}},
       u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj"},
      // A paragraph's first line with the next paragraph's first line a
      // paragraph gap below it: the two are no paragraph of one leading.
      {"gap after a first line",
       {{u"gg", 0, 136},
        {u"hhhh iiii", 0, 148},
        {u"jjjj kkkk", 0, 172},
        {u"llll mmmm", 0, 184, 5, 10, false}},
       u"aaaa bbbb cccc dddd eeee ffff gg\rhhhh iiii\rjjjj kkkk llll mmmm"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    VKPDFReconstructionContext local;
    std::vector<TestLine> lines = body;
    lines.insert(lines.end(), test.after.begin(), test.after.end());
    VKPDFTextBlock *made = addTestBlock(&local, lines);
    VKPDFBuildParagraphs(&local);
    EXPECT_EQ(testBlockText(made), test.text);
    VKPDFReleaseTextBlocks(&local);
  }
}

TEST_F(ParagraphsTest, EmptyLinesAfterTheLastTextLineDoNotKeepItsParagraphOpen) {
  // The last text line ends in a hyphen (the word goes on in the next
  // column); an empty line closes the block.
  VKPDFTextBlock *made =
      block({{u"aaaa bbbb", 0, 100}, {u"cccc dd-", 0, 112}, {u"", 0, 124, 5, 10, false}});
  VKPDFBuildParagraphs(&context);
  EXPECT_NE(testLine(made, 1).flags & kEnds, 0u);
  EXPECT_EQ(testBlockText(made), u"aaaa bbbb cccc dd-\r");
  // Its paragraph record covers every character of the block's text.
  VKPDFComputeLineSpacing(&context);
  VKPDFRegisterParagraphs(&context);
  ASSERT_NE(made->paraRuns, nullptr);
  int32_t covered = 0;
  const auto *runs = reinterpret_cast<const VKPDFParaStyleRun *>(made->paraRuns->bytes());
  for (int64_t index = 0; index < made->paraRuns->count(); ++index) covered += runs[index].count;
  EXPECT_EQ(covered, static_cast<int32_t>(testBlockText(made).size()));
  VKPDFReleaseTextAttributes(&context);
}

}  // namespace
