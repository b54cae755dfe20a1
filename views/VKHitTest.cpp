// Clicks on the page views: the views pass a click up to their spread-layer
// view, which finds the page item under it and tells the preview delegate.

#include "views/VKHitTest.h"

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKPicBox.h"
#include "views/DVPageViews.h"
#include "views/DVTextView.h"

namespace {

constexpr uint64_t kPictureHidden = 1ull << 37;
constexpr uint32_t kPictureOfImageDocument = 1u << 22;
constexpr uint32_t kPictureWithoutSource = 1u << 23;
// Groups and contained items are followed this deep at most.
constexpr int kMaxDepth = 64;

// Inside the rectangle: the left and top edges count, the right and bottom
// ones do not.
bool contains(const VKCGRect &rect, VKPoint point) {
  return rect.width > 0 && rect.height > 0 && point.x >= rect.x && point.x < rect.x + rect.width &&
         point.y >= rect.y && point.y < rect.y + rect.height;
}

// Invisible items are not drawn, so a click reaches what the user sees
// beneath them rather than selecting an item nobody can see.
bool isVisible(const VKPageItem *item) {
  return (item->record.itemFlags & kVKPageItemVisible) != 0;
}

uint32_t idOf(const VKPageItem *item) { return static_cast<uint32_t>(item->record.Self); }

VKPageItem *itemAt(const VKArray *items, int64_t index) {
  return dynamic_cast<VKPageItem *>(items->objectAtIndex(index));
}

// The picture a click can select, when the frame shows one.
const VKPicBoxRec *selectablePicture(const VKPageItem *item) {
  const uint64_t flags = item->record.itemFlags;
  if (!item->record.graphicContent || (flags & kVKPageItemPictureContainer) == 0 ||
      (flags & (kVKPageItemPictureUnplaced | kPictureHidden)) != 0)
    return nullptr;
  return &item->record.graphicContent->record;
}

uint32_t hitItem(VKPageItem *item, VKPoint point, int depth);

// The front-most hit among a list's items, from the last to the first.
uint32_t hitList(const VKArray *items, VKPoint point, int depth) {
  for (int64_t index = items != nullptr ? items->count() - 1 : -1; index >= 0; --index) {
    if (const uint32_t id = hitItem(itemAt(items, index), point, depth)) return id;
  }
  return 0;
}

uint32_t hitItem(VKPageItem *item, VKPoint point, int depth) {
  if (item == nullptr || depth > kMaxDepth || !isVisible(item)) return 0;
  const int32_t kind = item->record.itemKind;
  if (kind == kVKPageItemTextFrame) {
    if (const uint32_t anchored = VKHitTestTextFrame(item, kVKHitTestAnchoredObjects, point))
      return anchored;
    return contains(item->drawCache().boxRect, point) ? idOf(item) : 0;
  }
  if (kind == kVKPageItemFrame) {
    if (const VKPicBoxRec *picture = selectablePicture(item)) {
      const bool noSource = picture->secondMember.get() == nullptr && picture->secondValue == 0;
      if ((picture->flags & kPictureOfImageDocument) != 0 || picture->Self == 0 ||
          ((picture->flags & kPictureWithoutSource) != 0 && noSource))
        return 0;
      return contains(item->drawCache().boxRect, point) ? idOf(item) : 0;
    }
  } else if (kind != kVKPageItemGroup) {
    return 0;
  }
  if (const uint32_t id = hitList(item->record.groupMembers.get(), point, depth + 1)) return id;
  return hitList(item->record.childItems.get(), point, depth + 1);
}

// Command-click on the selected item: the item behind it, or in a group the
// next member under the point; 0 when the selected item is not under the
// point or nothing lies behind it.
uint32_t reachThrough(const VKArray *items, uint32_t selected, VKPoint point) {
  for (int64_t index = items->count() - 1; index >= 0; --index) {
    VKPageItem *item = itemAt(items, index);
    if (hitItem(item, point, 0) != selected) continue;
    if (item->record.itemKind == kVKPageItemGroup && item->record.groupMembers) {
      const VKArray *members = item->record.groupMembers.get();
      for (int64_t member = members->count() - 1; member >= 0; --member) {
        const uint32_t id = hitItem(itemAt(members, member), point, 1);
        if (id != 0 && id != selected) return id;
      }
    }
    for (int64_t behind = index - 1; behind >= 0; --behind) {
      if (const uint32_t id = hitItem(itemAt(items, behind), point, 0)) return id;
    }
    return 0;
  }
  return 0;
}

// A hidden layer is not drawn either: its items are passed over for the
// same reason as invisible items.
bool layerShown(const VKDocLayer *layer) { return VKDocLayerShown(*layer); }

}  // namespace

uint32_t VKHitTestTextFrame(VKPageItem *item, int32_t mode, VKPoint point) {
  if (item == nullptr || item->record.itemKind != kVKPageItemTextFrame) return 0;
  if (mode == kVKHitTestFrameRect)
    return contains(item->drawCache().boxRect, point) ? idOf(item) : 0;
  if (mode != kVKHitTestAnchoredObjects) return 0;
  // The objects anchored in the frame's text, in text order. A text
  // attachment here carries a drawing function, not a box view, so the
  // frame's list of anchored items, to which the display text adds each item
  // as it puts it on its marker, stands for the attachments' box views.
  const VKArray *anchored = item->record.anchoredItems.get();
  for (int64_t index = 0; anchored != nullptr && index < anchored->count(); ++index) {
    const VKPageItem *object = itemAt(anchored, index);
    if (object == nullptr || object == item || !isVisible(object)) continue;
    if (contains(object->drawCache().boxRect, point)) return idOf(object);
  }
  return 0;
}

uint32_t VKHitTestItem(VKPageItem *item, VKPoint point) { return hitItem(item, point, 0); }

uint32_t VKHitTestSpreadLayer(vkReader::VKDocument *document, VKSpread *spread,
                              VKSpreadLayer *spreadLayer, bool command, VKPoint point) {
  if (document == nullptr || document->dataRec == nullptr || spread == nullptr ||
      spreadLayer == nullptr)
    return 0;
  if (!spread->record.pageLayer || !spread->record.pageLayer->record.items) return 0;
  const VKDocumentDataRec *data = document->dataRec;
  if (data->layers == nullptr || data->layers->count() == 0 || !spread->record.itemLayers) return 0;
  const auto selected = static_cast<uint32_t>(data->selectedObjectID);
  const VKArray *spreadLayers = spread->record.itemLayers.get();
  for (int64_t l = data->layers->count() - 1; l >= 0; --l) {
    const auto *layer = dynamic_cast<const VKDocLayer *>(data->layers->objectAtIndex(l));
    if (layer == nullptr || !layerShown(layer)) continue;
    for (int64_t k = 0; k < spreadLayers->count(); ++k) {
      const auto *candidate = dynamic_cast<const VKSpreadLayer *>(spreadLayers->objectAtIndex(k));
      if (candidate == nullptr || candidate->record.layerID != layer->record.Self ||
          !candidate->record.items)
        continue;
      const VKArray *items = candidate->record.items.get();
      if (command && selected != 0) {
        if (const uint32_t id = reachThrough(items, selected, point)) return id;
      }
      if (const uint32_t id = hitList(items, point, 0)) return id;
    }
  }
  return 0;
}

// The views' mouse handling.

bool DVSpreadLayerView::acceptsFirstMouse(const DVEvent *) const {
  return mVKDocumentPtr != nullptr;
}

void DVSpreadLayerView::mouseDown(const DVEvent &event) {
  vkReader::VKDocument *document = mVKDocumentPtr;
  if (document == nullptr || document->dataRec == nullptr || mSpreadLayerPtr == nullptr ||
      mSpreadPtr == nullptr || !mSpreadPtr->record.pageLayer)
    return;
  DVDocumentView *root = VKDocumentViewOf(this);
  std::shared_ptr<DVClickReceiver> receiver =
      root != nullptr ? root->mClickReceiver.lock() : nullptr;
  if (receiver == nullptr || (document->dataRec->viewFlags & kDVViewFlagClicksDisabled) != 0)
    return;
  VKPoint point = convertPoint(event.locationInWindow, nullptr);
  point.x += mSpreadPtr->viewRect.x;
  point.y += mSpreadPtr->viewRect.y;
  const bool command = event.hasModifier(kDVEventModifierCommand);
  receiver->didClickObject(
      VKHitTestSpreadLayer(document, mSpreadPtr, mSpreadLayerPtr, command, point));
}

bool DVBoxView::acceptsFirstMouse(const DVEvent *) const {
  return mVKDocumentPtr != nullptr && mPageItem != nullptr;
}

void DVBoxView::mouseDown(const DVEvent &event) {
  if (mVKDocumentPtr == nullptr || mPageItem == nullptr) return;
  DVView *parent = superview();
  if (parent != nullptr && parent->getViewType() == kDVViewTypeSpreadLayer)
    parent->mouseDown(event);
}

bool DVTextView::acceptsFirstMouse(const DVEvent *) const {
  return mVKDocumentPtr != nullptr && mPageItem != nullptr;
}

void DVTextView::mouseDown(const DVEvent &event) {
  if (mVKDocumentPtr == nullptr || mPageItem == nullptr) return;
  DVView *parent = superview();
  if (parent != nullptr && parent->getViewType() == kDVViewTypeBox) parent->mouseDown(event);
}
