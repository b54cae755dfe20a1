/*
 * Checks how story segments are threaded through frames and how depths pass from frames to stories
 * and anchored items. Thread builds a segment chain inside a Document, and the tests then attach
 * frames by setting ParentStory on their text links. Most tests run the whole post-processing,
 * while one calls the threading function directly to work on links that are still unresolved.
 */
#include <gtest/gtest.h>

#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/postprocess/VKPostProcess.h"
#include "engine/model/postprocess/VKPostProcessTestDocument.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"

using postprocess_test::Document;

namespace {

constexpr VKRect kSquare{0, 0, 100, 100};

// A story whose segment chain is built in the test.
class Thread {
 public:
  // Ids start from the number of stories already stored, so with an empty dictionary the first
  // Thread gets 900 and the second 901.
  explicit Thread(Document *document) {
    VKDocumentDataRec *rec = document->rec();
    if (rec->stories == nullptr) rec->stories = new VKBinaryDict();
    story_ = new VKStory();
    story_->record.Self = 900 + static_cast<int32_t>(rec->stories->count());
    story_->record.frameChain = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    rec->stories->setObjectForKey(story_, story_->record.Self, 0, 0);
    // From here the dictionary keeps the story alive and story_ is a plain pointer, so a Thread
    // must not be used after its Document is gone.
    story_->release();
  }
  VKStoryRec &story() { return story_->record; }
  // Appends a segment of length characters, shown by frame (may be null).
  VKTextChainRec &addSegment(int32_t id, VKPageItem *frame, int32_t length) {
    auto *segment = new VKTextChain();
    segment->record.Self = id;
    // The segment holds its own reference to the frame, which lets a test release the frame
    // afterwards.
    segment->record.pageItem = VKRef<VKPageItem>::retain(frame);
    segment->record.textLength = length;
    story_->record.frameChain->setObjectForKey(segment, id, 0, 0);
    segment->release();
    // The first segment becomes the head of the chain; each later one is named by the segment
    // added before it, so the order of calls is the order of the text.
    if (last_ != nullptr) {
      last_->NextTextFrame = id;
    } else {
      story_->record.firstChainID = id;
    }
    last_ = &segment->record;
    return *last_;
  }

 private:
  VKStory *story_;
  VKTextChainRec *last_ = nullptr;
};

// The chain is first, no frame, second. The middle segment should be absorbed by the first frame,
// leaving the two frames as direct neighbours.
TEST(StoryThreading, SegmentsJoinTheFrameBeforeThemAndFramesAreChained) {
  Document document;
  VKSpread *spread = document.addSpread(false, {-306});
  VKPageItem *first = document.addItem(spread, kVKPageItemTextFrame, kSquare);
  VKPageItem *second = document.addItem(spread, kVKPageItemTextFrame, kSquare);
  Thread thread(&document);
  for (VKPageItem *frame : {first, second})
    frame->record.storyLink->ParentStory = thread.story().Self;
  // Preset to the opening segment's length, because threading adds only the lengths of frameless
  // segments: 5 + 3 = 8.
  first->record.storyLink->textLength = 5;
  VKTextChainRec &opening = thread.addSegment(1, first, 5);
  opening.frameValues[0] = 7;
  VKTextChainRec &loose = thread.addSegment(2, nullptr, 3);
  thread.addSegment(3, second, 4);
  VKPostProcessDocument(document.rec());

  EXPECT_TRUE(thread.story().storyFlags & kVKStoryThreaded);
  EXPECT_EQ(loose.pageItem.get(), first);
  EXPECT_EQ(loose.frameValues[0], 7);
  EXPECT_EQ(first->record.storyLink->textLength, 8);
  EXPECT_EQ(first->record.storyLink->NextTextFrame, second->record.Self);
  EXPECT_EQ(second->record.storyLink->PreviousTextFrame, first->record.Self);
  // Segment 3 has a frame of its own, so its 4 characters are not added to the link.
  EXPECT_EQ(second->record.storyLink->textLength, 0);

  // Once per story: a second run adds nothing.
  VKThreadStorySegments(&thread.story());
  EXPECT_EQ(first->record.storyLink->textLength, 8);
}

// A reader may drop a frame it read (one it could not place) after tying
// it to the thread: the thread keeps it, so threading never reaches a frame
// that is gone.
TEST(StoryThreading, AFrameTheReaderDroppedIsStillThreaded) {
  Document document;
  VKSpread *spread = document.addSpread(false, {-306});
  VKPageItem *kept = document.addItem(spread, kVKPageItemTextFrame, kSquare);
  Thread thread(&document);
  // Made outside any spread, so only the segment chain leads to this frame.
  auto *dropped = new VKPageItem(nullptr);
  dropped->record.Self = 77;
  dropped->record.storyLink->ParentStory = thread.story().Self;
  kept->record.storyLink->ParentStory = thread.story().Self;
  thread.addSegment(1, dropped, 2);
  // Gives up the test's reference; the one held by segment 1 keeps the frame alive for threading.
  dropped->release();
  thread.addSegment(2, kept, 3);
  // No item walk has run, so both links still have a null story and are matched by their
  // ParentStory id.
  VKThreadStorySegments(&thread.story());
  EXPECT_EQ(kept->record.storyLink->PreviousTextFrame, 77);
}

// One frame carries two stories, and the text of the frameless segment must go to the link that
// names the threaded one.
TEST(StoryThreading, TheSecondTextLinkCountsWhenItCarriesTheStoryAndCyclesEnd) {
  Document document;
  VKSpread *spread = document.addSpread(false, {-306});
  VKPageItem *frame = document.addItem(spread, kVKPageItemTextFrame, kSquare);
  // Gives the frame's first link a different story id, so that only the second link matches the
  // chain under test.
  Thread other(&document);
  Thread thread(&document);
  frame->record.storyLink->ParentStory = other.story().Self;
  frame->record.secondTextLink->ParentStory = thread.story().Self;
  thread.addSegment(1, frame, 2);
  VKTextChainRec &loose = thread.addSegment(2, nullptr, 6);
  // The walk visits 1 and 2, then meets 1 again and stops because that id is already in its
  // visited set.
  loose.NextTextFrame = 1;  // back to the start
  VKPostProcessDocument(document.rec());
  // Only the frameless segment's 6 characters are added; segment 1 has a frame, so its 2 are not.
  EXPECT_EQ(frame->record.secondTextLink.read().textLength, 6);
  EXPECT_EQ(frame->record.storyLink->textLength, 0);
}

// A chain that runs from a text frame into text set along a line names the
// line's text path, not the line, and the path names the frame back.
TEST(StoryThreading, ChainsIntoTextPathsNameThePath) {
  Document document;
  VKSpread *spread = document.addSpread(false, {-306});
  VKPageItem *frame = document.addItem(spread, kVKPageItemTextFrame, kSquare);
  VKPageItem *line = document.addItem(spread, kVKPageItemTextFrame, kSquare);
  Thread thread(&document);
  frame->record.storyLink->ParentStory = thread.story().Self;
  line->record.secondTextLink->ParentStory = thread.story().Self;
  // An arbitrary value that the frame's NextTextFrame is expected to repeat in place of the line's
  // Self.
  line->record.secondTextLink->textPathCount = 4242;
  thread.addSegment(1, frame, 3);
  thread.addSegment(2, line, 4);
  VKPostProcessDocument(document.rec());

  EXPECT_EQ(frame->record.storyLink->NextTextFrame, 4242);
  EXPECT_EQ(line->record.secondTextLink.read().PreviousTextFrame, frame->record.Self);
  // The line's first link names no story, so threading must leave it untouched.
  EXPECT_EQ(line->record.storyLink->PreviousTextFrame, 0);
}

// A text frame in a group holds a story with an anchored frame whose own
// story anchors the first frame again.
TEST(StoryThreading, StoriesTakeTheirFramesDepthsAndAnchoredItemsGoOneLevelDeeper) {
  Document document;
  VKSpread *spread = document.addSpread(false, {-306});
  VKPageItem *group = document.addItem(spread, kVKPageItemGroup, kSquare);
  VKPageItem *frame = document.addItem(spread, kVKPageItemTextFrame, kSquare, group);
  // Group depths have to be in place before post-processing, because linking copies the frame's
  // groupDepth to its story.
  VKSetGroupDepth(Document::firstItemLayer(spread)->record.items.get(), 0);
  Thread outer(&document);
  Thread inner(&document);
  frame->record.storyLink->ParentStory = outer.story().Self;
  // This item is in no layer, so the walk can reach it only through the outer story's anchored
  // boxes.
  auto anchored = VKRef<VKPageItem>::adopt(new VKPageItem(document.rec()));
  anchored->record.itemKind = kVKPageItemTextFrame;
  anchored->record.storyLink->ParentStory = inner.story().Self;
  // The pairs are crossed on purpose: the outer story anchors the new item and the inner story
  // anchors the original frame, which closes a loop.
  for (auto [story, item] :
       {std::pair{&outer.story(), anchored.get()}, std::pair{&inner.story(), frame}}) {
    story->inlineBoxes = VKRef<VKArray>::adopt(new VKArray());
    auto box = VKRef<VKAnchorBox>::adopt(new VKAnchorBox());
    auto items = VKRef<VKArray>::adopt(new VKArray());
    items->addObject(item);
    // The box refers to an array of items rather than to the item itself, so the nesting is story,
    // boxes, array, item.
    box->record.item = VKRef<VKObject>::retain(items.get());
    story->inlineBoxes->addObject(box.get());
  }
  VKPostProcessDocument(document.rec());

  EXPECT_EQ(frame->record.groupDepth, 1);
  EXPECT_EQ(outer.story().groupDepth, 1);
  EXPECT_EQ(outer.story().anchoringDepth, 0);
  EXPECT_TRUE(anchored->record.itemFlags & kVKPageItemAnchored);
  EXPECT_EQ(anchored->record.anchoringDepth, 1);
  // Shows that the walk went on into the anchored item and resolved its link as well.
  EXPECT_EQ(anchored->record.storyLink->story, &inner.story());
  EXPECT_EQ(inner.story().anchoringDepth, 1);
  // The frame was visited first, so meeting it again as an anchored item must not mark it.
  EXPECT_FALSE(frame->record.itemFlags & kVKPageItemAnchored);
}

}  // namespace
