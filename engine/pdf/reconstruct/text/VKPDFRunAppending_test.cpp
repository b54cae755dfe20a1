#include "engine/pdf/reconstruct/text/VKPDFRunAppending.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/model/classes/VKPageItem.h"
#include "engine/pdf/reconstruct/VKPDFConverterTesting.h"
#include "engine/pdf/reconstruct/text/VKPDFTextLineTesting.h"

namespace {

using ardix::testing::ObjectList;
using ardix::testing::TextBlockContext;
using ardix::testing::lineText;
using ardix::testing::tabStops;
using ardix::testing::textChar;

constexpr double kSize = 10;
constexpr double kAdvance = 5;

// A text run of the glyphs at the size, starting at its origin, whose font
// has a space of a quarter em and which is analysed glyph by glyph.
VKPDFPageObject &addRun(ObjectList &objects, const std::vector<VKPDFTextChar> &glyphs, double size = kSize,
                        VKPoint origin = {}) {
  VKPDFPageObject &run = objects.add(kVKPDFObjectText);
  run.text.characters = new VKData(sizeof(VKPDFTextChar), 0, 8, 8, true);
  for (const VKPDFTextChar &glyph : glyphs) {
    *static_cast<VKPDFTextChar *>(run.text.characters->appendElements(1, true)) = glyph;
  }
  run.text.state.fontSize = size;
  run.text.state.textFlags = kVKPDFRunFontFound;
  run.text.horizontalScale = 1;
  run.text.verticalScale = 1;
  run.text.placementMode = kVKPDFRunAbsolute;
  run.text.origin = origin;
  run.text.fontSpaceWidthPerSize = 0.25;
  run.text.spaceWidth = size / 4;
  return run;
}

std::vector<VKPDFTextChar> glyphsOf(const char *text, double advance = kAdvance) {
  std::vector<VKPDFTextChar> glyphs;
  for (const char *code = text; *code != 0; ++code) glyphs.push_back(textChar(static_cast<uint8_t>(*code), advance));
  return glyphs;
}

// A text block whose current line starts at (x, y), and a text frame.
struct AppendFixture {
  explicit AppendFixture(double x = 0, double y = 100) : frame(VKRef<VKPageItem>::adopt(new VKPageItem(nullptr))) {
    frame->record.itemKind = kVKPageItemTextFrame;
    VKPDFTextLine &line = blocks.line();
    line.startX = line.penX = x;
    line.startY = line.penY = y;
  }
  void append(VKPDFPageObject &run) {
    VKPDFAppendTextRun(blocks.context(), frame.get(), &run, &blocks.line());
  }
  double analyze(VKPDFPageObject &run) {
    return VKPDFAnalyzeRunSpacing(blocks.context(), frame.get(), &run, &blocks.line(), VKPDFRunCharCount(&run), 0);
  }

  TextBlockContext blocks;
  VKRef<VKPageItem> frame;
  ObjectList objects;
};

TEST(RunAppending, RunsMergeIntoTheLine) {
  AppendFixture fixture(10);
  VKPDFPageObject &first = addRun(fixture.objects, glyphsOf("ab"));
  VKPDFPageObject &second = addRun(fixture.objects, glyphsOf("cd", 6), 12);
  fixture.objects.end();
  fixture.append(first);
  fixture.append(second);
  const VKPDFTextLine &line = fixture.blocks.line();
  EXPECT_EQ(lineText(line), u"abcd");
  EXPECT_EQ(line.runStart, 2);
  EXPECT_DOUBLE_EQ(line.penX, 10 + 2 * kAdvance + 2 * 6);
  EXPECT_DOUBLE_EQ(line.paragraph.fontSize, 12);
  EXPECT_DOUBLE_EQ(line.paragraph.largestSize, 12);

  // Without a frame, a current block or glyphs nothing is appended.
  VKPDFAppendTextRun(fixture.blocks.context(), nullptr, &first, &fixture.blocks.line());
  VKPDFPageObject empty{};
  empty.kind = kVKPDFObjectText;
  fixture.append(empty);
  fixture.blocks.context()->reconstruction.currentTextBlock = nullptr;
  fixture.append(first);
  EXPECT_EQ(VKPDFLineCharCount(&line), 4);
}

TEST(RunAppending, LoneTabNoWiderThanASpaceIsASpace) {
  const struct {
    double advance;
    uint32_t objectFlags;
    uint16_t code;
  } cases[] = {{2, 0, ' '}, {6, 0, ' '}, {6.5, 0, '\t'}, {2, kVKPDFObjectFlagKeepTab, '\t'}};
  for (const auto &sample : cases) {
    AppendFixture fixture;
    VKPDFPageObject &run = addRun(fixture.objects, {textChar('\t', sample.advance)});
    run.text.spaceWidth = 3;
    run.objectFlags = sample.objectFlags;
    fixture.objects.end();
    fixture.append(run);
    ASSERT_EQ(VKPDFLineCharCount(&fixture.blocks.line()), 1);
    EXPECT_EQ(VKPDFLineChars(&fixture.blocks.line())[0].code, sample.code) << sample.advance;
  }
}

TEST(RunAppending, SmallGapsStayInTheWordAsTracking) {
  AppendFixture fixture;
  std::vector<VKPDFTextChar> glyphs = glyphsOf("ab");
  glyphs[0].advance += 0.5;
  glyphs[1].advance += 0.5;
  VKPDFPageObject &run = addRun(fixture.objects, glyphs);
  fixture.objects.end();
  fixture.append(run);
  EXPECT_EQ(lineText(fixture.blocks.line()), u"ab");
  EXPECT_DOUBLE_EQ(fixture.analyze(run), 0.05);
  EXPECT_TRUE(tabStops(fixture.blocks.line()).empty());
}

TEST(RunAppending, WideGapsBecomeTabStops) {
  // A gap of 15 ems after a letter: a tab stop where the next letter
  // starts, measured from the line start.
  AppendFixture fixture(20);
  fixture.blocks.line().startX = 0;
  std::vector<VKPDFTextChar> glyphs = glyphsOf("ab");
  glyphs[0].advance += 150;
  VKPDFPageObject &run = addRun(fixture.objects, glyphs);
  fixture.objects.end();
  fixture.append(run);
  ASSERT_EQ(tabStops(fixture.blocks.line()).size(), 1u);
  EXPECT_DOUBLE_EQ(tabStops(fixture.blocks.line())[0].position, 20 + kAdvance + 150);

  // A wide space becomes the tab itself.
  AppendFixture spaced;
  std::vector<VKPDFTextChar> words = glyphsOf("a b");
  words[1].advance += 150;
  VKPDFPageObject &wide = addRun(spaced.objects, words);
  spaced.objects.end();
  spaced.append(wide);
  EXPECT_EQ(lineText(spaced.blocks.line()), u"a\tb");
  ASSERT_EQ(tabStops(spaced.blocks.line()).size(), 1u);
  EXPECT_DOUBLE_EQ(tabStops(spaced.blocks.line())[0].position, 2 * kAdvance + 150);
}

TEST(RunAppending, ScriptAndWordEndMarks) {
  const struct {
    const char *text;
    uint16_t glyphFlags;
    uint16_t blockFlags;
    bool endsInWord;
  } cases[] = {{"ab", kVKPDFCharArabic, kVKPDFBlockArabic, true},
               {"ab.", kVKPDFCharHebrew, kVKPDFBlockHebrew, false},
               {"ab ", 0, 0, false}};
  for (const auto &sample : cases) {
    AppendFixture fixture;
    std::vector<VKPDFTextChar> glyphs = glyphsOf(sample.text);
    glyphs[0].flags = sample.glyphFlags;
    VKPDFPageObject &run = addRun(fixture.objects, glyphs);
    run.text.state.textFlags |= kVKPDFRunMarkWordEnds;
    fixture.objects.end();
    fixture.append(run);
    EXPECT_EQ(fixture.blocks.block().flags, sample.blockFlags) << sample.text;
    EXPECT_EQ((fixture.blocks.line().flags & kVKPDFLineEndsInWord) != 0, sample.endsInWord) << sample.text;
  }
}

TEST(RunAppending, FirstMeasuredSpaceSetsTheLineSpaceWidth) {
  AppendFixture fixture;
  std::vector<VKPDFTextChar> glyphs = glyphsOf("a b");
  glyphs[1].naturalAdvance = glyphs[1].advance = 2.8;
  VKPDFPageObject &run = addRun(fixture.objects, glyphs);
  fixture.objects.end();
  fixture.append(run);
  const VKPDFTextLine &line = fixture.blocks.line();
  EXPECT_DOUBLE_EQ(line.spaceMetrics.fontSpaceWidth, 2.8);
  EXPECT_DOUBLE_EQ(line.spaceWidth, 2.8);
  EXPECT_DOUBLE_EQ(run.text.spaceMetrics.spaceWidth, 2.8);
}

TEST(RunAppending, RunAnalysedAtOnceKeepsItsCharacterSpacing) {
  AppendFixture fixture;
  std::vector<VKPDFTextChar> glyphs = glyphsOf("ab\x01");
  glyphs[0].adjustment = 3;
  VKPDFPageObject &run = addRun(fixture.objects, glyphs);
  run.text.state.textFlags = 0;
  run.text.state.characterSpacing = 0.1;
  fixture.objects.end();
  fixture.append(run);
  EXPECT_DOUBLE_EQ(run.text.tracking, 0.1);
  // Codes are kept as they are.
  EXPECT_EQ(fixture.blocks.line().lastCharacter, 1);
}

TEST(RunAppending, RunCharAtLooksIntoTheNextTextObject) {
  ObjectList objects;
  VKPDFPageObject &run = addRun(objects, glyphsOf("ab"));
  objects.add(kVKPDFObjectRectangle);
  addRun(objects, {});
  addRun(objects, glyphsOf("xy"));
  objects.end();
  EXPECT_EQ(VKPDFRunCharAt(nullptr, &run, 1), 'b');
  EXPECT_EQ(VKPDFRunCharAt(nullptr, &run, 2), 'x');
  EXPECT_EQ(VKPDFRunCharAt(nullptr, &run, -1), 'x');
  EXPECT_EQ(VKPDFRunCharAt(nullptr, &objects.at(4), 5), 0);
  EXPECT_EQ(VKPDFRunCharAt(nullptr, &objects.at(2), 0), 0);
}

// A 48 pt letter at x 0 on baseline 100 with the lines of smaller text
// beside it given by their starts.
struct DropCapCase {
  double textSize;
  std::vector<VKPoint> starts;
  int32_t lineCount;  // 0: no drop cap
};

TEST(RunAppending, DropCaps) {
  const DropCapCase cases[] = {
      {12, {{42, 76}, {60, 76}, {42, 88}, {42, 100}}, 3},
      {12, {{42, 88}, {42, 100}}, 2},
      {24, {{42, 76}, {42, 88}, {42, 100}}, 0},   // only twice smaller
      {12, {{42, 76}, {42, 88}}, 0},              // never reaches the baseline
      {12, {{42, 76}, {42, 112}}, 0},             // passes below the letter
      {12, {{42, 76}, {30, 88}, {42, 100}}, 0},   // a line not beside the letter
      {12, {{50, 76}, {42, 88}, {42, 100}}, 0},   // text away from the letter
  };
  for (const DropCapCase &sample : cases) {
    AppendFixture fixture;
    VKPDFPageObject &letter = addRun(fixture.objects, {textChar('W', 40)}, 48, {0, 100});
    for (VKPoint start : sample.starts) addRun(fixture.objects, glyphsOf("text"), sample.textSize, start);
    fixture.objects.end();
    fixture.append(letter);
    const VKPDFDropCap &dropCap = fixture.blocks.block().dropCap;
    EXPECT_EQ(dropCap.lineCount, sample.lineCount) << sample.starts.size();
    if (sample.lineCount == 0) {
      EXPECT_DOUBLE_EQ(fixture.blocks.line().paragraph.fontSize, 48);
      continue;
    }
    EXPECT_EQ(dropCap.active, 1);
    EXPECT_DOUBLE_EQ(dropCap.width, 42);
    EXPECT_DOUBLE_EQ(dropCap.fontSize, 12);
    EXPECT_EQ(dropCap.lineIndex, 0);
    EXPECT_EQ(dropCap.characterCount, 1);
    // The letter is registered at the size of the text beside it.
    EXPECT_DOUBLE_EQ(letter.text.state.fontSize, 12);
    EXPECT_DOUBLE_EQ(fixture.blocks.line().paragraph.largestSize, 12);
  }
}

}  // namespace
