#include "engine/pdf/reconstruct/text/VKPDFFrameStory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/content/fonts/VKPDFFontNames.h"
#include "engine/pdf/reconstruct/VKPDFConverterTesting.h"
#include "engine/pdf/reconstruct/text/VKPDFParagraphs.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/VKPDFTextBlockTesting.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "platform/text/Font.h"

namespace {

using ardix::testing::addTestBlock;
using ardix::testing::TestLine;
using ardix::testing::testLine;

constexpr int32_t kJustification = 7038;
constexpr int32_t kLeftIndent = 6934;
constexpr int32_t kTabList = 6953;

struct Range {
  int32_t start;
  int32_t end;
  bool operator==(const Range &) const = default;
};

std::vector<Range> rangesOf(const VKArray *runs) {
  std::vector<Range> ranges;
  for (int64_t index = 0; runs != nullptr && index < runs->count(); ++index) {
    const auto *run = static_cast<const VKAttributesRun *>(runs->objectAtIndex(index));
    ranges.push_back({run->record.start, run->record.end});
  }
  return ranges;
}

const VKAttributesRunRec &runAt(const VKArray *runs, int64_t index) {
  return static_cast<const VKAttributesRun *>(runs->objectAtIndex(index))->record;
}

class FrameStoryTest : public ::testing::Test {
 protected:
  FrameStoryTest() {
    frame = VKRef<VKPageItem>::adopt(new VKPageItem(document.data()));
    frame->record.itemKind = kVKPageItemTextFrame;
    frame->record.Self = VKNextObjectID(document.data());
  }
  ~FrameStoryTest() override {
    VKPDFReleaseTextBlocks(&context());
    VKPDFReleaseTextAttributes(&context());
  }

  VKPDFContext &context() { return document.context(); }
  VKPDFTextBlock *block(const std::vector<TestLine> &lines) { return addTestBlock(&context(), lines); }
  VKStory *story() {
    VKBinaryDict *stories = document.data()->stories;
    if (stories == nullptr) return nullptr;
    return dynamic_cast<VKStory *>(stories->objectForKey(frame->record.storyLink.ParentStory));
  }
  std::u16string storyText() {
    const VKData *text = story()->record.text.get();
    const auto *units = reinterpret_cast<const char16_t *>(text->bytes());
    return std::u16string(units, units + text->count());
  }
  int32_t noStyle(VKObject *group) {
    auto *styles = dynamic_cast<VKStylesGroup *>(group);
    return styles != nullptr ? styles->record.noStyleID : 0;
  }

  // The frame outlives the document's stories, which point back at it.
  VKRef<VKPageItem> frame;
  ardix::testing::ConverterDocument document;
};

TEST_F(FrameStoryTest, BlocksOfBlanksMakeNoStory) {
  block({{u" \t ", 0, 100}, {u"  ", 0, 112, 5, 10, false}});
  EXPECT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 0);
  EXPECT_EQ(story(), nullptr);
  EXPECT_EQ(frame->record.storyLink.ParentStory, 0);
}

TEST_F(FrameStoryTest, OnlyTextFramesWithABlockGetAStory) {
  EXPECT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 0);
  block({{u"aaaa", 0, 100, 5, 10, false}});
  frame->record.itemKind = kVKPageItemFrame;
  EXPECT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 0);
  EXPECT_EQ(VKPDFBuildFrameStory(&context(), nullptr), 0);
}

TEST_F(FrameStoryTest, TheStoryHoldsTheTextEndedByAReturn) {
  block({{std::u16string(u"ab\0c", 4), 0, 100}, {u"de", 0, 112, 5, 10, false}});
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
  ASSERT_NE(story(), nullptr);
  const VKStoryRec &record = story()->record;
  EXPECT_EQ(storyText(), u"abc\rde\r");
  EXPECT_EQ(record.textLength, 6);
  EXPECT_EQ(record.textLengthWithEnd, 7);
  EXPECT_EQ(record.firstFrame, frame.get());
  EXPECT_EQ(frame->record.storyLink.story, &record);
  EXPECT_EQ(frame->record.storyLink.textLength, 6);
  // Without attribute records one run of each kind covers the text.
  EXPECT_EQ(rangesOf(record.paragraphRuns.get()), (std::vector<Range>{{0, 6}}));
  EXPECT_EQ(rangesOf(record.characterRuns.get()), (std::vector<Range>{{0, 6}}));
  EXPECT_EQ(runAt(record.paragraphRuns.get(), 0).appliedStyle, noStyle(document.data()->paragraphStyleGroup));
  EXPECT_NE(record.segments.get(), nullptr);
}

TEST_F(FrameStoryTest, FrameBoundsComeFromTheBlock) {
  for (const bool keepRightEdge : {false, true}) {
    VKPDFTextBlock *made = block({{u"aaaa", 10, 100, 5, 10, false}});
    if (keepRightEdge) made->flags |= kVKPDFBlockKeepRightEdge;
    const VKRect before = made->bounds;
    ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
    const VKRect &bounds = frame->record.geometricBounds;
    const double offset = context().reconstruction->verticalOffset;
    EXPECT_DOUBLE_EQ(bounds.right, before.right + (keepRightEdge ? 0 : 5 + 1.075));
    EXPECT_DOUBLE_EQ(bounds.left, before.left);
    EXPECT_DOUBLE_EQ(bounds.bottom, before.bottom + offset);
    EXPECT_GT(made->baselineOffset, 0);
    EXPECT_DOUBLE_EQ(bounds.top, before.top + offset - made->baselineOffset);
    VKPDFReleaseTextBlocks(&context());
  }
}

// The frame's top sits one ascent of the first run's font above the first
// baseline: the descriptor's ascent (a fraction of the size) when the font
// is not installed, three quarters of the size without one.
TEST_F(FrameStoryTest, TheFrameTopSitsOneAscentAboveTheFirstBaseline) {
  struct Case {
    double descriptorAscent;
    double offset;
  };
  for (const Case &test : {Case{0.928, 0.928 * 11}, Case{1.25, 1.25 * 11}, Case{0, 0.75 * 11}}) {
    ardix::testing::ObjectList objects;
    VKPDFPageObject &run = objects.add(kVKPDFObjectText, {90, 10, 102, 60});
    run.text.state.fontSize = 11;
    run.text.descriptorAscent = test.descriptorAscent;
    VKPDFTextBlock *made = block({{u"aaaa", 10, 100, 5, 10, false}});
    made->firstObject = &run;
    const double top = made->bounds.top + context().reconstruction->verticalOffset;
    ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
    EXPECT_NEAR(made->baselineOffset, test.offset, 1e-9) << test.descriptorAscent;
    EXPECT_NEAR(frame->record.geometricBounds.top, top - test.offset, 1e-9) << test.descriptorAscent;
    VKPDFReleaseTextBlocks(&context());
  }
  // An installed font, found by its PostScript name (the run's family name
  // is no PostScript name), gives its own ascent.
  const auto installed = ardix::platform::Font::WithPostScriptName("DejaVuSans", 11);
  if (!installed) GTEST_SKIP() << "DejaVu Sans is not installed";
  ardix::testing::ObjectList objects;
  VKPDFPageObject &run = objects.add(kVKPDFObjectText, {90, 10, 102, 60});
  run.text.state.fontSize = 11;
  run.text.descriptorAscent = 0.5;
  VKPDFSetFontName(&run.text.font.fontName, "DejaVu Sans");
  VKPDFSetFontName(&run.text.font.thirdName, "DejaVuSans");
  VKPDFTextBlock *made = block({{u"aaaa", 10, 100, 5, 10, false}});
  made->firstObject = &run;
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
  EXPECT_NEAR(made->baselineOffset, installed->ascender(), 1e-9);
}

// Style runs longer than the text are cut, runs after it and empty runs
// are skipped, and an index outside the list takes the first record.
TEST_F(FrameStoryTest, ParagraphRunsFollowTheStyleRuns) {
  VKPDFTextBlock *made = block({{u"abc", 0, 100}, {u"defgh", 0, 112, 5, 10, false}});
  VKPDFReconstructionState &state = *context().reconstruction;
  state.paraAttributes = new VKData(sizeof(VKPDFParaAttributes), 2, 0, 0, true);
  auto *records = reinterpret_cast<VKPDFParaAttributes *>(state.paraAttributes->bytes());
  records[0].number = 1;
  records[0].paragraph.alignment = 2;
  records[1].number = 2;
  records[1].paragraph.leftIndent = 12;
  made->paraRuns = new VKData(sizeof(VKPDFParaStyleRun), 0, 8, 8, true);
  for (const VKPDFParaStyleRun run : {VKPDFParaStyleRun{2, 1, 4, 0}, VKPDFParaStyleRun{1, 0, 0, 0},
                                      VKPDFParaStyleRun{9, 8, 100, 0}, VKPDFParaStyleRun{1, 0, 3, 0}}) {
    *static_cast<VKPDFParaStyleRun *>(made->paraRuns->appendElements(1, false)) = run;
  }
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
  const VKArray *runs = story()->record.paragraphRuns.get();
  ASSERT_EQ(rangesOf(runs), (std::vector<Range>{{0, 4}, {4, 9}}));
  double value = 0;
  ASSERT_NE(VKGetAttribute(runAt(runs, 0).attributes.get(), kLeftIndent, &value), nullptr);
  EXPECT_EQ(value, 12);
  ASSERT_NE(VKGetAttribute(runAt(runs, 1).attributes.get(), kJustification, &value), nullptr);
  EXPECT_EQ(value, 2);
  // Each record used gets a generated style, which its runs apply.
  const int32_t none = noStyle(document.data()->paragraphStyleGroup);
  EXPECT_NE(records[0].styleId, 0);
  EXPECT_NE(records[0].styleId, none);
  EXPECT_NE(records[1].styleId, records[0].styleId);
  EXPECT_EQ(runAt(runs, 0).appliedStyle, records[1].styleId);
  EXPECT_EQ(runAt(runs, 1).appliedStyle, records[0].styleId);
}

TEST_F(FrameStoryTest, CharacterRunsLeaveOutSkippedCharacters) {
  VKPDFTextBlock *made = block({{u"abc", 0, 100}, {u"defgh", 0, 112, 5, 10, false}});
  VKPDFReconstructionState &state = *context().reconstruction;
  state.charAttributes = new VKData(sizeof(VKPDFCharAttributes), 1, 0, 0, true);
  reinterpret_cast<VKPDFCharAttributes *>(state.charAttributes->bytes())->number = 1;
  made->charRuns = new VKData(sizeof(VKPDFCharStyleRun), 0, 8, 8, true);
  for (const VKPDFCharStyleRun run : {VKPDFCharStyleRun{1, 0, 3, 1}, VKPDFCharStyleRun{1, 0, 2, 2},
                                      VKPDFCharStyleRun{1, 0, 20, 0}}) {
    *static_cast<VKPDFCharStyleRun *>(made->charRuns->appendElements(1, false)) = run;
  }
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
  EXPECT_EQ(rangesOf(story()->record.characterRuns.get()), (std::vector<Range>{{0, 2}, {2, 9}}));
}

TEST_F(FrameStoryTest, TabStopsBecomeTheParagraphsTabList) {
  VKPDFTextBlock *made = block({{u"a\tb\tc", 0, 100, 5, 10, false}});
  VKPDFReconstructionState &state = *context().reconstruction;
  state.paraAttributes = new VKData(sizeof(VKPDFParaAttributes), 1, 0, 0, true);
  auto *record = reinterpret_cast<VKPDFParaAttributes *>(state.paraAttributes->bytes());
  record->paragraph.tabStops = new VKData(sizeof(VKPDFTabStop), 2, 0, 0, true);
  auto *stops = reinterpret_cast<VKPDFTabStop *>(record->paragraph.tabStops->bytes());
  stops[0].position = 36;
  stops[1].position = 72;
  stops[1].leader = kVKPDFDotLeader;
  made->paraRuns = new VKData(sizeof(VKPDFParaStyleRun), 0, 8, 8, true);
  *static_cast<VKPDFParaStyleRun *>(made->paraRuns->appendElements(1, false)) = {1, 0, 6, 0};
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
  VKAttributeValue *value = VKGetAttribute(runAt(story()->record.paragraphRuns.get(), 0).attributes.get(), kTabList, nullptr);
  ASSERT_NE(value, nullptr);
  const auto *list = dynamic_cast<const VKData *>(value->value.object);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 2);
  const auto *tabs = reinterpret_cast<const VKTabStopRec *>(list->bytes());
  EXPECT_EQ(tabs[0].position, 36);
  EXPECT_EQ(tabs[0].leaderCount, 0);
  EXPECT_EQ(tabs[1].position, 72);
  ASSERT_EQ(tabs[1].leaderCount, 2);
  EXPECT_EQ(tabs[1].leader[0], u' ');
  EXPECT_EQ(tabs[1].leader[1], u'.');
  VKReleaseAndNull(&record->paragraph.tabStops);
}

// Paragraph decisions feed the story: joined lines run on, paragraph ends
// stay returns, and the story ends with one.
TEST_F(FrameStoryTest, ParagraphsOfABlockBecomeTheStorysText) {
  block({{u"aaaa bbbb", 0, 100}, {u"cccccc ddd", 0, 112}, {u"eeee", 30, 124, 5, 10, false}});
  VKPDFBuildParagraphs(&context());
  VKPDFDetectAlignment(&context());
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
  EXPECT_EQ(storyText(), u"aaaa bbbb cccccc ddd\reeee\r");
  EXPECT_EQ(rangesOf(story()->record.paragraphRuns.get()), (std::vector<Range>{{0, 25}}));
}

}  // namespace
