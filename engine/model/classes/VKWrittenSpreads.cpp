#include "engine/model/classes/VKWrittenSpreads.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"

namespace {

// Items and lists nest no deeper than this: a list that holds one of its
// own ancestors ends the walk (the item is then kept).
constexpr int kDeepestNesting = 256;

bool needsKeeping(const VKPageItem *item, int depth);

// The story a text frame shows, when the writer already holds its part.
VKStoryRec *storyWrittenAhead(const VKPageItemRec &record) {
  if (record.itemKind != kVKPageItemTextFrame || !record.storyLink.made()) return nullptr;
  VKStoryRec *story = record.storyLink.read().story;
  return story != nullptr && (story->storyFlags & kVKStoryWrittenAhead) != 0 ? story : nullptr;
}

bool listNeedsKeeping(const VKArray *items, int depth) {
  if (items == nullptr) return false;
  for (int64_t index = 0; index < items->count(); ++index) {
    if (needsKeeping(static_cast<const VKPageItem *>(items->objectAtIndex(index)), depth + 1)) {
      return true;
    }
  }
  return false;
}

// Whether a later part may still reach the item: it shows text of a story
// not yet written, is anchored in text, has items anchored to it or states of
// its own, or holds such an item.
bool needsKeeping(const VKPageItem *item, int depth) {
  if (item == nullptr) return false;
  if (depth > kDeepestNesting) return true;
  const VKPageItemRec &record = item->record;
  const bool textToWrite = record.itemKind == kVKPageItemTextFrame
                               ? storyWrittenAhead(record) == nullptr
                               : record.storyLink.read().story != nullptr;
  if (textToWrite || record.secondTextLink.made() ||
      record.secondTextLink.read().textPathCount > 0 ||
      (record.itemFlags & (kVKPageItemAnchored | kVKPageItemTextOnPath)) != 0 ||
      record.anchoringDepth != 0 || (record.anchoredItems && record.anchoredItems->count() > 0) ||
      (record.objectStates && record.objectStates->count() > 0)) {
    return true;
  }
  return listNeedsKeeping(record.childItems.get(), depth) ||
         listNeedsKeeping(record.groupMembers.get(), depth) ||
         listNeedsKeeping(record.rare.read().contentList.get(), depth);
}

void dropStoryLinks(VKPageItem *item, int depth);

void dropListStoryLinks(const VKArray *items, int depth) {
  for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
    dropStoryLinks(static_cast<VKPageItem *>(items->objectAtIndex(index)), depth + 1);
  }
}

// Unties the stories written ahead from the frames of an item tree that goes:
// the story borrows its first frame and its thread holds its frames.
void dropStoryLinks(VKPageItem *item, int depth) {
  if (item == nullptr || depth > kDeepestNesting) return;
  const VKPageItemRec &record = item->record;
  if (VKStoryRec *story = storyWrittenAhead(record)) {
    if (story->firstFrame == item) story->firstFrame = nullptr;
    const VKBinaryDict *chain = story->frameChain.get();
    for (int64_t index = 0; chain != nullptr && index < chain->count(); ++index) {
      auto *entry = dynamic_cast<VKTextChain *>(chain->objectAtIndex(index));
      if (entry != nullptr && entry->record.pageItem.get() == item) {
        entry->record.pageItem = VKRef<VKPageItem>();
      }
    }
  }
  dropListStoryLinks(record.childItems.get(), depth);
  dropListStoryLinks(record.groupMembers.get(), depth);
  dropListStoryLinks(record.rare.read().contentList.get(), depth);
}

// Lists up to this long are searched as they are: checking them first costs
// more than the search.
constexpr int64_t kSearchedListLength = 32;

// True when no element of the list is stored in it twice. The addresses
// are sorted in one array, so that equal ones stand side by side: one
// allocation for the list, where a set of them takes one for each.
bool holdsEachItemOnce(const VKArray *items) {
  std::vector<const VKObject *> seen;
  seen.reserve(static_cast<size_t>(items->count()));
  for (int64_t index = 0; index < items->count(); ++index) {
    if (const VKObject *item = items->objectAtIndex(index)) seen.push_back(item);
  }
  std::sort(seen.begin(), seen.end(), std::less<const VKObject *>());
  return std::adjacent_find(seen.begin(), seen.end()) == seen.end();
}

}  // namespace

void VKReleaseWrittenSpreadItems(VKSpread *spread) {
  if (spread == nullptr || !spread->record.itemLayers) return;
  const VKArray *layers = spread->record.itemLayers.get();
  for (int64_t layerIndex = 0; layerIndex < layers->count(); ++layerIndex) {
    auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    if (layer == nullptr || !layer->record.items) continue;
    VKArray *items = layer->record.items.get();
    // An item leaves the place it was found at. That is where removing it
    // by object would take it from as long as no item stands in the list
    // twice, and then it is taken without searching the list for it: a
    // spread of thousands of items let go one by one would search it anew
    // for each.
    const bool byPosition = items->count() > kSearchedListLength && holdsEachItemOnce(items);
    for (int64_t index = items->count() - 1; index >= 0; --index) {
      auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
      if (!needsKeeping(item, 0)) {
        dropStoryLinks(item, 0);
        if (byPosition && item != nullptr) {
          items->removeObjectAtPosition(index);
        } else {
          items->removeObjectAtIndex(index);
        }
      }
    }
  }
}

void VKReleaseItemKindLists(VKDocumentDataRec *record) {
  if (record == nullptr) return;
  VKReleaseAndNull(&record->pictureBoxes);
  VKReleaseAndNull(&record->lines);
  VKReleaseAndNull(&record->textBoxes);
  VKReleaseAndNull(&record->kind5To8Items);
  VKReleaseAndNull(&record->emptyShapes);
  VKReleaseAndNull(&record->kind100To101Items);
  VKReleaseAndNull(&record->groups);
  VKReleaseAndNull(&record->interactiveElements);
}
