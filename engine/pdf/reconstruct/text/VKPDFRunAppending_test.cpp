#include "engine/pdf/reconstruct/text/VKPDFRunAppending.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/VKPDFTextLineTesting.h"
#include "engine/pdf/reconstruct/text/VKPDFTextTesting.h"

namespace {

using ardix::testing::lineText;
using ardix::testing::tabStops;
using ardix::testing::textChar;

constexpr double kSize = 10;
constexpr double kAdvance = 5;

std::vector<VKPDFTextChar> glyphsOf(const char *text, double advance = kAdvance) {
  std::vector<VKPDFTextChar> glyphs;
  for (const char *code = text; *code != 0; ++code)
    glyphs.push_back(textChar(static_cast<uint8_t>(*code), advance));
  return glyphs;
}

// A page's text runs, a text frame and a text block whose current line
// starts at (x, y).
struct AppendFixture {
  explicit AppendFixture(double x = 0, double y = 100)
      : frame(VKRef<VKPageItem>::adopt(new VKPageItem(nullptr))) {
    frame->record.itemKind = kVKPageItemTextFrame;
    VKPDFReconstructionState &state = *texts.context()->reconstruction;
    VKPDFTextBlock &block = state.textBlocks.emplace_back();
    VKRectInitEmpty(&block.bounds);
    state.currentTextBlock = &block;
    block.line.startX = block.line.penX = x;
    block.line.startY = block.line.penY = y;
  }

  VKPDFContext *context() { return texts.context(); }
  VKPDFTextBlock &block() { return *VKPDFCurrentTextBlock(context()); }
  VKPDFTextLine &line() { return block().line; }

  // A run of the glyphs at the size starting at its origin, whose font has
  // a space of a quarter em and which is analysed glyph by glyph.
  VKPDFPageObject &addRun(const std::vector<VKPDFTextChar> &glyphs, double size = kSize,
                          VKPoint origin = {}) {
    ardix::testing::TextRunSpec spec;
    spec.x = origin.x;
    spec.y = origin.y;
    spec.size = size;
    VKPDFPageObject &run = texts.addRun(spec);
    for (const VKPDFTextChar &glyph : glyphs) {
      *static_cast<VKPDFTextChar *>(run.text.characters->appendElements(1, true)) = glyph;
    }
    run.text.state.textFlags = kVKPDFRunFontFound;
    run.text.spaceWidth = size / 4;
    return run;
  }
  void end() { texts.addObject(kVKPDFObjectPageEnd); }

  void append(VKPDFPageObject &run) { VKPDFAppendTextRun(context(), frame.get(), &run, &line()); }
  double analyze(VKPDFPageObject &run) {
    return VKPDFAnalyzeRunSpacing(context(), frame.get(), &run, &line(), VKPDFRunCharCount(&run),
                                  0);
  }

  ardix::testing::TextFixture texts;
  VKRef<VKPageItem> frame;
};

TEST(RunAppending, RunsMergeIntoTheLine) {
  AppendFixture fixture(10);
  VKPDFPageObject &first = fixture.addRun(glyphsOf("ab"));
  VKPDFPageObject &second = fixture.addRun(glyphsOf("cd", 6), 12);
  fixture.end();
  fixture.append(first);
  fixture.append(second);
  VKPDFTextLine &line = fixture.line();
  EXPECT_EQ(lineText(line), u"abcd");
  EXPECT_EQ(line.runStart, 2);
  EXPECT_DOUBLE_EQ(line.penX, 10 + 2 * kAdvance + 2 * 6);
  EXPECT_DOUBLE_EQ(line.paragraph.fontSize, 12);
  EXPECT_DOUBLE_EQ(line.paragraph.largestSize, 12);

  // Without a frame, a current block or glyphs nothing is appended.
  VKPDFAppendTextRun(fixture.context(), nullptr, &first, &fixture.line());
  VKPDFPageObject empty{};
  empty.kind = kVKPDFObjectText;
  fixture.append(empty);
  fixture.context()->reconstruction->currentTextBlock = nullptr;
  VKPDFAppendTextRun(fixture.context(), fixture.frame.get(), &first, &line);
  EXPECT_EQ(VKPDFLineCharCount(&line), 4);
}

// What lies right before the run in the page's list.
enum class Before { nothing, text, rectangle, overprintedRectangle };

TEST(RunAppending, GapToTheNextRunOnTheSameBaseline) {
  const struct {
    Before before;
    double gap;
    const char *next;
    double advance;  // of the run's last character afterwards
    double drift;
    const char16_t *text = u"ab";
  } cases[] = {
      {Before::rectangle, 1, "cd", 6, 1},
      {Before::rectangle, -1, "cd", 4, -1},
      {Before::text, 1, "cd", 5, 0},
      {Before::rectangle, 0.5, "cd", 5, 0},
      {Before::overprintedRectangle, 1, "cd", 5, 0},
      {Before::nothing, 1, "cd", 5, 0},
      {Before::text, 1, "-", 6, 0},             // a lone hyphen follows
      {Before::text, 40, "cd", 45, 0, u"ab "},  // wider than two spaces: a word gap
      {Before::text, -4, "cd", 1, 0},           // back by more than a space
      {Before::text, -60, "cd", 5, 0},          // far back: left to the placement
  };
  for (const auto &sample : cases) {
    AppendFixture fixture;
    if (sample.before == Before::text) fixture.addRun(glyphsOf("x"), kSize, {-50, 100});
    if (sample.before == Before::rectangle || sample.before == Before::overprintedRectangle) {
      VKPDFPageObject &rectangle = fixture.texts.addObject(kVKPDFObjectRectangle);
      if (sample.before == Before::overprintedRectangle)
        rectangle.paint.flags |= kVKPDFPaintFillOverprint;
    }
    VKPDFPageObject &run = fixture.addRun(glyphsOf("ab"), kSize, {0, 100});
    fixture.addRun(glyphsOf(sample.next), kSize, {2 * kAdvance + sample.gap, 100});
    fixture.end();
    fixture.append(run);
    const VKPDFTextChar &last = VKPDFLineChars(&fixture.line())[1];
    EXPECT_DOUBLE_EQ(last.advance, sample.advance) << sample.gap << sample.next;
    EXPECT_DOUBLE_EQ(last.drift, sample.drift) << sample.gap << sample.next;
    EXPECT_DOUBLE_EQ(fixture.line().penX, kAdvance + sample.advance) << sample.gap << sample.next;
    EXPECT_EQ(lineText(fixture.line()), sample.text);
  }
}

TEST(RunAppending, SpacingAfterTheLastCharacterOfALineIsDropped) {
  // Character spacing of 0.5 pt, word spacing of 1 pt; the next run starts
  // the next line.
  for (const char *text : {"ab", "a "}) {
    AppendFixture fixture;
    std::vector<VKPDFTextChar> glyphs = glyphsOf(text);
    glyphs[0].advance += 0.5;
    glyphs[1].advance += text[1] == ' ' ? 1.5 : 0.5;
    glyphs[1].drift = 0.25;
    glyphs[1].advance += 0.25;
    VKPDFPageObject &run = fixture.addRun(glyphs, kSize, {0, 100});
    run.text.state.characterSpacing = 0.05;
    run.text.state.wordSpacing = 0.1;
    fixture.addRun(glyphsOf("cd"), kSize, {0, 112});
    fixture.end();
    fixture.append(run);
    EXPECT_DOUBLE_EQ(VKPDFLineChars(&fixture.line())[1].advance, kAdvance) << text;
    EXPECT_DOUBLE_EQ(VKPDFLineChars(&fixture.line())[1].drift, 0) << text;
    EXPECT_DOUBLE_EQ(fixture.line().penX, 2 * kAdvance + 0.5) << text;
  }
}

TEST(RunAppending, LoneTabNoWiderThanASpaceIsASpace) {
  const struct {
    double advance;
    uint32_t objectFlags;
    uint16_t code;
  } cases[] = {{2, 0, ' '}, {6, 0, ' '}, {6.5, 0, '\t'}, {2, kVKPDFObjectFlagKeepTab, '\t'}};
  for (const auto &sample : cases) {
    AppendFixture fixture;
    VKPDFPageObject &run = fixture.addRun({textChar('\t', sample.advance)});
    run.text.spaceWidth = 3;
    run.objectFlags = sample.objectFlags;
    fixture.end();
    fixture.append(run);
    ASSERT_EQ(VKPDFLineCharCount(&fixture.line()), 1);
    EXPECT_EQ(VKPDFLineChars(&fixture.line())[0].code, sample.code) << sample.advance;
  }
}

TEST(RunAppending, SmallGapsStayInTheWordAsTracking) {
  AppendFixture fixture;
  std::vector<VKPDFTextChar> glyphs = glyphsOf("ab");
  glyphs[0].advance += 0.5;
  glyphs[1].advance += 0.5;
  VKPDFPageObject &run = fixture.addRun(glyphs);
  fixture.end();
  fixture.append(run);
  EXPECT_EQ(lineText(fixture.line()), u"ab");
  EXPECT_DOUBLE_EQ(fixture.analyze(run), 0.05);
  EXPECT_TRUE(tabStops(fixture.line()).empty());
}

// The tracking each of the line's characters was registered with, in ems.
std::vector<double> characterTrackings(AppendFixture &fixture) {
  std::vector<double> trackings;
  const VKData *runs = fixture.block().charRuns;
  if (runs == nullptr) return trackings;
  const auto *styleRuns = reinterpret_cast<const VKPDFCharStyleRun *>(runs->bytes());
  for (int64_t index = 0; index < runs->count(); ++index) {
    const VKPDFCharAttributes *record =
        VKPDFCharAttributesValues(fixture.context(), styleRuns[index].attributeIndex);
    for (int32_t count = 0; count < styleRuns[index].length; ++count)
      trackings.push_back(record->tracking);
  }
  return trackings;
}

TEST(RunAppending, InsertedSpaceSpansTheGapItStandsFor) {
  // A word gap between "a" and "b" about a space wide (the font's space is a
  // quarter em, 2.5 points at size 10): the space inserted for it is drawn
  // as wide as the gap, narrower or wider than the font's space (a
  // justified line shrunk or stretched), whether the gap is an advance or a
  // text-array displacement.
  const struct {
    double gap;
    bool displacement;
  } cases[] = {{2, false}, {3.5, false}, {2, true}, {4, true}};
  for (const auto &sample : cases) {
    AppendFixture fixture;
    std::vector<VKPDFTextChar> glyphs = glyphsOf("ab");
    glyphs[0].advance += sample.gap;
    if (sample.displacement) glyphs[0].adjustment = sample.gap;
    VKPDFPageObject &run = fixture.addRun(glyphs);
    if (!sample.displacement) run.text.fontSpaceWidthPerSize = 0.25;
    fixture.end();
    fixture.append(run);
    ASSERT_EQ(lineText(fixture.line()), u"a b") << sample.gap;
    // Appending takes the run's space from its font in both cases.
    ASSERT_DOUBLE_EQ(run.text.fontSpaceWidthPerSize, 0.25) << sample.gap;
    const double space = 2.5;
    const std::vector<double> trackings = characterTrackings(fixture);
    ASSERT_EQ(trackings.size(), 3u) << sample.gap;
    EXPECT_NEAR(trackings[0], 0, 1e-9) << sample.gap;
    EXPECT_NEAR(space + trackings[1] * kSize, sample.gap, 1e-9)
        << sample.gap << " " << sample.displacement;
  }
}

TEST(RunAppending, AJustifiedWordGapBeforeTheNextRunIsASpace) {
  // A line justified by word spacing (0.3 em at size 10: a space 2.5 + 3
  // points wide) ends its run at "." and goes on in another run (an italic
  // word) one such space further on. Appending makes the period reach the
  // next run; that gap is a word gap, also when the run draws its own
  // spaces, unless the next run starts with a space. A gap after a run that
  // draws its spaces narrower than three quarters of a bare space stays
  // tracking, however narrow word spacing makes the line's spaces.
  struct Case {
    bool drawsSpaces;
    double wordSpacing;  // per size
    double gap;
    const char *next;
    const char16_t *expected;
    double runSpace = 2.5;  // the run's own space width, which appending reads
  };
  const Case cases[] = {
      {true, 0.3, 5.5, "c", u"a b. "},      {false, 0.3, 5.5, "c", u"a b. "},
      {true, 0.3, 6.2, "c", u"a b. "},      {true, 0.3, 5.5, " c", u"a b."},
      {true, -0.1, 1.0, "c", u"a b.", 0.4}, {false, -0.1, 1.0, "c", u"a b. ", 0.4},
  };
  for (const Case &test : cases) {
    AppendFixture fixture;
    std::vector<VKPDFTextChar> glyphs = glyphsOf("a b.");
    glyphs[1] = textChar(' ', 2.5);
    glyphs[1].advance += test.wordSpacing * kSize;
    double end = 0;
    for (const VKPDFTextChar &glyph : glyphs) end += glyph.advance;
    VKPDFPageObject &run = fixture.addRun(glyphs, kSize, {0, 100});
    run.text.state.wordSpacing = test.wordSpacing;
    run.text.fontSpaceWidthPerSize = 0.25;
    run.text.spaceWidth = test.runSpace;
    if (test.drawsSpaces) run.text.font.flags |= kVKPDFRunFontNoSpaceWidth;
    fixture.addRun(glyphsOf(test.next), kSize, {end + test.gap, 100});
    fixture.end();
    fixture.append(run);
    EXPECT_EQ(lineText(fixture.line()), test.expected)
        << test.drawsSpaces << " " << test.wordSpacing << " " << test.gap;
  }
}

TEST(RunAppending, ASpaceKeepsTheDisplacementAfterIt) {
  // A table row written as one text array, its cells apart by displacements
  // after their spaces: each space is drawn as wide as its gap, so the
  // cells keep their columns.
  for (const double gap : {0.0, 6.0, 20.0}) {
    AppendFixture fixture;
    std::vector<VKPDFTextChar> glyphs = glyphsOf("a b");
    glyphs[1].advance += gap;
    glyphs[1].adjustment = gap;
    VKPDFPageObject &run = fixture.addRun(glyphs);
    fixture.end();
    fixture.append(run);
    ASSERT_EQ(lineText(fixture.line()), u"a b") << gap;
    const std::vector<double> trackings = characterTrackings(fixture);
    ASSERT_EQ(trackings.size(), 3u) << gap;
    EXPECT_NEAR(trackings[1] * kSize, gap, 1e-9) << gap;
  }
}

TEST(RunAppending, GlyphByGlyphAdjustmentsKeepTheWordsWidth) {
  // Each glyph placed by a small text-array displacement, some wider, some
  // narrower (a setting kerned glyph by glyph): the glyphs are one group
  // drawn with their mean tracking, so the word is as wide as in the source,
  // not as the first glyph's tracking would make it.
  const double extras[] = {0.1, -0.05, 0.15, -0.1, 0.2, 0.05};
  AppendFixture fixture;
  std::vector<VKPDFTextChar> glyphs = glyphsOf("abcdef");
  double extra = 0;
  for (size_t index = 0; index < glyphs.size(); ++index) {
    glyphs[index].advance += extras[index];
    glyphs[index].adjustment = extras[index];
    extra += extras[index];
  }
  VKPDFPageObject &run = fixture.addRun(glyphs);
  fixture.end();
  fixture.append(run);
  ASSERT_EQ(lineText(fixture.line()), u"abcdef");
  const std::vector<double> trackings = characterTrackings(fixture);
  ASSERT_EQ(trackings.size(), glyphs.size());
  double drawn = 0;
  for (double tracking : trackings) {
    EXPECT_NEAR(tracking, trackings.front(), 1e-9);
    drawn += tracking * kSize;
  }
  EXPECT_NEAR(drawn, extra, 1e-9);
}

TEST(RunAppending, WideGapsBecomeTabStops) {
  // A gap of 15 ems after a letter: a tab stop where the next letter
  // starts, measured from the line start.
  AppendFixture fixture(20);
  fixture.line().startX = 0;
  std::vector<VKPDFTextChar> glyphs = glyphsOf("ab");
  glyphs[0].advance += 150;
  VKPDFPageObject &run = fixture.addRun(glyphs);
  fixture.end();
  fixture.append(run);
  ASSERT_EQ(tabStops(fixture.line()).size(), 1u);
  EXPECT_DOUBLE_EQ(tabStops(fixture.line())[0].position, 20 + kAdvance + 150);

  // A wide space becomes the tab itself.
  AppendFixture spaced;
  std::vector<VKPDFTextChar> words = glyphsOf("a b");
  words[1].advance += 150;
  VKPDFPageObject &wide = spaced.addRun(words);
  spaced.end();
  spaced.append(wide);
  EXPECT_EQ(lineText(spaced.line()), u"a\tb");
  ASSERT_EQ(tabStops(spaced.line()).size(), 1u);
  EXPECT_DOUBLE_EQ(tabStops(spaced.line())[0].position, 2 * kAdvance + 150);
}

TEST(RunAppending, GapsOfMoreThanTwoSpacesAfterALetterSeparateWords) {
  // The space is a quarter em (2.5 points at size 10).
  struct Case {
    double gap;               // added to the advance of "a"
    double characterSpacing;  // per size, added to every advance
    double adjustment;        // the displacement "a" carries
    const char16_t *expected;
  };
  const Case cases[] = {
      {10, 0, 0, u"a b"},    // one em: two words, not tracking
      {40, 0, 0, u"a b"},    // four ems, still in tracking range for the space
      {10, 0, 10, u"a b"},   // the same gap drawn as a text-array displacement
      {0, 1, 0, u"ab"},      // letter spacing of one em on every glyph
      {0, 4, 0, u"a b"},     // character spacing of four ems places characters apart
      {-40, 4, -40, u"ab"},  // ... unless a displacement pulls the next one back
  };
  for (const Case &test : cases) {
    AppendFixture fixture;
    std::vector<VKPDFTextChar> glyphs = glyphsOf("ab");
    for (VKPDFTextChar &glyph : glyphs) glyph.advance += test.characterSpacing * kSize;
    glyphs[0].advance += test.gap;
    glyphs[0].adjustment = test.adjustment;
    VKPDFPageObject &run = fixture.addRun(glyphs);
    run.text.state.characterSpacing = test.characterSpacing;
    fixture.end();
    fixture.append(run);
    EXPECT_EQ(lineText(fixture.line()), test.expected) << test.gap << " " << test.characterSpacing;
    EXPECT_TRUE(tabStops(fixture.line()).empty());
  }
}

TEST(RunAppending, CharacterSpacingThatPlacesCharactersApartAlsoSeparatesTheNextRun) {
  // A table row drawn as one string with character spacing of four ems: the
  // next cell's run starts 10 points into the spacing after "b", which
  // still leaves three ems between the cells; at the end of the text the
  // spacing after the last character is no gap at all.
  AppendFixture fixture;
  std::vector<VKPDFTextChar> glyphs = glyphsOf("ab");
  for (VKPDFTextChar &glyph : glyphs) glyph.advance += 4 * kSize;
  VKPDFPageObject &row = fixture.addRun(glyphs, kSize, {0, 100});
  row.text.state.characterSpacing = 4;
  fixture.addRun(glyphsOf("c"), kSize, {80, 100});
  fixture.end();
  fixture.append(row);
  EXPECT_EQ(lineText(fixture.line()), u"a b ");
  EXPECT_DOUBLE_EQ(fixture.line().penX, 80);

  AppendFixture last;
  VKPDFPageObject &alone = last.addRun(glyphs, kSize, {0, 100});
  alone.text.state.characterSpacing = 4;
  last.end();
  last.append(alone);
  EXPECT_EQ(lineText(last.line()), u"a b");
  EXPECT_DOUBLE_EQ(last.line().penX, 50);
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
    VKPDFPageObject &run = fixture.addRun(glyphs);
    run.text.state.textFlags |= kVKPDFRunMarkWordEnds;
    fixture.end();
    fixture.append(run);
    EXPECT_EQ(fixture.block().flags, sample.blockFlags) << sample.text;
    EXPECT_EQ((fixture.line().flags & kVKPDFLineEndsInWord) != 0, sample.endsInWord) << sample.text;
  }
}

TEST(RunAppending, FirstMeasuredSpaceSetsTheLineSpaceWidth) {
  AppendFixture fixture;
  std::vector<VKPDFTextChar> glyphs = glyphsOf("a b");
  glyphs[1].naturalAdvance = glyphs[1].advance = 2.8;
  VKPDFPageObject &run = fixture.addRun(glyphs);
  fixture.end();
  fixture.append(run);
  const VKPDFTextLine &line = fixture.line();
  EXPECT_DOUBLE_EQ(line.spaceMetrics.fontSpaceWidth, 2.8);
  EXPECT_DOUBLE_EQ(line.spaceWidth, 2.8);
  EXPECT_DOUBLE_EQ(run.text.spaceMetrics.spaceWidth, 2.8);
}

TEST(RunAppending, RunAnalysedAtOnceKeepsItsCharacterSpacing) {
  AppendFixture fixture;
  std::vector<VKPDFTextChar> glyphs = glyphsOf("ab\x01");
  glyphs[0].adjustment = 3;
  VKPDFPageObject &run = fixture.addRun(glyphs);
  run.text.state.textFlags = 0;
  run.text.state.characterSpacing = 0.1;
  fixture.end();
  fixture.append(run);
  EXPECT_DOUBLE_EQ(run.text.tracking, 0.1);
  // Codes are kept as they are.
  EXPECT_EQ(fixture.line().lastCharacter, 1);
}

TEST(RunAppending, RunCharAtLooksIntoTheNextTextObject) {
  AppendFixture fixture;
  VKPDFPageObject &run = fixture.addRun(glyphsOf("ab"));
  VKPDFPageObject &rectangle = fixture.texts.addObject(kVKPDFObjectRectangle);
  fixture.addRun({});
  VKPDFPageObject &last = fixture.addRun(glyphsOf("xy"));
  fixture.end();
  VKPDFContext *context = fixture.context();
  EXPECT_EQ(VKPDFRunCharAt(context, &run, 1), 'b');
  EXPECT_EQ(VKPDFRunCharAt(context, &run, 2), 'x');
  EXPECT_EQ(VKPDFRunCharAt(context, &run, -1), 'x');
  EXPECT_EQ(VKPDFRunCharAt(context, &last, 5), 0);
  EXPECT_EQ(VKPDFRunCharAt(context, &rectangle, 0), 0);
  // A run outside the page's list has no next run.
  EXPECT_EQ(VKPDFRunCharAt(context, &run, 2), 'x');
  VKPDFPageObject alone{};
  alone.kind = kVKPDFObjectText;
  EXPECT_EQ(VKPDFRunCharAt(context, &alone, 0), 0);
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
      {24, {{42, 76}, {42, 88}, {42, 100}}, 0},  // only twice smaller
      {12, {{42, 76}, {42, 88}}, 0},             // never reaches the baseline
      {12, {{42, 76}, {42, 112}}, 0},            // passes below the letter
      {12, {{42, 76}, {30, 88}, {42, 100}}, 0},  // a line not beside the letter
      {12, {{50, 76}, {42, 88}, {42, 100}}, 0},  // text away from the letter
  };
  for (const DropCapCase &sample : cases) {
    AppendFixture fixture;
    VKPDFPageObject &letter = fixture.addRun({textChar('W', 40)}, 48, {0, 100});
    for (VKPoint start : sample.starts) fixture.addRun(glyphsOf("text"), sample.textSize, start);
    fixture.end();
    fixture.append(letter);
    const VKPDFDropCap &dropCap = fixture.block().dropCap;
    EXPECT_EQ(dropCap.lineCount, sample.lineCount) << sample.starts.size();
    if (sample.lineCount == 0) {
      EXPECT_DOUBLE_EQ(fixture.line().paragraph.fontSize, 48);
      continue;
    }
    EXPECT_EQ(dropCap.active, 1);
    EXPECT_DOUBLE_EQ(dropCap.width, 42);
    EXPECT_DOUBLE_EQ(dropCap.fontSize, 12);
    EXPECT_EQ(dropCap.lineIndex, 0);
    EXPECT_EQ(dropCap.characterCount, 1);
    // The letter is registered at the size of the text beside it.
    EXPECT_DOUBLE_EQ(letter.text.state.fontSize, 12);
    EXPECT_DOUBLE_EQ(fixture.line().paragraph.largestSize, 12);
  }
}

}  // namespace
