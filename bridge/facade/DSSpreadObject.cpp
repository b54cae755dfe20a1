/*
 * Reports the size, title and preview time of one spread while its document's data is alive. The
 * getters for size and time go through vkSpreadRec(), which hands out the borrowed spread only if
 * the linked document still has its data; otherwise they answer -1. Sizes are worked out from the
 * bounds at each call, so changes to the pages show at once.
 */
#include "bridge/facade/DSSpreadObject.h"

#include <algorithm>
#include <cstdio>

#include "bridge/facade/DSLocalizedString.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"

namespace {

// The spread's pasteboard, else the union of its pages, as the page views
// lay it out.
VKRect spreadBounds(const VKSpread *spread) {
  VKRect bounds = spread->record.pasteboardBounds;
  // The pasteboard is passed over only when both its width and its height are zero. One with a
  // width but no height is still used as it is.
  if (bounds.right - bounds.left != 0 || bounds.bottom - bounds.top != 0) return bounds;
  const VKArray *pages =
      spread->record.pageLayer ? spread->record.pageLayer->record.items.get() : nullptr;
  // The first page replaces the bounds instead of being joined to them. Joined to an all-zero
  // rectangle, a page from 100 to 700 would measure 700 wide, not 600.
  bool first = true;
  for (int64_t index = 0; pages != nullptr && index < pages->count(); ++index) {
    const auto *page = dynamic_cast<const VKPageItem *>(pages->objectAtIndex(index));
    // Entries that are not page items are skipped and do not use up the first-page step. With no
    // pages at all the empty pasteboard is returned, so the size is 0, not -1.
    if (page == nullptr) continue;
    const VKRect &box = page->record.geometricBounds;
    if (first) {
      bounds = box;
      first = false;
      continue;
    }
    bounds.top = std::min(bounds.top, box.top);
    bounds.left = std::min(bounds.left, box.left);
    bounds.bottom = std::max(bounds.bottom, box.bottom);
    bounds.right = std::max(bounds.right, box.right);
  }
  return bounds;
}

}  // namespace

VKRef<DSSpreadObject> DSSpreadObject::create(uint32_t id, DSDocumentObject *document,
                                             VKSpread *spread) {
  return VKRef<DSSpreadObject>::adopt(new DSSpreadObject(id, document, spread));
}

DSSpreadObject::DSSpreadObject(uint32_t id, DSDocumentObject *document, VKSpread *spread)
    : DSObject(id), spread_(spread) {
  setType(DSObjectTypeSpread);
  if (document != nullptr) link_ = document->link();
}

VKSpread *DSSpreadObject::vkSpreadRec() const {
  DSDocumentObject *document = documentObject();
  return document != nullptr && document->vkDocumentDataRecPtr() != nullptr ? spread_ : nullptr;
}

std::optional<std::string> DSSpreadObject::title() const {
  return DSLocalizedNumbered("Spread: %d", objectId());
}

double DSSpreadObject::width() const {
  const VKSpread *spread = vkSpreadRec();
  if (spread == nullptr) return -1;
  const VKRect bounds = spreadBounds(spread);
  return bounds.right - bounds.left;
}

double DSSpreadObject::height() const {
  const VKSpread *spread = vkSpreadRec();
  if (spread == nullptr) return -1;
  const VKRect bounds = spreadBounds(spread);
  return bounds.bottom - bounds.top;
}

double DSSpreadObject::previewLastUpdated() const {
  const VKSpread *spread = vkSpreadRec();
  return spread != nullptr ? spread->previewLastUpdated : -1;
}
