/*
 * Gives spreads and their pages running numbers, and lets pages take placement, columns and
 * margins from the master pages they apply. VKNumberPages walks one dictionary of spreads and
 * hands each spread to VKNumberSpreadPages, which fills in the page records and then calls the two
 * master steps for each page. The master steps find their page through bindingLocation, so that
 * count has to be known first. Column inheritance also reads the BindingLocation of master
 * spreads, which is why masters are numbered before document spreads.
 */
#include "engine/model/postprocess/VKPostProcess.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/model/postprocess/VKPostProcessSupport.h"

namespace {

// InDesign version code up to which the document's page size grows to its
// largest page.
constexpr double kPageSizeFromPagesVersion = 1536;
constexpr int32_t kRightToLeftBinding = 2;
constexpr int32_t kFitScaleToPage = 3;

// A column record without positions, or with an empty list of them, counts as no columns, so such
// a page can still inherit from its master.
bool hasOwnColumns(const VKPageItem *page) {
  const VKColumnData *columns = page->record.rare.read().columnData.get();
  return columns != nullptr && columns->record.ColumnsPositions &&
         columns->record.ColumnsPositions->count() > 0;
}

// Makes a separate copy, so that the page and its master do not share one column record. The
// source must have ColumnsPositions, which callers establish with hasOwnColumns.
VKRef<VKColumnData> copyColumns(const VKColumnData *source) {
  auto copy = VKRef<VKColumnData>::adopt(new VKColumnData());
  copy->record.ColumnCount = source->record.ColumnCount;
  const VKData *positions = source->record.ColumnsPositions.get();
  auto *pairs = new VKData(2 * sizeof(double), 0, positions->count(), 64, false);
  if (positions->count() > 0 && positions->bytes() != nullptr) {
    void *target = pairs->appendElements(positions->count(), false);
    if (target != nullptr)
      std::copy_n(positions->bytes(), positions->length(), static_cast<uint8_t *>(target));
  }
  copy->record.ColumnsPositions = VKRef<VKData>::adopt(pairs);
  copy->record.ColumnGutter = source->record.ColumnGutter;
  copy->record.positionsValid = source->record.positionsValid;
  copy->record.value = source->record.value;
  copy->record.ColumnDirection = source->record.ColumnDirection;
  return copy;
}

}  // namespace

// Numbers start at 1 for each dictionary: spreads of 1, 2 and 2 pages get the first numbers 1, 2
// and 4. A spread without a page layer uses up no number, but is still included in spreadCount or
// masterSpreadCount.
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
    // Has to be set before the call below, which derives the number of each page from it.
    spread->record.firstPageNumber = number;
    VKNumberSpreadPages(rec, dict, spread);
    if (!masters) rec->pageCount += spread->record.PageCount;
    number += spread->record.PageCount;
  }
}

void VKNumberSpreadPages(VKDocumentDataRec *rec, VKBinaryDict *dict, VKSpread *spread) {
  const VKArray *pages = VKSpreadPages(spread);
  if (rec == nullptr || pages == nullptr || (spread->record.flags & kVKSpreadPagesNumbered)) return;
  VKSpreadRec &record = spread->record;
  // Marks the spread before the work starts, so a later call returns at the top; PageCount then
  // still holds the earlier value for the totals in VKNumberPages.
  record.flags |= kVKSpreadPagesNumbered;
  record.PageCount = static_cast<int32_t>(pages->count());
  record.BindingLocation = 0;
  const bool facing = VKFacingPages(rec);
  for (int64_t index = 0; index < pages->count(); ++index) {
    VKPageItem *page = VKPageAt(pages, index);
    if (page == nullptr) continue;
    VKPageItemRec &item = page->record;
    item.parentSpread = spread;
    item.parentList = record.pageLayer.get();
    item.indexInSpread = static_cast<int32_t>(index);
    item.pageNumber = static_cast<int32_t>(index) + record.firstPageNumber;
    // Counts the pages whose left edge lies left of the spine at 0. Left edges of -612 and 0 give
    // 1; the tolerance of 1 keeps a page at -0.5 from being counted.
    if (facing && item.setup.read().pageTransform.tx + item.PathBoundingBox.left < -1)
      ++record.BindingLocation;
    item.geometricBounds = item.PathBoundingBox;
    // The preferred size can only grow here, and the pages of master spreads count as well as
    // document pages.
    if (rec->inDesignVersion <= kPageSizeFromPagesVersion) {
      const double width = item.PathBoundingBox.right - item.PathBoundingBox.left;
      const double height = item.PathBoundingBox.bottom - item.PathBoundingBox.top;
      rec->documentPreference.PageWidth = std::max(rec->documentPreference.PageWidth, width);
      rec->documentPreference.PageHeight = std::max(rec->documentPreference.PageHeight, height);
    }
    // Works on a copy, so the stored pageTransform stays as it was read while geometricBounds is
    // mapped from page to spread coordinates.
    VKMatrix transform = item.setup.read().pageTransform;
    VKMatrixNormalize(&transform);
    VKMatrixApplyToRect(&transform, &item.geometricBounds, true);
    if (item.AppliedMaster != 0 && rec->masterSpreads != nullptr) {
      if (VKSpread *master = VKFindMasterSpread(rec, item.AppliedMaster))
        master->record.flags |= kVKSpreadMasterApplied;
    }
  }
  // Right-to-left binding turns the count round to the pages on the other side of the spine: 3
  // pages with 1 on the left give 2. Master spreads keep the plain left count.
  if (rec->documentPreference.PageBinding == kRightToLeftBinding && dict == rec->spreads &&
      facing) {
    record.BindingLocation = record.PageCount - record.BindingLocation;
  }
  // A second pass is needed because BindingLocation is final only after all pages have been
  // counted and the right-to-left step is done.
  for (int64_t index = 0; index < pages->count(); ++index) {
    VKPageItem *page = VKPageAt(pages, index);
    if (page == nullptr) continue;
    VKFitMasterToPage(rec, page, record.BindingLocation);
    VKInheritMasterColumns(rec, page, record.BindingLocation);
  }
  VKAssignSpreadItems(rec, spread, record.flags & kVKSpreadMaster);
}

// Modes outside 1 to 4 leave the transform untouched. The others shift the master, and mode 3
// scales it as well.
void VKFitMasterToPage(VKDocumentDataRec *rec, VKPageItem *page, int32_t bindingLocation) {
  if (rec == nullptr || page == nullptr) return;
  const int32_t mode = page->record.rare.read().masterFittingMode;
  if (mode < 1 || mode > 4) return;
  const VKPageItem *master = VKMasterPageForPage(rec, page->record.AppliedMaster,
                                                 page->record.indexInSpread, bindingLocation);
  if (master == nullptr) return;
  const VKRect &pageBox = page->record.PathBoundingBox;
  const VKRect &masterBox = master->record.PathBoundingBox;
  VKMatrix &fit = page->record.setup->MasterPageTransform;
  VKMatrixNormalize(&fit);
  // Half the difference of the far edges centres the master when both boxes begin at 0: a page 306
  // wide with a master 612 wide gives (306 - 612) / 2 = -153.
  fit.tx = (pageBox.right - masterBox.right) / 2;
  fit.ty = (pageBox.bottom - masterBox.bottom) / 2;
  if (mode != kFitScaleToPage) return;
  // A master without width or height keeps a scale of 1 on that axis.
  const double masterWidth = masterBox.right - masterBox.left;
  const double masterHeight = masterBox.bottom - masterBox.top;
  if (masterWidth != 0) fit.a = (pageBox.right - pageBox.left) / masterWidth;
  if (masterHeight != 0) fit.d = (pageBox.bottom - pageBox.top) / masterHeight;
  // A very small master size can make the division overflow to infinity, so any result that is not
  // finite falls back to 1.
  if (!std::isfinite(fit.a)) fit.a = 1;
  if (!std::isfinite(fit.d)) fit.d = 1;
}

// Climbs from master to master until one has columns of its own, then takes columns and margins
// from that same master. A page with its own columns keeps its margins too.
void VKInheritMasterColumns(VKDocumentDataRec *rec, VKPageItem *page, int32_t bindingLocation) {
  if (rec == nullptr || page == nullptr || page->record.AppliedMaster <= 0 || hasOwnColumns(page))
    return;
  VKPageItem *master = VKMasterPageForPage(rec, page->record.AppliedMaster,
                                           page->record.indexInSpread, bindingLocation);
  // Starting with the page itself, the set ends the climb when masters apply each other in a
  // circle.
  std::unordered_set<const VKPageItem *> visited{page};
  while (master != nullptr && !hasOwnColumns(master) && master->record.AppliedMaster != 0 &&
         visited.insert(master).second) {
    const VKSpread *masterSpread = VKFindMasterSpread(rec, master->record.AppliedMaster);
    // The first lookup used the binding of the page's own spread; each further step uses that of
    // the master spread it looks in.
    const int32_t binding = masterSpread != nullptr ? masterSpread->record.BindingLocation : 0;
    master = VKMasterPageForPage(rec, master->record.AppliedMaster, master->record.indexInSpread,
                                 binding);
  }
  // The climb can also end on a master without columns, and then the page is left unchanged.
  if (master == nullptr || master == page || !hasOwnColumns(master)) return;
  page->record.rare->columnData = copyColumns(master->record.rare.read().columnData.get());
  page->record.setup->margins = master->record.setup.read().margins;
}
