#pragma once

// Small helpers shared by the post-processing steps.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"

// Deepest nesting of groups and containers that post-processing follows;
// deeper items of a hostile file are left as they are.
inline constexpr int kVKMaxItemNesting = 256;

// The page list of a spread's page layer; null without one.
inline const VKArray *VKSpreadPages(const VKSpread *spread) {
  if (spread == nullptr || !spread->record.pageLayer) return nullptr;
  return spread->record.pageLayer->record.items.get();
}

inline VKPageItem *VKPageAt(const VKArray *pages, int64_t index) {
  return pages != nullptr ? static_cast<VKPageItem *>(pages->objectAtIndex(index)) : nullptr;
}

inline bool VKFacingPages(const VKDocumentDataRec *rec) {
  return rec->documentPreference.flags & VKDocumentPreference::kFacingPages;
}

// The children of a group: its members, or the items of a container made
// into a group.
inline const VKArray *VKGroupChildren(const VKPageItem *item) {
  if (item->record.groupMembers) return item->record.groupMembers.get();
  return item->record.childItems.get();
}
