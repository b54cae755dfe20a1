#include "engine/model/postprocess/VKPostProcess.h"

#include "engine/foundation/VKBinaryDict.h"
#include "engine/model/postprocess/VKPostProcessSupport.h"
#include "engine/model/text/VKStory.h"

void VKLinkSpreadStories(VKDocumentDataRec *rec, VKSpread *spread) {
  if (rec == nullptr || spread == nullptr || !spread->record.itemLayers) return;
  const VKArray *layers = spread->record.itemLayers.get();
  for (int64_t layerIndex = 0; layerIndex < layers->count(); ++layerIndex) {
    auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    const VKArray *items = layer != nullptr ? layer->record.items.get() : nullptr;
    for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
      auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
      if (item == nullptr || item->record.itemKind != kVKPageItemTextFrame) continue;
      for (VKTextLinkRec *link : {&item->record.storyLink, &item->record.secondTextLink}) {
        if (link->ParentStory != 0) link->story = VKStoryRecordForID(rec, link->ParentStory);
      }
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
      ++handled;
    }
  }
  return handled;
}

