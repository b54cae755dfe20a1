/*
 * Constructs the facade base and picks the rectangle for a page item.
 */
#include "bridge/facade/DSObject.h"

#include "engine/model/classes/VKPageItem.h"

DSObject::DSObject() = default;

DSObject::DSObject(uint32_t objectId) : objectId_(objectId) {}

VKCGRect DSObject::frameFor(const VKPageItem *item, const VKDocumentDataRec *record) {
  if (item == nullptr || record == nullptr) return VKCGRect{};
  if ((item->record.itemFlags & kVKPageItemMasterItem) != 0) {
    const VKCGRect &rect = item->drawCache().masterItemRect;
    // One nonzero side is enough to count as set; with both zero, the position is dropped too.
    return rect.width != 0 || rect.height != 0 ? rect : VKCGRect{};
  }
  return item->drawCache().boxRect;
}
