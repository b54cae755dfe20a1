/*
 * Connects page items to the stories they show once a document's records are in memory.
 * VKFinishSpreads takes master spreads and then spreads, and passes each item in their layers to a
 * recursive walk. The walk resolves a text link's ParentStory id to a story record, threads that
 * story, and continues into items anchored in its text and into children of groups. Depths flow
 * downwards, from frame to story to anchored item, so an item's own depths must be set before the
 * walk reaches it.
 */
#include "engine/model/postprocess/VKPostProcess.h"

#include <unordered_set>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/postprocess/VKPostProcessSupport.h"
#include "engine/model/text/VKAnchoredItems.h"
#include "engine/model/text/VKStory.h"

namespace {

using VisitedItems = std::unordered_set<const VKPageItem *>;

// Declared ahead because linkStory and linkItemStories call each other.
void linkItemStories(VKDocumentDataRec *rec, VKPageItem *item, VisitedItems *visited, int depth);

// Ties the frame's story to it: threads the story's segments, hands the
// frame's depths to the story and links the items anchored in its text one
// anchoring level deeper.
void linkStory(VKDocumentDataRec *rec, const VKPageItemRec &frame, VKStoryRec *story,
               VisitedItems *visited, int depth) {
  // The threaded flag makes this return at once when another frame of the same story has been here
  // before.
  VKThreadStorySegments(story);
  // A story shown by several frames ends up with the depths of the frame linked last.
  story->anchoringDepth = frame.anchoringDepth;
  story->groupDepth = frame.groupDepth;
  VKForEachAnchoredItem(story, [&](VKPageItem *anchored) {
    // Tested before the writes below, so an item that anchors itself through its own text keeps
    // its flags and depth.
    if (visited->contains(anchored)) return;
    anchored->record.itemFlags |= kVKPageItemAnchored;
    // Set before recursing, because the item's own story copies it: a frame at 0 gives its
    // anchored item 1, and an item anchored in that one's text gets 2.
    anchored->record.anchoringDepth = frame.anchoringDepth + 1;
    linkItemStories(rec, anchored, visited, depth + 1);
  });
}

void linkItemStories(VKDocumentDataRec *rec, VKPageItem *item, VisitedItems *visited, int depth) {
  // The insert comes last, so an item refused for its depth is not recorded and a shorter path can
  // still reach it.
  if (item == nullptr || depth > kVKMaxItemNesting || !visited->insert(item).second) return;
  VKPageItemRec &record = item->record;
  const bool group = record.itemKind == kVKPageItemGroup;
  if (record.itemKind == kVKPageItemTextFrame ||
      (!group && (record.itemFlags & kVKPageItemTextOnPath))) {
    // A link never made names no story.
    VKTextLinkRec *ownLink = record.storyLink.made() ? &record.storyLink.get() : nullptr;
    VKTextLinkRec *pathLink = record.secondTextLink.made() ? &record.secondTextLink.get() : nullptr;
    for (VKTextLinkRec *link : {ownLink, pathLink}) {
      if (link == nullptr || link->ParentStory == 0) continue;
      link->story = VKStoryRecordForID(rec, link->ParentStory);
      if (link->story != nullptr) linkStory(rec, record, link->story, visited, depth);
    }
  }
  if (!group) return;
  const VKArray *children = VKGroupChildren(item);
  for (int64_t index = 0; children != nullptr && index < children->count(); ++index) {
    auto *child = static_cast<VKPageItem *>(children->objectAtIndex(index));
    if (child == nullptr) continue;
    // A nested group keeps its own, deeper level.
    if (child->record.itemKind != kVKPageItemGroup) child->record.groupDepth = record.groupDepth;
    // Children of a group anchored at depth 1 also get 1, since grouping adds no anchoring level.
    child->record.anchoringDepth = record.anchoringDepth;
    linkItemStories(rec, child, visited, depth + 1);
  }
}

}  // namespace

void VKLinkItemStories(VKDocumentDataRec *rec, VKPageItem *item) {
  if (rec == nullptr) return;
  // Each top-level item starts with an empty set, which stops cycles within its own walk only.
  VisitedItems visited;
  linkItemStories(rec, item, &visited, 0);
}

void VKLinkSpreadStories(VKDocumentDataRec *rec, VKSpread *spread) {
  if (rec == nullptr || spread == nullptr || !spread->record.itemLayers) return;
  const VKArray *layers = spread->record.itemLayers.get();
  for (int64_t layerIndex = 0; layerIndex < layers->count(); ++layerIndex) {
    auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    const VKArray *items = layer != nullptr ? layer->record.items.get() : nullptr;
    for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
      VKLinkItemStories(rec, static_cast<VKPageItem *>(items->objectAtIndex(index)));
    }
  }
}

int32_t VKFinishSpreads(VKDocumentDataRec *rec) {
  if (rec == nullptr) return 0;
  int32_t handled = 0;
  for (VKBinaryDict *dict : {rec->masterSpreads, rec->spreads}) {
    const int64_t count = dict != nullptr ? dict->count() : 0;
    for (int64_t index = 0; index < count; ++index) {
      VKLinkSpreadStories(rec, static_cast<VKSpread *>(dict->objectAtIndex(index)));
      // Null entries count too, so two masters and five spreads give 7.
      ++handled;
    }
  }
  return handled;
}
