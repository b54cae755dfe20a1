// Stories of InDesign documents made by the test container writer: the story
// list, the text strand with its special characters, attribute runs and
// owner ranges.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPDFComment.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStyleMapping.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/styles/VKTOCStyle.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKTextVariable.h"
#include "engine/readers/indesign/testing/InDesignTestDocuments.h"

namespace {

using ::IDStoryMarker;
using ardix::testing::addRootObjects;
using ardix::testing::errorsOf;
using ardix::testing::IDBytes;
using ardix::testing::IDContainerWriter;
using ardix::testing::IDErrorEntry;
using ardix::testing::IDPackets;
using ardix::testing::objectData;
using ardix::testing::OpenedInDesign;
using ardix::testing::openInDesign;

// One run of a strand: its character count and payload.
struct Run {
  uint32_t characters;
  std::vector<uint8_t> payload;
};

struct StoriesFixture {
  explicit StoriesFixture(uint32_t major = 8) : writer(true, major, 0) {}

  IDBytes bytes() const { return writer.bytesInOrder(); }
  void object(int32_t id, const IDPackets &packets) {
    writer.addObjectInPages(id, 77, objectData(writer, packets), {});
  }
  // A strand object with one piece object (id + 1) holding the runs.
  void strand(int32_t id, const std::vector<Run> &runs) {
    uint32_t total = 0;
    IDBytes piece = bytes();
    piece.u32(0).u32(0).u16(static_cast<uint16_t>(runs.size()));
    for (const Run &run : runs) {
      total += run.characters;
      piece.u32(static_cast<uint32_t>(4 + run.payload.size())).u32(run.characters).raw(run.payload);
    }
    object(id, {{609, bytes().u16(1).u32(total).u32(static_cast<uint32_t>(id + 1)).bytes()}});
    object(id + 1, {{610, piece.bytes()}});
  }
  // A strand of one run of the first `count` letters, behind their length.
  void letterStrand(int32_t id, int count) {
    std::vector<uint8_t> text = {static_cast<uint8_t>(count), 0x00};
    for (int index = 0; index < count; ++index) text.push_back(static_cast<uint8_t>('a' + index));
    strand(id, {{static_cast<uint32_t>(count), text}});
  }
  // A story object naming its strands; 0 leaves a strand out.
  void story(int32_t id, int32_t text, int32_t characters = 0, int32_t paragraphs = 0,
             int32_t owners = 0, int32_t chain = 0, int32_t anchors = 0, IDPackets more = {}) {
    more.insert(more.begin(), {547, bytes()
                                        .u32(0)
                                        .u16(0)
                                        .u32(static_cast<uint32_t>(paragraphs))
                                        .u32(7)
                                        .u32(static_cast<uint32_t>(characters))
                                        .u32(static_cast<uint32_t>(text))
                                        .u32(static_cast<uint32_t>(anchors))
                                        .u32(static_cast<uint32_t>(owners))
                                        .u32(0)
                                        .u32(0)
                                        .u32(0)
                                        .u32(static_cast<uint32_t>(chain))
                                        .bytes()});
    object(id, more);
  }
  OpenedInDesign open(const IDPackets &documentPackets, const IDPackets &resourcesPackets = {}) {
    addRootObjects(writer, documentPackets, resourcesPackets);
    return openInDesign(writer.build());
  }

  IDContainerWriter writer;
};

std::vector<uint16_t> unitsOf(const VKStory *story) {
  const auto *units = reinterpret_cast<const uint16_t *>(story->record.text->bytes());
  return {units, units + story->record.textLength};
}

VKStory *storyOf(const OpenedInDesign &opened, int32_t id) {
  return opened->dataRec->stories
             ? static_cast<VKStory *>(opened->dataRec->stories->objectForKey(id))
             : nullptr;
}

// Text strands of one run each: sub-run headers, widths and specials.
TEST(InDesignStoryText, SpecialCharactersSubRunsAndStops) {
  struct Case {
    const char *name;
    uint32_t characters;
    std::vector<uint8_t> payload;  // sub-runs, little-endian
    std::vector<uint16_t> units;
    std::vector<IDStoryMarker> markers;
  };
  const std::vector<Case> cases = {
      {"footnote byte",
       3,
       {0x03, 0x00, 0x41, 0x04, 0x42},
       {0x41, 0xEF13, 0x42},
       {{0x464E0000, 0, 1}}},
      {"two tables and a table end",
       3,
       {0x03, 0x00, 0x16, 0x16, 0x17},
       {0xEF16, 0xEF16, 0xEF17},
       {{0x544D0000, 0, 0}, {0x544D0001, 0, 1}, {0x544D0002, 102, 2}}},
      {"16-bit header 0x8003, byte 4 kept",
       3,
       {0x03, 0x80, 0x04, 0x00, 0xFF, 0xFE, 0xFC, 0xFF},
       {0x0004, 0xEF11, 0xEF12},
       {{0x52500000, 0, 1}, {0x414D0000, 0, 2}}},
      {"header 0x4003 is 8-bit", 3, {0x03, 0x40, 0x61, 0x62, 0x63}, {0x61, 0x62, 0x63}, {}},
      {"two sub-runs",
       4,
       {0x02, 0x00, 0x61, 0x62, 0x02, 0x80, 0x63, 0x00, 0x64, 0x00},
       {0x61, 0x62, 0x63, 0x64},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StoriesFixture f;
    f.strand(20, {{c.characters, c.payload}});
    f.story(10, 20);
    OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
    opened->stories().readStories();
    VKStory *story = storyOf(opened, 10);
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(unitsOf(story), c.units);
    const IDStoryExtras *extras = opened->stories().storyExtras(10);
    ASSERT_NE(extras, nullptr);
    ASSERT_EQ(extras->markers.size(), c.markers.size());
    for (size_t index = 0; index < c.markers.size(); ++index) {
      EXPECT_EQ(extras->markers[index].id, c.markers[index].id);
      EXPECT_EQ(extras->markers[index].kind, c.markers[index].kind);
      EXPECT_EQ(extras->markers[index].position, c.markers[index].position);
    }
    // The model's text ends with its paragraph return.
    EXPECT_EQ(story->record.textLengthWithEnd, story->record.textLength + 1);
  }
}

TEST(InDesignStoryText, ZeroCountAndCutRunsKeepTheUnitsBefore) {
  StoriesFixture f;
  // A run of 2, then a run whose count is 0: the text stops there.
  f.strand(20, {{2, {0x02, 0x00, 0x61, 0x62}}, {0, {0x01, 0x00, 0x63}}});
  // A run announcing more bytes than the piece holds.
  f.object(30, {{609, f.bytes().u16(1).u32(9).u32(31).bytes()}});
  f.object(31, {{610, f.bytes()
                          .u32(0)
                          .u32(0)
                          .u16(2)
                          .u32(8)
                          .u32(2)
                          .u16(2)
                          .u8(0x61)
                          .u8(0x62)
                          .u32(200)
                          .u32(5)
                          .u16(5)
                          .u8(0x63)
                          .bytes()}});
  f.story(10, 20);
  f.story(11, 30);
  OpenedInDesign opened = f.open({{546, f.bytes().u32(2).u32(10).u32(11).bytes()}});
  opened->stories().readStories();
  ASSERT_NE(storyOf(opened, 10), nullptr);
  EXPECT_EQ(unitsOf(storyOf(opened, 10)), (std::vector<uint16_t>{0x61, 0x62}));
  ASSERT_NE(storyOf(opened, 11), nullptr);
  EXPECT_EQ(unitsOf(storyOf(opened, 11)), (std::vector<uint16_t>{0x61, 0x62}));
  EXPECT_EQ(errorsOf(opened.document.get()), (std::vector<IDErrorEntry>{{1, 17, "Story Text"}}));
}

// A piece list and a run stating millions of characters over a few bytes:
// the text buffer grows with the bytes present, not with what is stated.
TEST(InDesignStoryText, StatedCountsReserveNoRoomBeyondTheBytes) {
  StoriesFixture f;
  f.object(20, {{609, f.bytes().u16(1).u32(0x7FFFFFFF).u32(21).bytes()}});
  f.object(
      21,
      {{610,
        f.bytes().u32(0).u32(0).u16(1).u32(8).u32(0x6400000).u16(2).u8(0x61).u8(0x62).bytes()}});
  f.story(10, 20);
  OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
  opened->stories().readStories();
  VKStory *story = storyOf(opened, 10);
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(unitsOf(story), (std::vector<uint16_t>{0x61, 0x62}));
  EXPECT_LT(story->record.text->capacity(), 64);
}

TEST(InDesignStories, RunsOwnerRangesAndTheStoryList) {
  StoriesFixture f;
  f.letterStrand(20, 14);
  // Character runs of 5 and 3 with style ids and no attributes.
  f.strand(22, {{5, f.bytes().u32(71).u16(0).bytes()}, {3, f.bytes().u32(72).u16(0).bytes()}});
  f.strand(24, {{14, f.bytes().u32(81).u16(0).bytes()}});
  f.strand(26, {{10, f.bytes().u32(10).u16(0).bytes()}, {4, f.bytes().u32(90).u16(3).bytes()}});
  f.story(10, 20, 22, 24, 26);
  // Story 0x0B000000 is listed swapped; 12 has no component list.
  f.story(11, 20);
  f.object(12, {{750, {0, 0, 0, 0}}});
  // An XML story count of 65,536 reads 64 ids.
  IDBytes list = f.bytes();
  list.u32(3).u32(10).u32(0x0B000000).u32(12).u32(65536);
  for (uint32_t id = 100; id < 200; ++id) list.u32(id);
  f.story(100, 20);
  f.story(163, 20);
  f.story(164, 20);
  OpenedInDesign opened = f.open({{546, list.bytes()}});
  opened->stories().readStories();

  VKStory *story = storyOf(opened, 10);
  ASSERT_NE(story, nullptr);
  ASSERT_EQ(story->record.characterRuns->count(), 2);
  auto *second = static_cast<VKAttributesRun *>(story->record.characterRuns->objectAtIndex(1));
  EXPECT_EQ(second->record.appliedStyle, 72);
  EXPECT_EQ(second->record.start, 5);
  EXPECT_EQ(second->record.end, 8);
  ASSERT_EQ(story->record.paragraphRuns->count(), 1);
  int32_t first = -1;
  int32_t last = -1;
  EXPECT_TRUE(opened->stories().findOwnerRange(story, 90, &first, &last));
  EXPECT_EQ(first, 10);
  EXPECT_EQ(last, 13);
  EXPECT_TRUE(opened->stories().findOwnerRange(story, 10, &first, &last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 9);
  // The story proper is its own range; the footnote's text follows it.
  EXPECT_EQ(story->record.textStart, 0);
  EXPECT_EQ(story->record.textLength, 10);
  EXPECT_EQ(story->record.textLengthWithEnd, 15);

  // The swapped id is found under its swapped value; 12 is left out.
  EXPECT_NE(storyOf(opened, 11), nullptr);
  EXPECT_EQ(opened->dataRec->stories->count(), 2);
  // A story without an owner strand answers every owner with its text.
  EXPECT_TRUE(opened->stories().findOwnerRange(storyOf(opened, 11), 555, &first, &last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 14);

  ASSERT_NE(opened->dataRec->xmlStories, nullptr);
  EXPECT_NE(opened->dataRec->xmlStories->objectForKey(100), nullptr);
  EXPECT_NE(opened->dataRec->xmlStories->objectForKey(163), nullptr);
  EXPECT_EQ(opened->dataRec->xmlStories->objectForKey(164), nullptr);

  // A failed id is tried swapped; one failing both ways is reported twice.
  // (Every XML id without an object fails too.)
  const std::vector<IDErrorEntry> corrupt = {{3, 17, "Corrupt Text Story #184549376"},
                                             {3, 17, "Corrupt Text Story #12"},
                                             {3, 17, "Corrupt Text Story #201326592"}};
  std::vector<IDErrorEntry> errors = errorsOf(opened.document.get());
  ASSERT_GE(errors.size(), 3u);
  EXPECT_EQ(std::vector<IDErrorEntry>(errors.begin(), errors.begin() + 3), corrupt);
}

// The component list's values and further ids are kept as read; the list's
// count stays the story count when a story fails.
TEST(InDesignStories, ComponentListValuesAndTheStoryCount) {
  StoriesFixture f;
  f.strand(20, {{1, {0x01, 0x00, 0x61}}});
  IDBytes components = f.bytes();
  components.u32(5).u16(0xFFFE).u32(0).u32(11).u32(0).u32(20).u32(0).u32(0);
  // The version 6 id, the one before the tracked-change strands, the second
  // and the first strand, then the ids of counts 8, 10 and 11.
  for (uint32_t id = 31; id <= 38; ++id) components.u32(id);
  f.object(10, {{547, components.bytes()}});
  OpenedInDesign opened = f.open({{546, f.bytes().u32(2).u32(10).u32(4096).bytes()}});
  opened->stories().readStories();
  VKStory *story = storyOf(opened, 10);
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(story->record.values[0], 5);
  EXPECT_EQ(story->record.values[1], -2);
  const IDStoryExtras *extras = opened->stories().storyExtras(10);
  ASSERT_NE(extras, nullptr);
  EXPECT_EQ(std::vector<int32_t>(extras->furtherIds, extras->furtherIds + 5),
            (std::vector<int32_t>{31, 32, 35, 36, 37}));
  EXPECT_EQ(extras->trackedChangeStrands[0], 34);
  EXPECT_EQ(extras->trackedChangeStrands[1], 33);
  EXPECT_EQ(opened->dataRec->progressCounts[0], 2);
  EXPECT_EQ(opened->dataRec->stories->count(), 1);
  // The failed id is taken all the same: a fresh id skips it.
  EXPECT_NE(VKNextObjectID(opened->dataRec), 4096);
}

TEST(InDesignStories, WithoutAListPacketNoXMLStoriesAreRead) {
  StoriesFixture f;
  f.strand(20, {{1, {0x01, 0x00, 0x61}}});
  f.writer.addObjectInPages(
      10, 513,
      objectData(
          f.writer,
          {{547,
            f.bytes().u32(0).u16(0).u32(0).u32(4).u32(0).u32(20).u32(0).u32(0).u32(0).bytes()}}),
      {});
  OpenedInDesign opened = f.open({});
  opened->stories().readStories();
  ASSERT_NE(storyOf(opened, 10), nullptr);
  EXPECT_EQ(unitsOf(storyOf(opened, 10)), (std::vector<uint16_t>{0x61}));
  EXPECT_EQ(opened->dataRec->xmlStories, nullptr);
}

// A story threaded through a three-column frame (parcels P1 to P3) and a
// second frame from P4.
TEST(InDesignTextChains, ColumnsTakeConsecutiveParcelsAndFramesThread) {
  StoriesFixture f;
  f.letterStrand(20, 12);
  f.story(10, 20, 0, 0, 0, 30);
  IDBytes lengths = f.bytes();
  lengths.u32(0).u32(0);
  lengths.u32((1u << 16) | 3).u32(41).u32(0).real(0).real(0);
  lengths.u32(0);  // a filler word
  lengths.u32((1u << 16) | 0xFFFF).u32(42).u32(0).u32(3).real(0).real(0);
  lengths.u32((1u << 16) | 3).u32(43).u32(0).real(0).real(0);
  lengths.u32((1u << 16) | 3).u32(44).u32(0).real(0).real(0);
  f.object(30, {{517, f.bytes().u32(0).u32(4).u32(41).u32(42).u32(43).u32(44).bytes()},
                {733, lengths.bytes()}});
  for (int32_t parcel : {41, 44}) f.object(parcel, {{544, f.bytes().u32(30).bytes()}});
  auto columnObject = [&](int32_t id, uint32_t count, int32_t firstParcel) {
    f.object(
        id,
        {{721, f.bytes().u32(count).real(12).u16(1).real(100).u32(0).u32(0).u16(0).real(0).bytes()},
         {347, f.bytes().u32(0).u32(0).u32(0).u32(static_cast<uint32_t>(firstParcel)).bytes()}});
  };
  columnObject(50, 3, 41);
  columnObject(51, 1, 44);
  OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
  opened->stories().readStories();
  VKStory *story = storyOf(opened, 10);
  ASSERT_NE(story, nullptr);

  auto frame = [&opened](int32_t self, int32_t columns) {
    auto item = VKRef<VKPageItem>::adopt(new VKPageItem(opened->dataRec));
    item->record.Self = self;
    item->record.native->nativeValues[kItemChildCount] = 1;
    item->record.native->nativeValues[kItemFirstChild] = columns;
    return item;
  };
  // The second frame is met first: it learns its neighbour later.
  VKRef<VKPageItem> second = frame(61, 51);
  VKRef<VKPageItem> first = frame(60, 50);
  opened->stories().readTextFrameOptions(second.get());
  opened->stories().readTextFrameOptions(first.get());

  const VKTextLinkRec &one = first->record.storyLink.read();
  EXPECT_EQ(one.story, &story->record);
  EXPECT_EQ(one.textStart, 0);
  EXPECT_EQ(one.textLength, 9);
  EXPECT_EQ(one.PreviousTextFrame, 0);
  EXPECT_EQ(one.NextTextFrame, 61);
  EXPECT_EQ(first->record.textFramePreferences.read().TextColumnCount, 3);
  EXPECT_EQ(first->record.textFramePreferences.read().TextColumnFixedWidth, 100);
  const VKTextLinkRec &two = second->record.storyLink.read();
  EXPECT_EQ(two.textStart, 9);
  EXPECT_EQ(two.textLength, 3);
  EXPECT_EQ(two.PreviousTextFrame, 60);
  EXPECT_EQ(two.NextTextFrame, 0);
  EXPECT_EQ(story->record.firstFrame, first.get());
  EXPECT_EQ(story->record.firstChainID, 60);
  EXPECT_EQ(one.values[1], 41);
  EXPECT_EQ(two.values[1], 44);

  // The parcels: P1 to P3 are the first frame's columns 0, 1 and 2, P4 the
  // second frame's only one; each knows its place and neighbours.
  struct Expected {
    int32_t id, position, frame, column, start, length, previous, next;
  };
  const VKBinaryDict *parcels = story->record.parcelChain.get();
  ASSERT_NE(parcels, nullptr);
  ASSERT_EQ(parcels->count(), 4);
  for (const Expected &want :
       {Expected{41, 0, 60, 0, 0, 3, 0, 42}, Expected{42, 1, 60, 1, 3, 3, 41, 43},
        Expected{43, 2, 60, 2, 6, 3, 42, 44}, Expected{44, 3, 61, 0, 9, 3, 43, 0}}) {
    SCOPED_TRACE(want.id);
    const auto *parcel = dynamic_cast<const VKTextChain *>(parcels->objectForKey(want.id));
    ASSERT_NE(parcel, nullptr);
    const VKTextChainRec &got = parcel->record;
    EXPECT_EQ(got.ParentStory, 10);
    EXPECT_EQ(got.parcelId, want.id);
    EXPECT_EQ(got.position, want.position);
    EXPECT_EQ(got.Self, want.frame);
    EXPECT_EQ(got.pageItem.get(), want.frame == 60 ? first.get() : second.get());
    EXPECT_EQ(got.column, want.column);
    EXPECT_EQ(got.textStart, want.start);
    EXPECT_EQ(got.textLength, want.length);
    EXPECT_EQ(got.previousParcel, want.previous);
    EXPECT_EQ(got.nextParcel, want.next);
  }
  EXPECT_EQ(static_cast<const VKTextChain *>(parcels->objectForKey(42))->record.word,
            (1u << 16) | 0xFFFF);
  // Reading the first frame again takes no parcel of another frame.
  VKRef<VKPageItem> stray = frame(62, 51);
  opened->stories().readTextFrameOptions(stray.get());
  EXPECT_EQ(stray->record.storyLink->story, nullptr);
}

// A frame whose text goes on along its own path: the text-path object's
// packet 45876 names the path's column object, whose first parcel follows
// the frame's. Parcels keep their length word, values and column; the
// thread keeps the parcel list's first value.
TEST(InDesignTextChains, TextOnAPathTakesTheNextParcels) {
  StoriesFixture f;
  f.letterStrand(20, 8);
  f.story(10, 20, 0, 0, 0, 30);
  IDBytes lengths = f.bytes();
  lengths.u32(0).u32(0);
  lengths.u32((1u << 16) | 3).u32(41).u32(0).real(1.5).real(2.5);
  lengths.u32((1u << 16) | 4).u32(42).u32(0).real(0).real(0);
  f.object(30, {{517, f.bytes().u32(99).u32(2).u32(41).u32(42).bytes()}, {733, lengths.bytes()}});
  for (int32_t parcel : {41, 42}) f.object(parcel, {{544, f.bytes().u32(30).bytes()}});
  f.object(50,
           {{721, f.bytes().u32(1).real(12).u16(0).real(0).u32(0).u32(0).u16(0).real(0).bytes()},
            {347, f.bytes().u32(0).u32(0).u32(0).u32(41).bytes()}});
  f.object(52, {{347, f.bytes().u32(0).u32(0).u32(0).u32(42).bytes()}});
  f.object(70, {{45876, f.bytes().u32(0).u32(0).u32(1).u32(52).bytes()}});
  OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
  opened->stories().readStories();
  VKStory *story = storyOf(opened, 10);
  ASSERT_NE(story, nullptr);

  auto item = VKRef<VKPageItem>::adopt(new VKPageItem(opened->dataRec));
  item->record.Self = 60;
  item->record.native->nativeValues[kItemChildCount] = 1;
  item->record.native->nativeValues[kItemFirstChild] = 50;
  item->record.secondTextLink->textPathCount = 70;
  opened->stories().readTextFrameOptions(item.get());

  const VKTextLinkRec &frame = item->record.storyLink.read();
  EXPECT_EQ(frame.story, &story->record);
  EXPECT_EQ(frame.textStart, 0);
  EXPECT_EQ(frame.textLength, 3);
  EXPECT_EQ(frame.NextTextFrame, 70);
  EXPECT_EQ(frame.values[0], 99);
  const VKTextPathLinkRec &path = item->record.secondTextLink.read();
  EXPECT_EQ(path.story, &story->record);
  EXPECT_EQ(path.ParentStory, 10);
  EXPECT_EQ(path.textStart, 3);
  EXPECT_EQ(path.textLength, 4);
  EXPECT_EQ(path.PreviousTextFrame, 60);
  EXPECT_EQ(story->record.firstFrame, item.get());
  ASSERT_TRUE(story->record.frameChain);
  EXPECT_EQ(story->record.frameChain->count(), 2);

  const IDStoryExtras *extras = opened->stories().storyExtras(10);
  ASSERT_NE(extras, nullptr);
  const VKBinaryDict *parcels = story->record.parcelChain.get();
  ASSERT_NE(parcels, nullptr);
  ASSERT_EQ(parcels->count(), 2);
  const auto &p1 = static_cast<const VKTextChain *>(parcels->objectForKey(41))->record;
  const auto &p2 = static_cast<const VKTextChain *>(parcels->objectForKey(42))->record;
  EXPECT_EQ(p1.word, (1u << 16) | 3);
  EXPECT_EQ(p1.parcelValues[1], 2.5);
  EXPECT_EQ(p1.textPathId, 0);
  EXPECT_EQ(p2.Self, 60);
  EXPECT_EQ(p2.pageItem.get(), item.get());
  EXPECT_EQ(p2.textPathId, 70);
  EXPECT_EQ(p2.column, 0);
  EXPECT_EQ(path.values[1], 42);  // the path's first parcel
  // Nine units with the closing return: 9 - 1 - 3 after the first parcel.
  EXPECT_EQ(extras->trailingTextCount, story->record.textLengthWithEnd - 1 - 3);

  // A text-path object without the packet leaves the path without a story.
  auto bare = VKRef<VKPageItem>::adopt(new VKPageItem(opened->dataRec));
  bare->record.Self = 61;
  bare->record.secondTextLink->textPathCount = 71;
  opened->stories().readTextFrameOptions(bare.get());
  EXPECT_EQ(bare->record.secondTextLink.read().story, nullptr);
}

// A chain read from a file before version 4 has no skipped word after a
// parcel id; the frames thread from it all the same.
TEST(InDesignTextChains, ParcelLengthsBeforeVersionFour) {
  StoriesFixture f(3);
  f.letterStrand(20, 6);
  f.story(10, 20, 0, 0, 0, 30);
  IDBytes lengths = f.bytes();
  lengths.u32(0).u32(0);
  lengths.u32((1u << 16) | 2).u32(41).real(0).real(0);
  lengths.u32((1u << 16) | 4).u32(42).real(0).real(0);
  f.object(30, {{517, f.bytes().u32(0).u32(2).u32(41).u32(42).bytes()}, {733, lengths.bytes()}});
  OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
  opened->stories().readStories();
  VKStory *story = storyOf(opened, 10);
  ASSERT_NE(story, nullptr);
  ASSERT_TRUE(story->record.parcelChain);
  const auto &second =
      static_cast<const VKTextChain *>(story->record.parcelChain->objectForKey(42))->record;
  EXPECT_EQ(second.textStart, 2);
  EXPECT_EQ(second.textLength, 4);
}

// Threads that break: a first parcel the chain's dictionary lacks is made
// (and then takes no further columns, having no neighbour); a parcel id the
// list does not hold leaves the frame without a story; a repeated id keeps
// its later place, so a frame starting at its first place takes it alone.
TEST(InDesignTextChains, BrokenThreads) {
  enum Damage { kDroppedParcel, kUnlistedParcel, kRepeatedParcel };
  for (const Damage damage : {kDroppedParcel, kUnlistedParcel, kRepeatedParcel}) {
    SCOPED_TRACE(damage);
    StoriesFixture f;
    f.letterStrand(20, 9);
    f.story(10, 20, 0, 0, 0, 30);
    IDBytes lengths = f.bytes();
    lengths.u32(0).u32(0);
    lengths.u32((1u << 16) | 3).u32(41).u32(0).real(0).real(0);
    lengths.u32((1u << 16) | 3).u32(42).u32(0).real(0).real(0);
    const std::vector<uint32_t> list = damage == kRepeatedParcel
                                           ? std::vector<uint32_t>{41, 42, 41}
                                           : std::vector<uint32_t>{41, 42, 43};
    IDBytes listBytes = f.bytes();
    listBytes.u32(0).u32(3);
    for (const uint32_t id : list) listBytes.u32(id);
    f.object(30, {{517, listBytes.bytes()}, {733, lengths.bytes()}});
    const int32_t firstParcel = damage == kUnlistedParcel ? 45 : 41;
    f.object(firstParcel, {{544, f.bytes().u32(30).bytes()}});
    f.object(
        50,
        {{721, f.bytes().u32(3).real(0).u16(0).real(0).u32(0).u32(0).u16(0).real(0).bytes()},
         {347, f.bytes().u32(0).u32(0).u32(1).u32(static_cast<uint32_t>(firstParcel)).bytes()}});
    OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
    opened->stories().readStories();
    VKStory *story = storyOf(opened, 10);
    ASSERT_NE(story, nullptr);
    ASSERT_TRUE(story->record.parcelChain);
    if (damage == kDroppedParcel) {
      // Removing hands the dictionary's reference over.
      VKObject *dropped = story->record.parcelChain->objectForKey(41);
      story->record.parcelChain->removeObjectForKey(41);
      dropped->release();
    }

    auto item = VKRef<VKPageItem>::adopt(new VKPageItem(opened->dataRec));
    item->record.Self = 60;
    item->record.native->nativeValues[kItemChildCount] = 1;
    item->record.native->nativeValues[kItemFirstChild] = 50;
    opened->stories().readTextFrameOptions(item.get());
    const VKTextLinkRec &link = item->record.storyLink.read();
    if (damage == kUnlistedParcel) {
      EXPECT_EQ(link.story, nullptr);
      EXPECT_EQ(story->record.firstFrame, nullptr);
      EXPECT_FALSE(story->record.frameChain);
      continue;
    }
    EXPECT_EQ(link.story, &story->record);
    EXPECT_EQ(story->record.firstFrame, item.get());
    const auto *first =
        dynamic_cast<const VKTextChain *>(story->record.parcelChain->objectForKey(41));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->record.Self, 60);
    EXPECT_EQ(first->record.position, damage == kRepeatedParcel ? 2 : 0);
    EXPECT_EQ(link.textStart, 0);
    // The made parcel has no text; the repeated one the lengths' first
    // entry, which names its id.
    EXPECT_EQ(link.textLength, damage == kRepeatedParcel ? 3 : 0);
    const auto *second =
        dynamic_cast<const VKTextChain *>(story->record.parcelChain->objectForKey(42));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->record.Self, 0);
  }
}

// Column widths before and from version 8, and the footnote options: the
// column object's own, else the document's default.
TEST(InDesignTextChains, ColumnWidthsAndFootnoteOptions) {
  for (const uint32_t major : {7u, 8u}) {
    for (const bool footnotes : {false, true}) {
      SCOPED_TRACE(testing::Message() << major << " " << footnotes);
      StoriesFixture f(major);
      IDPackets packets = {
          {721, f.bytes().u32(2).real(12).u16(1).real(90).u32(0).u32(0).u16(1).real(300).bytes()}};
      if (footnotes) packets.push_back({140808, f.bytes().u16(1).u16(1).real(4).real(5).bytes()});
      f.object(50, packets);
      OpenedInDesign opened = f.open({});
      VKTextFramePreferenceRec &defaults = opened->dataRec->textFramePreference;
      defaults.EnableOverrides = 0;
      defaults.SpanFootnotesAcross = 0;
      defaults.MinimumSpacingOption = 7;
      defaults.SpaceBetweenFootnotes = 8;
      auto item = VKRef<VKPageItem>::adopt(new VKPageItem(opened->dataRec));
      item->record.native->nativeValues[kItemChildCount] = 1;
      item->record.native->nativeValues[kItemFirstChild] = 50;
      opened->stories().readTextFrameOptions(item.get());
      const VKTextFramePreferenceRec &options = item->record.textFramePreferences.read();
      EXPECT_EQ(options.TextColumnCount, 2);
      EXPECT_EQ(options.TextColumnGutter, 12);
      EXPECT_NE(options.flags & kVKTextFrameUseFixedColumnWidth, 0u);
      EXPECT_EQ(options.TextColumnFixedWidth, 90);
      EXPECT_EQ((options.flags & kVKTextFrameUseFlexibleColumnWidth) != 0, major >= 8);
      EXPECT_EQ(options.TextColumnMaxWidth, major >= 8 ? 300 : 0);
      EXPECT_EQ(options.EnableOverrides, footnotes ? 1 : 0);
      EXPECT_EQ(options.SpanFootnotesAcross, footnotes ? 1 : 0);
      EXPECT_EQ(options.MinimumSpacingOption, footnotes ? 4 : 7);
      EXPECT_EQ(options.SpaceBetweenFootnotes, footnotes ? 5 : 8);
    }
  }
}

// An anchored-object strand run: n characters, then the object at its last
// character (class 0: no entry).
::Run anchorRun(const StoriesFixture &f, uint32_t characters, uint32_t classCode = 0,
                uint32_t objectId = 0) {
  IDBytes payload = f.bytes();
  if (classCode == 0) {
    payload.u16(0);
  } else {
    payload.u16(1).u32(classCode).u32(objectId);
  }
  return {characters, payload.bytes()};
}

// An owner-range run.
::Run ownerRun(const StoriesFixture &f, uint32_t characters, uint32_t owner, uint16_t kind) {
  return {characters, f.bytes().u32(owner).u16(kind).bytes()};
}

std::vector<uint8_t> eightBitText(const std::vector<uint8_t> &units) {
  std::vector<uint8_t> payload = {static_cast<uint8_t>(units.size()), 0x00};
  payload.insert(payload.end(), units.begin(), units.end());
  return payload;
}

// Two footnotes and a table: marker ids counted per class, list positions,
// marker kinds and owned ranges; an unknown variable and a tracked change
// create nothing.
TEST(InDesignStoryAnchors, FootnotesTablesAndSkippedEntries) {
  for (const uint32_t major : {8u, 12u}) {
    SCOPED_TRACE(major);
    StoriesFixture f(major);
    // a a a FN b FN c TABLE d, then the first footnote's text "n"
    f.strand(20, {{10, eightBitText({'a', 'a', 'a', 0x04, 'b', 0x04, 'c', 0x16, 'd', 'n'})}});
    f.strand(22, {anchorRun(f, 4, 591, 300), anchorRun(f, 2, 591, 301), anchorRun(f, 2, 46673, 400),
                  anchorRun(f, 1, 41994, 700)});
    f.strand(24, {ownerRun(f, 9, 10, 0), ownerRun(f, 1, 300, 0)});
    f.story(10, 20, 0, 0, 24, 0, 22);
    // The second footnote value sits after 72 bytes, from version 12 on 76.
    const size_t skipped = major >= 12 ? 76 : 72;
    f.object(300, {{10265, f.bytes().u32(5).bytes()},
                   {10273, f.bytes()
                               .raw(std::vector<uint8_t>(skipped, 0))
                               .u32(9)
                               .raw(std::vector<uint8_t>(16, 0))
                               .real(1.5)
                               .real(2.5)
                               .bytes()}});
    f.object(301, {{10266, {0, 0, 0, 0}}});
    OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
    opened->stories().readStories();
    VKStory *story = storyOf(opened, 10);
    ASSERT_NE(story, nullptr);
    ASSERT_TRUE(story->record.footnotes);
    ASSERT_EQ(story->record.footnotes->count(), 2);
    const auto &first =
        static_cast<VKFootnote *>(story->record.footnotes->objectAtIndex(0))->record;
    const auto &second =
        static_cast<VKFootnote *>(story->record.footnotes->objectAtIndex(1))->record;
    EXPECT_EQ(first.key, 0x464E0000);
    EXPECT_EQ(second.key, 0x464E0001);
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(second.number, 2);
    EXPECT_EQ(first.anchorPosition, 3);
    EXPECT_EQ(first.values[0], 5);
    EXPECT_EQ(first.values[1], 9);
    // The footnote's range after the story proper becomes its own story.
    ASSERT_TRUE(first.story);
    EXPECT_EQ(unitsOf(first.story.get()), (std::vector<uint16_t>{'n'}));
    EXPECT_FALSE(second.story);
    EXPECT_EQ(story->record.textLength, 9);
    ASSERT_TRUE(story->record.tables);
    ASSERT_EQ(story->record.tables->count(), 1);
    const auto &table = static_cast<VKTable *>(story->record.tables->objectAtIndex(0))->record;
    EXPECT_EQ(table.tableKey, 0x544D0000);
    EXPECT_EQ(table.anchorPosition, 7);
    EXPECT_FALSE(story->record.textVariableInstances);

    const IDStoryExtras *extras = opened->stories().storyExtras(10);
    ASSERT_NE(extras, nullptr);
    std::vector<std::pair<int32_t, int32_t>> kinds;
    for (const IDStoryMarker &marker : extras->markers)
      kinds.emplace_back(marker.position, marker.kind);
    EXPECT_EQ(kinds, (std::vector<std::pair<int32_t, int32_t>>{{3, 3}, {5, 3}, {7, 2}}));
    // The first footnote owns position 9; the others own nothing and keep 0.
    EXPECT_EQ(extras->markers[0].first, 9);
    EXPECT_EQ(extras->markers[0].end, 9);
    ASSERT_EQ(extras->anchors.size(), 3u);
    EXPECT_EQ(extras->anchors[0].doubles[1], 2.5);
  }
}

TEST(InDesignStoryAnchors, EndnotesAndMissingObjects) {
  StoriesFixture f;
  std::vector<uint8_t> text(12, 0x05);
  f.strand(20, {{12, eightBitText(text)}});
  std::vector<::Run> anchors;
  for (uint32_t index = 0; index < 10; ++index)
    anchors.push_back(anchorRun(f, 1, 10245, 300 + index));
  // A note without packet 42002 and a footnote whose object is missing.
  anchors.push_back(anchorRun(f, 1, 42025, 320));
  anchors.push_back(anchorRun(f, 1, 591, 999));
  f.strand(22, anchors);
  f.story(10, 20, 0, 0, 0, 0, 22);
  for (int32_t index = 0; index < 10; ++index)
    f.object(300 + index, {{140822, f.bytes().u32(7).bytes()}});
  f.object(320, {{1, {0, 0, 0, 0}}});
  OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
  opened->stories().readStories();
  VKStory *story = storyOf(opened, 10);
  ASSERT_NE(story, nullptr);
  ASSERT_TRUE(story->record.endnotes);
  EXPECT_EQ(story->record.endnotes->count(), 10);
  const auto &last = static_cast<VKEndnote *>(story->record.endnotes->objectAtIndex(9))->record;
  EXPECT_EQ(last.key, 0x454E0009);
  EXPECT_EQ(last.anchorPosition, 9);
  EXPECT_FALSE(story->record.notes);
  EXPECT_FALSE(story->record.footnotes);
}

// A footnote run of 12 characters after 100 of main text anchors at 111;
// a text variable instance is made only for a name the document defines,
// and one of an unknown name leaves its marker without a kind.
TEST(InDesignStoryAnchors, FootnotePositionAndTextVariableNames) {
  StoriesFixture f;
  std::vector<uint8_t> text(100, 'a');
  text.insert(text.end(), 11, 'b');
  text.insert(text.end(), 3, 0x04);
  f.strand(20, {{static_cast<uint32_t>(text.size()), eightBitText(text)}});
  f.strand(22, {anchorRun(f, 100), anchorRun(f, 12, 591, 300), anchorRun(f, 1, 51812, 310),
                anchorRun(f, 1, 51812, 311)});
  f.story(10, 20, 0, 0, 0, 0, 22);
  f.object(300, {{10265, f.bytes().u32(1).bytes()}});
  f.object(310, {{10379, f.bytes().u32(5).bytes()}, {4107, f.bytes().string8("Date").bytes()}});
  f.object(311, {{4107, f.bytes().string8("Other").bytes()}});
  OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
  auto definition = VKRef<VKTextVariable>::adopt(new VKTextVariable());
  definition->record.Name = VKRef<VKString>::adopt(new VKString("Date"));
  definition->record.VariableType = 3;
  opened->dataRec->textVariables = new VKBinaryDict(1, 8);
  opened->dataRec->textVariables->setObjectForKey(definition.get(), 90, 0, 0);
  opened->stories().readStories();

  VKStory *story = storyOf(opened, 10);
  ASSERT_NE(story, nullptr);
  ASSERT_TRUE(story->record.footnotes);
  EXPECT_EQ(
      static_cast<VKFootnote *>(story->record.footnotes->objectAtIndex(0))->record.anchorPosition,
      111);
  ASSERT_TRUE(story->record.textVariableInstances);
  ASSERT_EQ(story->record.textVariableInstances->count(), 1);
  const auto &instance =
      static_cast<VKCalcTextVariable *>(story->record.textVariableInstances->objectAtIndex(0))
          ->record;
  EXPECT_EQ(instance.Self, 310);
  EXPECT_EQ(instance.textPosition, 112);
  EXPECT_EQ(instance.values[0], 5);
  EXPECT_EQ(instance.VariableType, 3);
  const IDStoryExtras *extras = opened->stories().storyExtras(10);
  ASSERT_NE(extras, nullptr);
  std::vector<std::pair<int32_t, int32_t>> kinds;
  for (const IDStoryMarker &marker : extras->markers)
    kinds.emplace_back(marker.position, marker.kind);
  EXPECT_EQ(kinds, (std::vector<std::pair<int32_t, int32_t>>{{111, 3}, {112, 7}, {113, 0}}));
}

// An attribute group of one entry.
void attributeGroup(IDBytes *bytes, uint32_t classCode, const std::vector<uint8_t> &value) {
  bytes->u32(classCode)
      .u16(static_cast<uint16_t>(2 + 6 + value.size()))
      .u16(1)
      .u32(0)
      .u16(static_cast<uint16_t>(value.size()))
      .raw(value);
}

// A row or column group: repeat count and one attribute group of a double.
void sizeGroup(const StoriesFixture &f, IDBytes *bytes, uint32_t repeat, uint32_t classCode,
               double value, size_t trailer) {
  bytes->u32(repeat).u16(0).u16(1);
  attributeGroup(bytes, classCode, f.bytes().real(value).bytes());
  bytes->raw(std::vector<uint8_t>(trailer, 0));
}

// Cell entries: one sized by its 46741 property, a covered one, one with a
// short 46741 property.
void sizedCell(const StoriesFixture &f, IDBytes *bytes, double width, double height) {
  const std::vector<uint8_t> size =
      f.bytes().u32(0).u32(0).u32(0).real(10).real(10).real(10 + width).real(10 + height).bytes();
  bytes->u32(1)
      .u16(static_cast<uint16_t>(2 + 6 + size.size()))
      .u16(1)
      .u32(46741)
      .u16(static_cast<uint16_t>(size.size()))
      .raw(size);
}
void coveredCell(IDBytes *bytes) { bytes->u32(46612).u16(2).u16(0); }
void shortCell(IDBytes *bytes) { bytes->u32(1).u16(16).u16(1).u32(46741).u16(8).u32(0).u32(0); }

// The objects of one table: anchor 400 names table 500, whose cell strand
// is 600 with its piece 601 holding one run.
void addTable(StoriesFixture &f, uint32_t rows, uint32_t columns, const IDBytes &rowGroups,
              const IDBytes &columnGroups, const IDBytes &run, uint32_t footer = 0,
              int32_t base = 0, IDPackets more = {}) {
  f.object(400 + base, {{46717, f.bytes().u32(static_cast<uint32_t>(500 + base)).bytes()}});
  more.insert(
      more.end(),
      {{46600, f.bytes().u32(rows).u32(columns).u32(1).u32(footer).bytes()},
       {46843, f.bytes().u32(0).u32(0).u32(0).u32(static_cast<uint32_t>(600 + base)).bytes()},
       {46614, rowGroups.bytes()},
       {46615, columnGroups.bytes()}});
  f.object(500 + base, more);
  f.object(600 + base,
           {{609, f.bytes().u16(1).u32(0).u32(static_cast<uint32_t>(601 + base)).bytes()}});
  f.object(601 + base, {{610, f.bytes()
                                  .u32(0)
                                  .u32(0)
                                  .u16(1)
                                  .u32(static_cast<uint32_t>(run.bytes().size()))
                                  .raw(run.bytes())
                                  .bytes()}});
}

// A story whose only anchored object is the table at position 0, with
// owner ranges of the given lengths owned by the table after its marker.
OpenedInDesign openTableStory(StoriesFixture &f, const std::vector<uint32_t> &cellTexts) {
  std::vector<uint8_t> text = {0x16};
  std::vector<::Run> owners = {ownerRun(f, 1, 10, 0)};
  uint16_t kind = 11;
  for (uint32_t length : cellTexts) {
    text.insert(text.end(), length, 'c');
    owners.push_back(ownerRun(f, length, 500, kind++));
  }
  f.strand(20, {{static_cast<uint32_t>(text.size()), eightBitText(text)}});
  f.strand(22, {anchorRun(f, 1, 46673, 400)});
  f.strand(24, owners);
  f.story(10, 20, 0, 0, 24, 0, 22);
  OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
  opened->stories().readStories();
  return opened;
}

const VKTable *onlyTable(const OpenedInDesign &opened) {
  VKStory *story = storyOf(opened, 10);
  if (story == nullptr || !story->record.tables || story->record.tables->count() != 1)
    return nullptr;
  return static_cast<const VKTable *>(story->record.tables->objectAtIndex(0));
}

// A 3 x 2 table: one row group of three rows 20 high, columns of 50 and 0
// (taken from the cells); a cell 100 wide over a covered neighbour spans
// two columns; every text cell takes the next range the table owns.
TEST(InDesignTables, SizesSpansAndCellTexts) {
  StoriesFixture f;
  IDBytes rowGroups = f.bytes();
  rowGroups.u32(1);
  sizeGroup(f, &rowGroups, 3, 46604, 20, 6);
  IDBytes columnGroups = f.bytes();
  columnGroups.u32(2);
  sizeGroup(f, &columnGroups, 1, 46605, 50, 8);
  sizeGroup(f, &columnGroups, 1, 46605, 0, 8);
  IDBytes run = f.bytes();
  // Spans: the second entry's 0 is followed 4 bytes later by its real 1;
  // the first cell's style has priority 2.
  run.u32(2).u32(1).u16(0).u32(2).u32(33).u32(0).u32(0xABCD).u32(1).u16(0).u32(0).u32(34);
  run.u32(1).u32(2).u32(0).u32(0);  // a block of one row, two words skipped
  run.u32(3);
  run.u16(2);
  sizedCell(f, &run, 100, 12);
  coveredCell(&run);
  for (int row = 0; row < 2; ++row) {
    run.u16(2);
    sizedCell(f, &run, 42, 12);
    sizedCell(f, &run, 32, 12);
  }
  addTable(f, 3, 2, rowGroups, columnGroups, run);
  OpenedInDesign opened = openTableStory(f, {1, 2, 2, 2, 2});
  const VKTable *table = onlyTable(opened);
  ASSERT_NE(table, nullptr);
  const VKTableRec &fields = table->record;
  EXPECT_EQ(fields.Self, 500);
  EXPECT_EQ(fields.rowCount, 3);
  EXPECT_EQ(fields.HeaderRowCount, 1);
  EXPECT_EQ(fields.BodyRowCount, 2);
  const auto *rows = reinterpret_cast<const VKTableRowRec *>(fields.rows->bytes());
  for (int row = 0; row < 3; ++row) EXPECT_EQ(rows[row].SingleRowHeight, 20);
  EXPECT_EQ(rows[0].AutoGrow, -1);
  const auto *columns = reinterpret_cast<const VKTableColumnRec *>(fields.columns->bytes());
  EXPECT_EQ(columns[0].SingleColumnWidth, 50);
  // 32 and the default 4-point insets.
  EXPECT_EQ(columns[1].SingleColumnWidth, 40);

  const VKTableCellRec *wide = table->cellAt(0);
  EXPECT_EQ(wide->ColumnSpan, 2);
  EXPECT_EQ(wide->RowSpan, 1);
  EXPECT_EQ(wide->bounds.right, 100);
  EXPECT_TRUE(table->cellAt(1)->state & kVKCellCoveredBySpan);
  EXPECT_EQ(table->cellAt(1)->AppliedCellStyle, 34);
  EXPECT_EQ(wide->AppliedCellStyle, 33);
  EXPECT_EQ(wide->AppliedCellStylePriority, 2);
  EXPECT_EQ(table->cellAt(1)->AppliedCellStylePriority, 0);

  // Text cells in row-major order take the ranges kind 11 to 15.
  const std::vector<std::vector<int32_t>> texts = {
      {0, 11, 1, 1}, {2, 12, 2, 2}, {3, 13, 4, 2}, {5, 15, 8, 2}};
  for (const auto &expected : texts) {
    const VKTableCellRec *cell = table->cellAt(expected[0]);
    EXPECT_EQ(cell->Self, expected[1]) << expected[0];
    EXPECT_EQ(cell->textStart, expected[2]) << expected[0];
    EXPECT_EQ(cell->textLength, expected[3]) << expected[0];
  }
  const IDStoryExtras *extras = opened->stories().storyExtras(10);
  ASSERT_NE(extras, nullptr);
  const IDTableExtras &tableExtras = extras->tables.at(500);
  EXPECT_EQ(tableExtras.width, 90);
  EXPECT_EQ(tableExtras.height, 60);

  // Read again: the table carries its id and is left as it is.
  const int32_t before = table->cellAt(2)->textStart;
  opened->stories().readTable(storyOf(opened, 10), 400, 0x544D0000, 0);
  EXPECT_EQ(table->cellAt(2)->textStart, before);
}

// A short size entry takes the size of the cell above, and covers a cell
// of the first row.
TEST(InDesignTables, ShortSizeEntries) {
  StoriesFixture f;
  IDBytes rowGroups = f.bytes();
  rowGroups.u32(0);
  IDBytes columnGroups = f.bytes();
  columnGroups.u32(0);
  IDBytes run = f.bytes();
  run.u32(0).u32(0).u32(0);
  run.u32(2);
  run.u16(2);
  sizedCell(f, &run, 30, 12);
  shortCell(&run);
  run.u16(2);
  shortCell(&run);
  sizedCell(f, &run, 30, 12);
  addTable(f, 2, 2, rowGroups, columnGroups, run);
  OpenedInDesign opened = openTableStory(f, {1, 1, 1});
  const VKTable *table = onlyTable(opened);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->cellAt(1)->state & kVKCellCoveredBySpan);
  EXPECT_FALSE(table->cellAt(2)->state & kVKCellCoveredBySpan);
  EXPECT_EQ(table->cellAt(2)->bounds.right, 30);
  // Rows and columns no group reached take their sizes from the cells.
  const auto *rows = reinterpret_cast<const VKTableRowRec *>(table->record.rows->bytes());
  EXPECT_EQ(rows[1].SingleRowHeight, 20);
}

// A run of alike cells: the first cell keeps the run's dictionary as its
// own, the others as the one they repeat; a cell of a run without a
// dictionary repeats none.
TEST(InDesignTables, CellsOfARunRepeatItsAttributes) {
  StoriesFixture f;
  IDBytes rowGroups = f.bytes();
  rowGroups.u32(0);
  IDBytes columnGroups = f.bytes();
  columnGroups.u32(0);
  IDBytes run = f.bytes();
  // Two span entries: two cells with one attribute group (vertical
  // justification 1), then one cell without attributes.
  run.u32(2).u32(2).u16(1);
  run.u16(1).u32(46711).u16(12).u16(1).u32(0).u16(4).u32(1);
  run.u32(0).u32(0);
  run.u32(1).u16(0).u32(0).u32(0);
  run.u32(0).u32(0);  // no block
  run.u32(1).u16(3);
  for (int cell = 0; cell < 3; ++cell) sizedCell(f, &run, 30, 12);
  addTable(f, 1, 3, rowGroups, columnGroups, run);
  OpenedInDesign opened = openTableStory(f, {1, 1, 1});
  const VKTable *table = onlyTable(opened);
  ASSERT_NE(table, nullptr);
  const VKTableCellRec *first = table->cellAt(0);
  ASSERT_NE(first->cellAttributes, nullptr);
  EXPECT_NE(first->cellAttributes->objectForKey(46711), nullptr);
  EXPECT_EQ(first->inheritedAttributes, nullptr);
  EXPECT_EQ(table->cellAt(1)->cellAttributes, nullptr);
  EXPECT_EQ(table->cellAt(1)->inheritedAttributes, first->cellAttributes);
  EXPECT_EQ(table->cellAt(1)->attributes.VerticalJustification, 1);
  EXPECT_EQ(table->cellAt(2)->cellAttributes, nullptr);
  EXPECT_EQ(table->cellAt(2)->inheritedAttributes, nullptr);
}

// The table style of packet 46844 reaches the model by its name; an id of
// no style leaves the table without one.
TEST(InDesignTables, TablesNameTheirTableStyle) {
  for (const bool known : {true, false}) {
    SCOPED_TRACE(known);
    StoriesFixture f;
    IDBytes empty = f.bytes();
    empty.u32(0);
    // Open once to learn the id of a default table style.
    int32_t styleId = 0;
    std::string styleName;
    {
      StoriesFixture probe;
      OpenedInDesign opened = probe.open({});
      VKCreateDefaultTableStyles(opened->dataRec, 0);
      const auto *family = dynamic_cast<const VKStylesGroup *>(opened->dataRec->tableStyleGroup);
      ASSERT_NE(family, nullptr);
      for (int64_t index = 0; index < family->record.styles->count() && styleId == 0; ++index) {
        const auto *style =
            dynamic_cast<const VKStyle *>(family->record.styles->objectAtIndex(index));
        if (style == nullptr || style->record.isRoot != 0 || !style->record.Name) continue;
        styleId = style->record.Self;
        styleName = style->record.Name->cString();
      }
      ASSERT_NE(styleId, 0);
    }
    const uint32_t applied = known ? static_cast<uint32_t>(styleId) : 0x7FFF0000u;
    addTable(f, 1, 1, empty, empty, f.bytes().u32(0).u32(0).u32(0).u32(0), 0, 0,
             {{46844, f.bytes().u32(applied).bytes()}});
    std::vector<uint8_t> text = {0x16};
    f.strand(20, {{static_cast<uint32_t>(text.size()), eightBitText(text)}});
    f.strand(22, {anchorRun(f, 1, 46673, 400)});
    f.strand(24, {ownerRun(f, 1, 10, 0)});
    f.story(10, 20, 0, 0, 24, 0, 22);
    OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
    VKCreateDefaultTableStyles(opened->dataRec, 0);
    opened->stories().readStories();
    const VKTable *table = onlyTable(opened);
    ASSERT_NE(table, nullptr);
    if (known) {
      ASSERT_TRUE(table->record.AppliedTableStyle);
      EXPECT_EQ(std::string(table->record.AppliedTableStyle->cString()), styleName);
    } else {
      EXPECT_FALSE(table->record.AppliedTableStyle);
    }
  }
}

// Sizes beyond the limits are refused before any cell exists; header and
// footer rows never exceed the rows.
TEST(InDesignTables, OversizedTablesMakeNoCells) {
  for (const auto &[rows, columns] : std::vector<std::pair<uint32_t, uint32_t>>{
           {10001, 1}, {1, 10001}, {1001, 1000}, {0x80000000u, 2}, {65536, 65536}}) {
    StoriesFixture f;
    IDBytes empty = f.bytes();
    empty.u32(0);
    addTable(f, rows, columns, empty, empty, f.bytes().u32(0).u32(0).u32(0).u32(0));
    OpenedInDesign opened = openTableStory(f, {});
    const VKTable *table = onlyTable(opened);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->record.Self, 500);
    EXPECT_EQ(table->record.cellCount, 0);
    EXPECT_FALSE(table->record.cells);
  }
}

// Story packets beside the text: direction, metadata (kept whole when
// longer than its header), the change-tracking switches (tracking stays
// off).
TEST(InDesignStories, DirectionMetadataAndTrackingPackets) {
  StoriesFixture f;
  f.strand(20, {{1, eightBitText({'a'})}});
  f.story(10, 20, 0, 0, 0, 0, 0,
          {{331670, f.bytes().u16(1).bytes()},
           {42004, f.bytes().u32(30).bytes()},
           {42050, f.bytes().u16(1).u16(1).bytes()}});
  f.object(30, {{75269, f.bytes().raw(std::vector<uint8_t>(10, 0)).u32(0x3C3F786D).bytes()}});
  f.strand(40, {{1, eightBitText({'b'})}});
  f.story(11, 40, 0, 0, 0, 0, 0, {{42004, f.bytes().u32(31).bytes()}});
  f.object(31, {{75269, f.bytes().raw(std::vector<uint8_t>(10, 0)).bytes()}});
  OpenedInDesign opened = f.open({{546, f.bytes().u32(2).u32(10).u32(11).bytes()}});
  opened->stories().readStories();
  VKStory *story = storyOf(opened, 10);
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(story->record.storyPreference.StoryDirection, 2);
  ASSERT_TRUE(story->record.metadata);
  EXPECT_EQ(story->record.metadata->length(), 14);
  EXPECT_EQ(story->record.storyPreference.flags & 0x34u, 0x24u);
  ASSERT_NE(storyOf(opened, 11), nullptr);
  EXPECT_FALSE(storyOf(opened, 11)->record.metadata);
}

// The column object's baseline grid, column rule and rectangle (the last
// two from version 15 on).
TEST(InDesignTextChains, BaselineGridColumnRuleAndRectangle) {
  for (const uint32_t major : {12u, 15u}) {
    SCOPED_TRACE(major);
    StoriesFixture f(major);
    f.object(50, {{10292, f.bytes().u16(1).real(6).u16(2).real(12).u32(77).bytes()},
                  {140870, f.bytes()
                               .u16(1)
                               .real(3)
                               .real(4)
                               .u16(0)
                               .real(5)
                               .real(0.5)
                               .u32(88)
                               .u16(0)
                               .u16(0)
                               .u32(9)
                               .real(100)
                               .u16(0)
                               .u16(0)
                               .bytes()},
                  {140890, f.bytes().real(1).real(2).real(3).real(4).bytes()}});
    OpenedInDesign opened = f.open({});
    auto item = VKRef<VKPageItem>::adopt(new VKPageItem(opened->dataRec));
    item->record.native->nativeValues[kItemChildCount] = 1;
    item->record.native->nativeValues[kItemFirstChild] = 50;
    opened->stories().readTextFrameOptions(item.get());
    EXPECT_EQ(item->record.setup.read().baselineFrameGrid.value, 1);
    EXPECT_EQ(item->record.setup.read().baselineFrameGrid.BaselineFrameGridIncrement, 12);
    EXPECT_EQ(item->record.setup.read().baselineFrameGrid.BaselineFrameGridColor, 77);
    const VKTextFramePreferenceRec &options = item->record.textFramePreferences.read();
    EXPECT_EQ(options.columnRule.ColumnRuleStrokeColor, major >= 15 ? 88 : 0);
    EXPECT_EQ(options.bounds.right, major >= 15 ? 4 : 0);  // top, left, bottom, right
  }
}

// From version 14 on, a PDF comment's text destination marks the marker at
// its start with kind 10 and its own range.
TEST(InDesignStoryAnchors, CommentDestinationsMarkTheirStart) {
  StoriesFixture f(14);
  f.strand(20, {{4, eightBitText({'a', 0x04, 'b', 'c'})}});
  f.story(10, 20);
  OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
  auto destination = VKRef<VKPDFCommentTextDestination>::adopt(new VKPDFCommentTextDestination());
  destination->record.destinationID = 70;
  destination->record.storyID = 10;
  destination->record.startIndex = 1;
  destination->record.endIndex = 3;
  opened->dataRec->pdfCommentTextDestinations = new VKBinaryDict(1, 8);
  opened->dataRec->pdfCommentTextDestinations->setObjectForKey(destination.get(), 70, 0, 0);
  opened->stories().readStories();
  const IDStoryExtras *extras = opened->stories().storyExtras(10);
  ASSERT_NE(extras, nullptr);
  ASSERT_EQ(extras->markers.size(), 1u);
  EXPECT_EQ(extras->markers[0].kind, 10);
  EXPECT_EQ(extras->markers[0].first, 1);
  EXPECT_EQ(extras->markers[0].end, 3);
}

// Footer rows are read from version 4 on; before, body rows are all rows
// but the header.
TEST(InDesignTables, FooterRowsFromVersionFour) {
  for (const auto &[major, body] : std::vector<std::pair<uint32_t, int32_t>>{{3, 2}, {8, 1}}) {
    SCOPED_TRACE(major);
    StoriesFixture f(major);
    IDBytes empty = f.bytes();
    empty.u32(0);
    addTable(f, 3, 1, empty, empty, f.bytes().u32(0).u32(0).u32(0).u32(0), 1);
    OpenedInDesign opened = openTableStory(f, {});
    const VKTable *table = onlyTable(opened);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->record.BodyRowCount, body);
    EXPECT_EQ(table->record.FooterRowCount, 2 - body);
    EXPECT_EQ(table->record.cellCount, 3);
  }
}

// Continuation entries are read only when the story holds as many tables
// as the packet counts.
TEST(InDesignTables, ContinuationEntriesOfStoriesWithSeveralTables) {
  for (const int tables : {1, 2}) {
    SCOPED_TRACE(tables);
    StoriesFixture f;
    IDBytes empty = f.bytes();
    empty.u32(0);
    IDBytes entries = f.bytes();
    entries.raw(std::vector<uint8_t>(18, 0)).u32(2);
    entries.u32(1).u32(5).u32(6).real(1).real(2).u32(7).u32(8).u32(9).u32(10);
    entries.u32(0).u32(5).u32(6).real(1).real(2).u32(7).u32(8);
    const IDBytes run = f.bytes().u32(0).u32(0).u32(0).u32(0);
    addTable(f, 1, 1, empty, empty, run, 0, 0, {{66692, entries.bytes()}});
    addTable(f, 1, 1, empty, empty, run, 0, 10);
    std::vector<uint8_t> text(static_cast<size_t>(tables), 0x16);
    std::vector<::Run> anchors = {anchorRun(f, 1, 46673, 400)};
    if (tables == 2) anchors.push_back(anchorRun(f, 1, 46673, 410));
    f.strand(20, {{static_cast<uint32_t>(tables), eightBitText(text)}});
    f.strand(22, anchors);
    f.story(10, 20, 0, 0, 0, 0, 22);
    OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
    opened->stories().readStories();
    const IDStoryExtras *extras = opened->stories().storyExtras(10);
    ASSERT_NE(extras, nullptr);
    ASSERT_EQ(extras->tables.size(), static_cast<size_t>(tables));
    const IDTableExtras &first = extras->tables.at(500);
    ASSERT_EQ(first.continuation.size(), tables == 2 ? 2u : 0u);
    if (tables == 2) {
      EXPECT_EQ(first.continuation[0].more[3], 10);
      EXPECT_EQ(first.continuation[1].more[1], 8);
      EXPECT_EQ(extras->tables.at(510).continuation.size(), 0u);
    }
  }
}

// An anchored group: its items in a box under the per-story counter, each
// anchored and given the group's anchored-object settings.
TEST(InDesignStoryAnchors, AnchoredGroupsKeepTheirItems) {
  StoriesFixture f;
  f.strand(20, {{2, {0x02, 0x80, 0xFC, 0xFF, 0x61, 0x00}}});
  f.strand(22, {anchorRun(f, 1, 610, 300), anchorRun(f, 1)});
  f.story(10, 20, 0, 0, 0, 0, 22);
  f.object(300, {{712, f.bytes().u32(0).u32(0).u32(1).u32(310).bytes()},
                 {10240, std::vector<uint8_t>(96, 0)}});
  f.object(310, {{1, {0, 0, 0, 0}}});
  OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
  opened->stories().readStories();
  VKStory *story = storyOf(opened, 10);
  ASSERT_NE(story, nullptr);
  ASSERT_TRUE(story->record.inlineBoxes);
  ASSERT_EQ(story->record.inlineBoxes->count(), 1);
  const auto &box = static_cast<VKAnchorBox *>(story->record.inlineBoxes->objectAtIndex(0))->record;
  EXPECT_EQ(box.anchorID, 0x414D0000);
  const auto *items = dynamic_cast<const VKArray *>(box.item.get());
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->count(), 1);
  const auto *item = static_cast<const VKPageItem *>(items->objectAtIndex(0));
  EXPECT_TRUE(item->record.itemFlags & kVKPageItemAnchored);
  EXPECT_TRUE(item->record.rare->anchoredObjectSetting);
  EXPECT_EQ(opened->stories().storyExtras(10)->markers[0].kind, 1);
}

// Counts from a damaged cell strand never address cells outside the grid
// nor read past the run.
TEST(InDesignTables, DamagedCellStrandsStayInTheGrid) {
  StoriesFixture base;
  const std::vector<IDBytes> runs = {
      base.bytes().u32(0xFFFFFFFF).u32(5).u16(0),
      base.bytes().u32(1).u32(0x7FFFFFFF).u32(0).u32(0x7FFFFFFF).u16(0).u32(0).u32(0),
      base.bytes().u32(0).u32(0x7FFFFFFF).u32(0x7FFFFFFF),
      base.bytes().u32(0).u32(0xFFFFFFFF).u32(3),
      base.bytes().u32(0).u32(0).u32(0).u32(0xFFFFFFFF).u16(0xFFFF).u32(1).u16(0xFFFF).u16(0xFFFF),
      base.bytes().u32(0).u32(0).u32(0).u32(2).u16(9),
  };
  for (size_t index = 0; index < runs.size(); ++index) {
    SCOPED_TRACE(index);
    StoriesFixture f;
    IDBytes empty = f.bytes();
    empty.u32(0);
    addTable(f, 2, 2, empty, empty, runs[index]);
    OpenedInDesign opened = openTableStory(f, {1, 1});
    const VKTable *table = onlyTable(opened);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->record.cellCount, 4);
    for (int32_t cell = 0; cell < 4; ++cell) {
      EXPECT_LE(table->cellAt(cell)->column + table->cellAt(cell)->ColumnSpan, 2);
      EXPECT_LE(table->cellAt(cell)->row + table->cellAt(cell)->RowSpan, 2);
    }
  }
}

// A hyperlink source over the whole text: the range marker at its start
// becomes boundary 104 and the footnote character after it 0xEF24; the
// range marker at its last character becomes boundary 105 and 0xEF25.
// Markers at a position are found in list order, by binary search in text
// read in one piece and by a full pass in text read in several.
TEST(InDesignStories, MarkersAtAPosition) {
  struct Case {
    std::vector<int32_t> positions;
    int32_t position;
    std::vector<int32_t> ids;
  } cases[] = {
      {{0, 3, 7, 9}, 7, {3}},
      {{0, 3, 7, 9}, 5, {}},
      {{2, 2, 4}, 2, {1, 2}},
      {{5, 8, 1, 5}, 5, {1, 4}},  // a second piece starts again at 1
      {{}, 0, {}},
  };
  for (const Case &c : cases) {
    IDStoryExtras extras;
    for (int32_t position : c.positions) {
      extras.markers.push_back({static_cast<int32_t>(extras.markers.size() + 1), 0, position});
    }
    std::vector<int32_t> found;
    extras.forEachMarkerAt(c.position, [&](IDStoryMarker &marker) { found.push_back(marker.id); });
    EXPECT_EQ(found, c.ids) << "position " << c.position;
  }
}

TEST(InDesignStories, HyperlinkBoundariesAmongMarkers) {
  StoriesFixture f;
  f.strand(20, {{4, {0x01, 0x80, 0xFF, 0xFE, 0x02, 0x00, 0x04, 0x61, 0x01, 0x80, 0xFF, 0xFE}}});
  f.story(10, 20, 0, 0, 0, 0, 0, {{140833, f.bytes().u32(0).u32(0).u32(1).u32(300).bytes()}});
  f.object(300, {{140826, f.bytes().u32(9).bytes()}, {140823, f.bytes().u32(301).bytes()}});
  f.object(301, {{90406, f.bytes().u32(700).bytes()}});
  // One root text-range node: id 1, offset 0, length 4, owner key 300.
  IDBytes range = f.bytes();
  range.u32(0).u32(0).u32(0).u32(0).u32(1).u32(0).u32(0);
  range.u32(0).u32(0).u16(0).u32(0).u32(0).u16(0);
  for (uint32_t word : {0u, 0u, 0u, 1u, 0u, 0u, 0u, 0u, 0u, 4u}) range.u32(word);
  range.u32(300).u32(0);
  f.object(700, {{90407, range.bytes()}});
  OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
  opened->stories().readStories();
  VKStory *story = storyOf(opened, 10);
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(unitsOf(story), (std::vector<uint16_t>{0xEF11, 0xEF24, 0x61, 0xEF25}));
  const IDStoryExtras *extras = opened->stories().storyExtras(10);
  ASSERT_NE(extras, nullptr);
  ASSERT_EQ(extras->markers.size(), 3u);
  EXPECT_EQ(extras->markers[0].boundary, 104);
  EXPECT_EQ(extras->markers[0].hyperlink, 9);
  EXPECT_EQ(extras->markers[1].boundary, 0);  // a footnote marker inside the range
  EXPECT_EQ(extras->markers[2].boundary, 105);
  EXPECT_EQ(extras->markers[2].kind, 4);
}

// An index mark is copied into the page reference of its topic that names
// it.
TEST(InDesignStoryAnchors, IndexMarksReachTheirTopicsPageReferences) {
  StoriesFixture f;
  f.strand(20, {{3, eightBitText({'a', 'b', 'c'})}});
  f.strand(22, {anchorRun(f, 2, 77830, 300), anchorRun(f, 1)});
  f.story(10, 20, 0, 0, 0, 0, 22);
  f.object(300, {{77832, f.bytes().u16(1).u32(55).bytes()}});
  OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
  auto reference = VKRef<VKTextIndexAnchor>::adopt(new VKTextIndexAnchor());
  reference->record.Self = 300;
  auto references = VKRef<VKArray>::adopt(new VKArray(1, 1));
  references->addObject(reference.get());
  auto text = VKRef<VKTopicStr>::adopt(new VKTopicStr());
  text->record.readerObjects[0] = VKRef<VKObject>::retain(references.get());
  auto topic = VKRef<VKTopic>::adopt(new VKTopic());
  topic->record.Self = 55;
  topic->record.texts = VKRef<VKArray>::adopt(new VKArray(1, 1));
  topic->record.texts->addObject(text.get());
  auto topicIndex = VKRef<VKTopicIndex>::adopt(new VKTopicIndex());
  topicIndex->record.topics = VKRef<VKArray>::adopt(new VKArray(1, 1));
  topicIndex->record.topics->addObject(topic.get());
  opened->dataRec->indexTopics = new VKBinaryDict(1, 1);
  opened->dataRec->indexTopics->setObjectForKey(topicIndex.get(), 1, 0, 0);
  opened->stories().readStories();
  EXPECT_EQ(reference->record.topic, 55);
  EXPECT_EQ(reference->record.anchorPosition, 1);
  const IDStoryExtras *extras = opened->stories().storyExtras(10);
  ASSERT_NE(extras, nullptr);
  ASSERT_TRUE(extras->indexMarks);
  EXPECT_EQ(extras->indexMarks->count(), 1);
}

// Run counts are unsigned 16-bit values: a piece of 32,769 runs keeps them
// all.
TEST(InDesignStoryText, RunCountsAboveSignedRange) {
  StoriesFixture f;
  constexpr uint32_t kRuns = 0x8001;
  IDBytes piece = f.bytes();
  piece.u32(0).u32(0).u16(static_cast<uint16_t>(kRuns));
  for (uint32_t run = 0; run < kRuns; ++run) piece.u32(7).u32(1).u16(1).u8(0x61);
  f.object(20, {{609, f.bytes().u16(1).u32(kRuns).u32(21).bytes()}});
  // The piece object is stored in parts that fit a page.
  const std::vector<uint8_t> data = objectData(f.writer, {{610, piece.bytes()}});
  std::vector<size_t> sizes(data.size() / 4000, 4000);
  f.writer.addObjectInPages(21, 77, data, sizes);
  f.story(10, 20);
  OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
  opened->stories().readStories();
  ASSERT_NE(storyOf(opened, 10), nullptr);
  EXPECT_EQ(storyOf(opened, 10)->record.textLength, static_cast<int32_t>(kRuns));
}

std::string objectText(const VKObject *object) {
  const auto *string = dynamic_cast<const VKString *>(object);
  return string != nullptr ? std::string(string->cString()) : std::string("<none>");
}

// A linked story's import options: the reference names a story packet whose
// object holds the Word/RTF values (16, with gaps) and the Excel values; the
// style mappings sit in the story object; a count beyond the data is cut.
TEST(InDesignStories, ImportOptionsOfLinkedStories) {
  StoriesFixture f;
  f.strand(20, {{1, eightBitText({'a'})}});
  IDBytes word = f.bytes();
  word.u32(1).u32(2).u32(0xEEEEEEEE).u32(0xEEEEEEEE);
  for (uint32_t value = 3; value <= 11; ++value) word.u32(value);
  word.u32(0xEEEEEEEE);
  for (uint32_t value = 12; value <= 16; ++value) word.u32(value);
  IDBytes excel = f.bytes();
  excel.u32(21)
      .u32(22)
      .u32(23)
      .u32(24)
      .u32(25)
      .u32(26)
      .string8("Sheet1")
      .string8("A1:B2")
      .string8("x")
      .u32(27);
  f.object(70, {{74256, word.bytes()}, {74259, excel.bytes()}});
  const std::vector<uint8_t> reference = f.bytes().u16(1).u16(2).u16(3).u32(74250).bytes();
  f.story(
      10, 20, 0, 0, 0, 0, 0,
      {{35876, reference},
       {74250, f.bytes().u32(70).bytes()},
       {74262, f.bytes().u32(0x7FFFFFFF).u32(0).string8("Heading 1").string8("Title").bytes()}});
  // A reference to a class the story lacks gives no options.
  f.strand(30, {{1, eightBitText({'b'})}});
  f.story(11, 30, 0, 0, 0, 0, 0, {{35876, f.bytes().u16(0).u16(0).u16(0).u32(74251).bytes()}});
  OpenedInDesign opened = f.open({{546, f.bytes().u32(2).u32(10).u32(11).bytes()}});
  opened->stories().readStories();

  VKStory *story = storyOf(opened, 10);
  ASSERT_NE(story, nullptr);
  auto *wordOptions =
      dynamic_cast<VKMSWordRTFImportPrefs *>(story->record.wordRTFImportPreferences.get());
  ASSERT_NE(wordOptions, nullptr);
  for (int index = 0; index < 16; ++index)
    EXPECT_EQ(wordOptions->record.values[index], index + 1) << index;
  auto *maps = dynamic_cast<VKArray *>(wordOptions->record.styleMaps.get());
  ASSERT_NE(maps, nullptr);
  ASSERT_EQ(maps->count(), 1);
  const auto *map = static_cast<VKMSWordRTFStyleMap *>(maps->objectAtIndex(0));
  EXPECT_EQ(objectText(map->record.importedStyle.get()), "Heading 1");
  EXPECT_EQ(objectText(map->record.documentStyle.get()), "Title");

  auto *excelOptions =
      dynamic_cast<VKExcelImportPrefs *>(story->record.excelImportPreferences.get());
  ASSERT_NE(excelOptions, nullptr);
  for (int index = 0; index < 7; ++index)
    EXPECT_EQ(excelOptions->record.values[index], 21 + index) << index;
  EXPECT_EQ(objectText(excelOptions->record.members[0].get()), "Sheet1");
  EXPECT_EQ(objectText(excelOptions->record.members[1].get()), "A1:B2");
  EXPECT_EQ(objectText(excelOptions->record.members[2].get()), "x");

  ASSERT_NE(storyOf(opened, 11), nullptr);
  EXPECT_FALSE(storyOf(opened, 11)->record.wordRTFImportPreferences);
  EXPECT_FALSE(storyOf(opened, 11)->record.excelImportPreferences);
}

// Every story takes the document's linked-story options; the last two
// exist from version 8 on.
TEST(InDesignStories, StoriesTakeTheLinkedStoryOptions) {
  struct Case {
    uint32_t major;
    bool withPacket;
    uint8_t bits;
  };
  for (const Case &test : {Case{8, true, 0x01 | 0x02 | 0x08 | 0x10 | 0x20},
                           Case{7, true, 0x01 | 0x02 | 0x08}, Case{8, false, 0}}) {
    SCOPED_TRACE(testing::Message() << test.major << " " << test.withPacket);
    StoriesFixture f(test.major);
    f.strand(20, {{1, eightBitText({'a'})}});
    f.story(10, 20);
    IDPackets resources;
    if (test.withPacket)
      resources.push_back({138514, f.bytes().u16(1).u16(0).u16(1).u16(1).u16(1).bytes()});
    OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}}, resources);
    opened->stories().readStories();
    ASSERT_NE(storyOf(opened, 10), nullptr);
    EXPECT_EQ(storyOf(opened, 10)->record.linkedStoryOptions, test.bits);
  }
}

// The frame's vertical options (packet 718): the balance flag is read from
// version 7.5 on, the auto-sizing set from version 8 on; without the
// balance flag the reference point is 4.
TEST(InDesignTextChains, VerticalOptionsByVersion) {
  struct Case {
    uint32_t major;
    bool balance;
    int32_t sizingType;
    int32_t referencePoint;  // -1: the document's default
  };
  for (const Case &test : {Case{6, false, 0, 4}, Case{7, true, 0, -1}, Case{8, true, 2, 7}}) {
    SCOPED_TRACE(test.major);
    StoriesFixture f(test.major);
    IDBytes vertical = f.bytes();
    vertical.u16(1).u16(2).real(3).real(4).u16(1);
    vertical.u16(2).u16(7).u16(1).real(50).u16(0).real(60).u16(1);
    f.object(50, {{718, vertical.bytes()}});
    OpenedInDesign opened = f.open({});
    auto item = VKRef<VKPageItem>::adopt(new VKPageItem(opened->dataRec));
    item->record.native->nativeValues[kItemChildCount] = 1;
    item->record.native->nativeValues[kItemFirstChild] = 50;
    opened->stories().readTextFrameOptions(item.get());
    const VKTextFramePreferenceRec &options = item->record.textFramePreferences.read();
    EXPECT_EQ(options.VerticalJustification, 2);
    EXPECT_EQ(options.MinimumFirstBaselineOffset, 4);
    EXPECT_EQ((options.flags & kVKTextFrameVerticalBalanceColumns) != 0, test.balance);
    EXPECT_EQ(options.AutoSizingType, test.sizingType);
    EXPECT_EQ(options.AutoSizingReferencePoint,
              test.referencePoint >= 0
                  ? test.referencePoint
                  : opened->dataRec->textFramePreference.AutoSizingReferencePoint);
    if (test.major >= 8) EXPECT_EQ(options.MinimumHeightForAutoSizing, 50);
  }
}

// The column object's wrap switch and the flag of packet 52510: a missing
// wrap packet clears IgnoreWrap, a missing 52510 sets the flag.
TEST(InDesignTextChains, IgnoreWrapAndTheColumnFlag) {
  struct Case {
    std::vector<std::pair<uint32_t, uint16_t>> packets;
    bool ignoreWrap;
    bool flag;
  };
  const std::vector<Case> cases = {{{}, false, true},
                                   {{{14128, 1}, {52510, 0}}, true, false},
                                   {{{14128, 0}, {52510, 1}}, false, true}};
  for (const Case &test : cases) {
    SCOPED_TRACE(test.packets.size());
    StoriesFixture f;
    IDPackets packets = {{1, {0, 0, 0, 0}}};
    for (const auto &[tag, value] : test.packets)
      packets.push_back({tag, f.bytes().u16(value).bytes()});
    f.object(50, packets);
    OpenedInDesign opened = f.open({});
    auto item = VKRef<VKPageItem>::adopt(new VKPageItem(opened->dataRec));
    item->record.rare->flagByte = test.flag ? 0 : 0xFF;
    item->record.native->nativeValues[kItemChildCount] = 1;
    item->record.native->nativeValues[kItemFirstChild] = 50;
    opened->stories().readTextFrameOptions(item.get());
    EXPECT_EQ((item->record.textFramePreferences.read().flags & kVKTextFrameIgnoreWrap) != 0,
              test.ignoreWrap);
    EXPECT_EQ(item->record.rare->flagByte,
              test.flag ? kVKPageItemColumnOptionFlag : 0xFF & ~kVKPageItemColumnOptionFlag);
  }
}
// A story made by an index reaches the first text-story entry of every
// index instance that names its generator; one made by a table of contents
// takes the style whose text stories hold its generator.
TEST(InDesignStories, GeneratedStoriesFindTheirIndexOrTOCStyle) {
  StoriesFixture f;
  f.strand(20, {{1, eightBitText({'a'})}});
  f.story(10, 20, 0, 0, 0, 0, 0, {{35904, f.bytes().u32(0x42).bytes()}});
  f.strand(40, {{1, eightBitText({'b'})}});
  f.story(11, 40, 0, 0, 0, 0, 0, {{35904, f.bytes().u32(0x43).bytes()}});
  f.object(0x700, {{35866, f.bytes().u32(3).u32(0x41).u32(0x42).u32(0x42).bytes()}});
  f.object(0x701, {{35866, f.bytes().u32(1).u32(0x42).bytes()}});
  OpenedInDesign opened = f.open({{546, f.bytes().u32(2).u32(10).u32(11).bytes()}},
                                 {{77897, f.bytes().u16(2).u32(0x700).u32(0x701).bytes()}});
  auto style = VKRef<VKTOCStyle>::adopt(new VKTOCStyle());
  style->record.Self = 5;
  auto generators = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(1, 1));
  auto generator = VKRef<VKIndexTextStory>::adopt(new VKIndexTextStory());
  generators->setObjectForKey(generator.get(), 0x43, 0, 0);
  style->record.readerObjects[1] = VKRef<VKObject>::retain(generators.get());
  opened->dataRec->tocStyles = new VKBinaryDict(1, 1);
  opened->dataRec->tocStyles->setObjectForKey(style.get(), 5, 0, 0);
  opened->index().readIndexInstances();
  opened->stories().readStories();

  VKArray *instances = opened->listExtras().indexInstances.get();
  ASSERT_NE(instances, nullptr);
  ASSERT_EQ(instances->count(), 2);
  auto storyOfEntry = [&](int64_t instance, int64_t entry) {
    auto *entries =
        dynamic_cast<VKArray *>(static_cast<VKIndexInstance *>(instances->objectAtIndex(instance))
                                    ->record.members[0]
                                    .get());
    return static_cast<VKIndexTextStory *>(entries->objectAtIndex(entry))->record.values[1];
  };
  EXPECT_EQ(storyOfEntry(0, 0), 0);
  EXPECT_EQ(storyOfEntry(0, 1), 10);
  EXPECT_EQ(storyOfEntry(0, 2), 0);  // only the first entry of an instance
  EXPECT_EQ(storyOfEntry(1, 0), 10);
  EXPECT_EQ(opened->stories().storyExtras(10)->indexLink, 0x42);
  EXPECT_EQ(opened->stories().storyExtras(11)->indexLink, 0);
  EXPECT_EQ(storyOf(opened, 10)->record.appliedTOCStyle, 0);
  EXPECT_EQ(storyOf(opened, 11)->record.appliedTOCStyle, 5);
}

}  // namespace
