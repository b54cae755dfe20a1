#include "engine/model/postprocess/VKPostProcess.h"

#include <algorithm>
#include <unordered_set>

#include "engine/foundation/VKBinaryDict.h"
#include "engine/foundation/VKCString.h"
#include "engine/foundation/VKMatrix.h"
#include "engine/model/VKImageName.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/postprocess/VKPostProcessSupport.h"

namespace {

// Item flag bit 36: the children of the group already stand in spread
// coordinates, so the group's transforms are not applied to them.
constexpr uint64_t kGroupChildrenUntransformed = 1ull << 36;

// Visited items of one placement walk; a group that contains itself ends
// the walk instead of recursing forever.
using VisitedItems = std::unordered_set<const VKPageItem *>;

bool isTransform(const VKMatrix &matrix) {
  const VKMatrix zero = kVKZeroMatrix;
  const bool allZero = matrix.a == zero.a && matrix.b == zero.b && matrix.c == zero.c && matrix.d == zero.d &&
                       matrix.tx == zero.tx && matrix.ty == zero.ty;
  return !allZero && !VKMatrixIsIdentity(&matrix);
}

VKRect itemBounds(const VKPageItemRec &record, const VKMatrix *parentTransform) {
  VKRect bounds = record.pathShape ? record.PathBoundingBox
                                   : (VKRectIsEmpty(&record.rectangle) ? record.geometricBounds : record.rectangle);
  VKMatrix transform = record.ItemTransform;
  VKMatrixNormalize(&transform);
  VKMatrixApplyToRect(&transform, &bounds, true);
  if (parentTransform != nullptr && isTransform(*parentTransform) && !VKRectIsEmpty(&bounds)) {
    VKMatrixApplyToRect(parentTransform, &bounds, true);
  }
  return bounds;
}

// The first page whose right edge lies right of the left edge, else the
// last page.
VKPageItem *pageForLeftEdge(const VKArray *pages, double left) {
  const int64_t count = pages->count();
  for (int64_t index = 0; index < count; ++index) {
    VKPageItem *page = VKPageAt(pages, index);
    if (page != nullptr && page->record.geometricBounds.right > left) return page;
  }
  return count > 0 ? VKPageAt(pages, count - 1) : nullptr;
}

// The transform a group gives its children: its two inner transforms (each
// when set) followed by its own, inside the enclosing groups' transform.
VKMatrix groupTransformOf(const VKPageItemRec &group, const VKMatrix *parentTransform) {
  VKMatrix result;
  if (!(group.itemFlags & kGroupChildrenUntransformed)) {
    for (const VKMatrix &inner : group.transforms) {
      if (isTransform(inner)) VKMatrixConcat(&inner, &result, &result);
    }
    VKMatrix own = group.ItemTransform;
    VKMatrixNormalize(&own);
    VKMatrixConcat(&own, &result, &result);
  }
  if (parentTransform != nullptr && isTransform(*parentTransform)) {
    VKMatrixConcat(parentTransform, &result, &result);
  }
  return result;
}

void placeItem(VKDocumentDataRec *rec, const VKArray *pages, VKPageItem *item, const VKMatrix *parentTransform,
               VisitedItems *visited, int depth);

// Children take the holder's spread, list, layer and master flag, and the
// holder as their parent item.
void placeChildren(VKDocumentDataRec *rec, const VKArray *pages, VKPageItem *holder, const VKArray *children,
                   const VKMatrix *parentTransform, const VKMatrix *groupTransform, VisitedItems *visited,
                   int depth) {
  const VKPageItemRec &from = holder->record;
  for (int64_t index = 0; children != nullptr && index < children->count(); ++index) {
    auto *child = static_cast<VKPageItem *>(children->objectAtIndex(index));
    if (child == nullptr || visited->contains(child)) continue;
    VKPageItemRec &record = child->record;
    record.parentSpread = from.parentSpread;
    record.parentList = from.parentList;
    record.ItemLayer = from.ItemLayer;
    record.itemFlags = (record.itemFlags & ~kVKPageItemMasterItem) | (from.itemFlags & kVKPageItemMasterItem);
    record.parentItem = holder;
    if (groupTransform != nullptr && record.itemKind != kVKPageItemGroup) record.groupTransform = *groupTransform;
    placeItem(rec, pages, child, groupTransform != nullptr ? groupTransform : parentTransform, visited, depth + 1);
  }
}

// The placed graphic of an item that holds one (item flag bit 4 set, bit 5
// clear), or null.
VKPicBox *placedGraphic(const VKPageItemRec &record) {
  if (!(record.itemFlags & kVKPageItemPictureContainer) || (record.itemFlags & kVKPageItemPictureUnplaced)) {
    return nullptr;
  }
  return record.graphicContent.get();
}

// The graphic's content bounds in spread coordinates: through its own
// transform, the item's and the enclosing groups'.
VKRect graphicBounds(const VKPicBoxRec &graphic, const VKPageItemRec &item, const VKMatrix *parentTransform) {
  VKRect bounds = graphic.contentBounds;
  VKMatrix transform = graphic.ItemTransform;
  VKMatrixNormalize(&transform);
  VKMatrixApplyToRect(&transform, &bounds, true);
  transform = item.ItemTransform;
  VKMatrixNormalize(&transform);
  VKMatrixApplyToRect(&transform, &bounds, true);
  if (parentTransform != nullptr && isTransform(*parentTransform) && !VKRectIsEmpty(&bounds)) {
    VKMatrixApplyToRect(parentTransform, &bounds, true);
  }
  return bounds;
}

// Gives the graphic the page number of the page it starts on, and its
// generated name when it is to have one.
void placeGraphic(VKDocumentDataRec *rec, const VKArray *pages, VKPicBox *graphic, const VKPageItemRec &item,
                  const VKMatrix *parentTransform) {
  VKPicBoxRec &record = graphic->record;
  record.spreadBounds = graphicBounds(record, item, parentTransform);
  const VKPageItem *page = pageForLeftEdge(pages, record.spreadBounds.left);
  if (page == nullptr) return;
  record.pageNumber = page->record.pageNumber;
  if (record.flags & kVKPicBoxGenerateName) {
    char name[kVKCStringBufferSize];
    VKMakeImageName(rec, name, record.pageNumber);
    record.Name = VKRef<VKString>::adopt(new VKString(name));
  }
}

// Calls visit with the item list of each state of a multi-state object.
template <typename Visit>
void forEachStateList(const VKPageItemRec &record, Visit visit) {
  const VKArray *states = record.objectStates.get();
  for (int64_t index = 0; states != nullptr && index < states->count(); ++index) {
    const auto *state = dynamic_cast<const VKAppearanceHierarchyNodeData *>(states->objectAtIndex(index));
    if (state == nullptr) continue;
    if (const auto *items = dynamic_cast<const VKArray *>(state->record.member.get())) visit(items);
  }
}

void placeItem(VKDocumentDataRec *rec, const VKArray *pages, VKPageItem *item, const VKMatrix *parentTransform,
               VisitedItems *visited, int depth) {
  if (depth > kVKMaxItemNesting || !visited->insert(item).second) return;
  VKPageItemRec &record = item->record;
  const VKRect bounds = itemBounds(record, parentTransform);
  if (VKPageItem *page = pageForLeftEdge(pages, bounds.left)) {
    record.page = page;
    record.indexInSpread = page->record.indexInSpread;
    record.pageNumber = page->record.pageNumber;
  }
  if (VKPicBox *graphic = placedGraphic(record)) placeGraphic(rec, pages, graphic, record, parentTransform);
  placeChildren(rec, pages, item, record.childItems.get(), parentTransform, nullptr, visited, depth);
  forEachStateList(record, [&](const VKArray *items) {
    placeChildren(rec, pages, item, items, parentTransform, nullptr, visited, depth);
  });
  if (record.groupMembers) {
    const VKMatrix groupTransform = groupTransformOf(record, parentTransform);
    placeChildren(rec, pages, item, record.groupMembers.get(), parentTransform, &groupTransform, visited, depth);
  }
  const VKArray *anchored = record.anchoredItems.get();
  for (int64_t index = 0; anchored != nullptr && index < anchored->count(); ++index) {
    auto *anchoredItem = static_cast<VKPageItem *>(anchored->objectAtIndex(index));
    if (anchoredItem != nullptr) placeItem(rec, pages, anchoredItem, parentTransform, visited, depth + 1);
  }
}

}  // namespace

void VKPlaceItemOnPage(VKDocumentDataRec *rec, const VKArray *pageList, VKPageItem *item,
                       const VKMatrix *parentTransform) {
  if (rec == nullptr || pageList == nullptr || item == nullptr) return;
  VisitedItems visited;
  placeItem(rec, pageList, item, parentTransform, &visited, 0);
}

void VKAssignSpreadItems(VKDocumentDataRec *rec, VKSpread *spread, bool isMaster) {
  const VKArray *pages = VKSpreadPages(spread);
  if (rec == nullptr || pages == nullptr || pages->count() == 0 || rec->layers == nullptr ||
      !spread->record.itemLayers) {
    return;
  }
  VKArray *itemLayers = spread->record.itemLayers.get();
  const int64_t layerCount = std::min<int64_t>(rec->layers->count(), itemLayers->count());
  for (int64_t layerIndex = 0; layerIndex < layerCount; ++layerIndex) {
    auto *spreadLayer = static_cast<VKSpreadLayer *>(itemLayers->objectAtIndex(layerIndex));
    auto *layer = static_cast<const VKDocLayer *>(rec->layers->objectAtIndex(layerIndex));
    if (spreadLayer == nullptr) continue;
    if (!spreadLayer->record.items) spreadLayer->record.items = VKRef<VKArray>::adopt(new VKArray());
    const VKArray *items = spreadLayer->record.items.get();
    for (int64_t index = 0; index < items->count(); ++index) {
      auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
      if (item == nullptr) continue;
      item->record.parentSpread = spread;
      item->record.parentList = spreadLayer;
      item->record.ItemLayer = layer != nullptr ? layer->record.Self : 0;
      if (isMaster) {
        item->record.itemFlags |= kVKPageItemMasterItem;
      } else {
        item->record.itemFlags &= ~kVKPageItemMasterItem;
      }
      VKPlaceItemOnPage(rec, pages, item, nullptr);
    }
  }
}

