/*
 * Walks a story's chain of segments once and ties together the frames that show it. A segment
 * without a frame joins the frame before it and adds its length to that frame's text link, while a
 * change of frame writes the next and previous ids on both links.
 */
#include <cstdint>
#include <unordered_set>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/postprocess/VKPostProcess.h"
#include "engine/model/postprocess/VKPostProcessSupport.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"

namespace {

// The text link of a frame that carries the story: the second one when it
// names the story and the first does not.
VKTextLinkRec &linkForStory(VKPageItem *frame, const VKStoryRec *story) {
  VKPageItemRec &record = frame->record;
  const auto carries = [story](const VKTextLinkRec &link) {
    // The id comparison covers frames later in the chain, whose links may not have been resolved
    // when the first frame triggers threading.
    return link.story == story || (link.story == nullptr && link.ParentStory == story->Self);
  };
  if (carries(record.secondTextLink.read()) && !carries(record.storyLink.read()))
    return record.secondTextLink.get();
  return record.storyLink.get();
}

VKPageItem *frameOf(const VKTextChainRec &segment) { return segment.pageItem.get(); }

}  // namespace

void VKThreadStorySegments(VKStoryRec *story) {
  if (story == nullptr || (story->storyFlags & kVKStoryThreaded)) return;
  // Set before the walk, since a second pass would rewrite links that are already finished.
  story->storyFlags |= kVKStoryThreaded;
  const VKBinaryDict *segments = story->frameChain.get();
  if (segments == nullptr) return;
  std::unordered_set<int32_t> visited;
  VKTextChainRec *previous = nullptr;
  for (int32_t id = story->firstChainID; id > 0 && visited.insert(id).second;) {
    auto *entry = dynamic_cast<VKTextChain *>(segments->objectForKey(id));
    if (entry == nullptr) return;
    VKTextChainRec &segment = entry->record;
    VKPageItem *earlierFrame = previous != nullptr ? frameOf(*previous) : nullptr;
    if (earlierFrame != nullptr) {
      VKPageItem *frame = frameOf(segment);
      if (frame == nullptr) {
        // The next segment now sees this frame as the earlier one, so several frameless segments
        // in a row all join it.
        segment.pageItem = VKRef<VKPageItem>::retain(earlierFrame);
        segment.frameValues[0] = previous->frameValues[0];
        segment.frameValues[1] = previous->frameValues[1];
        VKTextLinkRec &link = linkForStory(earlierFrame, story);
        // Subtracting from the maximum tests the sum without overflowing; a length that would not
        // fit is left out.
        if (segment.textLength > 0 && link.textLength <= INT32_MAX - segment.textLength) {
          link.textLength += segment.textLength;
        }
      } else if (frame != earlierFrame) {
        // Reached only when the frame changes, so a frame holding two successive segments never
        // names itself as its neighbour.
        VKTextLinkRec &earlierLink = linkForStory(earlierFrame, story);
        VKTextLinkRec &link = linkForStory(frame, story);
        earlierLink.NextTextFrame = VKTextLinkTargetID(frame->record, link);
        link.PreviousTextFrame = VKTextLinkTargetID(earlierFrame->record, earlierLink);
      }
    }
    previous = &segment;
    id = segment.NextTextFrame;
  }
}
