/*
 * Checks label parsing, label detection, run text collection and the rules for keeping line
 * breaks. Small builders make runs of evenly wide glyphs, a page whose current line starts at 100,
 * and blocks of closed lines, so that expected widths and offsets can be worked out by hand.
 * Detection tests fill an object list in drawing order, end it, and only then call the detector,
 * which looks at the runs before and after the label.
 */
#include "engine/pdf/reconstruct/text/VKPDFListLabels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFConverterTesting.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"

namespace {

using ardix::testing::ConverterDocument;
using ardix::testing::ObjectList;

std::u16string text(const VKUniStr1024 &record) { return {record.units, record.count}; }

void setText(VKUniStr1024 *record, const std::u16string &value) {
  VKUniStrSetChars(record, value.data(), static_cast<int64_t>(value.size()));
}

// A text run of equally wide glyphs starting at its origin (or, continuing,
// where the run before it ended).
VKPDFPageObject &addRun(ObjectList &list, const std::u16string &value, double x, double y,
                        double size = 10, int32_t mode = kVKPDFRunAbsolute) {
  // The reference returned at the end lets a test pass this same run to the detector and compare
  // it with the label's first and last run.
  VKPDFPageObject &run = list.add(kVKPDFObjectText);
  run.text.state.fontSize = size;
  run.text.placementMode = mode;
  run.text.origin = {x, y};
  run.text.horizontalScale = run.text.verticalScale = 1;
  run.text.characters = new VKData(sizeof(VKPDFTextChar), 0, 8, 8, true);
  for (char16_t code : value) {
    auto *character = static_cast<VKPDFTextChar *>(run.text.characters->appendElements(1, true));
    character->code = code;
    // With every advance at 5, a run is five times as wide as its character count: "3." is 10
    // wide.
    character->naturalAdvance = character->advance = 5;
  }
  return run;
}

// A document whose current text block has a line starting at x 100 on the
// baseline 200, with the pen where a label run starts.
struct LabelPage {
  explicit LabelPage(double labelX) {
    VKPDFContext &pdf = fixture.context();
    pdf.reconstruction->textBlocks.emplace_back();
    block = &pdf.reconstruction->textBlocks.back();
    pdf.reconstruction->currentTextBlock = block;
    block->penX = labelX;
    block->line.startX = 100;
    block->line.penY = 200;
    // Counted from zero, so a label on this line reports line number 3.
    block->line.index = 2;
  }
  VKPDFContext *context() { return &fixture.context(); }
  // Null unless the list holds exactly one label, so a second stored label would fail the tests
  // just as a lacking one would.
  const VKPDFListLabel *label() const {
    const VKData *list = block->line.paragraph.listLabel;
    return list != nullptr && list->count() == 1
               ? reinterpret_cast<const VKPDFListLabel *>(list->bytes())
               : nullptr;
  }

  ConverterDocument fixture;
  VKPDFTextBlock *block = nullptr;
};

TEST(VKPDFListLabels, ParsesEnumeratorsWithTheirStyleNumberPrefixAndSuffix) {
  // The fields after result are compared only when the parser accepts the text.
  struct Case {
    std::u16string label;
    int32_t result;
    int32_t numbered;
    int32_t style;
    int32_t number;
    std::u16string text;
    std::u16string prefix;
    std::u16string suffix;
  };
  // "C." is roman and gives 100, while "AC:" starts with a plain letter and gives 26 + 3 = 29.
  // "12a)" fails for mixing digits and letters, "3.)" for its two closing marks, and the last case
  // because its accented letter is no terminator.
  const Case cases[] = {
      {u"\u2022", 1, 0, -1, 0, u"\u2022", u"", u""}, {u"3.", 1, 1, 0, 3, u"3", u"", u"."},
      {u"iv)", 1, 1, 2, 4, u"iv", u"", u")"},        {u"(b)", 1, 1, 4, 2, u"b", u"(", u")"},
      {u"C.", 1, 1, 1, 100, u"C", u"", u"."},        {u"3.1", 1, 1, 0, 31, u"31", u"", u"."},
      {u"AC:", 1, 1, 3, 29, u"AC", u"", u":"},       {u"12a)", 0, 0, -1, 0, u"", u"", u""},
      {u"12c)", 0, 0, -1, 0, u"", u"", u""},         {u"3.)", 0, 0, -1, 0, u"", u"", u""},
      {u"4\u00e9", 0, 0, -1, 0, u"", u"", u""},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(std::string(test.label.begin(), test.label.end()));
    // Zeroed first, because the parser does not write the number of a bullet label. The 0 expected
    // there comes from this line.
    VKPDFListLabel label{};
    setText(&label.text, test.label);
    ASSERT_EQ(VKPDFParseListLabel(nullptr, &label), test.result);
    if (test.result != 1) continue;
    EXPECT_EQ(label.numbered, test.numbered);
    EXPECT_EQ(label.style, test.style);
    EXPECT_EQ(label.number, test.number);
    EXPECT_EQ(text(label.text), test.text);
    EXPECT_EQ(text(label.prefix), test.prefix);
    EXPECT_EQ(text(label.suffix), test.suffix);
  }
  // A zeroed label has no text, which gives -1 and not the 0 of rejected text.
  VKPDFListLabel empty{};
  EXPECT_EQ(VKPDFParseListLabel(nullptr, &empty), -1);
}

TEST(VKPDFListLabels, RecognisesANumberLeftOfTheLineAndStoresIt) {
  // 82 lies 18 to the left of the line's start at 100, inside the allowed range.
  LabelPage page(82);
  ObjectList list;
  // Drawn before the label but not a number, so the label does not count as a repeat of it.
  addRun(list, u"Item text", 100, 200);
  VKPDFPageObject &run = addRun(list, u"3.", 82, 200);
  list.end();
  ASSERT_EQ(VKPDFDetectListLabel(page.context(), &run, &page.block->line), 1);
  const VKPDFListLabel *label = page.label();
  ASSERT_NE(label, nullptr);
  EXPECT_NE(label->objectId, 0);
  EXPECT_EQ(label->lineNumber, 3);
  EXPECT_EQ(label->attached, 1);
  EXPECT_EQ(label->active, 1);
  EXPECT_EQ(text(label->text), u"3");
  EXPECT_EQ(label->number, 3);
  EXPECT_DOUBLE_EQ(label->offset, -18);
  EXPECT_DOUBLE_EQ(label->labelX, 82);
  EXPECT_DOUBLE_EQ(label->textX, 100);
  EXPECT_DOUBLE_EQ(label->width, 10);
  EXPECT_DOUBLE_EQ(label->fixedIndent, 7.2);
  EXPECT_EQ(label->lastRun, &run);
  // The run is marked as a numbering label and its record says so.
  EXPECT_EQ((run.text.state.textFlags & kVKPDFRunListKindMask) >> kVKPDFRunListKindShift, 2u);
  // Attribute numbers count from one and zero means none, hence the minus one in the lookup below.
  ASSERT_GT(label->attributeNumber, 0);
  VKPDFCharAttributes record;
  ASSERT_TRUE(VKPDFCharAttributesAt(page.context(), label->attributeNumber - 1, &record));
  EXPECT_EQ((record.attributeFlags & kVKPDFAttrListKindMask) >> kVKPDFAttrListKindShift, 2);
}

TEST(VKPDFListLabels, RunsThatContinueTheLabelJoinIt) {
  LabelPage page(82);
  ObjectList list;
  VKPDFPageObject &first = addRun(list, u"1", 82, 200);
  // The origin of 0, 0 plays no part, because a continuing run starts where "1" ends, at 82 + 5 =
  // 87.
  VKPDFPageObject &stop = addRun(list, u".", 0, 0, 12, kVKPDFRunContinues);
  // The label ends at 92, so this run begins 8 further right, beyond the joining tolerance of 3,
  // and stays out of the label.
  addRun(list, u"Item", 100, 200);
  list.end();
  ASSERT_EQ(VKPDFDetectListLabel(page.context(), &first, &page.block->line), 1);
  const VKPDFListLabel *label = page.label();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(text(label->text), u"1");
  EXPECT_EQ(text(label->suffix), u".");
  EXPECT_DOUBLE_EQ(label->width, 10);
  // The larger size of the full stop wins over the 10 of the first run.
  EXPECT_DOUBLE_EQ(label->size, 12);
  EXPECT_EQ(label->firstRun, &first);
  EXPECT_EQ(label->lastRun, &stop);
}

TEST(VKPDFListLabels, BulletsAndNumbersInColumnsOrTooCloseAreNoLabels) {
  // The neighbouring runs matter for their text and drawing order, not for where they stand on the
  // page.
  struct Case {
    const char *situation;
    double labelX;
    std::u16string before;  // the text run drawn before the label, if any
    std::u16string label;
    std::u16string after;  // the text run drawn after it, if any
    int32_t result;
  };
  // The positions 96 and 20 give offsets of -4 and -80, one on each side of the allowed range from
  // -72 to -6.2. The full stop case shows that a lone mark before a number does not make a column.
  const Case cases[] = {
      {"bullet", 82, u"", u"\u2022", u"", 1},
      {"4 points left", 96, u"", u"\u2022", u"", -1},
      {"80 points left", 20, u"", u"\u2022", u"", -1},
      {"second of two bullets", 82, u"\u2022", u"\u2022", u"", -1},
      {"first of two bullets", 82, u"", u"\u2022", u"\u2022", -1},
      {"number after a number", 82, u"12", u"3.", u"", -1},
      {"number after a full stop", 82, u".", u"3.", u"", 1},
      {"rejected enumerator", 82, u"", u"12a)", u"", 0},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.situation);
    LabelPage page(test.labelX);
    ObjectList list;
    // Placed far from the label on purpose: the repeat check still finds it, since it goes by
    // drawing order.
    if (!test.before.empty()) addRun(list, test.before, 300, 100);
    VKPDFPageObject &run = addRun(list, test.label, test.labelX, 200);
    if (!test.after.empty()) addRun(list, test.after, 300, 300);
    list.end();
    EXPECT_EQ(VKPDFDetectListLabel(page.context(), &run, &page.block->line), test.result);
    // The line gets a label only for result 1. Both 0 and -1 must leave it without one.
    EXPECT_EQ(page.label() != nullptr, test.result == 1);
  }
}

TEST(VKPDFListLabels, CollectsRunTextWithoutZeroCodes) {
  ObjectList list;
  // The length is given because a string built from the literal alone would stop at the zero code.
  VKPDFPageObject &run = addRun(list, std::u16string(u"a\0b", 3), 0, 0);
  list.end();
  VKUniStr1024 collected;
  // The text already there must survive, which shows that collecting appends.
  setText(&collected, u"x");
  double width = 0;
  // The count of 3 and the width of 15 include the zero code, though the text gains only two
  // characters.
  EXPECT_EQ(VKPDFCollectRunText(nullptr, &run, &collected, &width), 3);
  EXPECT_EQ(text(collected), u"xab");
  EXPECT_DOUBLE_EQ(width, 15);
}

// Closed lines of a block, each ending in a return.
class ClosedLines {
 public:
  explicit ClosedLines(const std::vector<std::u16string> &texts)
      : list_(new VKData(sizeof(VKPDFTextLine), 0, 4, 4, true)) {
    for (const std::u16string &value : texts) {
      auto *line = static_cast<VKPDFTextLine *>(list_->appendElements(1, true));
      line->characters = new VKData(sizeof(VKPDFTextChar), 0, 8, 8, true);
      // An empty string makes a line with no characters at all, not even the return.
      if (value.empty()) continue;
      for (char16_t code : value + u"\r") {
        static_cast<VKPDFTextChar *>(line->characters->appendElements(1, true))->code = code;
      }
    }
  }
  ~ClosedLines() {
    // The lines lie in the list's own storage, so what they hold is released before the list is.
    for (int64_t index = 0; index < list_->count(); ++index) VKPDFReleaseTextLine(at(index));
    list_->release();
  }
  // The pointer leads into the list's storage. It stays good because the list grows only in the
  // constructor.
  VKPDFTextLine *at(int64_t index) {
    return reinterpret_cast<VKPDFTextLine *>(list_->bytes()) + index;
  }

 private:
  VKData *list_;
};

TEST(VKPDFListLabels, BreaksBeforeEnumerationsAndBetweenNumbersStay) {
  // Each case asks about the break between lines[line] and the line after it, so line must never
  // be the last index.
  struct Case {
    std::vector<std::u16string> lines;
    int32_t line;  // the line whose break is asked about
    int32_t keep;
  };
  // A number of four digits before the mark holds the break and one of five does not. Letters must
  // share one case, so "AB)" holds it and "Ab)" does not. In the last cases "Total 12" is held
  // only when the line before it also ends in a number.
  const Case cases[] = {
      {{u"Item one", u"2. Second"}, 0, 1},      {{u"Item one", u"1234. Second"}, 0, 1},
      {{u"Item one", u"12345. Second"}, 0, 0},  {{u"Item one", u"iv) Second"}, 0, 1},
      {{u"Item one", u"XII: Second"}, 0, 1},    {{u"Item one", u"AB) Second"}, 0, 1},
      {{u"Item one", u"b. Second"}, 0, 1},      {{u"Item one", u"Ab) Second"}, 0, 0},
      {{u"Item one", u"Next words"}, 0, 0},     {{u"12 apples", u"7 pears"}, 0, 1},
      {{u"12 apples", u",5 pears"}, 0, 1},      {{u"12 apples", u"pears"}, 0, 0},
      {{u"Total 12", u"Sum 7"}, 0, 1},          {{u"Cost 3", u"Total 12", u"words"}, 1, 1},
      {{u"Cost", u"Total 12", u"words"}, 1, 0}, {{u"Cost", u"Item", u""}, 1, 0},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(std::string(test.lines[test.line].begin(), test.lines[test.line].end()) + " / " +
                 std::string(test.lines[test.line + 1].begin(), test.lines[test.line + 1].end()));
    ClosedLines lines(test.lines);
    VKPDFTextLine *line = lines.at(test.line);
    // Only lines after the first have a previous line to look at, so the flag is false for index
    // 0.
    EXPECT_EQ(VKPDFKeepLineBreak(line, VKPDFLineChars(line), test.line > 0), test.keep);
  }

  // A line whose label is kept with it is never held by these rules.
  ClosedLines labelled({u"Item one", u"2. Second"});
  VKPDFTextLine *line = labelled.at(0);
  // The list is created with one element in place, so the id can be written straight into its
  // bytes.
  line->paragraph.listLabel = new VKData(sizeof(VKPDFListLabel), 1, 0, 1, true);
  reinterpret_cast<VKPDFListLabel *>(line->paragraph.listLabel->bytes())->objectId = 4100;
  // The same two lines without a label give 1 in the first case above, so the label alone makes
  // the difference.
  EXPECT_EQ(VKPDFKeepLineBreak(line, VKPDFLineChars(line), false), 0);
}

}  // namespace
