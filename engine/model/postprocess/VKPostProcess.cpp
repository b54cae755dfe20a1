#include "engine/model/postprocess/VKPostProcess.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/foundation/VKArray.h"
#include "engine/foundation/VKBinaryDict.h"
#include "engine/foundation/VKMatrix.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKLookupByID.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/text/VKStory.h"

namespace {

// InDesign version code up to which the document's page size grows to its
// largest page.
constexpr double kPageSizeFromPagesVersion = 1536;
constexpr int32_t kRightToLeftBinding = 2;
constexpr int32_t kFitScaleToPage = 3;

const VKArray *pagesOf(const VKSpread *spread) {
  if (spread == nullptr || !spread->record.pageLayer) return nullptr;
  return spread->record.pageLayer->record.items.get();
}

VKPageItem *pageAt(const VKArray *pages, int64_t index) {
  return pages != nullptr ? static_cast<VKPageItem *>(pages->objectAtIndex(index)) : nullptr;
}

bool facingPages(const VKDocumentDataRec *rec) {
  return rec->documentPreference.flags & VKDocumentPreference::kFacingPages;
}

bool hasOwnColumns(const VKPageItem *page) {
  const VKColumnData *columns = page->record.columnData.get();
  return columns != nullptr && columns->record.ColumnsPositions && columns->record.ColumnsPositions->count() > 0;
}

VKRef<VKColumnData> copyColumns(const VKColumnData *source) {
  auto copy = VKRef<VKColumnData>::adopt(new VKColumnData());
  copy->record.ColumnCount = source->record.ColumnCount;
  const VKData *positions = source->record.ColumnsPositions.get();
  auto *pairs = new VKData(2 * sizeof(double), 0, 64, 64, false);
  if (positions->count() > 0 && positions->bytes() != nullptr) {
    void *target = pairs->appendElements(positions->count(), false);
    if (target != nullptr) std::copy_n(positions->bytes(), positions->length(), static_cast<uint8_t *>(target));
  }
  copy->record.ColumnsPositions = VKRef<VKData>::adopt(pairs);
  copy->record.ColumnGutter = source->record.ColumnGutter;
  copy->record.positionsValid = source->record.positionsValid;
  copy->record.value = source->record.value;
  copy->record.ColumnDirection = source->record.ColumnDirection;
  return copy;
}

void placeItemOnPage(const VKArray *pages, VKPageItem *item) {
  VKPageItemRec &record = item->record;
  VKRect bounds = record.pathShape ? record.PathBoundingBox
                                   : (VKRectIsEmpty(&record.rectangle) ? record.geometricBounds : record.rectangle);
  VKMatrix transform = record.ItemTransform;
  VKMatrixNormalize(&transform);
  VKMatrixApplyToRect(&transform, &bounds, true);
  const int64_t count = pages->count();
  if (count == 0) return;
  VKPageItem *found = nullptr;
  for (int64_t index = 0; index < count && found == nullptr; ++index) {
    VKPageItem *page = pageAt(pages, index);
    if (page != nullptr && page->record.geometricBounds.right > bounds.left) found = page;
  }
  if (found == nullptr) found = pageAt(pages, count - 1);
  if (found == nullptr) return;
  record.page = found;
  record.indexInSpread = found->record.indexInSpread;
  record.pageNumber = found->record.pageNumber;
}

}  // namespace

VKSpread *VKFindMasterSpread(const VKDocumentDataRec *rec, int32_t masterID) {
  if (rec == nullptr || masterID == 0 || rec->masterSpreads == nullptr) return nullptr;
  for (int64_t index = 0; index < rec->masterSpreads->count(); ++index) {
    auto *master = static_cast<VKSpread *>(rec->masterSpreads->objectAtIndex(index));
    if (master != nullptr && master->record.Self == masterID) return master;
  }
  return nullptr;
}

VKPageItem *VKMasterPageForPage(const VKDocumentDataRec *rec, int32_t masterID, int32_t indexInSpread,
                                int32_t bindingLocation) {
  const VKArray *pages = pagesOf(VKFindMasterSpread(rec, masterID));
  if (pages == nullptr) return nullptr;
  const int64_t count = pages->count() > 0 ? pages->count() : 1;
  if (count == 1) return pageAt(pages, 0);
  if (count == 2) {
    const bool second = facingPages(rec) ? indexInSpread >= bindingLocation : (indexInSpread % 2) != 0;
    return pageAt(pages, second ? 1 : 0);
  }
  const int64_t index = ((indexInSpread % count) + count) % count;
  return pageAt(pages, index);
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

void VKNumberPages(VKDocumentDataRec *rec, VKBinaryDict *dict) {
  if (rec == nullptr || dict == nullptr || rec->layers == nullptr) return;
  const bool masters = dict == rec->masterSpreads;
  const auto count = static_cast<int32_t>(dict->count());
  if (masters) {
    rec->masterSpreadCount = count;
  } else {
    rec->spreadCount = count;
    rec->pageCount = 0;
  }
  int32_t number = 1;
  for (int64_t index = 0; index < dict->count(); ++index) {
    auto *spread = static_cast<VKSpread *>(dict->objectAtIndex(index));
    if (spread == nullptr || !spread->record.pageLayer) continue;
    spread->record.firstPageNumber = number;
    VKNumberSpreadPages(rec, dict, spread);
    if (!masters) rec->pageCount += spread->record.PageCount;
    number += spread->record.PageCount;
  }
}

void VKNumberSpreadPages(VKDocumentDataRec *rec, VKBinaryDict *dict, VKSpread *spread) {
  const VKArray *pages = pagesOf(spread);
  if (rec == nullptr || pages == nullptr || (spread->record.flags & kVKSpreadPagesNumbered)) return;
  VKSpreadRec &record = spread->record;
  record.flags |= kVKSpreadPagesNumbered;
  record.PageCount = static_cast<int32_t>(pages->count());
  record.BindingLocation = 0;
  const bool facing = facingPages(rec);
  for (int64_t index = 0; index < pages->count(); ++index) {
    VKPageItem *page = pageAt(pages, index);
    if (page == nullptr) continue;
    VKPageItemRec &item = page->record;
    item.parentSpread = spread;
    item.parentList = record.pageLayer.get();
    item.indexInSpread = static_cast<int32_t>(index);
    item.pageNumber = static_cast<int32_t>(index) + record.firstPageNumber;
    if (facing && item.pageTransform.tx + item.PathBoundingBox.left < -1) ++record.BindingLocation;
    item.geometricBounds = item.PathBoundingBox;
    if (rec->inDesignVersion <= kPageSizeFromPagesVersion) {
      const double width = item.PathBoundingBox.right - item.PathBoundingBox.left;
      const double height = item.PathBoundingBox.bottom - item.PathBoundingBox.top;
      rec->documentPreference.PageWidth = std::max(rec->documentPreference.PageWidth, width);
      rec->documentPreference.PageHeight = std::max(rec->documentPreference.PageHeight, height);
    }
    VKMatrix transform = item.pageTransform;
    VKMatrixNormalize(&transform);
    VKMatrixApplyToRect(&transform, &item.geometricBounds, true);
    if (item.AppliedMaster != 0 && rec->masterSpreads != nullptr) {
      if (VKSpread *master = VKFindMasterSpread(rec, item.AppliedMaster)) master->record.flags |= kVKSpreadMasterApplied;
    }
  }
  if (rec->documentPreference.PageBinding == kRightToLeftBinding && dict == rec->spreads && facing) {
    record.BindingLocation = record.PageCount - record.BindingLocation;
  }
  for (int64_t index = 0; index < pages->count(); ++index) {
    VKPageItem *page = pageAt(pages, index);
    if (page == nullptr) continue;
    VKFitMasterToPage(rec, page, record.BindingLocation);
    VKInheritMasterColumns(rec, page, record.BindingLocation);
  }
  VKAssignSpreadItems(rec, spread, record.flags & kVKSpreadMaster);
}

void VKFitMasterToPage(VKDocumentDataRec *rec, VKPageItem *page, int32_t bindingLocation) {
  if (rec == nullptr || page == nullptr) return;
  const int32_t mode = page->record.masterFittingMode;
  if (mode < 1 || mode > 4) return;
  const VKPageItem *master =
      VKMasterPageForPage(rec, page->record.AppliedMaster, page->record.indexInSpread, bindingLocation);
  if (master == nullptr) return;
  const VKRect &pageBox = page->record.PathBoundingBox;
  const VKRect &masterBox = master->record.PathBoundingBox;
  VKMatrix &fit = page->record.MasterPageTransform;
  VKMatrixNormalize(&fit);
  fit.tx = (pageBox.right - masterBox.right) / 2;
  fit.ty = (pageBox.bottom - masterBox.bottom) / 2;
  if (mode != kFitScaleToPage) return;
  // A master without width or height keeps a scale of 1 on that axis.
  const double masterWidth = masterBox.right - masterBox.left;
  const double masterHeight = masterBox.bottom - masterBox.top;
  if (masterWidth != 0) fit.a = (pageBox.right - pageBox.left) / masterWidth;
  if (masterHeight != 0) fit.d = (pageBox.bottom - pageBox.top) / masterHeight;
  if (!std::isfinite(fit.a)) fit.a = 1;
  if (!std::isfinite(fit.d)) fit.d = 1;
}

void VKInheritMasterColumns(VKDocumentDataRec *rec, VKPageItem *page, int32_t bindingLocation) {
  if (rec == nullptr || page == nullptr || page->record.AppliedMaster <= 0 || hasOwnColumns(page)) return;
  VKPageItem *master =
      VKMasterPageForPage(rec, page->record.AppliedMaster, page->record.indexInSpread, bindingLocation);
  std::unordered_set<const VKPageItem *> visited{page};
  while (master != nullptr && !hasOwnColumns(master) && master->record.AppliedMaster != 0 &&
         visited.insert(master).second) {
    const VKSpread *masterSpread = VKFindMasterSpread(rec, master->record.AppliedMaster);
    const int32_t binding = masterSpread != nullptr ? masterSpread->record.BindingLocation : 0;
    master = VKMasterPageForPage(rec, master->record.AppliedMaster, master->record.indexInSpread, binding);
  }
  if (master == nullptr || master == page || !hasOwnColumns(master)) return;
  page->record.columnData = copyColumns(master->record.columnData.get());
  page->record.margins = master->record.margins;
}

void VKAssignSpreadItems(VKDocumentDataRec *rec, VKSpread *spread, bool isMaster) {
  const VKArray *pages = pagesOf(spread);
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
      placeItemOnPage(pages, item);
    }
  }
}

void VKApplySections(VKDocumentDataRec *rec) {
  if (rec == nullptr || rec->sections == nullptr || rec->sections->count() == 0) return;
  VKBinaryDict *sections = rec->sections;
  auto sectionAt = [sections](int64_t index) {
    return index < sections->count() ? static_cast<VKSection *>(sections->objectAtIndex(index)) : nullptr;
  };
  VKSection *first = sectionAt(0);
  if (first == nullptr) return;
  first->record.firstPageNumber = 1;
  first->record.firstDisplayedNumber = first->record.PageNumberStart != 0 ? first->record.PageNumberStart : 1;
  for (int64_t index = 0; index < sections->count(); ++index) {
    if (VKSection *section = sectionAt(index)) section->record.Length = 0;
  }
  int32_t displayed = first->record.firstDisplayedNumber;
  int64_t currentIndex = 0;
  VKSection *current = first;
  int32_t alternateLayout = first->record.Self;
  bool firstPage = true;
  const int64_t spreadCount = rec->spreads != nullptr ? rec->spreads->count() : 0;
  for (int64_t spreadIndex = 0; spreadIndex < spreadCount; ++spreadIndex) {
    const VKArray *pages = pagesOf(static_cast<VKSpread *>(rec->spreads->objectAtIndex(spreadIndex)));
    const int64_t pageCount = pages != nullptr ? pages->count() : 0;
    for (int64_t pageIndex = 0; pageIndex < pageCount; ++pageIndex) {
      VKPageItem *page = pageAt(pages, pageIndex);
      if (page == nullptr) continue;
      if (firstPage && first->record.PageStart == 0) first->record.PageStart = page->record.Self;
      firstPage = false;
      VKSection *next = sectionAt(currentIndex + 1);
      if (next != nullptr && next->record.PageStart == page->record.Self) {
        current = next;
        ++currentIndex;
        if (current->record.AlternateLayout) alternateLayout = current->record.Self;
        current->record.firstPageIndex = page->record.indexInSpread;
        current->record.firstPageNumber = page->record.pageNumber;
        if (!(current->record.flags & kVKSectionContinueNumbering)) displayed = current->record.PageNumberStart;
        current->record.firstDisplayedNumber = displayed;
      }
      ++current->record.Length;
      page->record.section = &current->record;
      page->record.AppliedAlternateLayout = alternateLayout;
      ++displayed;
    }
  }
  for (int64_t index = 0; index < sections->count(); ++index) {
    VKSection *section = sectionAt(index);
    if (section == nullptr) continue;
    section->record.AlternateLayoutLength = section->record.Length;
    for (int64_t following = index + 1; following < sections->count(); ++following) {
      VKSection *next = sectionAt(following);
      if (next == nullptr || next->record.AlternateLayout) break;
      section->record.AlternateLayoutLength += next->record.Length;
    }
  }
}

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

int32_t VKPostProcessDocument(VKDocumentDataRec *rec) {
  if (rec == nullptr) return 0;
  VKNumberPages(rec, rec->masterSpreads);
  VKNumberPages(rec, rec->spreads);
  VKApplySections(rec);
  return VKFinishSpreads(rec);
}

namespace vkReader {

int32_t VKDocument::postProcess() { return VKPostProcessDocument(dataRec); }

}  // namespace vkReader
