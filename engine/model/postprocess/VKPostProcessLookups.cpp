/*
 * Finds objects of a document record by id or position: master spreads, the master page behind a
 * document page, the active layer and stories. A null record or an id of 0 gives an empty result,
 * so callers have to check what they get back. Master spreads are searched in order and the first
 * match wins, while stories are fetched by key.
 */
#include "engine/model/postprocess/VKPostProcess.h"

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/postprocess/VKPostProcessSupport.h"
#include "engine/model/text/VKStory.h"

VKSpread *VKFindMasterSpread(const VKDocumentDataRec *rec, int32_t masterID) {
  if (rec == nullptr || masterID == 0 || rec->masterSpreads == nullptr) return nullptr;
  for (int64_t index = 0; index < rec->masterSpreads->count(); ++index) {
    auto *master = static_cast<VKSpread *>(rec->masterSpreads->objectAtIndex(index));
    if (master != nullptr && master->record.Self == masterID) return master;
  }
  return nullptr;
}

VKPageItem *VKMasterPageForPage(const VKDocumentDataRec *rec, int32_t masterID,
                                int32_t indexInSpread, int32_t bindingLocation) {
  const VKArray *pages = VKSpreadPages(VKFindMasterSpread(rec, masterID));
  if (pages == nullptr) return nullptr;
  // An empty list is treated as one page, which also keeps the modulo below from dividing by zero.
  const int64_t count = pages->count() > 0 ? pages->count() : 1;
  if (count == 1) return VKPageAt(pages, 0);
  if (count == 2) {
    // With facing pages the spine decides: for bindingLocation 1, index 0 takes the first master
    // page and index 1 the second. Otherwise the two pages alternate.
    const bool second =
        VKFacingPages(rec) ? indexInSpread >= bindingLocation : (indexInSpread % 2) != 0;
    return VKPageAt(pages, second ? 1 : 0);
  }
  // The master pages repeat along the spread; for three of them index 4 gives 1. Adding count
  // keeps negative indexes in range, so -1 gives 2.
  const int64_t index = ((indexInSpread % count) + count) % count;
  return VKPageAt(pages, index);
}

int32_t VKActiveLayerID(const VKDocumentDataRec *rec) {
  if (rec == nullptr) return 0;
  if (rec->ActiveLayer != 0) return rec->ActiveLayer;
  if (rec->layers == nullptr || rec->layers->count() == 0) return 0;
  auto *layer = static_cast<const VKDocLayer *>(rec->layers->objectAtIndex(0));
  return layer != nullptr ? layer->record.Self : 0;
}

VKStoryRec *VKStoryRecordForID(const VKDocumentDataRec *rec, int32_t storyID) {
  if (rec == nullptr || storyID == 0 || rec->stories == nullptr) return nullptr;
  auto *story = static_cast<VKStory *>(rec->stories->objectForKey(storyID));
  return story != nullptr ? &story->record : nullptr;
}
