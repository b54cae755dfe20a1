/*
 * Builds small stories in memory, writes their special characters into display text and compares
 * the result, character by character, with the recorded positions. The first tests put units and
 * hand-made model records into a text frame, build the text and then read the entries and
 * page-number markers left behind. One test runs the whole view builder over two chained frames,
 * so that a list number is inserted ahead of a page number. The last two set the bookkeeping by
 * hand and call the shift and cut functions directly, so their positions need not match the
 * story's text.
 */
#include "views/display/DVStoryMarkers.h"

#include <gtest/gtest.h>

#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"
#include "views/DVTextView.h"
#include "views/VKViewBuilder.h"
#include "views/display/VKDisplayText.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using view_test::Document;

// Each test gets its own document with one spread. The page items and stories belong to that
// document, so the raw pointers held here are of use only until TearDown releases it.
class StoryMarkers : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = new Document();
    spread_ = document_->addSpread();
  }
  void TearDown() override { document_->release(); }

  // Appends the closing paragraph mark itself, so expected texts end in a return that the units
  // passed in don't show. The data size is in bytes, two for each UTF-16 unit. Each call adds a
  // new frame and points frame_ at it, so a test that needs an earlier frame must save the pointer
  // first.
  VKStory *addStory(const std::u16string &units, int32_t pageNumber = 1) {
    frame_ = document_->addRect(spread_, 10, 10, 200, 100);
    frame_->record.itemKind = kVKPageItemTextFrame;
    frame_->record.pageNumber = pageNumber;
    std::u16string text = units + u"\r";
    auto *data = new VKData(text.data(), static_cast<int64_t>(text.size() * 2));
    return VKAddFrameStory(document_->dataRec, frame_, data);
  }
  // Runs the build again at every call, so a test can change the records between calls and see the
  // effect. A null result becomes an empty string, which then fails the comparison instead of
  // crashing.
  std::u16string built(VKStory *story) {
    auto text = VKBuildStoryRunsText(document_, &story->record);
    return text ? text->string() : std::u16string();
  }
  // Takes over the caller's reference to attributes, so the caller must not release it. The run
  // array is made on first use, and the run's own reference is dropped once the array holds it.
  static void addCharacterRun(VKStory *story, int32_t start, int32_t end, VKBinaryDict *attributes,
                              int32_t lastValue = 0) {
    auto &runs = story->record.characterRuns;
    if (!runs) runs = VKRef<VKArray>::adopt(new VKArray());
    auto *run = new VKAttributesRun();
    run->record.start = start;
    run->record.end = end;
    run->record.attributes = VKRef<VKBinaryDict>::adopt(attributes);
    run->record.lastValue = lastValue;
    runs->addObject(run);
    run->release();
  }

  Document *document_ = nullptr;
  VKSpread *spread_ = nullptr;
  VKPageItem *frame_ = nullptr;
};

TEST_F(StoryMarkers, AnchoredGroupTablesAndFootnotesLeaveMarkers) {
  // Story positions are 1 for the group, 3 for the table, 5 for the footnote and 7 for the table
  // end. The group writes three markers for its one character, so everything after it stands two
  // further on in the display text: the footnote goes from 5 to 7 and the table end from 7 to 9.
  VKStory *story = addStory(u"a\uEF12b\uEF16c\uEF13d\uEF17");
  // A group of three items anchored at 1.
  auto group = VKRef<VKArray>::adopt(new VKArray());
  for (int i = 0; i < 3; ++i) document_->addRect(spread_, 0, 0, 5, 5, group.get());
  auto *anchor = new VKAnchorBox();
  anchor->record.anchorID = 1;
  anchor->record.item = VKRef<VKObject>::retain(group.get());
  story->record.inlineBoxes = VKRef<VKArray>::adopt(new VKArray());
  story->record.inlineBoxes->addObject(anchor);
  anchor->release();
  // A footnote at 5, not numbered yet.
  auto *footnote = new VKFootnote();
  footnote->record.anchorPosition = 5;
  story->record.footnotes = VKRef<VKArray>::adopt(new VKArray());
  story->record.footnotes->addObject(footnote);
  footnote->release();
  // The first table has no cells: no table markers at all.
  auto *table = new VKTable();
  table->record.anchorPosition = 3;
  story->record.tables = VKRef<VKArray>::adopt(new VKArray());
  story->record.tables->addObject(table);
  table->release();

  // The table character keeps its place as U+FEFF although no table marker is written, so the
  // characters behind it are not moved by it.
  EXPECT_EQ(built(story), u"a\uEF12\uEF12\uEF12b\uFEFFc\uEF13d\uEF17\r");
  // Asked for without making it, so a non-null result shows that the build itself created the
  // bookkeeping.
  DVStoryMarkers *markers = DVMarkersOf(document_, &story->record, false);
  ASSERT_NE(markers, nullptr);
  ASSERT_EQ(markers->entries.size(), 4u);
  EXPECT_EQ(markers->entries[0].kind, kDVSpecialAnchoredGroup);
  EXPECT_EQ(markers->entries[0].displayPosition, 1) << "three markers under the first's position";
  EXPECT_EQ(markers->entries[1].displayPosition, -1) << "no marker for a table list without cells";
  EXPECT_EQ(markers->entries[2].kind, kDVSpecialFootnote);
  EXPECT_EQ(markers->entries[2].displayPosition, 7);
  EXPECT_EQ(footnote->record.number, 1) << "an unnumbered footnote takes its index + 1";
  EXPECT_EQ(markers->entries[3].kind, kDVSpecialTablePlaceholder);
  EXPECT_EQ(markers->entries[3].displayPosition, 9);
}

TEST_F(StoryMarkers, PageNumbersFollowTheFrameAndTheRun) {
  struct Case {
    int32_t page;
    int32_t type;  // 0: none, 1 previous, 2 next
    int32_t lastValue;
    std::u16string expected;
  };
  // The page count bounds the "next" cases and is the number expected for the last case. "Next" on
  // page 5 of 5 stays at 5, and "previous" on page 1 stays at 1, while page 4 gives 3 and page 2
  // gives 3. A frame with page 0 gives the text <?>. With the last value 0x10, a frame on page 2
  // shows 5.
  document_->dataRec->pageCount = 5;
  for (const Case &c :
       {Case{0, 0, 0, u"<?>"}, Case{3, 0, 0, u"3"}, Case{1, 1, 0, u"1"}, Case{4, 1, 0, u"3"},
        Case{5, 2, 0, u"5"}, Case{2, 2, 0, u"3"}, Case{2, 0, 0x10, u"5"}}) {
    // The hex escape ends at q because q is no hex digit. A digit or a letter from a to f in its
    // place would be read as part of the character code.
    VKStory *story = addStory(u"p\x18q", c.page);
    auto *attributes = new VKBinaryDict();
    // Type 0 leaves the attribute out instead of storing a zero, so those cases cover a run
    // without it.
    if (c.type != 0) Document::setNumber(attributes, 6921, c.type, false);
    addCharacterRun(story, 0, 4, attributes, c.lastValue);
    EXPECT_EQ(built(story), u"p" + c.expected + u"q\r") << "page " << c.page << " type " << c.type;
    // The text is recorded for the per-page rewrite at its display range.
    VKData *list = story->record.pageNumberMarkers.get();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    const auto &marker = *reinterpret_cast<const VKPageNumberMarker *>(list->bytes());
    EXPECT_EQ(marker.kind, kVKCurrentPageNumberMarker);
    EXPECT_EQ(marker.start, 1);
    // The end is exclusive and follows the length of the text written: <?> is recorded as 1 to 4,
    // a single digit as 1 to 2.
    EXPECT_EQ(marker.end, 1 + static_cast<int32_t>(c.expected.size()));
  }
}

TEST_F(StoryMarkers, SectionMarkersShowTheSectionOfTheFramePage) {
  VKStory *story = addStory(u"\x19: \x18", 2);
  VKSectionRec section;
  section.Marker = VKRef<VKString>::adopt(new VKString("Appendix"));
  VKPageItem *page = frame_->record.page;
  ASSERT_NE(page, nullptr);
  // The page is given the address of a local record, and the document outlives this function's
  // locals until TearDown. The pointer is therefore cleared again at the end of the test.
  page->record.section = &section;
  // Only the first ten characters are compared: eight of the section text, then the colon and the
  // space. The page number starts right behind them, at 10.
  EXPECT_EQ(built(story).substr(0, 10), u"Appendix: ");
  VKData *list = story->record.pageNumberMarkers.get();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 2);
  const auto *markers = reinterpret_cast<const VKPageNumberMarker *>(list->bytes());
  EXPECT_EQ(markers[0].kind, kVKSectionMarkerKind);
  EXPECT_EQ(markers[0].start, 0);
  EXPECT_EQ(markers[0].end, 8);
  EXPECT_EQ(markers[1].kind, kVKCurrentPageNumberMarker);
  EXPECT_EQ(markers[1].start, 10);
  page->record.section = nullptr;
}

TEST_F(StoryMarkers, PageNumberInALaterFrameFollowsInsertedNumbers) {
  // "One" numbered in the first frame, a page number in the second.
  VKStory *story = addStory(u"One\r\x18", 1);
  VKPageItem *first = frame_;
  VKPageItem *second = document_->addRect(spread_, 10, 200, 200, 100);
  second->record.itemKind = kVKPageItemTextFrame;
  second->record.pageNumber = 5;
  story->record.frameChain = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  story->record.firstChainID = first->record.Self;
  // The chain is keyed by each frame's Self, and each link names the next frame's Self. A next
  // value of 0 ends the chain.
  for (VKPageItem *frame : {first, second}) {
    auto *chain = new VKTextChain();
    chain->record.Self = frame->record.Self;
    chain->record.pageItem = VKRef<VKPageItem>::retain(frame);
    chain->record.NextTextFrame = frame == first ? second->record.Self : 0;
    story->record.frameChain->setObjectForKey(chain, frame->record.Self, kVKValueTypeObject, 0);
    chain->release();
  }
  first->record.storyLink->textLength = 4;
  // Both frames must refer to the same story, or the second would not show its share of the text.
  second->record.storyLink->story = first->record.storyLink->story;
  second->record.storyLink->ParentStory = first->record.storyLink->ParentStory;
  second->record.storyLink->textStart = 4;
  second->record.storyLink->textLength = 2;
  auto *list = new VKBinaryDict();
  Document::setNumber(list, kListType, 2, false);
  Document::setNumber(list, kNumberingFormat, 107 * 1000 + 639, false);
  Document::setNumber(list, kNumberingStartAt, 1, false);
  auto *expression = new VKAttribute();
  expression->attributeValue.attributeId = kNumberingExpression;
  expression->attributeValue.type = kVKAttributeTypeString;
  expression->attributeValue.value.object = new VKString("^#.^t");
  list->setObjectForKey(expression, kNumberingExpression, kVKValueTypeObject, 0);
  expression->release();
  story->record.paragraphRuns = VKRef<VKArray>::adopt(new VKArray());
  auto *run = new VKAttributesRun();
  // The run ends with the first paragraph, so only "One" gets a list number and the page number's
  // paragraph stays without one.
  run->record.end = 4;
  run->record.attributes = VKRef<VKBinaryDict>::adopt(list);
  story->record.paragraphRuns->addObject(run);
  run->release();

  VKRef<DVDocumentView> views = VKRef<DVDocumentView>::adopt(
      VKBuildDocumentViews(document_, document_->dataRec->spreads, false));
  auto one = VKSlotDisplayText(&first->record.storyLink.get());
  auto two = VKSlotDisplayText(&second->record.storyLink.get());
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->string(), u"1.\tOne\r");
  EXPECT_EQ(two->string(), u"5\r");
  const auto &marker =
      *reinterpret_cast<const VKPageNumberMarker *>(story->record.pageNumberMarkers->bytes());
  // The number, its period and the tab add three characters before the marker, which moves it from
  // 4 to 7.
  EXPECT_EQ(marker.start, 7) << "moved by the inserted number";
  // The second frame drawn on page 12 shows 12 in its own share of the text.
  auto *view = static_cast<DVTextView *>(second->drawCache().textView);
  ASSERT_NE(view, nullptr);
  view->setPageNum(12);
  EXPECT_EQ(view->layoutManager()->textStorage().string(), u"12\r");
  // The marker refers to the story's own list, so this reads the value after the page change. The
  // rewrite from 5 to 12 made the text one character longer, and the end went from 8 to 9 in
  // place.
  EXPECT_EQ(marker.end, 9);
}

TEST_F(StoryMarkers, StoryWithoutFrameShowsNoPageNumber) {
  VKStory *story = addStory(u"\x18\x19");
  // Without a frame the page number has no page to take, which differs from a frame with page 0:
  // nothing is written, and U+FEFF holds the place instead of <?>.
  story->record.firstFrame = nullptr;
  EXPECT_EQ(built(story), u"\uFEFF\uFEFF\r");
}

TEST_F(StoryMarkers, IndexMarkersTakeAPlaceAndNameTheirTopicInAStoryWithoutFrame) {
  // An index marker (U+EF11 with its page reference) writes nothing, so it
  // shows as U+FEFF, and its entry's display position is one past it.
  VKStory *story = addStory(u"\uEF11\x19");
  auto reference = VKRef<VKTextIndexAnchor>::adopt(new VKTextIndexAnchor());
  reference->record.anchorPosition = 0;
  reference->record.topic = 42;
  story->record.pageReferences = VKRef<VKArray>::adopt(new VKArray());
  story->record.pageReferences->addObject(reference.get());
  const std::u16string framed = built(story);
  EXPECT_EQ(framed.substr(0, 1), u"\uFEFF");
  const DVStoryMarkers *markers = DVMarkersOf(document_, &story->record, false);
  ASSERT_NE(markers, nullptr);
  ASSERT_FALSE(markers->entries.empty());
  EXPECT_EQ(markers->entries[0].kind, kDVSpecialPageReference);
  EXPECT_EQ(markers->entries[0].displayPosition, 1);

  // Without a frame, the section marker at the story position that entry's
  // display position names shows the text of the reference's topic, found
  // among the sub-topics of the document's index.
  auto text = VKRef<VKTopicStr>::adopt(new VKTopicStr());
  text->record.Name = VKRef<VKString>::adopt(new VKString("Tulips"));
  auto inner = VKRef<VKTopic>::adopt(new VKTopic());
  inner->record.Self = 42;
  inner->record.texts = VKRef<VKArray>::adopt(new VKArray());
  inner->record.texts->addObject(text.get());
  auto outer = VKRef<VKTopic>::adopt(new VKTopic());
  outer->record.Self = 7;
  outer->record.subTopics = VKRef<VKArray>::adopt(new VKArray());
  outer->record.subTopics->addObject(inner.get());
  auto index = VKRef<VKTopicIndex>::adopt(new VKTopicIndex());
  index->record.topics = VKRef<VKArray>::adopt(new VKArray());
  index->record.topics->addObject(outer.get());
  // Dropping the first frame switches the section character from the page's section to the index
  // topic.
  story->record.firstFrame = nullptr;
  EXPECT_EQ(built(story), u"\uFEFF\uFEFF\r") << "no index: the section marker writes nothing";
  document_->dataRec->indexTopics = new VKBinaryDict(1, 1);
  document_->dataRec->indexTopics->setObjectForKey(index.get(), 1, 0, 0);
  EXPECT_EQ(built(story), u"\uFEFFTulips\r");
  // Neither the outer topic 7 nor the inner topic 42 matches 43, so the section character falls
  // back to U+FEFF.
  reference->record.topic = 43;
  EXPECT_EQ(built(story), u"\uFEFF\uFEFF\r") << "a topic the index lacks gives no text";
}

TEST_F(StoryMarkers, ShiftMovesEntriesMapAndPageNumberMarkers) {
  VKStory *story = addStory(u"0123456789012345678901234567890");
  DVStoryMarkers *markers = DVMarkersOf(document_, &story->record, true);
  // The values follow the field order of the struct: the second is the kind and the last the
  // display position. The entries stand at the insertion point, just before it, and without a
  // marker.
  markers->entries = {DVSpecialCharacter{0, 1, 0, 0, 0, 0, 10},
                      DVSpecialCharacter{0, 1, 0, 0, 0, 0, 9},
                      DVSpecialCharacter{0, 3, 0, 0, 0, 0, -1}};
  // Two frames, [0, 20) and [20, 30).
  markers->displayPositions = {0, 10, 20, 30};
  story->record.pageNumberMarkers =
      VKRef<VKData>::adopt(new VKData(sizeof(VKPageNumberMarker), 1, 0, 4, true));
  auto *marker = reinterpret_cast<VKPageNumberMarker *>(story->record.pageNumberMarkers->bytes());
  marker->start = 12;
  marker->end = 14;

  // An entry exactly at 10 moves to 15, but a map position of 10 stays, since the map moves only
  // what lies after the insertion point. This keeps a story position that begins there in front of
  // the inserted characters.
  DVShiftStoryPositions(document_, &story->record, 10, 5);
  EXPECT_EQ(markers->entries[0].displayPosition, 15);
  EXPECT_EQ(markers->entries[1].displayPosition, 9);
  EXPECT_EQ(markers->entries[2].displayPosition, -1);
  EXPECT_EQ(markers->displayPositions, (std::vector<int32_t>{0, 10, 25, 35}))
      << "frame 1 length 25, frame 2 at 25";
  EXPECT_EQ(marker->start, 17);
  EXPECT_EQ(marker->end, 19);

  // A deletion of two at 24 pulls what lay in it back to 24.
  DVShiftStoryPositions(document_, &story->record, 24, -2);
  // The deletion covers 24 and 25, so 25 falls back to 24, while 35 lies behind it and loses the
  // full two.
  EXPECT_EQ(markers->displayPositions, (std::vector<int32_t>{0, 10, 24, 33}));
  DVShiftStoryPositions(document_, &story->record, 0, 0);
  DVShiftStoryPositions(nullptr, &story->record, 0, 3);
  EXPECT_EQ(markers->displayPositions, (std::vector<int32_t>{0, 10, 24, 33}))
      << "no change for 0 or no document";
}

// Cutting many ranges at once moves every entry, map position and page
// number marker where shifting for each range from the last would.
TEST_F(StoryMarkers, CutMovesPositionsAsShiftsFromTheLastRange) {
  VKStory *story = addStory(u"x");
  DVStoryMarkers *markers = DVMarkersOf(document_, &story->record, true);
  // The fixed seed makes every run try the same sequences, so the trial number in a failure
  // message is enough to find the case again.
  uint32_t state = 99;
  auto next = [&](uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return static_cast<int32_t>((state >> 16) % bound);
  };
  struct State {
    std::vector<int32_t> entries, map, starts, ends;
    bool operator==(const State &) const = default;
  };
  // Replaces all three kinds of positions, including the marker list itself. A pointer into the
  // old list must not be kept across this call, which is why the reading function fetches the
  // bytes anew.
  auto set = [&](const State &values) {
    markers->entries.clear();
    for (int32_t position : values.entries)
      markers->entries.push_back(DVSpecialCharacter{0, 1, 0, 0, 0, 0, position});
    markers->displayPositions = values.map;
    story->record.pageNumberMarkers = VKRef<VKData>::adopt(new VKData(
        sizeof(VKPageNumberMarker), static_cast<int64_t>(values.starts.size()), 0, 4, true));
    auto *list = reinterpret_cast<VKPageNumberMarker *>(story->record.pageNumberMarkers->bytes());
    for (size_t index = 0; index < values.starts.size(); ++index) {
      list[index].start = values.starts[index];
      list[index].end = values.ends[index];
    }
  };
  auto get = [&] {
    State values;
    for (const DVSpecialCharacter &entry : markers->entries)
      values.entries.push_back(entry.displayPosition);
    values.map = markers->displayPositions;
    const auto *list =
        reinterpret_cast<const VKPageNumberMarker *>(story->record.pageNumberMarkers->bytes());
    for (int64_t index = 0; index < story->record.pageNumberMarkers->count(); ++index) {
      values.starts.push_back(list[index].start);
      values.ends.push_back(list[index].end);
    }
    return values;
  };
  for (int trial = 0; trial < 100; ++trial) {
    State start;
    // Values run from -2 to 87, which takes in -1 for an entry without a marker and positions
    // behind the last map position.
    for (int index = 0; index < 12; ++index) start.entries.push_back(next(90) - 2);
    // Steps of 0, 1 or 2 give a map that never falls but may repeat a position, as when several
    // story positions share one display position.
    for (int32_t position = 0; position < 80; position += next(3)) start.map.push_back(position);
    for (int index = 0; index < 6; ++index) {
      start.starts.push_back(next(80));
      start.ends.push_back(start.starts.back() + next(6));
    }
    // Ranges in order, apart or touching, from the text's start on.
    std::vector<ardix::platform::TextRange> ranges;
    // The gap between ranges may be 0, so some touch. A range of three at 2 followed by a gap of 0
    // puts the next at 5.
    for (size_t at = static_cast<size_t>(next(3)); at < 80; at += static_cast<size_t>(next(5))) {
      const auto length = static_cast<size_t>(1 + next(6));
      ranges.push_back({at, length});
      at += length;
    }
    set(start);
    // Range locations count in the uncut text, so going from the last to the first leaves the
    // earlier ones valid. With ranges of three at 2 and one at 7, position 9 first becomes 8, then
    // 5.
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range)
      DVShiftStoryPositions(document_, &story->record, static_cast<int32_t>(range->location),
                            -static_cast<int32_t>(range->length));
    const State expected = get();
    set(start);
    DVCutStoryPositions(document_, &story->record, ranges);
    ASSERT_TRUE(get() == expected) << "trial " << trial;
  }
}

}  // namespace
