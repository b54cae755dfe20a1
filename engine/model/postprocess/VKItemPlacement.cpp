#include "engine/model/postprocess/VKPostProcess.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKImageName.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKGuide.h"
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
  const bool allZero = matrix.a == zero.a && matrix.b == zero.b && matrix.c == zero.c &&
                       matrix.d == zero.d && matrix.tx == zero.tx && matrix.ty == zero.ty;
  return !allZero && !VKMatrixIsIdentity(&matrix);
}

VKRect itemBounds(const VKPageItemRec &record, const VKMatrix *parentTransform) {
  VKRect bounds = record.pathShape ? record.PathBoundingBox
                                   : (VKRectIsEmpty(&record.rectangle) ? record.geometricBounds
                                                                       : record.rectangle);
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
    for (const VKMatrix &inner : group.setup.read().transforms) {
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

void placeItem(VKDocumentDataRec *rec, const VKArray *pages, VKPageItem *item,
               const VKMatrix *parentTransform, VisitedItems *visited, int depth);

// Children take the holder's spread, list, layer and master flag, and the
// holder as their parent item.
void placeChildren(VKDocumentDataRec *rec, const VKArray *pages, VKPageItem *holder,
                   const VKArray *children, const VKMatrix *parentTransform,
                   const VKMatrix *groupTransform, VisitedItems *visited, int depth) {
  const VKPageItemRec &from = holder->record;
  for (int64_t index = 0; children != nullptr && index < children->count(); ++index) {
    auto *child = static_cast<VKPageItem *>(children->objectAtIndex(index));
    if (child == nullptr || visited->contains(child)) continue;
    VKPageItemRec &record = child->record;
    record.parentSpread = from.parentSpread;
    record.parentList = from.parentList;
    record.ItemLayer = from.ItemLayer;
    record.itemFlags =
        (record.itemFlags & ~kVKPageItemMasterItem) | (from.itemFlags & kVKPageItemMasterItem);
    record.parentItem = holder;
    if (groupTransform != nullptr && record.itemKind != kVKPageItemGroup)
      record.groupTransform->matrix = *groupTransform;
    placeItem(rec, pages, child, groupTransform != nullptr ? groupTransform : parentTransform,
              visited, depth + 1);
  }
}

// The placed graphic of an item that holds one (item flag bit 4 set, bit 5
// clear), or null.
VKPicBox *placedGraphic(const VKPageItemRec &record) {
  if (!(record.itemFlags & kVKPageItemPictureContainer) ||
      (record.itemFlags & kVKPageItemPictureUnplaced)) {
    return nullptr;
  }
  return record.graphicContent.get();
}

// The graphic's content bounds in spread coordinates: through its own
// transform, the item's and the enclosing groups'.
VKRect graphicBounds(const VKPicBoxRec &graphic, const VKPageItemRec &item,
                     const VKMatrix *parentTransform) {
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
void placeGraphic(VKDocumentDataRec *rec, const VKArray *pages, VKPicBox *graphic,
                  const VKPageItemRec &item, const VKMatrix *parentTransform) {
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
    const auto *state =
        dynamic_cast<const VKAppearanceHierarchyNodeData *>(states->objectAtIndex(index));
    if (state == nullptr) continue;
    if (const auto *items = dynamic_cast<const VKArray *>(state->record.member.get())) visit(items);
  }
}

// The items of a state take their host's state transform as their own, so
// that a group among them lays it on its members as its inner transforms.
void takeStateTransform(const VKPageItemRec &host, const VKArray *items) {
  const VKMatrix &state = host.setup.read().transforms[0];
  if (!isTransform(state)) return;
  for (int64_t index = 0; index < items->count(); ++index) {
    auto *child = dynamic_cast<VKPageItem *>(items->objectAtIndex(index));
    if (child == nullptr || &child->record == &host) continue;
    // A member with a state transform of its own (a multi-state object
    // inside a state) keeps it.
    if (isTransform(child->record.setup.read().transforms[0])) continue;
    child->record.setup.get().transforms[0] = state;
  }
}

void placeItem(VKDocumentDataRec *rec, const VKArray *pages, VKPageItem *item,
               const VKMatrix *parentTransform, VisitedItems *visited, int depth) {
  if (depth > kVKMaxItemNesting || !visited->insert(item).second) return;
  VKPageItemRec &record = item->record;
  const VKRect bounds = itemBounds(record, parentTransform);
  if (VKPageItem *page = pageForLeftEdge(pages, bounds.left)) {
    record.page = page;
    record.indexInSpread = page->record.indexInSpread;
    record.pageNumber = page->record.pageNumber;
  }
  if (VKPicBox *graphic = placedGraphic(record))
    placeGraphic(rec, pages, graphic, record, parentTransform);
  placeChildren(rec, pages, item, record.childItems.get(), parentTransform, nullptr, visited,
                depth);
  forEachStateList(record, [&](const VKArray *items) {
    takeStateTransform(record, items);
    placeChildren(rec, pages, item, items, parentTransform, nullptr, visited, depth);
  });
  if (record.groupMembers) {
    const VKMatrix groupTransform = groupTransformOf(record, parentTransform);
    placeChildren(rec, pages, item, record.groupMembers.get(), parentTransform, &groupTransform,
                  visited, depth);
  }
  const VKArray *anchored = record.anchoredItems.get();
  for (int64_t index = 0; anchored != nullptr && index < anchored->count(); ++index) {
    auto *anchoredItem = static_cast<VKPageItem *>(anchored->objectAtIndex(index));
    if (anchoredItem != nullptr)
      placeItem(rec, pages, anchoredItem, parentTransform, visited, depth + 1);
  }
}

}  // namespace

void VKPlaceItemOnPage(VKDocumentDataRec *rec, const VKArray *pageList, VKPageItem *item,
                       const VKMatrix *parentTransform) {
  if (rec == nullptr || pageList == nullptr || item == nullptr) return;
  VisitedItems visited;
  placeItem(rec, pageList, item, parentTransform, &visited, 0);
}

namespace {

// Item flag bit 19 of a page, handed to the guides on it.
constexpr uint64_t kPageGuideFlag = 1ull << 19;

// Ties an item to its spread, its spread layer and its document layer.
void attachToSpread(VKPageItemRec *record, VKSpread *spread, VKSpreadLayer *spreadLayer,
                    int32_t layerID, bool isMaster) {
  record->parentSpread = spread;
  record->parentList = spreadLayer;
  record->ItemLayer = layerID;
  if (isMaster) {
    record->itemFlags |= kVKPageItemMasterItem;
  } else {
    record->itemFlags &= ~kVKPageItemMasterItem;
  }
}

VKGuideRec *guideData(VKPageItem *item) {
  VKData *buffer = item->record.rare.read().buffer.get();
  if (item->record.classCode != kVKPageItemClassGuide || buffer == nullptr ||
      buffer->bytes() == nullptr || buffer->length() < static_cast<int64_t>(sizeof(VKGuideRec))) {
    return nullptr;
  }
  return reinterpret_cast<VKGuideRec *>(buffer->bytes());
}

// The page a guide belongs to: the page it names, or the first page when it
// names the spread.
VKPageItem *guidePage(const VKArray *pages, const VKSpread *spread, int32_t ownerID) {
  for (int64_t index = 0; index < pages->count(); ++index) {
    VKPageItem *page = VKPageAt(pages, index);
    if (page != nullptr && (page->record.Self == ownerID || ownerID == spread->record.Self))
      return page;
  }
  return nullptr;
}

// Makes a guide's position relative to the first page of its spread, gives a
// guide that fits its page the page's index (counted from the spine on
// spreads) and gives a vertical guide that lies over a later page that page.
void placeGuide(const VKDocumentDataRec *rec, const VKArray *pages, const VKSpread *spread,
                bool isMaster, VKPageItem *item, VKGuideRec *guide) {
  VKPageItem *page = guidePage(pages, spread, guide->ownerID);
  if (page == nullptr) return;
  item->record.itemFlags =
      (item->record.itemFlags & ~kPageGuideFlag) | (page->record.itemFlags & kPageGuideFlag);
  if (const VKPageItem *first = VKPageAt(pages, 0)) {
    const VKMatrix &origin = first->record.setup.read().pageTransform;
    guide->Location -= guide->Orientation == kVKGuideVertical ? origin.tx : origin.ty;
  }
  if (guide->FitToPage != 0) {
    const int32_t index = page->record.indexInSpread;
    if (isMaster) {
      guide->PageIndex = index + 1;
    } else {
      const int32_t fromSpine = index - spread->record.BindingLocation;
      guide->PageIndex = fromSpine >= 0 ? fromSpine + 1 : fromSpine;
    }
    return;
  }
  const double pageWidth = rec->documentPreference.PageWidth;
  if (guide->Orientation != kVKGuideVertical || !(pageWidth > 0)) return;
  const double pageIndex = std::floor(guide->Location / pageWidth);
  if (pageIndex >= 1 && pageIndex <= static_cast<double>(pages->count() - 1)) {
    if (const VKPageItem *over = VKPageAt(pages, static_cast<int64_t>(pageIndex)))
      guide->ownerID = over->record.Self;
  }
}

}  // namespace

void VKAssignSpreadItems(VKDocumentDataRec *rec, VKSpread *spread, bool isMaster) {
  const VKArray *pages = VKSpreadPages(spread);
  if (rec == nullptr || pages == nullptr || pages->count() == 0 || rec->layers == nullptr ||
      !spread->record.itemLayers) {
    return;
  }
  for (const bool guides : {false, true}) {
    VKArray *spreadLayers =
        guides ? spread->record.guideLayers.get() : spread->record.itemLayers.get();
    if (spreadLayers == nullptr) continue;
    const int64_t layerCount = std::min<int64_t>(rec->layers->count(), spreadLayers->count());
    for (int64_t layerIndex = 0; layerIndex < layerCount; ++layerIndex) {
      auto *spreadLayer = static_cast<VKSpreadLayer *>(spreadLayers->objectAtIndex(layerIndex));
      auto *layer = static_cast<const VKDocLayer *>(rec->layers->objectAtIndex(layerIndex));
      if (spreadLayer == nullptr) continue;
      const int32_t layerID = layer != nullptr ? layer->record.Self : 0;
      if (!guides && !spreadLayer->record.items)
        spreadLayer->record.items = VKRef<VKArray>::adopt(new VKArray());
      const VKArray *items = spreadLayer->record.items.get();
      for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
        auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
        if (item == nullptr) continue;
        if (!guides) {
          attachToSpread(&item->record, spread, spreadLayer, layerID, isMaster);
          VKPlaceItemOnPage(rec, pages, item, nullptr);
        } else if (VKGuideRec *guide = guideData(item)) {
          attachToSpread(&item->record, spread, spreadLayer, layerID, isMaster);
          guide->ItemLayer = layerID;
          placeGuide(rec, pages, spread, isMaster, item, guide);
        }
      }
    }
  }
}
