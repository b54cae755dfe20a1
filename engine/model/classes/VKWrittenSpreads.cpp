#include "engine/model/classes/VKWrittenSpreads.h"

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"

namespace {

// Items and lists nest no deeper than this: a list that holds one of its
// own ancestors ends the walk (the item is then kept).
constexpr int kDeepestNesting = 256;

bool needsKeeping(const VKPageItem *item, int depth);

bool listNeedsKeeping(const VKArray *items, int depth) {
  if (items == nullptr) return false;
  for (int64_t index = 0; index < items->count(); ++index) {
    if (needsKeeping(static_cast<const VKPageItem *>(items->objectAtIndex(index)), depth + 1)) {
      return true;
    }
  }
  return false;
}

// Whether a later part may still reach the item: it shows text, is anchored
// in text, has items anchored to it or states of its own, or holds such an
// item.
bool needsKeeping(const VKPageItem *item, int depth) {
  if (item == nullptr) return false;
  if (depth > kDeepestNesting) return true;
  const VKPageItemRec &record = item->record;
  if (record.itemKind == kVKPageItemTextFrame || record.storyLink.read().story != nullptr ||
      record.secondTextLink.made() || record.secondTextLink.read().textPathCount > 0 ||
      (record.itemFlags & (kVKPageItemAnchored | kVKPageItemTextOnPath)) != 0 ||
      record.anchoringDepth != 0 || (record.anchoredItems && record.anchoredItems->count() > 0) ||
      (record.objectStates && record.objectStates->count() > 0)) {
    return true;
  }
  return listNeedsKeeping(record.childItems.get(), depth) ||
         listNeedsKeeping(record.groupMembers.get(), depth) ||
         listNeedsKeeping(record.rare.read().contentList.get(), depth);
}

}  // namespace

void VKReleaseWrittenSpreadItems(VKSpread *spread) {
  if (spread == nullptr || !spread->record.itemLayers) return;
  const VKArray *layers = spread->record.itemLayers.get();
  for (int64_t layerIndex = 0; layerIndex < layers->count(); ++layerIndex) {
    auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    if (layer == nullptr || !layer->record.items) continue;
    VKArray *items = layer->record.items.get();
    for (int64_t index = items->count() - 1; index >= 0; --index) {
      if (!needsKeeping(static_cast<const VKPageItem *>(items->objectAtIndex(index)), 0)) {
        items->removeObjectAtIndex(index);
      }
    }
  }
}

void VKReleaseItemKindLists(VKDocumentDataRec *record) {
  if (record == nullptr) return;
  VKReleaseAndNull(&record->imageBoxes);
  VKReleaseAndNull(&record->lines);
  VKReleaseAndNull(&record->textBoxes);
  VKReleaseAndNull(&record->kind5To8Items);
  VKReleaseAndNull(&record->emptyShapes);
  VKReleaseAndNull(&record->kind100To101Items);
  VKReleaseAndNull(&record->groups);
  VKReleaseAndNull(&record->interactiveElements);
}
