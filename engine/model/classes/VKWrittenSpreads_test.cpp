/*
 * Builds small spreads in memory, runs the release over them and compares what is left by Self
 * ids. The tests that check items follow one path: fill the layer, note the ids that must stay,
 * call VKReleaseWrittenSpreadItems, then read the layer's list again. Ids are noted beforehand
 * because an item that was let go may no longer be readable through its pointer. Two cases use
 * lists longer than 32 entries to reach both ways of removing an item, and one ties stories to
 * frames to see those links cut.
 */
#include "engine/model/classes/VKWrittenSpreads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/postprocess/VKPostProcessTestDocument.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"

namespace {

using postprocess_test::Document;

// A set loses order and repeats, so this suits checks of membership; the long-list tests gather
// ids in a vector instead. A null list gives an empty set.
std::set<int32_t> itemSelves(const VKArray *items) {
  std::set<int32_t> selves;
  for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
    selves.insert(static_cast<const VKPageItem *>(items->objectAtIndex(index))->record.Self);
  }
  return selves;
}

TEST(VKWrittenSpreads, DropsDrawnItemsAndKeepsTextAndWhatHoldsIt) {
  Document document;
  VKSpread *spread = document.addSpread(false, {0});
  const VKRect box{0, 0, 10, 10};
  const int32_t path = document.addItem(spread, kVKPageItemPolygon, box)->record.Self;
  // Nothing here gives the frame a story, and a text frame without a story written ahead counts as
  // text still to write, so it stays.
  const int32_t frame = document.addItem(spread, kVKPageItemTextFrame, box)->record.Self;
  // A group of drawn items goes; a group holding a text frame stays whole.
  VKPageItem *drawnGroup = document.addItem(spread, kVKPageItemGroup, box);
  document.addItem(spread, kVKPageItemFrame, box, drawnGroup);
  VKPageItem *textGroup = document.addItem(spread, kVKPageItemGroup, box);
  // A plain drawn frame that would go if it stood in the layer itself; it stays because items
  // leave only as whole trees.
  const int32_t member = document.addItem(spread, kVKPageItemFrame, box, textGroup)->record.Self;
  document.addItem(spread, kVKPageItemTextFrame, box, textGroup);
  VKPageItem *anchored = document.addItem(spread, kVKPageItemFrame, box);
  anchored->record.itemFlags |= kVKPageItemAnchored;
  VKPageItem *onPath = document.addItem(spread, kVKPageItemGraphicLine, box);
  // The line is given no story; a text path count above 0 is enough to keep it.
  onPath->record.secondTextLink->textPathCount = 1;
  const std::set<int32_t> kept = {frame, textGroup->record.Self, anchored->record.Self,
                                  onPath->record.Self};

  VKReleaseWrittenSpreadItems(spread);

  EXPECT_EQ(itemSelves(Document::firstItemLayer(spread)->record.items.get()), kept);
  EXPECT_EQ(itemSelves(textGroup->record.groupMembers.get()).count(member), 1u);
  // The release walks itemLayers, so the page layer's one entry must still be there.
  EXPECT_EQ(spread->record.pageLayer->record.items->count(), 1);
  EXPECT_FALSE(itemSelves(Document::firstItemLayer(spread)->record.items.get()).count(path));
}

// A layer of many items, drawn ones and text frames in turn: the drawn ones
// go and the frames stay in their order.
TEST(VKWrittenSpreads, ALongListKeepsTheOrderOfWhatStays) {
  Document document;
  VKSpread *spread = document.addSpread(false, {0});
  const VKRect box{0, 0, 10, 10};
  std::vector<int32_t> kept;
  for (int index = 0; index < 100; ++index) {
    // Indexes 1, 4 and so on up to 97 are frames, so 33 of the 100 items stay and 67 go. With 100
    // entries, each stored once, the release takes items out by position.
    const bool frame = index % 3 == 1;
    VKPageItem *item =
        document.addItem(spread, frame ? kVKPageItemTextFrame : kVKPageItemPolygon, box);
    if (frame) kept.push_back(item->record.Self);
  }

  VKReleaseWrittenSpreadItems(spread);

  const VKArray *items = Document::firstItemLayer(spread)->record.items.get();
  std::vector<int32_t> remaining;
  for (int64_t index = 0; index < items->count(); ++index) {
    remaining.push_back(static_cast<const VKPageItem *>(items->objectAtIndex(index))->record.Self);
  }
  EXPECT_EQ(remaining, kept);
}

// A long list that holds one drawn item twice is searched for each item it
// lets go (the item's other place must not be taken for it): every place
// of the doubled item goes with the other drawn ones, and the frames stay
// in their order.
TEST(VKWrittenSpreads, ALongListHoldingAnItemTwiceLetsGoOfBothPlaces) {
  Document document;
  VKSpread *spread = document.addSpread(false, {0});
  const VKRect box{0, 0, 10, 10};
  std::vector<int32_t> kept;
  VKPageItem *doubled = nullptr;
  for (int index = 0; index < 60; ++index) {
    const bool frame = index % 3 == 1;
    VKPageItem *item =
        document.addItem(spread, frame ? kVKPageItemTextFrame : kVKPageItemPolygon, box);
    if (frame) kept.push_back(item->record.Self);
    // 5 leaves 2 when divided by 3, so the doubled item is a polygon and has to go.
    if (index == 5) doubled = item;
  }
  // The release edits this list in place, so the pointer taken here still shows what is left
  // afterwards.
  VKArray *items = Document::firstItemLayer(spread)->record.items.get();
  // The list now has 61 entries, with the same item at 5 and 60. The repeat rules out removal by
  // position. The walk starts at the end, so whichever place is taken first, it still meets the
  // other: if 5 goes first, the last entry moves from 60 to 59, which is looked at next.
  items->addObject(doubled);

  VKReleaseWrittenSpreadItems(spread);

  std::vector<int32_t> remaining;
  for (int64_t index = 0; index < items->count(); ++index) {
    remaining.push_back(static_cast<const VKPageItem *>(items->objectAtIndex(index))->record.Self);
  }
  EXPECT_EQ(remaining, kept);
}

// A story shown by the frame, threaded through one chain entry that holds the
// frame, as reading makes it.
VKStory *addStory(Document *document, VKPageItem *frame) {
  auto *text = new VKData(sizeof(char16_t), 0, 8, 8, false);
  const char16_t units[] = {u'a', u'\r'};
  std::memcpy(text->appendElements(2, false), units, sizeof units);
  VKStory *story = VKAddFrameStory(document->rec(), frame, text);
  auto *entry = new VKTextChain();
  entry->record.Self = frame->record.Self;
  // The entry holds a reference of its own, so until it is emptied the frame outlives its removal
  // from the layer.
  entry->record.pageItem = VKRef<VKPageItem>::retain(frame);
  story->record.frameChain = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  story->record.frameChain->setObjectForKey(entry, frame->record.Self, kVKValueTypeObject, 0);
  // The dictionary keeps the entry alive from here on; this gives up the reference that came with
  // new.
  entry->release();
  return story;
}

TEST(VKWrittenSpreads, DropsFramesOfStoriesWrittenAheadAndUntiesTheirStories) {
  Document document;
  VKSpread *spread = document.addSpread(false, {0});
  const VKRect box{0, 0, 10, 10};
  VKPageItem *written = document.addItem(spread, kVKPageItemTextFrame, box);
  VKStory *writtenStory = addStory(&document, written);
  VKPageItem *toWrite = document.addItem(spread, kVKPageItemTextFrame, box);
  VKStory *storyToWrite = addStory(&document, toWrite);
  // A group whose only text is written goes whole; an anchored frame stays
  // whatever its story.
  VKPageItem *group = document.addItem(spread, kVKPageItemGroup, box);
  VKPageItem *member = document.addItem(spread, kVKPageItemTextFrame, box, group);
  VKStory *memberStory = addStory(&document, member);
  VKPageItem *anchored = document.addItem(spread, kVKPageItemTextFrame, box);
  anchored->record.itemFlags |= kVKPageItemAnchored;
  VKStory *anchoredStory = addStory(&document, anchored);
  // storyToWrite is left out, so its frame is kept for its text alone.
  for (VKStory *story : {writtenStory, memberStory, anchoredStory})
    story->record.storyFlags |= kVKStoryWrittenAhead;
  const std::set<int32_t> kept = {toWrite->record.Self, anchored->record.Self};

  VKReleaseWrittenSpreadItems(spread);

  EXPECT_EQ(itemSelves(Document::firstItemLayer(spread)->record.items.get()), kept);
  for (VKStory *story : {writtenStory, memberStory}) {
    // firstFrame is a borrowed pointer and would dangle once the frame is gone.
    EXPECT_EQ(story->record.firstFrame, nullptr);
    // The entry itself stays in the chain; only its hold on the frame is dropped.
    const auto *entry =
        static_cast<const VKTextChain *>(story->record.frameChain->objectAtIndex(0));
    EXPECT_FALSE(entry->record.pageItem);
  }
  // Links are cut only for trees that go, so the anchored frame keeps both of its links even
  // though its story is written ahead.
  for (VKStory *story : {storyToWrite, anchoredStory}) {
    EXPECT_NE(story->record.firstFrame, nullptr);
    const auto *entry =
        static_cast<const VKTextChain *>(story->record.frameChain->objectAtIndex(0));
    EXPECT_EQ(entry->record.pageItem.get(), story->record.firstFrame);
  }
}

TEST(VKWrittenSpreads, ToleratesSpreadsWithoutLayersAndDocumentsWithoutLists) {
  Document document;
  VKSpread *spread = document.addSpread(false, {0});
  VKReleaseWrittenSpreadItems(spread);
  VKReleaseWrittenSpreadItems(nullptr);
  VKReleaseItemKindLists(nullptr);
  // The field takes over the reference that comes with new, so the release has a real list to let
  // go of as well as a field to null.
  document.rec()->lines = new VKBinaryDict();
  VKReleaseItemKindLists(document.rec());
  EXPECT_EQ(document.rec()->lines, nullptr);
}

}  // namespace
