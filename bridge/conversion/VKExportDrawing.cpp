// What goes into the canvas of one exported page or spread: per spread
// layer, the master items behind each page (the masters a master is based
// on first), then the page items of the layer, groups through their
// members. Every item is drawn by its view, straight into the export canvas
// at its place, with the document's export-rendering flag set: the views
// draw on the same canvas interface as the export, so an item needs no
// PDF or bitmap rendering of its own to be placed, stays vector in a PDF
// and is not encoded and decoded again for an image.

#include <algorithm>
#include <vector>

#include "bridge/conversion/VKExportObj.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKLayoutSupport.h"
#include "engine/model/postprocess/VKPostProcess.h"
#include "platform/dispatch/MainQueue.h"
#include "views/DVPageViews.h"
#include "views/DVTextView.h"
#include "views/VKViewBuilder.h"

namespace {

// The longest chain of masters based on masters that is followed.
constexpr size_t kMaxMasterChain = 64;
// The deepest nesting of groups that is followed.
constexpr size_t kMaxGroupDepth = 64;

bool overridden(const VKArray *list, int32_t id) {
  for (int64_t index = 0; list != nullptr && index < list->count(); ++index) {
    const auto *entry = dynamic_cast<const VKMasterOverride *>(list->objectAtIndex(index));
    if (entry != nullptr && entry->record.masterItemID == id) return true;
  }
  return false;
}

DVView *rootOf(DVView *view) {
  while (view != nullptr && view->superview() != nullptr) view = view->superview();
  return view;
}

// Sets the document's export-rendering flag for one drawing.
class ExportRendering {
 public:
  explicit ExportRendering(vkReader::VKDocument *document) : document_(document) {
    document_->exportDrawing = true;
  }
  ~ExportRendering() { document_->exportDrawing = false; }
  ExportRendering(const ExportRendering &) = delete;
  ExportRendering &operator=(const ExportRendering &) = delete;

 private:
  vkReader::VKDocument *document_;
};

}  // namespace

bool VKExportObj::drawContentOnMainQueue() {
  // Views built for the export alone are drawn here: no other thread draws
  // them, and the canvas draws on cairo surfaces.
  if (drawsOnItsOwnThread) {
    drawSpreadContent();
    return true;
  }
  // Otherwise one hop for all the view work of the page: a document
  // window draws the same views on the main thread. A main queue that shut
  // down before the work ran leaves the page undrawn.
  return ardix::platform::MainQueue::runSync([this] { drawSpreadContent(); }) ==
         ardix::platform::MainQueueResult::ran;
}

void VKExportObj::drawSpreadContent() {
  if (document == nullptr || document->dataRec == nullptr || spreadDict == nullptr ||
      context_ == nullptr || spreadLayers == nullptr)
    return;
  VKDocumentDataRec *data = document->dataRec;
  if (masterImageMode()) {
    // The master items behind one page, on the layer the caller chose.
    drawMasterItems(masterId, overrideList, 0);
    return;
  }
  const bool masterList = spreadDict == data->masterSpreads;
  const VKArray *pages =
      currentPageLayer != nullptr ? currentPageLayer->record.items.get() : nullptr;
  for (int64_t i = 0; i < spreadLayers->count(); ++i) {
    if (stopRequested()) return;
    auto *layer = dynamic_cast<VKSpreadLayer *>(spreadLayers->objectAtIndex(i));
    if (layer == nullptr || !layer->record.items) continue;
    // A hidden or non-printing layer is not drawn, nor the master items on
    // it, as the page views hide it.
    const auto *docLayer =
        data->layers != nullptr
            ? dynamic_cast<const VKDocLayer *>(data->layers->objectForKey(layer->record.layerID))
            : nullptr;
    if (docLayer != nullptr && !VKDocLayerShown(*docLayer)) continue;
    layerFilter = masterList ? 0 : layer->record.layerID;
    if (!masterList || i == 0) {
      if (spreadMode()) {
        for (int64_t j = 0; pages != nullptr && j < pages->count(); ++j) {
          const auto *page = dynamic_cast<const VKPageItem *>(pages->objectAtIndex(j));
          if (page == nullptr) continue;
          masterId = page->record.AppliedMaster;
          drawMasterItems(masterId, overrideList, static_cast<int32_t>(j));
        }
      } else {
        drawMasterItems(masterId, overrideList, 0);
      }
    }
    const VKArray *items = layer->record.items.get();
    for (int64_t k = 0; k < items->count(); ++k) {
      VKPageItem *item = nullptr;
      const bool pageImage = data->imageList != nullptr && !masterList;
      if (pageImage) {
        // A document with collected page images shows each page as its image.
        const int64_t index = static_cast<int64_t>(pageNumber) - 1;
        if (index >= 0 && index < data->imageList->count())
          item = dynamic_cast<VKPageItem *>(data->imageList->objectAtIndex(index));
      } else {
        item = dynamic_cast<VKPageItem *>(items->objectAtIndex(k));
      }
      if (item != nullptr && !overridden(overrideList, item->record.Self)) {
        if (VKHasObjectStates(item->record)) {
          // A multi-state object shows the items of its applied state, as
          // the page views do.
          const VKArray *stateItems = VKAppliedStateItems(item->record);
          for (int64_t s = 0; stateItems != nullptr && s < stateItems->count(); ++s) {
            auto *member = dynamic_cast<VKPageItem *>(stateItems->objectAtIndex(s));
            if (member == nullptr || member == item) continue;
            if (member->record.groupMembers && member->record.groupMembers->count() > 0) {
              drawGroupChildren(member);
            } else {
              drawPageItem(member);
            }
          }
        } else if (item->record.groupMembers && item->record.groupMembers->count() > 0) {
          drawGroupChildren(item);
        } else {
          drawPageItem(item);
        }
      }
      if (pageImage) return;
    }
  }
}

void VKExportObj::drawMasterItems(int32_t masterID, const VKArray *overrides, int32_t pageIndex) {
  if (document == nullptr || document->dataRec == nullptr || context_ == nullptr ||
      currentPageLayer == nullptr || !currentPageLayer->record.items)
    return;
  const VKDocumentDataRec *data = document->dataRec;
  const VKArray *pages = currentPageLayer->record.items.get();
  for (int64_t i = 0; i < pages->count(); ++i) {
    auto *page = dynamic_cast<VKPageItem *>(pages->objectAtIndex(i));
    if (page == nullptr || page->record.parentSpread == nullptr ||
        (page->record.parentSpread->record.flags & kVKSpreadShowMasterItems) == 0)
      continue;
    if (spreadMode() ? i != pageIndex : page->record.pageNumber != pageNumber) continue;
    const int32_t id = masterID != 0 ? masterID : page->record.AppliedMaster;
    const int32_t side = page->record.parentSpread->record.BindingLocation;
    const VKPageItem *master = VKMasterPageForPage(data, id, page->record.indexInSpread, side);
    if (master == nullptr) continue;

    // The masters the master is based on, nearest first; a visited set ends
    // a chain that comes back to a master already met.
    std::vector<int32_t> chain;
    std::vector<int32_t> seen{id};
    const VKPageItem *current = master;
    while (current != nullptr && chain.size() < kMaxMasterChain) {
      const VKSpread *spread = current->record.parentSpread;
      if (spread == nullptr || (spread->record.flags & kVKSpreadShowMasterItems) == 0) break;
      const int32_t basedOn = current->record.AppliedMaster;
      if (basedOn <= 0 || basedOn == spread->record.Self) break;
      if (std::find(seen.begin(), seen.end(), basedOn) != seen.end()) break;
      seen.push_back(basedOn);
      chain.push_back(basedOn);
      current = VKMasterPageForPage(data, basedOn, master->record.indexInSpread,
                                    master->record.parentSpread != nullptr
                                        ? master->record.parentSpread->record.BindingLocation
                                        : 0);
    }

    // The master's items lie on the document page: the canvas origin moves
    // to the page's corner and drawing keeps to the page.
    const VKCGRect pageRect = VKPageRectOfPage(page);
    const VKCGRect masterRect = VKPageRectOfPage(master);
    context_->saveState();
    context_->translate(pageRect.x - xOffset, pageRect.y - yOffset);
    context_->clipToRect({0, 0, pageRect.width, pageRect.height});
    // Master items that lie on another master page of the spread reach this
    // page only where they meet its master page.
    auto drawLayerOf = [&](int32_t spreadID, const VKPageItem *masterPage, const VKArray *list) {
      auto draw = [&](DVSpreadLayerView *view) {
        if (view == nullptr || view->isHidden() || stopRequested()) return;
        bool any = false;
        for (DVView *subview : view->subviews()) {
          auto *boxView = dynamic_cast<DVBoxView *>(subview);
          if (boxView != nullptr && boxView->mPageItem != nullptr &&
              (boxView->mPageItem->record.itemFlags & kVKPageItemVisible) != 0 &&
              !overridden(list, boxView->mPageItem->record.Self) &&
              !overridden(overrides, boxView->mPageItem->record.Self))
            any = true;
        }
        if (!any) return;
        flags = static_cast<uint16_t>(flags | kVKExportItemDrawn);
        ExportRendering rendering(document);
        const VKCGRect rect = masterPage != nullptr ? VKPageRectOfPage(masterPage) : masterRect;
        VKDrawMasterItems(*context_, view, page, list, rect, pageRect);
      };
      if (layerFilter != 0) {
        draw(VKFindSpreadLayerView(masterPagesView, spreadID, layerFilter));
        return;
      }
      // Every layer of the master spread.
      if (masterPagesView == nullptr) return;
      for (DVView *subview : masterPagesView->subviews()) {
        auto *layerView = dynamic_cast<DVSpreadLayerView *>(subview);
        if (layerView != nullptr && layerView->mSpreadPtr != nullptr &&
            layerView->mSpreadPtr->record.Self == spreadID)
          draw(layerView);
      }
    };
    for (auto based = chain.rbegin(); based != chain.rend(); ++based) {
      const VKPageItem *basedPage =
          VKMasterPageForPage(data, *based, master->record.indexInSpread,
                              master->record.parentSpread != nullptr
                                  ? master->record.parentSpread->record.BindingLocation
                                  : 0);
      drawLayerOf(*based, basedPage,
                  basedPage != nullptr ? basedPage->record.OverrideList.get() : nullptr);
    }
    drawLayerOf(id, master, page->record.OverrideList.get());
    context_->restoreState();
  }
}

void VKExportObj::drawGroupChildren(VKPageItem *item) {
  if (item == nullptr || !item->record.groupMembers) return;
  // Members are walked with an explicit stack so that a group that holds
  // itself, directly or further down, ends.
  std::vector<VKPageItem *> open{item};
  // A group painted as one is composed first, then painted at its opacity
  // in its blend mode.
  auto walk = [&](auto &&self, VKPageItem *group) -> void {
    double opacity = 1;
    int32_t blendMode = 0;
    const bool composed = VKGroupIsComposed(document, group, &opacity, &blendMode);
    if (composed) {
      context_->saveState();
      context_->setBlendMode(ardix::platform::CanvasBlendModeFromCode(blendMode));
      context_->beginTransparencyGroup();
    }
    const VKArray *members = group->record.groupMembers.get();
    for (int64_t index = 0; members != nullptr && index < members->count(); ++index) {
      auto *child = dynamic_cast<VKPageItem *>(members->objectAtIndex(index));
      if (child == nullptr || std::find(open.begin(), open.end(), child) != open.end()) continue;
      if (child->record.itemKind != kVKPageItemGroup) drawPageItem(child);
      if (child->record.groupMembers && child->record.groupMembers->count() > 0 &&
          open.size() < kMaxGroupDepth) {
        open.push_back(child);
        self(self, child);
        open.pop_back();
      }
    }
    if (composed) {
      context_->endTransparencyGroup(opacity);
      context_->restoreState();
    }
  };
  walk(walk, item);
}

// Master items are drawn through VKDrawMasterItems, which sets the number of
// the page each is drawn on; a page item's page-number characters are set
// here to the exported page (in spread mode, the page the item stands on).
void VKExportObj::drawPageItem(VKPageItem *item) {
  if (document == nullptr || spreadDict == nullptr || context_ == nullptr || item == nullptr)
    return;
  if ((item->record.itemFlags & kVKPageItemVisible) == 0 || stopRequested()) return;
  const VKItemDrawCache *cache = item->drawCacheIfMade();
  auto *view = cache != nullptr
                   ? dynamic_cast<DVView *>(static_cast<VKObject *>(cache->boxView.get()))
                   : nullptr;
  if (view == nullptr) return;
  // An item on the pasteboard (page number 0) keeps its text as it is.
  const int32_t shownPage = spreadMode() ? item->record.pageNumber : pageNumber;
  if (auto *textView = dynamic_cast<DVTextView *>(cache->textView);
      textView != nullptr && shownPage > 0)
    textView->setPageNum(shownPage);
  flags = static_cast<uint16_t>(flags | kVKExportItemDrawn);
  // Where the view's own origin lies in the tree, moved so that the page's
  // corner is the canvas origin.
  DVView *root = rootOf(view);
  const VKCGRect bounds = view->bounds();
  const VKPoint origin = view->convertPointToView({0, 0}, root);
  context_->saveState();
  context_->translate(origin.x - xOffset, origin.y - yOffset);
  {
    ExportRendering rendering(document);
    view->displayRect(*context_, bounds);
  }
  context_->restoreState();
}
