// The text side finished after a set of spreads: stories tied to the chains
// of text boxes they flow through, boxes anchored in text moved into their
// stories, and frame baseline grids for frames that follow the design grid.

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkStoryFrames.h"
#include "engine/readers/quark/QuarkStoryState.h"
#include "engine/readers/quark/QuarkStyleLists.h"
#include "engine/readers/quark/QuarkTableBuilder.h"
#include "engine/readers/quark/VKQuarkFixed.h"

namespace vkReader {

namespace {

VKTextLinkRec &storyLinkOf(VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  const bool onPath = state != nullptr && (state->flags & kQuarkItemTextOnPath) != 0;
  return onPath ? item->record.secondTextLink.get() : item->record.storyLink.get();
}

VKStory *storyAt(const VKBinaryDict *stories, int64_t index) {
  return dynamic_cast<VKStory *>(stories->objectAtIndex(index));
}

}  // namespace

void QuarkStoryFrames::linkStoryFrames() {
  VKDocument &document = context_.document;
  VKDocumentDataRec *dataRec = context_.model();
  if (dataRec == nullptr || dataRec->stories == nullptr || !textChains_) return;
  const VKBinaryDict *stories = dataRec->stories;
  VKBinaryDict *chains = textChains_.get();
  bool warned = false;
  for (int64_t index = 0; index < stories->count(); ++index) {
    VKStory *story = storyAt(stories, index);
    if (story == nullptr) continue;
    VKStoryRec &rec = story->record;
    std::unordered_set<int32_t> visited;
    VKTextChainRec *previous = nullptr;
    for (int32_t id = rec.firstChainID; id > 0;) {
      auto *entry = dynamic_cast<VKTextChain *>(chains->objectForKey(id));
      if (entry == nullptr) break;
      if (!visited.insert(id).second) {
        // A chain that comes back to a box it passed ends there.
        if (!warned) {
          warned = true;
          VKAddDocumentError(&document, kVKDocumentErrorRead, kVKDocumentErrorWarn, 17,
                             "Text Chain");
        }
        if (previous != nullptr) previous->NextTextFrame = 0;
        break;
      }
      VKTextChainRec &current = entry->record;
      if (!rec.frameChain) rec.frameChain = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
      rec.frameChain.get()->setObjectForKey(entry, id, kVKValueTypeObject, 0);
      current.ParentStory = rec.Self;
      VKPageItem *item = current.pageItem.get();
      if (item == nullptr) break;
      VKTextLinkRec &link = storyLinkOf(item);
      QuarkItemState *state = VKQuarkItemState(item);
      if (state != nullptr && (state->flags & kQuarkItemTextOnPath) != 0)
        current.frameValues[1] = state->secondStoryId;
      link.story = &rec;
      link.ParentStory = rec.Self;
      if (current.NextTextFrame == id) current.NextTextFrame = 0;
      // Shares follow each other within the story: a start before the
      // previous box's or past the story's end (a stale or damaged value)
      // is brought back into that range.
      const int32_t earliest = previous != nullptr ? previous->textStart : 0;
      const int32_t latest = std::max(rec.textLengthWithEnd - 1, earliest);
      current.textStart = std::clamp(current.textStart, earliest, latest);
      if (previous != nullptr) {
        VKPageItem *earlier = previous->pageItem.get();
        previous->textLength = std::max(current.textStart - previous->textStart, 0);
        if (earlier != nullptr) {
          VKTextLinkRec &earlierLink = storyLinkOf(earlier);
          earlierLink.textLength = previous->textLength;
          earlierLink.NextTextFrame = VKTextLinkTargetID(item->record, link);
          link.values[0] = earlierLink.values[0];
          link.PreviousTextFrame = VKTextLinkTargetID(earlier->record, earlierLink);
        }
        previous->NextTextFrame = id;
        current.PreviousTextFrame = previous->Self != 0 ? previous->frameValues[0] : 0;
      }
      link.textStart = current.textStart;
      const bool last =
          current.NextTextFrame <= 0 || chains->objectForKey(current.NextTextFrame) == nullptr;
      if (last) {
        current.textLength = std::max(rec.textLengthWithEnd - 1 - current.textStart, 0);
        link.textLength = current.textLength;
        link.NextTextFrame = 0;
      }
      previous = &current;
      id = current.NextTextFrame;
    }
  }
}

void QuarkStoryFrames::attachAnchoredItems() {
  VKDocumentDataRec *dataRec = context_.model();
  if (!anchoredItems_ || dataRec == nullptr || dataRec->stories == nullptr) {
    anchoredItems_ = VKRef<VKArray>();
    return;
  }
  VKArray *pending = anchoredItems_.get();
  const VKBinaryDict *stories = dataRec->stories;
  // The stories are walked rather than the text boxes of the spreads just
  // read: every box of a chain shows the same story and its markers, so
  // the story's first frame stands for them all, and the pending list holds
  // only the items of those spreads, so stories of earlier spreads find
  // nothing in it. An anchored table is never placed on a layer (only items
  // without an anchor are), so no wrapper frame has to leave one when the
  // table moves into its story.
  // Moving a table into a story retires its cells' stories: walk a
  // snapshot and pass over stories retired on the way.
  std::vector<VKRef<VKStory>> snapshot;
  for (int64_t index = 0; index < stories->count(); ++index) {
    if (VKStory *story = storyAt(stories, index)) snapshot.push_back(VKRef<VKStory>::retain(story));
  }
  for (const VKRef<VKStory> &held : snapshot) {
    VKStory *story = held.get();
    if (stories->objectForKey(story->record.Self) != story) continue;
    auto found = storyStates_.find(story->record.Self);
    if (found == storyStates_.end()) continue;
    auto *frame = dynamic_cast<VKPageItem *>(story->record.firstFrame);
    QuarkItemState *frameState = frame != nullptr ? VKQuarkItemState(frame) : nullptr;
    if (frameState == nullptr) continue;
    for (QuarkStoryMarker &marker : found->second.markers) {
      if (marker.owner != 1) continue;
      for (int64_t at = 0; at < pending->count(); ++at) {
        auto *anchor = dynamic_cast<VKAnchorBox *>(pending->objectAtIndex(at));
        auto *holder =
            anchor != nullptr ? dynamic_cast<VKArray *>(anchor->record.item.get()) : nullptr;
        auto *first = holder != nullptr && holder->count() > 0
                          ? dynamic_cast<VKPageItem *>(holder->objectAtIndex(0))
                          : nullptr;
        QuarkItemState *state = first != nullptr ? VKQuarkItemState(first) : nullptr;
        if (state == nullptr) continue;
        const int32_t anchorId = state->anchorMark & 0xFFFFFF;
        const bool table = (state->secondFlags & kQuarkItemTablePart) != 0;
        if (anchorId == 0 || anchorId != marker.value ||
            (!table && state->layerIndex != frameState->layerIndex))
          continue;
        if (table) {
          marker.kind = 2;
          if (tables_.insertTableIntoStory(story, first, marker.position) == 0) {
            pending->removeObjectAtIndex(at);
            break;
          }
        }
        marker.kind = 1;
        // The writers find an anchored box by the text position of its marker.
        anchor->record.anchorID = marker.position;
        if (!story->record.inlineBoxes)
          story->record.inlineBoxes = VKRef<VKArray>::adopt(new VKArray());
        story->record.inlineBoxes.get()->addObject(anchor);
        pending->removeObjectAtIndex(at);
        break;
      }
    }
  }
  anchoredItems_ = VKRef<VKArray>();
}

void QuarkStoryFrames::applyFrameBaselineGrids() {
  VKDocumentDataRec *dataRec = context_.model();
  if (!frameBaselineGrids_ || dataRec == nullptr || dataRec->stories == nullptr) return;
  const VKBinaryDict *stories = dataRec->stories;
  for (int64_t index = 0; index < stories->count(); ++index) {
    VKStory *story = storyAt(stories, index);
    if (story == nullptr) continue;
    auto found = storyStates_.find(story->record.Self);
    if (found == storyStates_.end() || found->second.gridRanges.empty()) continue;
    if (!story->record.frameChain || !textChains_) {
      if (auto *frame = dynamic_cast<VKPageItem *>(story->record.firstFrame))
        applyFrameBaselineGrid(frame);
      continue;
    }
    std::unordered_set<int32_t> visited;
    for (int32_t id = story->record.firstChainID; id > 0 && visited.insert(id).second;) {
      auto *entry = dynamic_cast<VKTextChain *>(textChains_.get()->objectForKey(id));
      if (entry == nullptr) break;
      if (VKPageItem *frame = entry->record.pageItem.get()) applyFrameBaselineGrid(frame);
      id = entry->record.NextTextFrame;
    }
  }
}

void QuarkStoryFrames::applyFrameBaselineGrid(VKPageItem *item) {
  VKDocumentDataRec *dataRec = context_.model();
  QuarkItemState *state = VKQuarkItemState(item);
  if (state == nullptr || dataRec == nullptr || dataRec->masterSpreads == nullptr) return;
  VKPageItemRec &rec = item->record;
  const VKTextLinkRec &link =
      state->secondStoryId > 0 ? rec.secondTextLink.read() : rec.storyLink.read();
  if (link.story == nullptr) return;
  auto found = storyStates_.find(link.story->Self);
  if (found == storyStates_.end()) return;
  const int32_t start = link.textStart;
  const int32_t end = link.textStart + link.textLength;
  bool any = false;
  for (const QuarkStoryState::GridRange &range : found->second.gridRanges) {
    if (range.start < start || range.start >= end) continue;
    if (range.gridIds[1] != 0) return;
    any = true;
  }
  if (!any) return;
  auto *page = rec.page;
  if (page == nullptr) return;
  int32_t master = -1;
  for (int64_t index = 0; index < dataRec->masterSpreads->count(); ++index) {
    auto *spread = dataRec->masterSpreads->objectAtIndex(index);
    if (spread != nullptr &&
        dataRec->masterSpreads->keyAtIndex(index) == page->record.AppliedMaster) {
      master = static_cast<int32_t>(index);
      break;
    }
  }
  if (master < 0) return;
  VKBaselineFrameGridRec &grid = rec.setup->baselineFrameGrid;
  grid.value = 1;
  grid.UseCustomBaselineFrameGrid = 0;
  const VKData *design =
      styleLists_.designGrids
          ? dynamic_cast<VKData *>(styleLists_.designGrids.get()->objectAtIndex(master + 2))
          : nullptr;
  if (design != nullptr && design->length() >= 227) {
    const uint8_t *bytes = design->bytes();
    const auto fixedAt = [bytes](int64_t offset) {
      return static_cast<int32_t>(VKLoadLE32(bytes + offset));
    };
    grid.BaselineFrameGridRelativeOption = 3;
    grid.StartingOffsetForBaselineFrameGrid = std::max(VKQuarkFixedToDouble(fixedAt(223)), 0.0);
    double increment = VKQuarkFixedToDouble(fixedAt(215));
    if (increment < 1 || increment > 120) increment = baselineGridIncrement_;
    grid.BaselineFrameGridIncrement = increment;
    grid.BaselineFrameGridColor = 0;
  }
}

}  // namespace vkReader
