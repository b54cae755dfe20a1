/*
 * Checks how a text block becomes the story of a frame: the text, the frame's bounds, the
 * paragraph and character runs, and the attribute dictionaries those runs share. A test adds a
 * block to a fresh document, may attach attribute records and style runs, builds the story, then
 * finds it again through the frame's storyLink. Style runs name their record twice, by a number
 * from one and an index from zero, and measure their length in UTF-16 units. Tests that build
 * several stories release the blocks in between while the attribute records stay, which is how
 * sharing across stories shows.
 */
#include "engine/pdf/reconstruct/text/VKPDFFrameStory.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/model/defaults/VKDefaultAttributeStore.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySegment.h"
#include "engine/pdf/content/fonts/VKPDFFontNames.h"
#include "engine/pdf/reconstruct/VKPDFConverterTesting.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/decorations/VKPDFTextDecorations.h"
#include "engine/pdf/reconstruct/text/VKPDFParagraphs.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/VKPDFTextBlockTesting.h"
#include "platform/text/Font.h"

namespace {

using ardix::testing::addTestBlock;
using ardix::testing::attributeId;
using ardix::testing::TestLine;
using ardix::testing::testLine;

// The attribute id under which a paragraph run's dictionary holds its tab stops. The value there
// is an object, a VKData of VKTabStopRec, not a number.
constexpr int32_t kTabList = 6953;

// The units a run covers, from start up to but not including end, so neighbouring runs meet at one
// number, as {0, 4} and {4, 9} do. The defaulted comparison lets whole vectors be compared at
// once.
struct Range {
  int32_t start;
  int32_t end;
  bool operator==(const Range &) const = default;
};

// Keeps the order of the list. A null list gives an empty vector, so a missing list shows as a
// failed comparison and not as a crash.
std::vector<Range> rangesOf(const VKArray *runs) {
  std::vector<Range> ranges;
  for (int64_t index = 0; runs != nullptr && index < runs->count(); ++index) {
    const auto *run = static_cast<const VKAttributesRun *>(runs->objectAtIndex(index));
    ranges.push_back({run->record.start, run->record.end});
  }
  return ranges;
}

// Refers to the record inside the run, so the reference lasts only as long as the run does.
// Neither the list nor the index is checked here; compare the ranges first where the number of
// runs is in doubt.
const VKAttributesRunRec &runAt(const VKArray *runs, int64_t index) {
  return static_cast<const VKAttributesRun *>(runs->objectAtIndex(index))->record;
}

// Gives each test a new document and one text frame that has no story yet.
class FrameStoryTest : public ::testing::Test {
 protected:
  // The frame is made in the body, not in an initialiser list, because it needs the document,
  // which is declared after it and so is constructed later.
  FrameStoryTest() {
    frame = VKRef<VKPageItem>::adopt(new VKPageItem(document.data()));
    frame->record.itemKind = kVKPageItemTextFrame;
    frame->record.Self = VKNextObjectID(document.data());
  }
  // The body runs before any member is destroyed, so the context these calls work on still exists.
  ~FrameStoryTest() override {
    VKPDFReleaseTextBlocks(&context());
    VKPDFReleaseTextAttributes(&context());
  }

  VKPDFContext &context() { return document.context(); }
  VKPDFTextBlock *block(const std::vector<TestLine> &lines) {
    return addTestBlock(&context(), lines);
  }
  // Null while the document has no stories, or when what is found under the frame's ParentStory is
  // not a VKStory. That lets a test check that no story was made.
  VKStory *story() {
    VKBinaryDict *stories = document.data()->stories;
    if (stories == nullptr) return nullptr;
    return dynamic_cast<VKStory *>(stories->objectForKey(frame->record.storyLink->ParentStory));
  }
  // The count is in UTF-16 units and takes in the ending return. The story is used unchecked, so a
  // test must know that the build succeeded before it calls this.
  std::u16string storyText() {
    const VKData *text = story()->record.text.get();
    const auto *units = reinterpret_cast<const char16_t *>(text->bytes());
    return std::u16string(units, units + text->count());
  }
  // The ID a run applies when no generated style belongs to it; 0 when the object is not a styles
  // group.
  int32_t noStyle(VKObject *group) {
    auto *styles = dynamic_cast<VKStylesGroup *>(group);
    return styles != nullptr ? styles->record.noStyleID : 0;
  }

  // A second text frame, for a second story.
  VKRef<VKPageItem> newFrame() {
    auto made = VKRef<VKPageItem>::adopt(new VKPageItem(document.data()));
    made->record.itemKind = kVKPageItemTextFrame;
    made->record.Self = VKNextObjectID(document.data());
    // The fixture holds a reference too: the one returned goes at the end of the test body, while
    // the document and its stories are still there.
    frames.push_back(made);
    return made;
  }
  // Unlike story(), takes for granted that the document has stories, so call it only after a build
  // for this item returned 1.
  VKStory *storyOf(const VKPageItem *item) {
    return dynamic_cast<VKStory *>(
        document.data()->stories->objectForKey(item->record.storyLink->ParentStory));
  }

  // The frames outlive the document's stories, which point back at them.
  VKRef<VKPageItem> frame;
  std::vector<VKRef<VKPageItem>> frames;
  // Must stay the last member: members are destroyed in reverse order, so the document goes first,
  // while the frames above still exist.
  ardix::testing::ConverterDocument document;
};

// Spaces and tabs alone do not count as text, even over several lines. The frame must also stay
// unlinked, with a ParentStory of 0.
TEST_F(FrameStoryTest, BlocksOfBlanksMakeNoStory) {
  block({{u" \t ", 0, 100}, {u"  ", 0, 112, 5, 10, false}});
  EXPECT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 0);
  EXPECT_EQ(story(), nullptr);
  EXPECT_EQ(frame->record.storyLink->ParentStory, 0);
}

TEST_F(FrameStoryTest, OnlyTextFramesWithABlockGetAStory) {
  // No block has been added yet, so a proper text frame alone is not enough.
  EXPECT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 0);
  block({{u"aaaa", 0, 100, 5, 10, false}});
  // The block stays in place for the next two calls, so what refuses them is the frame's kind and
  // then the null frame.
  frame->record.itemKind = kVKPageItemFrame;
  EXPECT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 0);
  EXPECT_EQ(VKPDFBuildFrameStory(&context(), nullptr), 0);
}

TEST_F(FrameStoryTest, TheStoryHoldsTheTextEndedByAReturn) {
  // The length of 4 is passed because a string made from the bare literal would end at the NUL.
  // The build drops the NUL itself, which leaves "abc".
  block({{std::u16string(u"ab\0c", 4), 0, 100}, {u"de", 0, 112, 5, 10, false}});
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
  ASSERT_NE(story(), nullptr);
  const VKStoryRec &record = story()->record;
  EXPECT_EQ(storyText(), u"abc\rde\r");
  // The 6 units are "abc", a return and "de"; only textLengthWithEnd counts the return that ends
  // the story. The runs checked below also stop at 6.
  EXPECT_EQ(record.textLength, 6);
  EXPECT_EQ(record.textLengthWithEnd, 7);
  EXPECT_EQ(record.firstFrame, frame.get());
  // The link points straight at the record inside the story object, not at a copy of it.
  EXPECT_EQ(frame->record.storyLink->story, &record);
  EXPECT_EQ(frame->record.storyLink->textLength, 6);
  // Without attribute records one run of each kind covers the text.
  EXPECT_EQ(rangesOf(record.paragraphRuns.get()), (std::vector<Range>{{0, 6}}));
  EXPECT_EQ(rangesOf(record.characterRuns.get()), (std::vector<Range>{{0, 6}}));
  // With no attribute record there is nothing to generate a style from, so the run applies the
  // group's own "no style" entry.
  EXPECT_EQ(runAt(record.paragraphRuns.get(), 0).appliedStyle,
            noStyle(document.data()->paragraphStyleGroup));
  EXPECT_NE(record.segments.get(), nullptr);
}

TEST_F(FrameStoryTest, FrameBoundsComeFromTheBlock) {
  // Both passes build into the same frame, so the second also shows that a frame which already has
  // a story can be given another.
  for (const bool keepRightEdge : {false, true}) {
    VKPDFTextBlock *made = block({{u"aaaa", 10, 100, 5, 10, false}});
    if (keepRightEdge) made->flags |= kVKPDFBlockKeepRightEdge;
    // A copy taken before the build, so the expected values do not depend on anything the build
    // does to the block.
    const VKRect before = made->bounds;
    ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
    const VKRect &bounds = frame->record.geometricBounds;
    const double offset = context().reconstruction->verticalOffset;
    EXPECT_DOUBLE_EQ(bounds.right, before.right + (keepRightEdge ? 0 : 5 + 1.075));
    EXPECT_DOUBLE_EQ(bounds.left, before.left);
    EXPECT_DOUBLE_EQ(bounds.bottom, before.bottom + offset);
    // The build sets this offset. Were it 0, the check of the top below would pass without showing
    // that the frame is raised by it.
    EXPECT_GT(made->baselineOffset, 0);
    EXPECT_DOUBLE_EQ(bounds.top, before.top + offset - made->baselineOffset);
    VKPDFReleaseTextBlocks(&context());
  }
}

// A line whose runs the page views draw wider than the source's glyphs
// reach (a glyph standing for a whole word) widens the frame where the line
// ends until it fits, as far as the page goes; a line drawn narrower, one
// that fits beside a wider line, or a line of a paragraph of several lines
// (a wider frame would take words up from the next line) changes nothing.
TEST_F(FrameStoryTest, ALineDrawnWiderThanItsGlyphsWidensTheFrameWhereItEnds) {
  // One line of text and the growth expected on each side of the block's bounds. The allowance on
  // the right comes on top of the growth and is there even when the line does not overflow.
  struct Case {
    double startX;
    int32_t alignment;
    double overflow;
    double leftGrowth;
    double rightGrowth;
  };
  // The right limit of the growth. The line that starts at 560 is 20 wide and ends at 580, so only
  // 20 of its 30 points of overflow fit before 600.
  context().pageWidth = 600;
  const double allowance = 5 + 1.075;
  // Alignment 0 grows to the right, 2 to the left, and 1 by half on each side. The line at 10 with
  // alignment 2 gets 10 of its 30 points, as the page ends at 0. A negative overflow never narrows
  // the frame.
  for (const Case &test : {Case{100, 0, 30, 0, 30 + allowance}, Case{100, 2, 30, 30, allowance},
                           Case{100, 1, 30, 15, 15 + allowance}, Case{10, 2, 30, 10, allowance},
                           Case{560, 0, 30, 0, 20 + allowance}, Case{100, 0, -8, 0, allowance}}) {
    VKPDFTextBlock *made = block({{u"aaaa", test.startX, 100, 5, 10, true}});
    VKPDFTextLine &line = testLine(made, 0);
    // Overflow counts only for a line that is a paragraph by itself, so without this flag no case
    // here would grow.
    line.flags |= kVKPDFLineParagraphEnds;
    line.paragraph.alignment = test.alignment;
    line.overflow = test.overflow;
    const VKRect before = made->bounds;
    ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
    const VKRect &bounds = frame->record.geometricBounds;
    EXPECT_DOUBLE_EQ(bounds.left, before.left - test.leftGrowth) << test.startX << test.alignment;
    EXPECT_DOUBLE_EQ(bounds.right, before.right + test.rightGrowth)
        << test.startX << test.alignment;
    VKPDFReleaseTextBlocks(&context());
  }
  // A short line above a line 40 points wide: its overflow counts only past
  // that width, and only where each line is a paragraph.
  struct Pair {
    double overflow;
    bool paragraphs;
    double growth;
  };
  // The first line is 10 points wide. With 25 more it reaches 35, inside the 40 of the line below,
  // so nothing grows; with 35 more it reaches 45, so the frame grows by 5. In the last pair the
  // first line runs on into the second, and the same 35 has no effect.
  for (const Pair &test : {Pair{25, true, 0}, Pair{35, true, 5}, Pair{35, false, 0}}) {
    VKPDFTextBlock *made = block({{u"aa", 100, 100}, {u"aaaaaaaa", 100, 112}});
    testLine(made, 0).overflow = test.overflow;
    testLine(made, 1).flags |= kVKPDFLineParagraphEnds;
    if (test.paragraphs) testLine(made, 0).flags |= kVKPDFLineParagraphEnds;
    const VKRect before = made->bounds;
    ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
    EXPECT_DOUBLE_EQ(frame->record.geometricBounds.right, before.right + test.growth + allowance)
        << test.overflow << test.paragraphs;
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
  // At size 11 the offsets are 10.208, 13.75 and 8.25. An ascent above one is used as it is, and 0
  // counts as having none, which brings in the three quarters.
  for (const Case &test : {Case{0.928, 0.928 * 11}, Case{1.25, 1.25 * 11}, Case{0, 0.75 * 11}}) {
    ardix::testing::ObjectList objects;
    VKPDFPageObject &run = objects.add(kVKPDFObjectText, {90, 10, 102, 60});
    run.text.state.fontSize = 11;
    run.text.descriptorAscent = test.descriptorAscent;
    VKPDFTextBlock *made = block({{u"aaaa", 10, 100, 5, 10, false}});
    // The block's first run decides the ascent, so this link is what brings the font size and the
    // descriptor into the build.
    made->firstObject = &run;
    const double top = made->bounds.top + context().reconstruction->verticalOffset;
    ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
    EXPECT_NEAR(made->baselineOffset, test.offset, 1e-9) << test.descriptorAscent;
    EXPECT_NEAR(frame->record.geometricBounds.top, top - test.offset, 1e-9)
        << test.descriptorAscent;
    VKPDFReleaseTextBlocks(&context());
  }
  // An installed font, found by its PostScript name (the run's family name
  // is no PostScript name), gives its own ascent.
  const auto installed = ardix::platform::Font::WithPostScriptName("DejaVuSans", 11);
  // Leaves out only the part that needs the font; the descriptor cases above have run by then.
  if (!installed) GTEST_SKIP() << "DejaVu Sans is not installed";
  ardix::testing::ObjectList objects;
  VKPDFPageObject &run = objects.add(kVKPDFObjectText, {90, 10, 102, 60});
  run.text.state.fontSize = 11;
  // Would give an offset of 5.5 if it were used, so a match with the font's own ascender shows
  // that an installed font goes before the descriptor.
  run.text.descriptorAscent = 0.5;
  VKPDFSetFontName(&run.text.font.fontName, "DejaVu Sans");
  // Only this name is the PostScript name looked up above, so the search has to go on past
  // fontName to find the font.
  VKPDFSetFontName(&run.text.font.thirdName, "DejaVuSans");
  VKPDFTextBlock *made = block({{u"aaaa", 10, 100, 5, 10, false}});
  made->firstObject = &run;
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
  EXPECT_NEAR(made->baselineOffset, installed->ascender(), 1e-9);
}

// Style runs longer than the text are cut, runs after it and empty runs
// are skipped, and an index outside the list takes the first record.
TEST_F(FrameStoryTest, ParagraphRunsFollowTheStyleRuns) {
  // The story's text is "abc", a return and "defgh", 9 units in all, which is where the last run
  // has to stop.
  VKPDFTextBlock *made = block({{u"abc", 0, 100}, {u"defgh", 0, 112, 5, 10, false}});
  VKPDFReconstructionState &state = *context().reconstruction;
  state.paraAttributes = new VKData(sizeof(VKPDFParaAttributes), 2, 0, 0, true);
  auto *records = reinterpret_cast<VKPDFParaAttributes *>(state.paraAttributes->bytes());
  records[0].number = 1;
  records[0].paragraph.alignment = 2;
  records[1].number = 2;
  records[1].paragraph.leftIndent = 12;
  made->paraRuns = new VKData(sizeof(VKPDFParaStyleRun), 0, 8, 8, true);
  // Each run gives number, index, length and skipped units. The first covers 0 to 4 with the
  // second record. The next is empty and leaves nothing. Index 8 lies outside the two records, so
  // that run takes the first one, and its length of 100 is cut to end at 9. The last starts after
  // the text and is dropped.
  for (const VKPDFParaStyleRun run :
       {VKPDFParaStyleRun{2, 1, 4, 0}, VKPDFParaStyleRun{1, 0, 0, 0},
        VKPDFParaStyleRun{9, 8, 100, 0}, VKPDFParaStyleRun{1, 0, 3, 0}}) {
    *static_cast<VKPDFParaStyleRun *>(made->paraRuns->appendElements(1, false)) = run;
  }
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
  const VKArray *runs = story()->record.paragraphRuns.get();
  ASSERT_EQ(rangesOf(runs), (std::vector<Range>{{0, 4}, {4, 9}}));
  double value = 0;
  ASSERT_NE(VKGetAttribute(runAt(runs, 0).attributes.get(), kTextLeftIndentID, &value), nullptr);
  EXPECT_EQ(value, 12);
  ASSERT_NE(VKGetAttribute(runAt(runs, 1).attributes.get(), kTextJustificationID, &value), nullptr);
  EXPECT_EQ(value, 2);
  // Each record used gets a generated style, which its runs apply.
  const int32_t none = noStyle(document.data()->paragraphStyleGroup);
  // The build writes the ID of the generated style back into the record, so the record and the
  // runs made from it can be compared.
  EXPECT_NE(records[0].styleId, 0);
  EXPECT_NE(records[0].styleId, none);
  EXPECT_NE(records[1].styleId, records[0].styleId);
  EXPECT_EQ(runAt(runs, 0).appliedStyle, records[1].styleId);
  EXPECT_EQ(runAt(runs, 1).appliedStyle, records[0].styleId);
}

TEST_F(FrameStoryTest, CharacterRunsLeaveOutSkippedCharacters) {
  VKPDFTextBlock *made = block({{u"abc", 0, 100}, {u"defgh", 0, 112, 5, 10, false}});
  // Returns the new record's number, which counts from one; its index in the list is one less.
  ASSERT_EQ(VKPDFAppendCharAttributes(&context(), VKPDFCharAttributes{}), 1);
  made->charRuns = new VKData(sizeof(VKPDFCharStyleRun), 0, 8, 8, true);
  // The last field counts skipped characters, which are in the length but not in the story. So 3
  // less 1 gives the run 0 to 2, 2 less 2 gives no run at all, and 20 is cut to end at 9.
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
  // A dot leader becomes the two characters space and dot in the model's tab stop. The first stop
  // sets no leader and gets a leader count of 0.
  stops[1].leader = kVKPDFDotLeader;
  made->paraRuns = new VKData(sizeof(VKPDFParaStyleRun), 0, 8, 8, true);
  *static_cast<VKPDFParaStyleRun *>(made->paraRuns->appendElements(1, false)) = {1, 0, 6, 0};
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
  VKAttributeValue *value = VKGetAttribute(
      runAt(story()->record.paragraphRuns.get(), 0).attributes.get(), kTabList, nullptr);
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
  // The test made this list, so it lets go of it here, once the story has been checked, and leaves
  // no pointer to it in the record.
  VKReleaseAndNull(&record->paragraph.tabStops);
}

// Paragraph decisions feed the story: joined lines run on, paragraph ends
// stay returns, and the story ends with one.
TEST_F(FrameStoryTest, ParagraphsOfABlockBecomeTheStorysText) {
  // The third line starts 30 points further in and becomes a paragraph of its own, while the
  // second is joined to the first with a space.
  block({{u"aaaa bbbb", 0, 100}, {u"cccccc ddd", 0, 112}, {u"eeee", 30, 124, 5, 10, false}});
  VKPDFBuildParagraphs(&context());
  VKPDFDetectAlignment(&context());
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
  EXPECT_EQ(storyText(), u"aaaa bbbb cccccc ddd\reeee\r");
  // 20 units of joined text, a return and 4 more make 25. One run covers both paragraphs: a run
  // marks a stretch of equal attributes, not a single paragraph.
  EXPECT_EQ(rangesOf(story()->record.paragraphRuns.get()), (std::vector<Range>{{0, 25}}));
}

// Replaces the block's list without releasing an earlier one, so call it once for each new block.
// The fields of a run are number, index, length and skipped characters.
void appendCharRuns(VKPDFTextBlock *block, std::initializer_list<VKPDFCharStyleRun> runs) {
  block->charRuns = new VKData(sizeof(VKPDFCharStyleRun), 0, 8, 8, true);
  for (const VKPDFCharStyleRun &run : runs) {
    *static_cast<VKPDFCharStyleRun *>(block->charRuns->appendElements(1, false)) = run;
  }
}

// As above, for paragraph runs. Their lengths count the returns too: a line "aaa" followed by
// another line takes 4.
void appendParaRuns(VKPDFTextBlock *block, std::initializer_list<VKPDFParaStyleRun> runs) {
  block->paraRuns = new VKData(sizeof(VKPDFParaStyleRun), 0, 8, 8, true);
  for (const VKPDFParaStyleRun &run : runs) {
    *static_cast<VKPDFParaStyleRun *>(block->paraRuns->appendElements(1, false)) = run;
  }
}

// Character runs made from one record share one dictionary, in one story
// and across stories. Underlining one of them gives it a copy of its own:
// the other runs, and the dictionary later runs of the record take, stay
// without the underline.
TEST_F(FrameStoryTest, UnderliningARunLeavesTheRunsSharingItsDictionaryAlone) {
  for (const int32_t index : {0, 1}) {
    VKPDFCharAttributes record{};
    // The sizes must differ: records with equal values would share one dictionary, and the check
    // that the middle run has another one would fail.
    record.fontSize = index == 0 ? 10 : 14;
    record.horizontalScale = record.verticalScale = 1;
    ASSERT_EQ(VKPDFAppendCharAttributes(&context(), record), index + 1);
  }
  appendCharRuns(block({{u"aabbcc", 0, 100, 5, 10, false}}),
                 {{1, 0, 2, 0}, {2, 1, 2, 0}, {1, 0, 2, 0}});
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
  const VKArray *runs = story()->record.characterRuns.get();
  ASSERT_EQ(rangesOf(runs), (std::vector<Range>{{0, 2}, {2, 4}, {4, 6}}));
  // Sharing is checked by address, since two dictionaries with equal contents would not show it.
  // The third run keeps this one in use after the first run has been given its own.
  const VKBinaryDict *shared = runAt(runs, 0).attributes.get();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(runAt(runs, 2).attributes.get(), shared);
  EXPECT_NE(runAt(runs, 1).attributes.get(), shared);

  ardix::testing::ObjectList objects;
  const VKPDFPageObject &rule = objects.add(kVKPDFObjectPath, {111, 0, 112, 20});
  // The range 0 to 2 is exactly the first run, so no run needs to be split and the ranges checked
  // below stay as they were.
  VKPDFApplyTextDecoration(&context(), frame.get(), 0, 2, &rule, kVKPDFDecorationUnderline);
  const int32_t underline = attributeId(vkIDMLKind::kCharacterStyleRange, "Underline");
  ASSERT_EQ(rangesOf(runs), (std::vector<Range>{{0, 2}, {2, 4}, {4, 6}}));
  double value = 0;
  ASSERT_NE(VKGetAttribute(runAt(runs, 0).attributes.get(), underline, &value), nullptr);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(runAt(runs, 2).attributes.get(), shared);
  EXPECT_EQ(VKGetAttribute(shared, underline, nullptr), nullptr);
  // The finished story writes the underline from the run's own copy.
  const auto *segments =
      reinterpret_cast<const VKStorySegment *>(story()->record.segments->bytes());
  // Starts as false, so the test also fails when no segment opens a character run at 0. Segments
  // hold their own pointer to the dictionary, which has to follow the run to its new copy.
  bool written = false;
  for (int64_t index = 0; index < story()->record.segments->count(); ++index) {
    if (segments[index].type == kVKSegmentCharacterOpen && segments[index].run.start == 0)
      written = VKGetAttribute(segments[index].run.attributes, underline, nullptr) != nullptr;
  }
  EXPECT_TRUE(written);

  // A later story's run of the record takes the dictionary without it.
  VKPDFReleaseTextBlocks(&context());
  appendCharRuns(block({{u"dd", 0, 100, 5, 10, false}}), {{1, 0, 2, 0}});
  VKRef<VKPageItem> second = newFrame();
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), second.get()), 1);
  EXPECT_EQ(runAt(storyOf(second.get())->record.characterRuns.get(), 0).attributes.get(), shared);
}

// Records met by the hundred, as in a long document, each keep the one
// dictionary made for them: a later story's runs, in another order, take the
// dictionaries of the first.
TEST_F(FrameStoryTest, ManyRecordsKeepTheirDictionariesAcrossStories) {
  constexpr int32_t kRecords = 150;
  for (int32_t index = 0; index < kRecords; ++index) {
    VKPDFCharAttributes record{};
    // Sizes from 6 to 43.25 in steps of a quarter, which binary fractions hold exactly, so no two
    // records are equal and none may share a dictionary.
    record.fontSize = 6 + 0.25 * index;
    record.horizontalScale = record.verticalScale = 1;
    ASSERT_EQ(VKPDFAppendCharAttributes(&context(), record), index + 1);
  }
  // Gives every unit of the text a run and a record of its own. Reversed, the first unit takes
  // record 150 and the last takes record 1.
  auto runsOf = [](VKPDFTextBlock *target, bool reversed) {
    target->charRuns = new VKData(sizeof(VKPDFCharStyleRun), 0, 8, 8, true);
    for (int32_t step = 0; step < kRecords; ++step) {
      const int32_t index = reversed ? kRecords - 1 - step : step;
      *static_cast<VKPDFCharStyleRun *>(target->charRuns->appendElements(1, false)) =
          VKPDFCharStyleRun{index + 1, index, 1, 0};
    }
  };
  const std::u16string text(kRecords, u'a');
  runsOf(block({{text, 0, 100, 5, 10, false}}), false);
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
  const VKArray *firstRuns = story()->record.characterRuns.get();
  ASSERT_EQ(firstRuns->count(), kRecords);
  std::vector<const VKBinaryDict *> made;
  for (int32_t index = 0; index < kRecords; ++index) {
    made.push_back(runAt(firstRuns, index).attributes.get());
    ASSERT_NE(made.back(), nullptr);
  }
  // A set drops repeated pointers, so equal sizes mean that no dictionary was used for two
  // records.
  EXPECT_EQ(std::set<const VKBinaryDict *>(made.begin(), made.end()).size(), made.size());

  VKPDFReleaseTextBlocks(&context());
  runsOf(block({{text, 0, 100, 5, 10, false}}), true);
  VKRef<VKPageItem> second = newFrame();
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), second.get()), 1);
  const VKArray *laterRuns = storyOf(second.get())->record.characterRuns.get();
  ASSERT_EQ(laterRuns->count(), kRecords);
  for (int32_t step = 0; step < kRecords; ++step) {
    // The first run of the later story uses the last record, so it must have the dictionary at
    // made[149], and so on down to made[0].
    EXPECT_EQ(runAt(laterRuns, step).attributes.get(), made[kRecords - 1 - step]) << step;
  }
}

// A rule below goes to its paragraph's own copy of a shared dictionary, and
// the story's segments of that paragraph, and only those, point at it and
// carry its properties.
TEST_F(FrameStoryTest, ARuleBelowChangesOnlyItsParagraph) {
  // A reader sets the document's text defaults before it builds stories;
  // otherwise the first paragraph would be filled before they were set.
  VKInitDefaultTextAttribs(document.data());
  VKPDFReconstructionState &state = *context().reconstruction;
  state.paraAttributes = new VKData(sizeof(VKPDFParaAttributes), 1, 0, 0, true);
  auto *record = reinterpret_cast<VKPDFParaAttributes *>(state.paraAttributes->bytes());
  record->number = 1;
  record->paragraph.leftIndent = 12;
  // Two runs are given on purpose, though both name the same record: each paragraph gets a run,
  // and both runs start with one dictionary. The second length of 4 is cut to 3, as the text ends
  // at 7.
  appendParaRuns(block({{u"aaa", 0, 100}, {u"bbb", 0, 112, 5, 10, false}}),
                 {{1, 0, 4, 0}, {1, 0, 4, 0}});
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
  const VKArray *runs = story()->record.paragraphRuns.get();
  ASSERT_EQ(rangesOf(runs), (std::vector<Range>{{0, 4}, {4, 7}}));
  const VKBinaryDict *shared = runAt(runs, 0).attributes.get();
  ASSERT_EQ(runAt(runs, 1).attributes.get(), shared);

  ardix::testing::ObjectList objects;
  VKPDFPageObject &rule = objects.add(kVKPDFObjectPath, {104, 0, 105, 20});
  rule.paint.flags = kVKPDFPaintStroke;
  rule.lineWidth = 0.5;
  VKPDFTextLine line{};
  // Unit 5 lies in the second paragraph, which covers 4 to 7. This offset is what ties the rule to
  // that paragraph.
  line.textOffset = 5;
  line.penX = 20;
  line.startY = 100;
  ASSERT_EQ(VKPDFApplyRuleBelow(&context(), frame.get(), &line, &rule), 1);
  const int32_t ruleBelow = attributeId(vkIDMLKind::kParagraphStyleRange, "RuleBelow");
  const VKBinaryDict *own = runAt(runs, 1).attributes.get();
  ASSERT_NE(own, shared);
  EXPECT_NE(VKGetAttribute(own, ruleBelow, nullptr), nullptr);
  EXPECT_EQ(VKGetAttribute(shared, ruleBelow, nullptr), nullptr);
  EXPECT_EQ(runAt(runs, 0).attributes.get(), shared);
  double indent = 0;
  // The paragraph's own dictionary is a full copy, so the indent from the record is still there
  // beside the new rule.
  ASSERT_NE(VKGetAttribute(own, kTextLeftIndentID, &indent), nullptr);
  EXPECT_EQ(indent, 12);
  const auto *segments =
      reinterpret_cast<const VKStorySegment *>(story()->record.segments->bytes());
  // Counts the segments looked at. Two paragraphs with an open and a close each make 4, so the
  // checks in the loop cannot pass by finding nothing.
  int32_t seen = 0;
  for (int64_t index = 0; index < story()->record.segments->count(); ++index) {
    const VKStorySegment &segment = segments[index];
    if (segment.type != kVKSegmentParagraphOpen && segment.type != kVKSegmentParagraphClose)
      continue;
    ++seen;
    EXPECT_EQ(segment.run.attributes, segment.run.start < 4 ? shared : own) << segment.run.start;
    // The rule's type and colour are written as child elements.
    if (segment.type == kVKSegmentParagraphOpen) {
      EXPECT_EQ((segment.flags & kVKSegmentHasProperties) != 0, segment.run.start >= 4)
          << segment.run.start;
    }
  }
  EXPECT_EQ(seen, 4);
}

// A record whose values change after a run was made from it gives later
// runs a dictionary of the new values; the earlier run keeps its own.
TEST_F(FrameStoryTest, ARecordChangedSinceItsLastRunGetsANewDictionary) {
  VKPDFReconstructionState &state = *context().reconstruction;
  state.paraAttributes = new VKData(sizeof(VKPDFParaAttributes), 1, 0, 0, true);
  auto *record = reinterpret_cast<VKPDFParaAttributes *>(state.paraAttributes->bytes());
  record->number = 1;
  record->paragraph.leftIndent = 12;
  appendParaRuns(block({{u"aaa", 0, 100, 5, 10, false}}), {{1, 0, 4, 0}});
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), frame.get()), 1);
  // The first story stays in the document and keeps this dictionary alive, so its address cannot
  // be reused and the comparison of pointers below means something.
  const VKBinaryDict *first = runAt(story()->record.paragraphRuns.get(), 0).attributes.get();

  // Changed in place: number and index stay the same, so only the values can tell the build that
  // the kept dictionary no longer fits.
  record->paragraph.leftIndent = 30;
  VKPDFReleaseTextBlocks(&context());
  appendParaRuns(block({{u"bbb", 0, 100, 5, 10, false}}), {{1, 0, 4, 0}});
  VKRef<VKPageItem> second = newFrame();
  ASSERT_EQ(VKPDFBuildFrameStory(&context(), second.get()), 1);
  const VKBinaryDict *later =
      runAt(storyOf(second.get())->record.paragraphRuns.get(), 0).attributes.get();
  ASSERT_NE(later, first);
  double indent = 0;
  ASSERT_NE(VKGetAttribute(later, kTextLeftIndentID, &indent), nullptr);
  EXPECT_EQ(indent, 30);
  // The new values must go into a new dictionary; writing them into the kept one would also change
  // the indent of the first story.
  ASSERT_NE(VKGetAttribute(first, kTextLeftIndentID, &indent), nullptr);
  EXPECT_EQ(indent, 12);
}

}  // namespace
