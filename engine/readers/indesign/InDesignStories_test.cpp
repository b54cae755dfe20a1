// Stories of InDesign documents made by the test container writer: the story
// list, the text strand with its special characters, attribute runs and
// owner ranges.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/model/classes/VKPageItem.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/indesign/InDesignTestDocuments.h"

namespace {

using ardix::testing::addRootObjects;
using ardix::testing::errorsOf;
using ardix::testing::IDBytes;
using ardix::testing::IDContainerWriter;
using ardix::testing::IDErrorEntry;
using ardix::testing::IDPackets;
using ardix::testing::objectData;
using ardix::testing::OpenedInDesign;
using ardix::testing::openInDesign;
using ::IDStoryMarker;

// One run of a strand: its character count and payload.
struct Run {
  uint32_t characters;
  std::vector<uint8_t> payload;
};

struct Fixture {
  Fixture() : writer(true, 8, 0) {}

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
  // A story object naming its strands; 0 leaves a strand out.
  void story(int32_t id, int32_t text, int32_t characters = 0, int32_t paragraphs = 0, int32_t owners = 0,
             int32_t chain = 0) {
    object(id, {{547, bytes().u32(0).u16(0).u32(static_cast<uint32_t>(characters)).u32(7)
                          .u32(static_cast<uint32_t>(paragraphs)).u32(static_cast<uint32_t>(text)).u32(0)
                          .u32(static_cast<uint32_t>(owners)).u32(0).u32(0).u32(0)
                          .u32(static_cast<uint32_t>(chain)).bytes()}});
  }
  OpenedInDesign open(const IDPackets &documentPackets) {
    addRootObjects(writer, documentPackets, {});
    return openInDesign(writer.build());
  }

  IDContainerWriter writer;
};

std::vector<uint16_t> unitsOf(const VKStory *story) {
  const auto *units = reinterpret_cast<const uint16_t *>(story->record.text->bytes());
  return {units, units + story->record.textLength};
}

VKStory *storyOf(const OpenedInDesign &opened, int32_t id) {
  return opened->dataRec->stories ? static_cast<VKStory *>(opened->dataRec->stories->objectForKey(id)) : nullptr;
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
      {"footnote byte", 3, {0x03, 0x00, 0x41, 0x04, 0x42}, {0x41, 0xEF13, 0x42}, {{0x464E0000, 0, 1}}},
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
      {"two sub-runs", 4, {0x02, 0x00, 0x61, 0x62, 0x02, 0x80, 0x63, 0x00, 0x64, 0x00}, {0x61, 0x62, 0x63, 0x64}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.strand(20, {{c.characters, c.payload}});
    f.story(10, 20);
    OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
    opened->readStories();
    VKStory *story = storyOf(opened, 10);
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(unitsOf(story), c.units);
    const IDStoryExtras *extras = opened->storyExtras(10);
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
  Fixture f;
  // A run of 2, then a run whose count is 0: the text stops there.
  f.strand(20, {{2, {0x02, 0x00, 0x61, 0x62}}, {0, {0x01, 0x00, 0x63}}});
  // A run announcing more bytes than the piece holds.
  f.object(30, {{609, f.bytes().u16(1).u32(9).u32(31).bytes()}});
  f.object(31, {{610, f.bytes().u32(0).u32(0).u16(2).u32(8).u32(2).u16(2).u8(0x61).u8(0x62)
                          .u32(200).u32(5).u16(5).u8(0x63).bytes()}});
  f.story(10, 20);
  f.story(11, 30);
  OpenedInDesign opened = f.open({{546, f.bytes().u32(2).u32(10).u32(11).bytes()}});
  opened->readStories();
  ASSERT_NE(storyOf(opened, 10), nullptr);
  EXPECT_EQ(unitsOf(storyOf(opened, 10)), (std::vector<uint16_t>{0x61, 0x62}));
  ASSERT_NE(storyOf(opened, 11), nullptr);
  EXPECT_EQ(unitsOf(storyOf(opened, 11)), (std::vector<uint16_t>{0x61, 0x62}));
  EXPECT_EQ(errorsOf(opened.document.get()), (std::vector<IDErrorEntry>{{1, 17, "Story Text"}}));
}

TEST(InDesignStories, RunsOwnerRangesAndTheStoryList) {
  Fixture f;
  std::vector<uint8_t> text = {0x0E, 0x00};
  for (int index = 0; index < 14; ++index) text.push_back(static_cast<uint8_t>('a' + index));
  f.strand(20, {{14, text}});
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
  opened->readStories();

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
  EXPECT_TRUE(opened->findOwnerRange(story, 90, &first, &last));
  EXPECT_EQ(first, 10);
  EXPECT_EQ(last, 13);
  EXPECT_TRUE(opened->findOwnerRange(story, 10, &first, &last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 9);

  // The swapped id is found under its swapped value; 12 is left out.
  EXPECT_NE(storyOf(opened, 11), nullptr);
  EXPECT_EQ(opened->dataRec->stories->count(), 2);
  // A story without an owner strand answers every owner with its text.
  EXPECT_TRUE(opened->findOwnerRange(storyOf(opened, 11), 555, &first, &last));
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

TEST(InDesignStories, WithoutAListPacketNoXMLStoriesAreRead) {
  Fixture f;
  f.strand(20, {{1, {0x01, 0x00, 0x61}}});
  f.writer.addObjectInPages(10, 513,
                            objectData(f.writer, {{547, f.bytes().u32(0).u16(0).u32(0).u32(4).u32(0).u32(20)
                                                                 .u32(0).u32(0).u32(0).bytes()}}),
                            {});
  OpenedInDesign opened = f.open({});
  opened->readStories();
  ASSERT_NE(storyOf(opened, 10), nullptr);
  EXPECT_EQ(unitsOf(storyOf(opened, 10)), (std::vector<uint16_t>{0x61}));
  EXPECT_EQ(opened->dataRec->xmlStories, nullptr);
}

// A story threaded through a three-column frame (parcels P1 to P3) and a
// second frame from P4.
TEST(InDesignTextChains, ColumnsTakeConsecutiveParcelsAndFramesThread) {
  Fixture f;
  std::vector<uint8_t> text = {0x0C, 0x00};
  for (int index = 0; index < 12; ++index) text.push_back(static_cast<uint8_t>('a' + index));
  f.strand(20, {{12, text}});
  f.story(10, 20, 0, 0, 0, 30);
  IDBytes lengths = f.bytes();
  lengths.u32(0).u32(0);
  lengths.u32((1u << 16) | 3).u32(41).u32(0).real(0).real(0);
  lengths.u32(0);  // a filler word
  lengths.u32((1u << 16) | 0xFFFF).u32(42).u32(0).u32(3).real(0).real(0);
  lengths.u32((1u << 16) | 3).u32(43).u32(0).real(0).real(0);
  lengths.u32((1u << 16) | 3).u32(44).u32(0).real(0).real(0);
  f.object(30, {{517, f.bytes().u32(0).u32(4).u32(41).u32(42).u32(43).u32(44).bytes()}, {733, lengths.bytes()}});
  for (int32_t parcel : {41, 44}) f.object(parcel, {{544, f.bytes().u32(30).bytes()}});
  auto columnObject = [&](int32_t id, uint32_t count, int32_t firstParcel) {
    f.object(id, {{721, f.bytes().u32(count).real(12).u16(1).real(100).u32(0).u32(0).u16(0).real(0).bytes()},
                  {347, f.bytes().u32(0).u32(0).u32(0).u32(static_cast<uint32_t>(firstParcel)).bytes()}});
  };
  columnObject(50, 3, 41);
  columnObject(51, 1, 44);
  OpenedInDesign opened = f.open({{546, f.bytes().u32(1).u32(10).bytes()}});
  opened->readStories();
  VKStory *story = storyOf(opened, 10);
  ASSERT_NE(story, nullptr);

  auto frame = [&opened](int32_t self, int32_t columns) {
    auto item = VKRef<VKPageItem>::adopt(new VKPageItem(opened->dataRec));
    item->record.Self = self;
    item->record.nativeValues[kItemChildCount] = 1;
    item->record.nativeValues[kItemFirstChild] = columns;
    return item;
  };
  // The second frame is met first: it learns its neighbour later.
  VKRef<VKPageItem> second = frame(61, 51);
  VKRef<VKPageItem> first = frame(60, 50);
  opened->completeTextFrame(second.get());
  opened->completeTextFrame(first.get());

  const VKTextLinkRec &one = first->record.storyLink;
  EXPECT_EQ(one.story, &story->record);
  EXPECT_EQ(one.textStart, 0);
  EXPECT_EQ(one.textLength, 9);
  EXPECT_EQ(one.PreviousTextFrame, 0);
  EXPECT_EQ(one.NextTextFrame, 61);
  EXPECT_EQ(first->record.textFramePreferences.TextColumnCount, 3);
  EXPECT_EQ(first->record.textFramePreferences.TextColumnFixedWidth, 100);
  const VKTextLinkRec &two = second->record.storyLink;
  EXPECT_EQ(two.textStart, 9);
  EXPECT_EQ(two.textLength, 3);
  EXPECT_EQ(two.PreviousTextFrame, 60);
  EXPECT_EQ(two.NextTextFrame, 0);
  EXPECT_EQ(story->record.firstFrame, first.get());
  // Reading the first frame again takes no parcel of another frame.
  VKRef<VKPageItem> stray = frame(62, 51);
  opened->completeTextFrame(stray.get());
  EXPECT_EQ(stray->record.storyLink.story, nullptr);
}

}  // namespace
