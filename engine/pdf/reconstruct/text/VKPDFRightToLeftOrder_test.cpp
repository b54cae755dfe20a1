#include "engine/pdf/reconstruct/text/VKPDFRightToLeftOrder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/VKPDFTextBlockTesting.h"

namespace {

using ardix::testing::addTestBlock;
using ardix::testing::testBlockText;
using ardix::testing::TestLine;

enum class Script { hebrew, arabic };

// Test text in which capital letters stand for Hebrew or Arabic letters
// (A the first of the alphabet), so that each case reads as it is written:
// "CBA" is a word drawn in visual order, "ABC" the same word as it is read.
std::u16string rightToLeft(const std::u16string &text, Script script = Script::hebrew) {
  const char16_t first = script == Script::hebrew ? 0x05D0 : 0x0628;
  std::u16string result;
  for (char16_t code : text)
    result += code >= 'A' && code <= 'Z' ? char16_t(first + (code - 'A')) : code;
  return result;
}

// Character records as text preparation makes them: script marks set, each
// glyph advancing by the given width (a return by nothing).
std::vector<VKPDFTextChar> records(const std::u16string &text, double advance = 5) {
  std::vector<VKPDFTextChar> result;
  for (char16_t code : text) {
    VKPDFTextChar character{};
    character.code = code;
    VKPDFMarkRightToLeftChar(code, &character.flags);
    character.naturalAdvance = advance < 0 ? -advance : advance;
    character.advance = code == kVKPDFReturnChar ? 0 : advance;
    result.push_back(character);
  }
  return result;
}

std::u16string ordered(const std::vector<VKPDFTextChar> &characters, bool rightToLeftParagraph,
                       bool *changed) {
  std::vector<int32_t> order(characters.size(), -1);
  *changed = VKPDFLogicalLineOrder(characters.data(), static_cast<int32_t>(characters.size()),
                                   rightToLeftParagraph, order.data());
  std::u16string text;
  for (size_t position = 0; position < characters.size(); ++position) {
    const int32_t index = *changed ? order[position] : static_cast<int32_t>(position);
    text += static_cast<char16_t>(characters[static_cast<size_t>(index)].code);
  }
  return text;
}

TEST(VKPDFRightToLeftOrder, VisualLinesComeOutInReadingOrder) {
  const struct {
    const char16_t *drawn;
    bool rightToLeftParagraph;
    const char16_t *read;
    Script script;
  } cases[] = {
      {u"FED CBA", true, u"ABC DEF", Script::hebrew},
      {u"IHG FED CBA", true, u"ABC DEF GHI", Script::arabic},
      {u"CBA\r", true, u"ABC\r", Script::hebrew},                // the closing return stays last
      {u"FED 123 CBA", true, u"ABC 123 DEF", Script::arabic},    // numbers read left to right
      {u"FED 3.14 CBA", true, u"ABC 3.14 DEF", Script::hebrew},  // with their separators
      {u"FED 50% CBA", true, u"ABC 50% DEF", Script::hebrew},    // and signs
      {u"FED \u0663\u066B\u0661\u0664\u066A CBA", true, u"ABC \u0663\u066B\u0661\u0664\u066A DEF",
       Script::arabic},  // Arabic digits, decimal separator and percent sign
      {u"FED hello world CBA", true, u"ABC hello world DEF", Script::hebrew},
      {u".CBA", true, u"ABC.", Script::hebrew},                   // the full stop ends the sentence
      {u"see CBA here", false, u"see ABC here", Script::hebrew},  // a word in a left-to-right line
      {u"see FED 12 CBA now", false, u"see ABC 12 DEF now", Script::arabic},
  };
  for (size_t index = 0; index < std::size(cases); ++index) {
    const auto &test = cases[index];
    bool changed = false;
    const std::u16string read =
        ordered(records(rightToLeft(test.drawn, test.script)), test.rightToLeftParagraph, &changed);
    EXPECT_TRUE(changed) << "case " << index;
    EXPECT_EQ(read, rightToLeft(test.read, test.script)) << "case " << index;
  }
}

TEST(VKPDFRightToLeftOrder, LinesInReadingOrderAlreadyStay) {
  bool changed = true;
  EXPECT_EQ(ordered(records(u"hello world\r"), false, &changed), u"hello world\r");
  EXPECT_FALSE(changed);
  // Hebrew drawn from right to left: every glyph steps leftwards.
  const std::u16string logical = rightToLeft(u"ABC DEF\r");
  EXPECT_EQ(ordered(records(logical, -5), true, &changed), logical);
  EXPECT_FALSE(changed);
  // The last glyph of a run may jump back to the next run's start: the
  // direction of the other glyphs decides.
  std::vector<VKPDFTextChar> visual = records(rightToLeft(u"CBA FED"));
  visual.back().advance = -90;
  EXPECT_EQ(ordered(visual, true, &changed), rightToLeft(u"DEF ABC"));
  EXPECT_TRUE(changed);
}

// Letters of the Hebrew and Arabic blocks are right to left by their code
// alone, either side of the blocks' edges; a glyph flagged right to left is
// so whatever its code.
TEST(VKPDFRightToLeftOrder, TellsRightToLeftLettersByCodeOrMark) {
  const struct {
    char16_t code;
    uint16_t flags;
    bool rightToLeft;
  } cases[] = {
      {u'A', 0, false},
      {0x058F, 0, false},
      {0x0590, 0, true},
      {0x05D0, 0, true},
      {0x0627, 0, true},
      {0xFB1D, 0, true},
      {0xFEFD, 0, false},
      {u'1', 0, false},
      {u'A', kVKPDFCharArabic, true},
      {u' ', kVKPDFCharHebrew, true},
  };
  for (const auto &test : cases) {
    VKPDFTextChar character{};
    character.code = test.code;
    character.flags = test.flags;
    EXPECT_EQ(VKPDFIsRightToLeftChar(character), test.rightToLeft)
        << std::hex << static_cast<uint32_t>(test.code);
  }
}

// A line that is not marked as drawn leftwards spans where its glyphs stand
// only when its right-to-left glyphs mostly stepped leftwards; a line of
// other glyphs, or whose one such glyph is its last (which steps out of the
// line), keeps its start and end.
TEST(VKPDFRightToLeftOrder, LinesSpanTheirGlyphsOnlyWhenRightToLeftGlyphsStepLeftwards) {
  struct Case {
    const char *name;
    std::u16string text;
    std::vector<double> advances;
    bool hebrewFlags;  // the script marked by flag on codes below the Hebrew block
    double startX;
    double penX;
  };
  const Case cases[] = {
      {"latin stepping back", u"abc d", {5, -12, 5, 5, 5}, false, 100, 130},
      {"hebrew leftwards", rightToLeft(u"ABC"), {-5, -5, -5}, false, 90, 105},
      {"hebrew rightwards", rightToLeft(u"ABC"), {5, 5, 5}, false, 100, 130},
      {"flagged latin leftwards", u"xy z", {-5, -5, 5, 5}, true, 90, 105},
      {"only the last glyph", u"ab " + rightToLeft(u"A"), {5, 5, 5, -5}, false, 100, 130},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<VKPDFTextChar> characters = records(test.text);
    for (size_t index = 0; index < characters.size(); ++index) {
      characters[index].advance = test.advances[index];
      if (test.hebrewFlags && test.text[index] != u' ') characters[index].flags |= kVKPDFCharHebrew;
    }
    VKPDFTextLine line{};
    line.characters = new VKData(sizeof(VKPDFTextChar), 0, 8, 8, true);
    std::copy(characters.begin(), characters.end(),
              static_cast<VKPDFTextChar *>(
                  line.characters->appendElements(static_cast<int64_t>(characters.size()), true)));
    line.startX = 100;
    line.penX = 130;
    line.horizontalScale = 1;
    VKPDFSpanLeftwardLine(&line);
    EXPECT_DOUBLE_EQ(line.startX, test.startX);
    EXPECT_DOUBLE_EQ(line.penX, test.penX);
    VKPDFReleaseTextLine(&line);
  }
}

TEST(VKPDFRightToLeftOrder, TheUnitsOfOneGlyphKeepTheirOrder) {
  // A ligature glyph written as two letters in reading order ("DE"), drawn
  // between two single letters.
  std::vector<VKPDFTextChar> characters = records(rightToLeft(u"FDEC"));
  characters[1].flags |= kVKPDFCharNotMeasured;
  characters[1].advance = 0;
  characters[2].flags |= kVKPDFCharNotMeasured;
  bool changed = false;
  EXPECT_EQ(ordered(characters, true, &changed), rightToLeft(u"CDEF"));

  // A glyph mapped to a right-to-left word and the first letter of the
  // Latin word beside it, and one mapped to a word and a space: the glyphs
  // advance on their last units, the Latin letter joins its word.
  std::vector<VKPDFTextChar> mapped = records(rightToLeft(u"AB habi DE "));
  for (size_t first : {size_t{0}, size_t{8}}) {
    for (size_t index = first; index < first + 4 && index < mapped.size(); ++index) {
      mapped[index].flags |= kVKPDFCharNotMeasured;
      if (index + 1 < first + 4 && index + 1 < mapped.size()) mapped[index].advance = 0;
    }
  }
  EXPECT_EQ(ordered(mapped, true, &changed), rightToLeft(u"DE habi AB "));
  EXPECT_TRUE(changed);
}

class RightToLeftBlockTest : public ::testing::Test {
 protected:
  ~RightToLeftBlockTest() override { VKPDFReleaseTextBlocks(&context_); }

  // Character runs of the given attribute numbers and lengths.
  static VKData *charRuns(const std::vector<std::pair<int32_t, int32_t>> &runs) {
    auto *list = new VKData(sizeof(VKPDFCharStyleRun), 0, 8, 8, true);
    for (const auto &[number, length] : runs) {
      auto *run = static_cast<VKPDFCharStyleRun *>(list->appendElements(1, true));
      *run = VKPDFCharStyleRun{number, number - 1, length, 0};
    }
    return list;
  }

  static std::vector<std::pair<int32_t, int32_t>> runsOf(const VKPDFTextBlock *block) {
    std::vector<std::pair<int32_t, int32_t>> result;
    const auto *runs = reinterpret_cast<const VKPDFCharStyleRun *>(block->charRuns->bytes());
    for (int64_t index = 0; index < block->charRuns->count(); ++index)
      result.emplace_back(runs[index].attributeNumber, runs[index].length - runs[index].skipped);
    return result;
  }

  VKPDFReconstructionContext context_;
};

TEST_F(RightToLeftBlockTest, LinesAndTheirCharacterRunsTurnTogetherOnce) {
  VKPDFTextBlock *block =
      addTestBlock(&context_, {TestLine{u"Title"}, TestLine{rightToLeft(u"FED CBA")}});
  block->flags |= kVKPDFBlockHebrew;
  for (int32_t index = 0; index < 2; ++index)
    VKPDFClosedLines(block)[index].flags |= kVKPDFLineParagraphEnds;
  VKPDFClosedLines(block)[1].paragraph.rightToLeftMark = kVKPDFParagraphHebrew;
  // "Title\r" in style 1; "FED " in style 2, "CBA\r" in style 3, one run
  // skipping a hidden character.
  block->charRuns = charRuns({{1, 6}, {2, 4}, {3, 5}});
  reinterpret_cast<VKPDFCharStyleRun *>(block->charRuns->bytes())[2].skipped = 1;

  VKPDFOrderRightToLeftLines(block);
  EXPECT_EQ(testBlockText(block), u"Title\r" + rightToLeft(u"ABC DEF\r"));
  const std::vector<std::pair<int32_t, int32_t>> expected{{1, 6}, {3, 3}, {2, 4}, {3, 1}};
  EXPECT_EQ(runsOf(block), expected);

  VKPDFOrderRightToLeftLines(block);
  EXPECT_EQ(testBlockText(block), u"Title\r" + rightToLeft(u"ABC DEF\r"));

  // A left-to-right paragraph turns only its right-to-left words.
  VKPDFTextBlock *latin = addTestBlock(&context_, {TestLine{u"see " + rightToLeft(u"CBA")}});
  latin->flags |= kVKPDFBlockHebrew;
  VKPDFOrderRightToLeftLines(latin);
  EXPECT_EQ(testBlockText(latin), u"see " + rightToLeft(u"ABC\r"));
}

TEST_F(RightToLeftBlockTest, MarksStayAfterTheirLettersInLinesDrawnLeftwards) {
  // Arabic drawn a word at a time in reading order, each glyph left of the
  // one before: a letter steps on to its vowel mark, which stands over it,
  // and the mark steps back to the next letter.
  const std::u16string text = {0x0628, 0x064E, 0x062A, 0x0020, 0x0633, 0x0650, 0x0646};
  VKPDFTextBlock *block = addTestBlock(&context_, {TestLine{text}});
  block->flags |= kVKPDFBlockArabic;
  VKPDFTextLine &line = VKPDFClosedLines(block)[0];
  line.flags |= kVKPDFLineParagraphEnds | kVKPDFLineRunsLeftward;
  line.paragraph.rightToLeftMark = kVKPDFParagraphArabic;
  const double advances[] = {1, -7, -6, -5, 1, -7, -6};
  VKPDFTextChar *characters = VKPDFLineChars(&line) + line.leadingCharacters;
  for (size_t index = 0; index < std::size(advances); ++index)
    characters[index].advance = advances[index];

  VKPDFOrderRightToLeftLines(block);
  EXPECT_EQ(testBlockText(block), text + u"\r");
}

}  // namespace
