#include "engine/model/text/VKStoryFinishing.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStorySupport.h"

namespace {

using Range = std::pair<int32_t, int32_t>;

void addRun(VKStory *story, VKRef<VKArray> *runs, int32_t start, int32_t end) {
  if (!*runs) *runs = VKRef<VKArray>::adopt(new VKArray());
  auto *run = new VKAttributesRun();
  run->record.start = start;
  run->record.end = end;
  (*runs)->addObject(run);
  run->release();
  (void)story;
}

// A story of the given paragraphs (each ending with a return but the last,
// which gets the closing return), one paragraph and one character run per
// paragraph.
VKRef<VKStory> makeStory(const std::vector<std::u16string> &paragraphs) {
  auto story = VKRef<VKStory>::adopt(new VKStory());
  story->record.Self = 700;
  int32_t position = 0;
  for (size_t index = 0; index < paragraphs.size(); ++index) {
    std::u16string text = paragraphs[index];
    if (index + 1 < paragraphs.size()) text += u'\r';
    VKAppendStoryText(story.get(), text.data(), static_cast<int32_t>(text.size()));
    const int32_t end =
        position + static_cast<int32_t>(text.size()) + (index + 1 == paragraphs.size() ? 1 : 0);
    addRun(story.get(), &story->record.paragraphRuns, position, end);
    addRun(story.get(), &story->record.characterRuns, position, end);
    position = end;
  }
  VKCloseStoryText(story.get());
  return story;
}

struct Document {
  VKDocumentDataRec rec;
  ~Document() { VKReleaseAndNull(&rec.hyperlinkSources); }
  void addSource(VKStory *story, int32_t start, int32_t end) {
    if (rec.hyperlinkSources == nullptr) rec.hyperlinkSources = new VKArray();
    auto *source = new VKHyperlinkSource();
    source->record.sourceStory = story->record.Self;
    source->record.start = start;
    source->record.end = end;
    const auto index = static_cast<int32_t>(rec.hyperlinkSources->count());
    rec.hyperlinkSources->addObject(source);
    source->release();
    if (!story->record.hyperlinkSourceRanges) {
      story->record.hyperlinkSourceRanges =
          VKRef<VKData>::adopt(new VKData(sizeof(int32_t), 0, 8, 8, false));
    }
    *static_cast<int32_t *>(story->record.hyperlinkSourceRanges->appendElements(1, false)) = index;
  }
};

const VKStorySegment *segmentsOf(const VKData *list) {
  return reinterpret_cast<const VKStorySegment *>(list->bytes());
}

std::vector<int32_t> typesOf(const VKData *list) {
  std::vector<int32_t> types;
  for (int64_t index = 0; index < list->count(); ++index)
    types.push_back(segmentsOf(list)[index].type);
  return types;
}

std::vector<Range> textRangesOf(const VKData *list) {
  std::vector<Range> ranges;
  for (int64_t index = 0; index < list->count(); ++index) {
    const VKStorySegment &segment = segmentsOf(list)[index];
    if (segment.type == kVKSegmentText) ranges.emplace_back(segment.run.start, segment.run.end);
  }
  return ranges;
}

TEST(StoryFinishing, ClampsTextRanges) {
  struct Case {
    int32_t start, end, limit, wantStart, wantEnd;
  } cases[] = {{5, 3, 4, 4, 4}, {2, 9, 4, 2, 4}, {3, 1, 10, 3, 3}};
  for (const Case &c : cases) {
    int32_t start = c.start, end = c.end;
    VKClampTextRange(&start, &end, c.limit);
    EXPECT_EQ(Range(start, end), Range(c.wantStart, c.wantEnd));
  }
}

TEST(StoryFinishing, PlainStoryLeavesTheClosingReturnOut) {
  Document document;
  VKRef<VKStory> story = makeStory({u"Hello"});
  VKFinishStory(&document.rec, story.get());
  const VKData *list = story->record.segments.get();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(typesOf(list), (std::vector<int32_t>{1, 3, 5, 4, 2}));
  for (int64_t index = 0; index < list->count(); ++index) {
    EXPECT_EQ(Range(segmentsOf(list)[index].run.start, segmentsOf(list)[index].run.end),
              Range(0, 5));
  }
}

TEST(StoryFinishing, HyperlinkInsideOneTextPieceIsWrappedInPlace) {
  Document document;
  VKRef<VKStory> story = makeStory({u"Hello"});
  document.addSource(story.get(), 2, 4);
  VKFinishStory(&document.rec, story.get());
  const VKData *list = story->record.segments.get();
  EXPECT_EQ(typesOf(list), (std::vector<int32_t>{1, 3, 5, 6, 5, 7, 5, 4, 2}));
  EXPECT_EQ(textRangesOf(list), (std::vector<Range>{{0, 2}, {2, 4}, {4, 5}}));
  EXPECT_FALSE(segmentsOf(list)[0].flags & kVKSegmentHyperlinkCrossing);
  EXPECT_EQ(segmentsOf(list)[3].hyperlinkSource, document.rec.hyperlinkSources->objectAtIndex(0));
}

TEST(StoryFinishing, HyperlinkAcrossAParagraphBoundaryReopensTheRanges) {
  Document document;
  VKRef<VKStory> story = makeStory({u"Hello", u"World"});
  document.addSource(story.get(), 3, 9);
  VKFinishStory(&document.rec, story.get());
  const VKData *list = story->record.segments.get();
  EXPECT_TRUE(segmentsOf(list)[0].flags & kVKSegmentHyperlinkCrossing);
  EXPECT_EQ(typesOf(list), (std::vector<int32_t>{1, 3, 5, 4, 2, 6, 1, 3, 5, 4, 2,  //
                                                 1, 3, 5, 4, 2, 7, 1, 3, 5, 4, 2}));
  EXPECT_EQ(textRangesOf(list), (std::vector<Range>{{0, 3}, {3, 6}, {6, 9}, {9, 11}}));
}

// Both markers of an endnote range [start, end) in an endnote story.
void addEndnoteRange(VKStory *story, int32_t start, int32_t end) {
  story->record.storyFlags |= kVKStoryIsEndnoteStory;
  if (!story->record.textMarkers) story->record.textMarkers = VKRef<VKArray>::adopt(new VKArray());
  for (auto [code, position] :
       {std::pair{kVKTextMarkerRangeStart, start}, std::pair{kVKTextMarkerRangeEnd, end}}) {
    auto marker = VKRef<VKTextMarker>::adopt(new VKTextMarker());
    marker->record.kind = kVKTextMarkerEndnoteRange;
    marker->record.code = code;
    marker->record.position = position;
    marker->record.rangeStart = start;
    marker->record.rangeEnd = end;
    story->record.textMarkers->addObject(marker.get());
  }
}

TEST(StoryFinishing, EndnoteRangesAreCutInLikeHyperlinks) {
  Document document;
  VKRef<VKStory> inside = makeStory({u"Hello"});
  addEndnoteRange(inside.get(), 2, 4);
  VKFinishStory(&document.rec, inside.get());
  const VKData *list = inside->record.segments.get();
  EXPECT_EQ(typesOf(list), (std::vector<int32_t>{1, 3, 5, 8, 5, 9, 5, 4, 2}));
  EXPECT_EQ(textRangesOf(list), (std::vector<Range>{{0, 2}, {2, 4}, {4, 5}}));
  EXPECT_EQ(segmentsOf(list)[3].endnoteMarker, inside->record.textMarkers->objectAtIndex(0));
  EXPECT_EQ(segmentsOf(list)[3].flags, kVKSegmentEndnoteCrossing | kVKSegmentEndnoteSecond);

  VKRef<VKStory> across = makeStory({u"Hello", u"World"});
  addEndnoteRange(across.get(), 3, 9);
  document.addSource(across.get(), 0, 1);
  VKFinishStory(&document.rec, across.get());
  list = across->record.segments.get();
  EXPECT_TRUE(segmentsOf(list)[0].flags & kVKSegmentEndnoteCrossing);
  EXPECT_EQ(typesOf(list), (std::vector<int32_t>{1, 3, 5, 6, 5, 7, 5, 4, 2, 8, 1, 3, 5, 4, 2,  //
                                                 1, 3, 5, 4, 2, 9, 1, 3, 5, 4, 2}));

  // Without the endnote story flag the markers are left alone.
  VKRef<VKStory> plain = makeStory({u"Hello"});
  addEndnoteRange(plain.get(), 2, 4);
  plain->record.storyFlags &= ~kVKStoryIsEndnoteStory;
  VKFinishStory(&document.rec, plain.get());
  EXPECT_EQ(typesOf(plain->record.segments.get()), (std::vector<int32_t>{1, 3, 5, 4, 2}));
}

// Cells covered by another cell's span and cells holding page items have no
// text of their own.
TEST(StoryFinishing, OnlyTextCellsGetSegmentLists) {
  Document document;
  VKRef<VKStory> story = makeStory({u"Hello"});
  VKRef<VKStory> cellStory = makeStory({u"abc"});
  auto table = VKRef<VKTable>::adopt(new VKTable());
  table->record.BodyRowCount = 1;
  table->record.ColumnCount = 3;
  ASSERT_EQ(VKMakeTableGrid(table.get()), 0);
  table->record.cellStory = cellStory.get();
  for (int32_t index = 0; index < 3; ++index) {
    table->cellAt(index)->textStart = index;
    table->cellAt(index)->textLength = 1;
  }
  table->cellAt(1)->state |= kVKCellCoveredBySpan;
  table->cellAt(2)->pageItems = new VKArray();
  table->cellAt(2)->pageItems->addObject(
      VKRef<VKPageItem>::adopt(new VKPageItem(&document.rec)).get());
  story->record.tables = VKRef<VKArray>::adopt(new VKArray());
  story->record.tables->addObject(table.get());
  VKFinishStory(&document.rec, story.get());
  EXPECT_NE(table->cellAt(0)->segments, nullptr);
  EXPECT_EQ(table->cellAt(1)->segments, nullptr);
  EXPECT_EQ(table->cellAt(2)->segments, nullptr);
}

TEST(StoryFinishing, PlaceholderOnlyRunIsEmpty) {
  Document document;
  VKRef<VKStory> story = makeStory({u"ab\uEF18"});
  auto *runs = story->record.characterRuns.get();
  static_cast<VKAttributesRun *>(runs->objectAtIndex(0))->record.end = 2;
  addRun(story.get(), &story->record.characterRuns, 2, 3);
  addRun(story.get(), &story->record.characterRuns, 3, 4);
  VKFinishStory(&document.rec, story.get());
  const VKData *list = story->record.segments.get();
  EXPECT_EQ(typesOf(list), (std::vector<int32_t>{1, 3, 5, 4, 3, 5, 4, 2}));
  EXPECT_FALSE(segmentsOf(list)[1].flags & kVKSegmentEmpty);
  EXPECT_TRUE(segmentsOf(list)[4].flags & kVKSegmentEmpty);
}

TEST(StoryFinishing, FinishesOnceUntilMarkedForRebuilding) {
  Document document;
  VKRef<VKStory> story = makeStory({u"Hello"});
  VKFinishStory(&document.rec, story.get());
  const VKData *first = story->record.segments.get();
  VKFinishStory(&document.rec, story.get());
  EXPECT_EQ(story->record.segments.get(), first);
  story->record.storyFlags |= kVKStoryNeedsFinishing;
  VKFinishStory(&document.rec, story.get());
  ASSERT_TRUE(story->record.segments);
  EXPECT_EQ(typesOf(story->record.segments.get()), (std::vector<int32_t>{1, 3, 5, 4, 2}));
  EXPECT_TRUE(story->record.storyFlags & kVKStoryFinished);
}

TEST(StoryFinishing, StoryWithoutTextGetsNoList) {
  Document document;
  auto story = VKRef<VKStory>::adopt(new VKStory());
  VKFinishStory(&document.rec, story.get());
  EXPECT_FALSE(story->record.segments);
  VKFinishStory(&document.rec, nullptr);
}

TEST(StoryFinishing, ParagraphLeadingReachesEveryCharacterRange) {
  Document document;
  VKRef<VKStory> story = makeStory({u"abcdef"});
  auto *paragraph = static_cast<VKAttributesRun *>(story->record.paragraphRuns->objectAtIndex(0));
  paragraph->record.native->leading = 14;
  paragraph->record.lastValue = kVKLeadingAddedToPointSize;
  auto *runs = story->record.characterRuns.get();
  static_cast<VKAttributesRun *>(runs->objectAtIndex(0))->record.end = 3;
  static_cast<VKAttributesRun *>(runs->objectAtIndex(0))->record.native->pointSize = 10;
  addRun(story.get(), &story->record.characterRuns, 3, 7);
  static_cast<VKAttributesRun *>(runs->objectAtIndex(1))->record.native->pointSize = 12;
  VKFinishStory(&document.rec, story.get());
  VKPropagateSegmentGroups(story->record.segments.get());
  const VKData *list = story->record.segments.get();
  int opens = 0;
  for (int64_t index = 0; index < list->count(); ++index) {
    const VKStorySegment &segment = segmentsOf(list)[index];
    if (segment.type != kVKSegmentCharacterOpen) continue;
    ++opens;
    EXPECT_EQ(segment.run.leading, 14);
    EXPECT_EQ(segment.run.pointSize, 12);
    EXPECT_EQ(segment.run.lastValue & 3, kVKLeadingSet | kVKLeadingAddedToPointSize);
    EXPECT_TRUE(segment.flags & kVKSegmentHasProperties);
  }
  EXPECT_EQ(opens, 2);
}

// A range carries properties exactly when its dictionary holds an attribute
// the type table flags as written as a child element, the table's lowest and
// highest such ids included, and nothing beside them.
TEST(StoryFinishing, RangesHoldPropertiesByTheFlaggedAttributes) {
  struct Case {
    std::vector<int32_t> keys;
    bool properties;
  };
  const Case cases[] = {
      {{}, false},
      {{6939}, true},    // the lowest flagged id
      {{107552}, true},  // the highest
      {{6938}, false},   // beside them
      {{107553}, false},
      {{6913, 6955}, true},            // a flagged id among others
      {{6913, 6914, 1920501}, false},  // ids of the table that are not flagged
      {{-6939, INT32_MIN, INT32_MAX, 0}, false},
  };
  for (const Case &item : cases) {
    SCOPED_TRACE(::testing::Message()
                 << item.keys.size() << " keys, first " << (item.keys.empty() ? 0 : item.keys[0]));
    Document document;
    VKRef<VKStory> story = makeStory({u"abc"});
    auto dictionary = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    for (int32_t key : item.keys) {
      auto attribute = VKRef<VKAttribute>::adopt(new VKAttribute());
      attribute->attributeValue.attributeId = key;
      dictionary->setObjectForKey(attribute.get(), key, kVKValueTypeObject, 0);
    }
    static_cast<VKAttributesRun *>(story->record.characterRuns->objectAtIndex(0))
        ->record.attributes = dictionary;
    static_cast<VKAttributesRun *>(story->record.paragraphRuns->objectAtIndex(0))
        ->record.attributes = dictionary;
    VKFinishStory(&document.rec, story.get());
    const VKData *list = story->record.segments.get();
    ASSERT_NE(list, nullptr);
    int opened = 0;
    for (int64_t index = 0; index < list->count(); ++index) {
      const VKStorySegment &segment = segmentsOf(list)[index];
      if (segment.type != kVKSegmentCharacterOpen && segment.type != kVKSegmentParagraphOpen)
        continue;
      ++opened;
      EXPECT_EQ((segment.flags & kVKSegmentHasProperties) != 0, item.properties) << segment.type;
    }
    EXPECT_EQ(opened, 2);
  }
}

// Runs that come back to dictionaries met earlier in the story, more of
// them than a list remembers answers for, each keep their own dictionary's
// answer: the one with a flagged attribute carries properties, the others
// do not, wherever they fall in the order.
TEST(StoryFinishing, RunsSharingDictionariesKeepEachDictionarysProperties) {
  constexpr int32_t kDictionaries = 11;
  constexpr int32_t kRuns = 40;
  std::vector<VKRef<VKBinaryDict>> dictionaries;
  for (int32_t index = 0; index < kDictionaries; ++index) {
    auto dictionary = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    // Every third dictionary holds the flagged id; all hold one that is not.
    for (int32_t key : index % 3 == 0 ? std::vector<int32_t>{6913, 6939} : std::vector{6913}) {
      auto attribute = VKRef<VKAttribute>::adopt(new VKAttribute());
      attribute->attributeValue.attributeId = key;
      dictionary->setObjectForKey(attribute.get(), key, kVKValueTypeObject, 0);
    }
    dictionaries.push_back(dictionary);
  }
  Document document;
  VKRef<VKStory> story = makeStory({std::u16string(kRuns, u'a')});
  auto *runs = story->record.characterRuns.get();
  static_cast<VKAttributesRun *>(runs->objectAtIndex(0))->record.end = 1;
  for (int32_t index = 1; index < kRuns; ++index)
    addRun(story.get(), &story->record.characterRuns, index,
           index + 1 == kRuns ? kRuns + 1 : index + 1);
  // The order steps through the dictionaries by 7, so that each comes back
  // after the others in another order.
  std::vector<int32_t> used;
  for (int32_t index = 0; index < kRuns; ++index) {
    used.push_back(index * 7 % kDictionaries);
    static_cast<VKAttributesRun *>(runs->objectAtIndex(index))->record.attributes =
        dictionaries[static_cast<size_t>(used.back())];
  }
  VKFinishStory(&document.rec, story.get());
  const VKData *list = story->record.segments.get();
  ASSERT_NE(list, nullptr);
  size_t opened = 0;
  for (int64_t index = 0; index < list->count(); ++index) {
    const VKStorySegment &segment = segmentsOf(list)[index];
    if (segment.type != kVKSegmentCharacterOpen) continue;
    ASSERT_LT(opened, used.size());
    EXPECT_EQ((segment.flags & kVKSegmentHasProperties) != 0, used[opened] % 3 == 0)
        << "run " << opened;
    ++opened;
  }
  EXPECT_EQ(opened, used.size());
}

// Every field of two lists' records (the bytes between fields are not
// compared: lists built apart need not share them).
void expectSameSegments(const VKData *got, const VKData *want) {
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->count(), want->count());
  for (int64_t index = 0; index < want->count(); ++index) {
    const VKStorySegment &a = segmentsOf(got)[index];
    const VKStorySegment &b = segmentsOf(want)[index];
    EXPECT_EQ(a.type, b.type) << index;
    EXPECT_EQ(a.flags, b.flags) << index;
    EXPECT_EQ(memcmp(&a.run, &b.run, offsetof(VKStorySegmentRun, leading)), 0) << index;
    EXPECT_EQ(a.run.leading, b.run.leading) << index;
    EXPECT_EQ(a.run.pointSize, b.run.pointSize) << index;
    EXPECT_EQ(a.run.attributes, b.run.attributes) << index;
    EXPECT_EQ(a.run.lastValue, b.run.lastValue) << index;
    EXPECT_EQ(a.hyperlinkSource, b.hyperlinkSource) << index;
    EXPECT_EQ(a.endnoteMarker, b.endnoteMarker) << index;
  }
}

// A list is built straight into its block unless ranges are cut into it; a
// hyperlink source that covers nothing sends the same story through the
// cutting path, which must give the same records. Paragraphs under one
// character run cut it into a piece each: the most records the runs allow.
TEST(StoryFinishing, ListBuiltInPlaceMatchesTheCuttingPath) {
  for (const int32_t paragraphCount : {1, 3, 400}) {
    auto story = VKRef<VKStory>::adopt(new VKStory());
    story->record.Self = 700;
    int32_t position = 0;
    for (int32_t index = 0; index < paragraphCount; ++index) {
      std::u16string text = index % 2 == 0 ? u"ab" : u"c\xEF18";
      if (index + 1 < paragraphCount) text += u'\r';
      VKAppendStoryText(story.get(), text.data(), static_cast<int32_t>(text.size()));
      const int32_t end =
          position + static_cast<int32_t>(text.size()) + (index + 1 == paragraphCount ? 1 : 0);
      addRun(story.get(), &story->record.paragraphRuns, position, end);
      position = end;
    }
    addRun(story.get(), &story->record.characterRuns, 0, position);
    VKCloseStoryText(story.get());
    const VKStoryRec &record = story->record;

    Document plain;
    auto inPlace = VKRef<VKData>::adopt(
        VKBuildSegmentList(&plain.rec, story.get(), record.textStart, record.textLength));
    Document cutting;
    cutting.addSource(story.get(), 1, 1);
    auto cut = VKRef<VKData>::adopt(
        VKBuildSegmentList(&cutting.rec, story.get(), record.textStart, record.textLength));
    ASSERT_TRUE(inPlace && cut) << paragraphCount;
    // An open and a close per paragraph, an open, a text and a close per
    // piece of the character run; no room is kept past the records.
    EXPECT_EQ(inPlace->count(), 5 * paragraphCount) << paragraphCount;
    EXPECT_EQ(inPlace->allocatedLength(), inPlace->length()) << paragraphCount;
    expectSameSegments(inPlace.get(), cut.get());
    story->record.hyperlinkSourceRanges = VKRef<VKData>();
  }
}

TEST(StoryFinishing, ListKeptPackedUntilReadGivesTheRecordsFinishingMade) {
  const std::vector<std::u16string> paragraphs = {u"One",  u"Two", u"Three", u"Four",
                                                  u"Five", u"Six", u"Seven"};
  Document document;
  VKRef<VKStory> eagerStory = makeStory(paragraphs);
  document.addSource(eagerStory.get(), 2, 12);
  VKFinishStory(&document.rec, eagerStory.get());
  const VKData *want = eagerStory->record.segments.get();
  ASSERT_NE(want, nullptr);

  document.rec.storySegmentsOnDemand = true;
  VKRef<VKStory> story = makeStory(paragraphs);
  story->record.hyperlinkSourceRanges = eagerStory->record.hyperlinkSourceRanges;
  VKFinishStory(&document.rec, story.get());
  EXPECT_FALSE(story->record.segments);
  ASSERT_TRUE(story->record.packedSegments);
  EXPECT_LT(story->record.packedSegments->length(), want->length());

  // Read only: an unpacked copy for the reader, the story stays packed.
  expectSameSegments(VKReadStorySegments(story->record).get(), want);
  EXPECT_FALSE(story->record.segments);

  // A change the story was not refinished for does not reach the list.
  story->record.characterRuns->removeObjectAtIndex(1);
  expectSameSegments(VKStorySegments(&document.rec, story.get()), want);
  // Released after writing and read again: the records finishing built,
  // without what the writer marked in them, and the packed form unchanged.
  auto *marked = const_cast<VKStorySegment *>(segmentsOf(story->record.segments.get()));
  marked[1].flags |= kVKSegmentWrittenEmpty;
  const VKData *packed = story->record.packedSegments.get();
  VKReleaseOnDemandSegments(story.get());
  EXPECT_FALSE(story->record.segments);
  EXPECT_EQ(story->record.packedSegments.get(), packed);
  const VKData *again = VKStorySegments(&document.rec, story.get());
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(segmentsOf(again)[1].flags & kVKSegmentWrittenEmpty);
  expectSameSegments(again, want);

  // Refinishing builds from the story as it is now.
  story->record.storyFlags |= kVKStoryNeedsFinishing;
  VKFinishStory(&document.rec, story.get());
  const VKData *rebuilt = VKStorySegments(&document.rec, story.get());
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_NE(rebuilt->count(), want->count());
}

// Lists that fit in what the document may still keep whole stay whole;
// the first one past it is packed, and reads back the same.
TEST(StoryFinishing, ListsWithinTheWholeAllowanceStayWhole) {
  const std::vector<std::u16string> paragraphs = {u"One", u"Two", u"Three", u"Four", u"Five"};
  Document document;
  document.rec.storySegmentsOnDemand = true;
  VKRef<VKStory> first = makeStory(paragraphs);
  VKFinishStory(&document.rec, first.get());
  ASSERT_TRUE(first->record.packedSegments);
  const VKRef<VKData> want = VKReadStorySegments(first->record);
  ASSERT_TRUE(want);

  document.rec.wholeStorySegmentBytes = want->length() + want->length() / 2;
  VKRef<VKStory> second = makeStory(paragraphs);
  VKFinishStory(&document.rec, second.get());
  EXPECT_FALSE(second->record.packedSegments);
  expectSameSegments(second->record.segments.get(), want.get());
  EXPECT_EQ(document.rec.wholeStorySegmentBytes, want->length() / 2);

  VKRef<VKStory> third = makeStory(paragraphs);
  VKFinishStory(&document.rec, third.get());
  EXPECT_TRUE(third->record.packedSegments);
  EXPECT_FALSE(third->record.segments);
  expectSameSegments(VKStorySegments(&document.rec, third.get()), want.get());

  // A packed list going gives nothing back, though it was unpacked to be
  // read; a list kept whole gives back what it took, once, whether it goes
  // after writing or to be built again.
  VKReturnWholeStorySegments(&document.rec, third.get());
  EXPECT_FALSE(third->record.segments);
  EXPECT_EQ(document.rec.wholeStorySegmentBytes, want->length() / 2);
  VKReturnWholeStorySegments(&document.rec, second.get());
  EXPECT_FALSE(second->record.segments);
  VKReturnWholeStorySegments(&document.rec, second.get());
  EXPECT_EQ(document.rec.wholeStorySegmentBytes, want->length() + want->length() / 2);

  // So the story after them stays whole again, and refinishing it does not
  // take its bytes twice.
  VKRef<VKStory> fourth = makeStory(paragraphs);
  VKFinishStory(&document.rec, fourth.get());
  EXPECT_FALSE(fourth->record.packedSegments);
  expectSameSegments(fourth->record.segments.get(), want.get());
  fourth->record.storyFlags |= kVKStoryNeedsFinishing;
  VKFinishStory(&document.rec, fourth.get());
  EXPECT_FALSE(fourth->record.packedSegments);
  EXPECT_EQ(document.rec.wholeStorySegmentBytes, want->length() / 2);
}

TEST(StoryFinishing, ListsOfOtherReadersStayWhole) {
  Document document;
  VKRef<VKStory> story = makeStory({u"One", u"Two", u"Three", u"Four", u"Five", u"Six", u"Seven"});
  VKFinishStory(&document.rec, story.get());
  EXPECT_FALSE(story->record.packedSegments);
  const VKData *list = story->record.segments.get();
  ASSERT_NE(list, nullptr);
  VKReleaseOnDemandSegments(story.get());
  EXPECT_EQ(VKStorySegments(&document.rec, story.get()), list);
}

}  // namespace
