#include "engine/model/text/VKAnchoredItems.h"

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/text/VKStory.h"

void VKForEachAnchoredItem(const VKStoryRec *story, const std::function<void(VKPageItem *)> &visit) {
  const VKArray *anchors = story != nullptr ? story->inlineBoxes.get() : nullptr;
  for (int64_t index = 0; anchors != nullptr && index < anchors->count(); ++index) {
    const auto *anchor = dynamic_cast<const VKAnchorBox *>(anchors->objectAtIndex(index));
    VKObject *anchored = anchor != nullptr ? anchor->record.item.get() : nullptr;
    if (const auto *items = dynamic_cast<const VKArray *>(anchored)) {
      for (int64_t item = 0; item < items->count(); ++item) {
        if (auto *pageItem = dynamic_cast<VKPageItem *>(items->objectAtIndex(item))) visit(pageItem);
      }
    } else if (auto *pageItem = dynamic_cast<VKPageItem *>(anchored)) {
      visit(pageItem);
    }
  }
}
