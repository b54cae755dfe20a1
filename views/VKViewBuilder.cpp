/*
 * Turns a document's spreads into a tree of views. VKLayoutSpreadViews gives the spreads their
 * rectangles first, because later steps measure from them; layer views are then added spread by
 * spread, and the groups and items of a layer are walked into box and shadow views. The links
 * between model and views live in the items' drawing caches, which hold views, page origins and
 * parent views and have to be cleared before a view goes. A tree is built whole, or by
 * VKSpreadViewSupply, which builds spreads as they are asked for and releases those used longest
 * ago. Building and releasing run on the main thread.
 */
#include "views/VKViewBuilder.h"
#include "views/display/VKDisplayText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentTypes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/attributes/VKItemTransparency.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/postprocess/VKPostProcess.h"
#include "platform/dispatch/MainQueue.h"
#include "views/DVPageViews.h"
#include "views/VKItemDrawing.h"
#include "views/VKItemPainting.h"
#include "views/display/VKDisplayFonts.h"

namespace {

// Added on all four sides of an item's box: a box of 200 by 100 gets a view of 210 by 110 whose
// origin lies 5 further left and up.
constexpr double kBoxMargin = 5;
// Extra room for glyphs that stand off the path; with kBoxMargin such a view grows by 29 on each
// side.
constexpr double kTextOnPathMargin = 24;
// Groups, contained items and object states are followed this deep at most.
constexpr int kMaxItemDepth = 64;

VKDocumentDataRec *dataOf(vkReader::VKDocument *document) {
  return document != nullptr ? document->dataRec : nullptr;
}

bool facingPages(const VKDocumentDataRec *data) {
  return (data->documentPreference.flags & VKDocumentPreference::kFacingPages) != 0;
}

VKCGRect defaultPageRect() {
  VKRect page;
  VKDefaultPageRect(&page);
  return VKRectToNSRect(page);
}

VKSpread *spreadAt(const VKBinaryDict *spreads, int64_t index) {
  return dynamic_cast<VKSpread *>(spreads->objectAtIndex(index));
}

// Null stands for a spread without a page layer or without a page list, and for a null spread;
// callers test for it before they loop.
VKArray *pagesOf(const VKSpread *spread) {
  if (spread == nullptr || !spread->record.pageLayer) return nullptr;
  return spread->record.pageLayer->record.items.get();
}

// The spread's bounds in spread coordinates: its pasteboard, else its
// pages' union.
VKRect spreadBounds(const VKSpread *spread) {
  VKRect bounds = spread->record.pasteboardBounds;
  if (!VKRectIsEmpty(&bounds)) return bounds;
  // The first page replaces the empty pasteboard rectangle instead of being joined to it, so the
  // empty rectangle's corner cannot stretch the result.
  bool first = true;
  const VKArray *pages = pagesOf(spread);
  for (int64_t index = 0; pages != nullptr && index < pages->count(); ++index) {
    const auto *page = dynamic_cast<const VKPageItem *>(pages->objectAtIndex(index));
    if (page == nullptr) continue;
    const VKRect &box = page->record.geometricBounds;
    if (first) {
      bounds = box;
      first = false;
    } else {
      VKRectUnion(&bounds, &box, &bounds);
    }
  }
  return bounds;
}

// The bounds go through the spread's own matrix, so spreads can be compared with one another in
// one common coordinate system.
VKRect transformedSpreadBounds(const VKSpread *spread) {
  VKRect bounds = spreadBounds(spread);
  const VKMatrix matrix = VKEffectiveMatrix(spread->record.ItemTransform);
  VKMatrixApplyToRect(&matrix, &bounds, true);
  return bounds;
}

bool isFinite(const VKCGRect &rect) {
  return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
         std::isfinite(rect.height);
}

// Walks the pages from 1 in dictionary order; visit answers true to stop.
template <typename Visit>
void walkPages(const VKBinaryDict *spreads, Visit visit) {
  // A spread without pages is stepped over and visit never sees it, so it takes up no page
  // numbers.
  for (int64_t s = 0; spreads != nullptr && s < spreads->count(); ++s) {
    VKSpread *spread = spreadAt(spreads, s);
    const VKArray *pages = pagesOf(spread);
    if (pages == nullptr) continue;
    if (visit(spread, pages)) return;
  }
}

}  // namespace

bool VKIsNaN(double value) { return std::isnan(value); }

VKMatrix *VKMatrixMake(VKMatrix *matrix, double a, double b, double c, double d, double tx,
                       double ty) {
  if (matrix != nullptr) *matrix = VKMatrix{a, b, c, d, tx, ty};
  return matrix;
}

// The page's bounds are taken through its spread's matrix, which holds the
// spread's own shift, rather than as the page record states them plus the
// spread view's y: the page then lands on its spread's view whatever the
// spread's tx and ty, where the record's bounds alone would leave it off its
// spread when a spread is shifted across or the first one is shifted down.
VKCGRect VKPageRectOfPage(const VKPageItem *page) {
  // A page that is not tied to a spread has no place in the view and gives a zero rectangle.
  if (page == nullptr || page->record.parentSpread == nullptr) return {};
  const VKSpread *spread = page->record.parentSpread;
  // The matrix works on a copy, so the page record keeps its own coordinates.
  VKRect box = page->record.geometricBounds;
  const VKMatrix matrix = VKEffectiveMatrix(spread->record.ItemTransform);
  VKMatrixApplyToRect(&matrix, &box, true);
  return {box.left + spread->viewRect.x - spread->viewOffsetX(), box.top - spread->viewOffsetY(),
          box.right - box.left, box.bottom - box.top};
}

// Three passes are needed. The first finds the leftmost edge and the first spread's top, the
// second measures the spreads from them, and the third sets the common width once the union is
// known. With a leftmost edge of -100 and a first top of 50, a spread at left 0 and top 900 gets x
// 100 and y 850. The return value is the document view's rectangle.
VKCGRect VKLayoutSpreadViews(vkReader::VKDocument *document, VKBinaryDict *spreads) {
  VKCGRect result{};
  VKDocumentDataRec *data = dataOf(document);
  if (data == nullptr || spreads == nullptr) return result;
  double minLeft = std::numeric_limits<double>::infinity();
  double firstTop = 0;
  bool haveFirst = false;
  for (int64_t index = 0; index < spreads->count(); ++index) {
    VKSpread *spread = spreadAt(spreads, index);
    if (spread == nullptr || !spread->record.pageLayer) continue;
    const VKRect bounds = transformedSpreadBounds(spread);
    // One spread with broken coordinates must not spoil the common origin, so it is left out of
    // the minimum and cannot be the first top.
    if (!std::isfinite(bounds.left) || !std::isfinite(bounds.top)) continue;
    minLeft = std::min(minLeft, bounds.left);
    if (!haveFirst) {
      firstTop = bounds.top;
      haveFirst = true;
    }
  }
  // No usable spread leaves the minimum at infinity, which would turn the subtractions below into
  // infinities.
  if (!std::isfinite(minLeft)) minLeft = 0;
  for (int64_t index = 0; index < spreads->count(); ++index) {
    VKSpread *spread = spreadAt(spreads, index);
    if (spread == nullptr || !spread->record.pageLayer) continue;
    VKRect bounds = transformedSpreadBounds(spread);
    if (!std::isfinite(bounds.left) || !std::isfinite(bounds.top) || !std::isfinite(bounds.right) ||
        !std::isfinite(bounds.bottom))
      bounds = VKRect{};
    // The two offsets differ: tx is this spread's own left edge, while ty is the first spread's
    // top and thus the same for all. The vertical distance between spreads therefore survives when
    // ty is subtracted, whereas the horizontal one has to be added back from viewRect.x.
    spread->viewMatrix.tx = bounds.left;
    spread->viewMatrix.ty = firstTop;
    spread->viewRect = {bounds.left - minLeft, bounds.top - firstTop, bounds.right - bounds.left,
                        bounds.bottom - bounds.top};
    // Spreads without item layers get a view rectangle but do not enlarge the document.
    if (spread->record.itemLayers) {
      // An all-zero result means nothing has been joined yet, so the first rectangle is copied
      // rather than united with zero.
      if (result.width == 0 && result.height == 0 && result.x == 0 && result.y == 0) {
        result = spread->viewRect;
      } else {
        VKCGRectUnion(&result, &spread->viewRect, &result);
      }
    }
  }
  // Spreads take the full document width so that their views can show pasteboard beside narrow
  // ones. Their x stays, as does the height.
  for (int64_t index = 0; index < spreads->count(); ++index) {
    VKSpread *spread = spreadAt(spreads, index);
    if (spread != nullptr && spread->record.pageLayer) spread->viewRect.width = result.width;
  }
  // With nothing to measure the size is estimated from the default page: three page widths, or
  // four with facing pages, and one page height plus 144 for each spread.
  if (result.width == 0 || result.height == 0) {
    const VKCGRect page = defaultPageRect();
    result = {page.x, page.y, page.width * (facingPages(data) ? 4 : 3),
              (page.height + 144) * static_cast<double>(spreads->count())};
  }
  return result;
}

// Builds all spreads at once. The empty view has to come first, as it runs the layout whose width
// and spread rectangles the layer views use; the stories' text follows when the views are there.
DVDocumentView *VKBuildDocumentViews(vkReader::VKDocument *document, VKBinaryDict *spreads,
                                     bool selectable) {
  DVDocumentView *view = VKBuildEmptyDocumentView(document, spreads, selectable);
  if (view == nullptr) return nullptr;
  // The views and the items' drawing caches belong to the main thread.
  ardix::platform::MainQueue::runSync([&] {
    VKBuildSpreadLayerViews(document, spreads, view, view->frame().width);
    VKBuildStoriesDisplayText(document, spreads);
  });
  return view;
}

// Lays out the spreads and makes the view that will hold them, with no subviews yet. The selection
// setting is written to the document's preferences, so it holds for the document and not just for
// this view. The caller takes over the reference that new gives.
DVDocumentView *VKBuildEmptyDocumentView(vkReader::VKDocument *document, VKBinaryDict *spreads,
                                         bool selectable) {
  VKDocumentDataRec *data = dataOf(document);
  if (data == nullptr || spreads == nullptr) return nullptr;
  if (document->preferences != nullptr) document->preferences->allowSelecting = selectable ? 1 : 0;
  const VKCGRect rect = VKLayoutSpreadViews(document, spreads);
  DVDocumentView *view = nullptr;
  view = new DVDocumentView(rect);
  view->setClipsToBounds(true);
  view->mVKDocumentPtr = document;
  view->mSpreadColor = DVPasteboardColor();
  view->mPageColor = DVPageColor();
  return view;
}

namespace {

// What VKBuildSpreadLayerViews and then VKBuildStoriesDisplayText do for one
// spread, on the main thread; with stepProgress its progress step too.
bool buildSpreadViews(vkReader::VKDocument *document, VKBinaryDict *spreads, int64_t index,
                      DVDocumentView *documentView, bool stepProgress) {
  VKDocumentDataRec *data = dataOf(document);
  if (data == nullptr || spreads == nullptr || documentView == nullptr) return false;
  // The block below changes this by reference; that works because runSync comes back after the
  // block has ended.
  bool built = true;
  // The views and the items' drawing caches belong to the main thread.
  ardix::platform::MainQueue::runSync([&] {
    // The runs of its text name the same few fonts again and again: each is
    // looked up once.
    const VKDisplayFontScope fontScope;
    // Its items mostly share a few attribute dictionaries: each is resolved
    // once for a run of items that share it.
    const VKItemAppearanceScope appearanceScope;
    // Cancelling is looked at before the views and again before the text. A build stopped at the
    // second check leaves its views in place and answers false.
    if (document->isCancelled()) {
      built = false;
      return;
    }
    const int64_t count = spreads->count();
    VKSpread *spread = spreadAt(spreads, index);
    // Without document layers no layer views are made, but the spread's display text is still
    // built below.
    if (data->layers != nullptr && data->layers->count() > 0) {
      VKSpreadBuildState state;
      // Master spreads are recognised by the list being the document's own master list, not by
      // anything in the spread. They get no separators or master page views and take no progress
      // step.
      state.masterPass = spreads == data->masterSpreads;
      if (!state.masterPass && stepProgress && document->stepProgress()) {
        built = false;
        return;
      }
      if (pagesOf(spread) != nullptr) {
        for (int64_t l = 0; l < data->layers->count(); ++l) {
          auto *layer = dynamic_cast<VKDocLayer *>(data->layers->objectAtIndex(l));
          if (layer != nullptr)
            VKMakeSpreadLayerView(document, spread, layer, index, count,
                                  documentView->frame().width, documentView, &state);
        }
      }
    }
    if (document->isCancelled()) {
      built = false;
      return;
    }
    if (spread != nullptr && spread->record.pageLayer && spread->record.pageLayer->record.items)
      VKBuildSpreadDisplayText(document, spread);
  });
  return built;
}

}  // namespace

// Counts as one progress step. The supply goes to buildSpreadViews directly without it, since it
// may build one spread several times.
bool VKBuildSpreadViews(vkReader::VKDocument *document, VKBinaryDict *spreads, int64_t index,
                        DVDocumentView *documentView) {
  return buildSpreadViews(document, spreads, index, documentView, true);
}

namespace {

// Lets go of what the items of a view tree keep of their views.
void forgetItemViews(DVView *view, int depth, bool letGoOfDrawing) {
  if (view == nullptr || depth > kMaxItemDepth) return;
  VKPageItem *item = nullptr;
  if (auto *box = dynamic_cast<DVBoxView *>(view)) {
    item = box->mPageItem;
  } else if (auto *shadow = dynamic_cast<DVDropShadowView *>(view)) {
    item = shadow->mPageItem;
  }
  // drawCache() is asked for only where a drawing state exists, so letting go does not begin by
  // making one.
  if (item != nullptr && item->hasDrawingState()) {
    VKItemDrawCache &cache = item->drawCache();
    // The cache holds references of its own to the views, and while it keeps them, removing a view
    // from its parent cannot free it. parentView is a plain pointer and would be left pointing at
    // a freed layer view.
    cache.boxView = VKRef<VKObject>();
    cache.dropShadowView = VKRef<VKObject>();
    cache.textView = nullptr;
    cache.parentView = nullptr;
    cache.exclusionList = VKRef<VKObject>();
    cache.image = VKRef<VKObject>();
    // The paths the views drew, which building them makes again.
    item->appearance().framePath.reset();
    item->appearance().imageClipPath.reset();
    // Comes last because the cache used above belongs to the drawing state released here.
    if (letGoOfDrawing) item->releaseDrawingState();
  }
  for (DVView *subview : view->subviews()) forgetItemViews(subview, depth + 1, letGoOfDrawing);
}

}  // namespace

// Undoes what a spread's build added, in a fixed order: collect the views, clear the items' links
// to them, remove them, then reset the spread's indexes and text. With letGoOfDrawing the items
// lose their drawing state too and have to be prepared again.
void VKReleaseSpreadViews(vkReader::VKDocument *document, VKSpread *spread,
                          DVDocumentView *documentView, bool letGoOfDrawing) {
  if (document == nullptr || spread == nullptr || documentView == nullptr) return;
  // The views and the items' drawing caches belong to the main thread.
  ardix::platform::MainQueue::runSync([&] {
    // The spread's layer views, each with the separator that may follow it.
    std::vector<DVView *> taken;
    const auto &subviews = documentView->subviews();
    for (size_t position = 0; position < subviews.size(); ++position) {
      auto *layerView = dynamic_cast<DVSpreadLayerView *>(subviews[position]);
      if (layerView == nullptr || layerView->mSpreadPtr != spread) continue;
      taken.push_back(layerView);
      // A separator is added straight after the layer view it belongs to, so the next position is
      // the place to look; ++position then skips over it.
      if (position + 1 < subviews.size() &&
          dynamic_cast<DVSpreadSeparatorView *>(subviews[position + 1]) != nullptr)
        taken.push_back(subviews[++position]);
    }
    // The tree stays whole while its items let go of it.
    for (DVView *view : taken) forgetItemViews(view, 0, letGoOfDrawing);
    for (DVView *view : taken) view->removeFromSuperview();
    // -1 means no layer view. VKMakeSpreadLayerView sets the first index only when it finds -1, so
    // a stale number would survive the next build.
    spread->firstLayerViewIndex = -1;
    spread->lastLayerViewIndex = -1;
    const VKArray *pages = pagesOf(spread);
    for (int64_t index = 0; pages != nullptr && index < pages->count(); ++index) {
      auto *page = dynamic_cast<VKPageItem *>(pages->objectAtIndex(index));
      if (page != nullptr && page->hasDrawingState()) page->drawCache().image = VKRef<VKObject>();
    }
    // Its text is built again with its views.
    VKReleaseSpreadDisplayText(document, spread);
  });
}

// At least one spread may stay built, even when the caller passes 0. The document and the spreads
// are kept as plain pointers and must outlive the supply.
VKSpreadViewSupply::VKSpreadViewSupply(vkReader::VKDocument *document, VKBinaryDict *spreads,
                                       size_t keep)
    : document_(document), spreads_(spreads), keep_(std::max<size_t>(keep, 1)) {}

std::vector<int64_t> VKSpreadViewSupply::builtSpreads() const {
  std::vector<int64_t> indexes;
  for (const auto &[index, used] : built_) indexes.push_back(index);
  return indexes;
}

// Builds a spread unless it is there already, and marks it as just used. clock_ is a counter, not
// a time: the higher the number in built_, the more recent the use. New views land at the end of
// the subviews, so a caller that adds one has to call reorder afterwards.
bool VKSpreadViewSupply::build(DVDocumentView &view, int64_t index) {
  if (built_.count(index) != 0) {
    built_[index] = ++clock_;
    return true;
  }
  // Views are recognised as new by their position: with 6 subviews before and 9 after, those at 6,
  // 7 and 8 belong to this spread.
  const size_t before = view.subviews().size();
  const bool built = buildSpreadViews(document_, spreads_, index, &view, false);
  // Whatever was added belongs to this spread, even a build cut short.
  const auto &subviews = view.subviews();
  for (size_t position = before; position < subviews.size(); ++position)
    spreadOfView_[subviews[position]] = index;
  // A cancelled build that left views behind is noted as well, or trim could never release them.
  // One that added nothing stays unnoted, so a later request tries again.
  if (subviews.size() > before || built) built_[index] = ++clock_;
  return built;
}

// Puts the subviews back into spread order after building out of turn, then renews the positions
// stored in the layer views and spreads. Views the supply did not add have no entry, count as -1
// and go to the front.
void VKSpreadViewSupply::reorder(DVDocumentView &view) {
  view.sortSubviews([this](const DVView *a, const DVView *b) {
    const auto first = spreadOfView_.find(a);
    const auto second = spreadOfView_.find(b);
    const int64_t x = first != spreadOfView_.end() ? first->second : -1;
    const int64_t y = second != spreadOfView_.end() ? second->second : -1;
    return x < y;
  });
  // The spreads' first and last layer views are counted in the document
  // view's subviews, which have moved.
  for (const auto &[index, used] : built_) {
    // Both ends are reset before the walk below, because the first index is taken from the first
    // view that still finds -1.
    if (VKSpread *spread = spreadAt(spreads_, index)) {
      spread->firstLayerViewIndex = -1;
      spread->lastLayerViewIndex = -1;
    }
  }
  const auto &subviews = view.subviews();
  for (size_t position = 0; position < subviews.size(); ++position) {
    auto *layerView = dynamic_cast<DVSpreadLayerView *>(subviews[position]);
    if (layerView == nullptr || layerView->mSpreadPtr == nullptr) continue;
    layerView->mSpreadLayerIndex = position;
    VKSpread *spread = layerView->mSpreadPtr;
    // Overwritten by each later layer view of the spread, so the last one to be met remains.
    spread->lastLayerViewIndex = static_cast<int32_t>(position);
    if (spread->firstLayerViewIndex == -1)
      spread->firstLayerViewIndex = static_cast<int32_t>(position);
  }
}

// Removes the spreads used longest ago until the limit holds. The limit rises to the number of
// needed spreads when more are visible than keep_ allows: keep 3 with 5 needed leaves 5. If the
// uses are 5, 9, 2 and 7 and one must go, it is the one with 2.
void VKSpreadViewSupply::trim(DVDocumentView &view, const std::vector<int64_t> &needed) {
  const size_t limit = std::max(keep_, needed.size());
  while (built_.size() > limit) {
    auto oldest = built_.end();
    for (auto entry = built_.begin(); entry != built_.end(); ++entry) {
      // Held and needed spreads are passed over whatever their age, so the count may stay above
      // the limit.
      if (held_.count(entry->first) != 0 ||
          std::find(needed.begin(), needed.end(), entry->first) != needed.end())
        continue;
      if (oldest == built_.end() || entry->second < oldest->second) oldest = entry;
    }
    // No candidate is left; without this return the loop would never end.
    if (oldest == built_.end()) return;
    // Copied out first, since erasing the entry makes the iterator invalid.
    const int64_t index = oldest->first;
    built_.erase(oldest);
    // The map's keys are view addresses. They go before the views do, so that a later view at a
    // reused address is not taken for one of this spread.
    for (auto entry = spreadOfView_.begin(); entry != spreadOfView_.end();) {
      entry = entry->second == index ? spreadOfView_.erase(entry) : std::next(entry);
    }
    VKReleaseSpreadViews(document_, spreadAt(spreads_, index), &view);
  }
}

// Makes sure the spreads touching the rectangle, in the document view's coordinates, have their
// views. Needed spreads are built before old ones are trimmed, so for a moment more than keep_ may
// exist.
void VKSpreadViewSupply::prepareRect(DVDocumentView &view, const VKCGRect &rect) {
  if (spreads_ == nullptr || dataOf(document_) == nullptr) return;
  std::vector<int64_t> needed;
  const int64_t count = spreads_->count();
  for (int64_t index = 0; index < count; ++index) {
    const VKSpread *spread = spreadAt(spreads_, index);
    if (spread == nullptr || pagesOf(spread) == nullptr) continue;
    // The band below a spread holds its separator.
    VKCGRect band = spread->viewRect;
    // Widened on a copy, so the spread's own rectangle is unchanged.
    band.height += kDVSpreadSeparatorHeight;
    VKCGRect common;
    if (VKCGRectIntersection(&band, &rect, &common)) needed.push_back(index);
  }
  bool added = false;
  for (const int64_t index : needed) {
    if (built_.count(index) != 0) {
      // Using a spread that is already built renews its age, which keeps it from being trimmed
      // soon.
      built_[index] = ++clock_;
      continue;
    }
    build(view, index);
    added = true;
  }
  const size_t before = built_.size();
  trim(view, needed);
  // Sorting is skipped when nothing came or went. Comparing the sizes is enough because trim can
  // only shrink built_. Removal matters too, as it shifts the positions of the views that remain.
  if (added || built_.size() != before) reorder(view);
}

// Keeps a spread built until letGoSpread is called as often as holdSpread was. The hold counts
// even when the build was cut short and false comes back; an index out of range takes no hold.
// Nothing is trimmed here.
bool VKSpreadViewSupply::holdSpread(DVDocumentView &view, int64_t index) {
  if (spreads_ == nullptr || index < 0 || index >= spreads_->count()) return false;
  const bool isNew = built_.count(index) == 0;
  const bool built = build(view, index);
  ++held_[index];
  if (isNew) reorder(view);
  return built;
}

// Gives back one hold; without one the call does nothing. With the last hold gone the spread
// competes by age like the rest, and since no needed list is passed it may be released at once.
void VKSpreadViewSupply::letGoSpread(DVDocumentView &view, int64_t index) {
  const auto found = held_.find(index);
  if (found == held_.end()) return;
  if (--found->second == 0) held_.erase(found);
  const size_t before = built_.size();
  trim(view, {});
  if (built_.size() != before) reorder(view);
}

// The view comes back without any spread views. It shares ownership of the supply, so the supply
// lasts as long as the view does unless something else holds it longer.
DVDocumentView *VKBuildDocumentViewsOnDemand(vkReader::VKDocument *document, VKBinaryDict *spreads,
                                             bool selectable, size_t keep) {
  DVDocumentView *view = VKBuildEmptyDocumentView(document, spreads, selectable);
  if (view == nullptr) return nullptr;
  view->mSpreadViewSource = std::make_shared<VKSpreadViewSupply>(document, spreads, keep);
  return view;
}

// Spreads form the outer loop and layers the inner one, so the subviews run spread by spread and,
// within a spread, in the order of the document's layers.
void VKBuildSpreadLayerViews(vkReader::VKDocument *document, VKBinaryDict *spreads,
                             DVDocumentView *documentView, double documentWidth) {
  VKDocumentDataRec *data = dataOf(document);
  if (data == nullptr || spreads == nullptr || documentView == nullptr) return;
  if (document->isCancelled()) return;
  if (data->layers == nullptr || data->layers->count() == 0) return;
  VKSpreadBuildState state;
  state.masterPass = spreads == data->masterSpreads;
  const int64_t count = spreads->count();
  for (int64_t index = 0; index < count; ++index) {
    // One build state serves all spreads here, so the mark for the image-list item has to be
    // cleared for each.
    state.imageItemPlaced = false;
    // A true answer asks to stop. The spreads built so far stay in the document view.
    if (!state.masterPass && document->stepProgress()) break;
    VKSpread *spread = spreadAt(spreads, index);
    if (pagesOf(spread) == nullptr) continue;
    for (int64_t l = 0; l < data->layers->count(); ++l) {
      auto *layer = dynamic_cast<VKDocLayer *>(data->layers->objectAtIndex(l));
      if (layer != nullptr)
        VKMakeSpreadLayerView(document, spread, layer, index, count, documentWidth, documentView,
                              &state);
    }
  }
}

// Handles one document layer on one spread: it looks for the spread layers that carry the layer's
// ID and gives each match a view. Within a match the page origins are stored in the items first,
// and the item views are built after that, because placing an item reads them.
void VKMakeSpreadLayerView(vkReader::VKDocument *document, VKSpread *spread, VKDocLayer *layer,
                           int64_t index, int64_t count, double documentWidth,
                           DVDocumentView *documentView, VKSpreadBuildState *state) {
  VKDocumentDataRec *data = dataOf(document);
  if (data == nullptr || spread == nullptr || layer == nullptr || documentView == nullptr ||
      state == nullptr)
    return;
  const VKArray *layers = spread->record.itemLayers.get();
  const VKArray *pages = pagesOf(spread);
  if (layers == nullptr || pages == nullptr) return;
  for (int64_t k = 0; k < layers->count(); ++k) {
    auto *spreadLayer = dynamic_cast<VKSpreadLayer *>(layers->objectAtIndex(k));
    if (spreadLayer == nullptr) continue;
    // A spread layer without an ID is given the active layer's. This is written to the record, so
    // later passes find it set.
    if (spreadLayer->record.layerID == 0) spreadLayer->record.layerID = VKActiveLayerID(data);
    if (spreadLayer->record.layerID != layer->record.Self) continue;

    auto *layerView = new DVSpreadLayerView(spread->viewRect);
    layerView->setClipsToBounds(true);
    layerView->mVKDocumentPtr = document;
    layerView->mSpreadPtr = spread;
    layerView->mSpreadLayerPtr = spreadLayer;
    layerView->mDocLayerPtr =
        dynamic_cast<VKDocLayer *>(data->layers->objectForKey(layer->record.Self));
    if (layerView->mDocLayerPtr != nullptr && !VKDocLayerShown(*layerView->mDocLayerPtr))
      layerView->setHidden(true);
    documentView->addSubview(layerView);
    // The document view holds the layer view from here on, so the pointer stays usable after the
    // builder's own reference is given up.
    layerView->release();

    // Only the spread's first layer brings a separator, so a spread with several layers has one at
    // most. Of three spreads the first two get one and the last none.
    if (!state->masterPass && k == 0 && count > 0 && index < count - 1) {
      const double width = documentWidth != 0 ? documentWidth : spread->viewRect.width;
      auto *separator = new DVSpreadSeparatorView(
          {0, spread->viewRect.y + spread->viewRect.height, width, kDVSpreadSeparatorHeight});
      separator->setClipsToBounds(true);
      separator->mVKDocumentPtr = document;
      separator->mSpreadSeparatorColor = DVSeparatorColor();
      separator->mSpreadSeparatorHeight = kDVSpreadSeparatorHeight;
      documentView->addSubview(separator);
      separator->release();
    }

    // The position has to be searched for: a separator may have been added behind the layer view,
    // so it need not be the last subview.
    const auto &subviews = documentView->subviews();
    for (size_t position = 0; position < subviews.size(); ++position) {
      if (subviews[position] != layerView) continue;
      layerView->mSpreadLayerIndex = position;
      spread->lastLayerViewIndex = static_cast<int32_t>(position);
      if (spread->firstLayerViewIndex == -1)
        spread->firstLayerViewIndex = static_cast<int32_t>(position);
    }
    if (!state->masterPass && state->currentSpreadID != spread->record.Self)
      state->currentSpreadID = spread->record.Self;

    const double documentPageWidth = data->documentPreference.PageWidth;
    // Two page widths stand in for the first page's x until a page is met; the value stays in use
    // only if the first entry of the page list is no page item.
    double firstPageX = 2 * (documentPageWidth > 0 ? documentPageWidth : defaultPageRect().width);
    const VKArray *items = spreadLayer->record.items.get();
    const bool canvasHidesBeyond = data->documentType == kVKDocumentTypePhotoshop ||
                                   data->documentType == kVKDocumentTypePhotoshopLarge;
    for (int64_t j = 0; j < pages->count(); ++j) {
      auto *page = dynamic_cast<VKPageItem *>(pages->objectAtIndex(j));
      if (page == nullptr) continue;
      const VKCGRect pageRect = VKPageRectOfPage(page);
      // Page boxes are in document view coordinates, unlike item boxes, which are relative to the
      // spread's layer view.
      page->appearance().itemBox = pageRect;
      if (j == 0) firstPageX = pageRect.x;
      if (canvasHidesBeyond) {
        // Shifted by the spread's view origin, because the clip is applied inside the layer view.
        // With several pages it becomes the rectangle around all of them.
        const VKCGRect inLayer{pageRect.x - spread->viewRect.x, pageRect.y - spread->viewRect.y,
                               pageRect.width, pageRect.height};
        if (layerView->mContentClip) {
          VKCGRect joined;
          VKCGRectUnion(&*layerView->mContentClip, &inLayer, &joined);
          layerView->mContentClip = joined;
        } else {
          layerView->mContentClip = inLayer;
        }
      }
      if (!state->masterPass) {
        // Master page views are added before the layer's own items, so they come earlier in the
        // subview order. They carry pointers to the page, its master and its override list instead
        // of copies.
        auto *masterView =
            new DVMasterPageView({pageRect.x - spread->viewRect.x, pageRect.y - spread->viewRect.y,
                                  pageRect.width, pageRect.height});
        masterView->setClipsToBounds(true);
        masterView->mVKDocumentPtr = document;
        masterView->mSpreadPageItemPtr = page;
        masterView->mMasterSpreadPageItemPtr =
            VKMasterPageForPage(data, page->record.AppliedMaster, page->record.indexInSpread,
                                spread->record.BindingLocation);
        masterView->mPageIndex = page->record.indexInSpread;
        masterView->mPageSide = spread->record.BindingLocation;
        masterView->mMasterToApply = page->record.AppliedMaster;
        masterView->mLayerID = layer->record.Self;
        masterView->mOverrideListPtr = page->record.OverrideList.get();
        layerView->addSubview(masterView);
        masterView->release();
      }
      for (int64_t i = 0; items != nullptr && i < items->count(); ++i) {
        auto *item = dynamic_cast<VKPageItem *>(items->objectAtIndex(i));
        if (item == nullptr) continue;
        // An item takes its origin from the page with its number. A first item without a number
        // matches every page in turn, so the last page decides.
        if (item->record.pageNumber == page->record.pageNumber ||
            (item->record.pageNumber == 0 && i == 0)) {
          // The x is that of the spread's first page even for items on later pages; the y is that
          // of the item's own page.
          item->drawCache().pageOriginX = firstPageX;
          item->drawCache().pageOriginY = pageRect.y - spread->viewRect.y;
          item->drawCache().pageOriginExtra = 0;
        }
      }
      // The image list has one entry per spread, found by the spread's index. The mark lives in
      // the build state and not in the layer, so the entry is shown once, in the first layer view
      // that gets this far.
      if (!state->masterPass && data->imageList != nullptr && !state->imageItemPlaced) {
        state->imageItemPlaced = true;
        auto *imageItem = dynamic_cast<VKPageItem *>(data->imageList->objectAtIndex(index));
        if (imageItem != nullptr) {
          imageItem->drawCache().parentView = layerView;
          imageItem->drawCache().pageOriginX = firstPageX;
          imageItem->drawCache().pageOriginY = pageRect.y - spread->viewRect.y;
          imageItem->drawCache().pageOriginExtra = 0;
          VKBuildItemViews(document, imageItem, layerView, false);
        }
      }
    }
    VKBuildLayerItemViews(document, layerView);
  }
}

// Numbers run from 1 through all spreads: with spreads of 1, 2 and 2 pages, number 4 is the first
// page of the third spread. Entries that are not page items are not counted.
void VKPageRectForPage(vkReader::VKDocument *document, VKBinaryDict *spreads, uint32_t pageNumber,
                       VKCGRect *result) {
  if (result == nullptr) return;
  VKDocumentDataRec *data = dataOf(document);
  bool found = false;
  uint32_t number = 0;
  walkPages(spreads, [&](VKSpread *, const VKArray *pages) {
    for (int64_t j = 0; j < pages->count(); ++j) {
      const auto *page = dynamic_cast<const VKPageItem *>(pages->objectAtIndex(j));
      if (page == nullptr) continue;
      if (++number == pageNumber) {
        *result = VKPageRectOfPage(page);
        found = true;
        return true;
      }
    }
    return false;
  });
  if (found) return;
  // An unknown number gives the default page, 72 lower, and with facing pages moved two page
  // widths to the right.
  const VKCGRect page = defaultPageRect();
  const bool facing = data != nullptr && facingPages(data);
  *result = {facing ? 2 * page.width : page.width, page.y + 72, page.width, page.height};
}

// Gives the rectangle around all pages of the spread that holds the page. With spreads of 1, 2 and
// 2 pages, number 3 falls in the range 2 to 3 and yields both pages of the second spread.
void VKPageViewForPage(vkReader::VKDocument *document, VKBinaryDict *spreads, uint32_t pageNumber,
                       VKCGRect *result, bool unionFromEmpty) {
  if (result == nullptr) return;
  bool found = false;
  uint32_t first = 1;
  walkPages(spreads, [&](VKSpread *, const VKArray *pages) {
    const auto count = static_cast<uint32_t>(pages->count());
    if (pageNumber >= first && pageNumber < first + count) {
      bool started = false;
      VKCGRect rect{};
      for (int64_t j = 0; j < pages->count(); ++j) {
        const auto *page = dynamic_cast<const VKPageItem *>(pages->objectAtIndex(j));
        if (page == nullptr) continue;
        const VKCGRect pageRect = VKPageRectOfPage(page);
        // With unionFromEmpty the first page is united with the zero rectangle instead of
        // replacing it.
        if (!started && !unionFromEmpty) {
          rect = pageRect;
        } else {
          VKCGRectUnion(&rect, &pageRect, &rect);
        }
        started = true;
      }
      *result = rect;
      found = true;
      return true;
    }
    first += count;
    return false;
  });
  // Null spreads and number 0 cannot match, so this call goes straight to the default page
  // rectangle.
  if (!found) VKPageRectForPage(document, nullptr, 0, result);
}

// Page-item views.

namespace {

// The items already given views in one pass, so that a cycle among groups,
// containers and states shows each member once.
thread_local std::unordered_set<const VKPageItem *> *gVisited = nullptr;
// Counts nesting through groups, contained items and object states together. Each ++ in the
// builders needs its -- on the way out, or later passes on the same thread would start too deep.
thread_local int gDepth = 0;

// The outermost scope on a thread supplies the set of visited items and the nested ones share it.
// A builder can therefore be called on its own or from another builder and the items seen still
// count for the whole pass.
struct VisitScope {
  std::unordered_set<const VKPageItem *> items;
  std::unordered_set<const VKPageItem *> *previous;
  VisitScope() : previous(gVisited) {
    if (gVisited == nullptr) gVisited = &items;
  }
  ~VisitScope() {
    // A nested scope never installed its own set and so leaves the shared one alone.
    if (gVisited == &items) gVisited = previous;
  }
};

// True when the item may be entered: not seen in this pass, not too deep.
bool enter(const VKPageItem *item) {
  // Depth is tested first, so an item refused for depth is not marked as seen and may still be
  // shown by a shorter way.
  if (gDepth >= kMaxItemDepth) return false;
  if (gVisited != nullptr && !gVisited->insert(item).second) return false;
  return true;
}

// A child is placed with its host's page origin and goes into its host's parent view, so this has
// to run before the child is built. An existing parentList is kept; the other values are
// overwritten.
void inheritHost(VKPageItem *child, const VKPageItem *host) {
  child->record.parentSpread = host->record.parentSpread;
  if (child->record.parentList == nullptr) child->record.parentList = host->record.parentList;
  child->record.indexInSpread = host->record.indexInSpread;
  child->record.pageNumber = host->record.pageNumber;
  child->drawCache().parentView = host->drawCache().parentView;
  child->drawCache().pageOriginX = host->drawCache().pageOriginX;
  child->drawCache().pageOriginY = host->drawCache().pageOriginY;
  child->drawCache().pageOriginExtra = host->drawCache().pageOriginExtra;
}

// The path's bounds win over the rectangle, and geometricBounds are the last resort when the
// rectangle is empty.
VKRect outerBounds(const VKPageItemRec &record) {
  if (record.pathShape) return record.PathBoundingBox;
  return VKRectIsEmpty(&record.rectangle) ? record.geometricBounds : record.rectangle;
}

// Relies on inheritHost having set the child's parentView. Members decide whether it is a group,
// not a type code.
void buildChild(vkReader::VKDocument *document, VKPageItem *child) {
  if (child->record.groupMembers && child->record.groupMembers->count() > 0) {
    VKBuildGroupItemViews(document, child);
  } else {
    VKBuildItemViews(document, child, static_cast<DVView *>(child->drawCache().parentView), true);
  }
}

}  // namespace

void VKBuildLayerItemViews(vkReader::VKDocument *document, DVSpreadLayerView *layerView) {
  if (dataOf(document) == nullptr || layerView == nullptr || layerView->mSpreadLayerPtr == nullptr)
    return;
  // Opened around the whole layer, so an item that is listed here and is also a member of a group
  // gets its views once.
  VisitScope scope;
  const VKArray *items = layerView->mSpreadLayerPtr->record.items.get();
  for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
    auto *item = dynamic_cast<VKPageItem *>(items->objectAtIndex(index));
    if (item == nullptr) continue;
    item->drawCache().parentView = layerView;
    if (VKHasObjectStates(item->record)) {
      // Only the applied state's items are shown; post-processing gave
      // them the host's state matrix.
      if (!enter(item)) continue;
      ++gDepth;
      if (VKArray *stateItems = VKAppliedStateItems(item->record)) {
        for (int64_t s = 0; s < stateItems->count(); ++s) {
          auto *child = dynamic_cast<VKPageItem *>(stateItems->objectAtIndex(s));
          if (child == nullptr || child == item) continue;
          inheritHost(child, item);
          buildChild(document, child);
        }
      }
      --gDepth;
    } else if (item->record.groupMembers && item->record.groupMembers->count() > 0) {
      VKBuildGroupItemViews(document, item);
    } else {
      VKBuildItemViews(document, item, layerView, true);
    }
  }
}

// Answers whether a group needs a view that composes its members. An opacity of 40 with blend mode
// 0 gives true and 0.4; opacity 0 or above 100 counts as 100 and, with blend mode 0, gives false.
// The outputs are written only when the answer is true.
bool VKGroupIsComposed(vkReader::VKDocument *document, const VKPageItem *group, double *opacity,
                       int32_t *blendMode) {
  VKDocumentDataRec *data = dataOf(document);
  if (data == nullptr || group == nullptr || !group->record.groupMembers) return false;
  VKTransparencySettings settings;
  VKResolveItemTransparency(data, &group->record, &settings);
  const VKBlendingSetting &blending = settings.groups[kVKTransparencyObject].blending;
  // An opacity of 0 is one never set, as for the items' own drawing.
  const double percent = std::isfinite(blending.opacity) && blending.opacity > 0
                             ? std::min(blending.opacity, 100.0)
                             : 100;
  if (percent >= 100 && blending.blendMode == 0) return false;
  if (opacity != nullptr) *opacity = percent / 100;
  if (blendMode != nullptr) *blendMode = blending.blendMode;
  return true;
}

// A group has no box view of its own; its members' views go directly into its parent view or into
// a composing view put in between.
void VKBuildGroupItemViews(vkReader::VKDocument *document, VKPageItem *group) {
  VKDocumentDataRec *data = dataOf(document);
  if (data == nullptr || group == nullptr || !group->record.groupMembers) return;
  VisitScope scope;
  if (!enter(group)) return;
  ++gDepth;
  // A group with an opacity or blend mode of its own is painted as one: its
  // members' views go into a view that composes them first.
  double opacity = 1;
  int32_t blendMode = 0;
  auto *holder = static_cast<DVView *>(group->drawCache().parentView);
  if (holder != nullptr && VKGroupIsComposed(document, group, &opacity, &blendMode)) {
    DVView *composed = nullptr;
    // Frame and bounds origin are taken from the holder's bounds, so members keep the coordinates
    // they would have had in the holder.
    composed = new DVTransparencyGroupView(holder->bounds(), opacity, blendMode);
    composed->setBoundsOrigin({holder->bounds().x, holder->bounds().y});
    holder->addSubview(composed);
    composed->release();
    // From here the members inherit the composing view as their parent through inheritHost.
    group->drawCache().parentView = composed;
  }
  const VKArray *members = group->record.groupMembers.get();
  for (int64_t index = 0; index < members->count(); ++index) {
    auto *child = dynamic_cast<VKPageItem *>(members->objectAtIndex(index));
    if (child == nullptr || child == group) continue;
    // The member's parent matrix is its group transform, set by
    // post-processing.
    inheritHost(child, group);
    // The members of a group placed inside a frame draw through that frame.
    if (group->drawCache().switches[kContainedSwitch])
      child->drawCache().switches[kContainedSwitch] = true;
    // A member holding members of its own is a group whatever kind its
    // reader gave it, as at the top of the layer: it gets no view itself.
    if (child->record.groupMembers && child->record.groupMembers->count() > 0) {
      child->drawCache().parentView = group->drawCache().parentView;
      VKBuildGroupItemViews(document, child);
    } else {
      VKBuildItemViews(document, child, static_cast<DVView *>(group->drawCache().parentView), true);
    }
  }
  --gDepth;
}

// Views are made in a set order: drawing state, shadow, box, box rectangle, then contained items.
// The shadow is added before the box and so lies beneath it. When modelItem is true and the
// document has an image list, the item is just measured and gets no view, since the image stands
// for it.
void VKBuildItemViews(vkReader::VKDocument *document, VKPageItem *item, DVView *parentView,
                      bool modelItem) {
  VKDocumentDataRec *data = dataOf(document);
  if (data == nullptr || item == nullptr || parentView == nullptr) return;
  VisitScope scope;
  if (!enter(item)) return;
  if (modelItem && data->imageList != nullptr) {
    VKPlaceImageListItem(document, item, parentView);
    return;
  }
  const VKRect bounds = outerBounds(item->record);
  if (VKRectIsEmpty(&bounds)) return;
  if (VKIsNaN(bounds.top) || VKIsNaN(bounds.left) || VKIsNaN(bounds.bottom) ||
      VKIsNaN(bounds.right))
    return;
  if (bounds.right - bounds.left < 2.0 && bounds.bottom - bounds.top < 2.0) return;
  item->drawCache().parentView = parentView;
  VKPrepareItemDrawing(document, item);
  DVDropShadowView *shadowView = VKMakeDropShadowView(document, item, parentView);
  (void)shadowView;
  VKMakeBoxView(document, item);
  // VKMakeBoxView may refuse the frame; contained items are then left out too.
  if (!item->drawCache().boxView) return;
  parentView->addSubview(static_cast<DVView *>(item->drawCache().boxView.get()));
  VKComputeBoxRect(document, item);
  const VKArray *contained = item->record.childItems.get();
  ++gDepth;
  // Contained items get views beside their frame's in the same parent view, not inside it. The
  // contained switch is what tells the drawing that such an item is shown through its frame.
  for (int64_t index = 0; contained != nullptr && index < contained->count(); ++index) {
    auto *child = dynamic_cast<VKPageItem *>(contained->objectAtIndex(index));
    if (child == nullptr || child == item) continue;
    const VKRect childBounds = outerBounds(child->record);
    // A group's bounds are its members'.
    const bool group = child->record.groupMembers && child->record.groupMembers->count() > 0;
    if (VKRectIsEmpty(&childBounds) && !group) continue;
    child->record.parentItem = item;
    child->drawCache().switches[kContainedSwitch] = true;
    // A group placed inside has its members' views made beside this one.
    child->drawCache().parentView = parentView;
    inheritHost(child, item);
    buildChild(document, child);
  }
  --gDepth;
}

// Makes a shadow view when the item has a fill and a shadow that is switched on. The returned
// pointer is borrowed: the cache and the parent view hold the references.
DVDropShadowView *VKMakeDropShadowView(vkReader::VKDocument *document, VKPageItem *item,
                                       DVView *parentView) {
  if (dataOf(document) == nullptr || item == nullptr || parentView == nullptr) return nullptr;
  const auto *fill = static_cast<const VKColor *>(item->drawCache().fillColor.get());
  if (fill == nullptr || (fill->colorData.flags & kVKColorFlagNoColor) != 0) return nullptr;
  VKItemAppearance &look = item->appearance();
  // The object's shadow comes first, then the stroke's if a stroke is painted, then the fill's. A
  // slot without a colour counts as absent.
  VKShadowState *shadow = &look.shadows[kVKShadowObject];
  if (!shadow->color && look.stroke.color != nullptr && look.stroke.weight != 0)
    shadow = &look.shadows[kVKShadowStroke];
  if (!shadow->color) shadow = &look.shadows[kVKShadowFill];
  // A shadow switched off (mode 0) would draw nothing: it gets no view.
  if (!shadow->color || shadow->mode == 0) return nullptr;
  ardix::platform::CanvasShadow canvasShadow;
  if (!VKCanvasColorOf(shadow->color.get(), &canvasShadow.color)) {
    // A colour that cannot be converted becomes black with the fill's alpha.
    canvasShadow.color = {0, 0, 0, fill->colorData.alpha};
  }
  // The shadow's offset is measured y downwards here, as the views are.
  canvasShadow.offset = {shadow->xOffset, shadow->yOffset};
  canvasShadow.blurRadius = shadow->size;
  VKCGRect frame = look.itemBox;
  frame.width = std::max(frame.width, 1.0);
  frame.height = std::max(frame.height, 1.0);
  // The negative inset grows the frame by offset plus size on all sides. With offsets of 7 and a
  // size of 5, a 100 by 50 box becomes 124 by 74.
  frame =
      VKCGRectInset(frame, -(shadow->xOffset + shadow->size), -(shadow->yOffset + shadow->size));
  if (!isFinite(frame)) return nullptr;
  DVDropShadowView *view = nullptr;
  view = new DVDropShadowView(frame);
  view->setClipsToBounds(true);
  view->setDropShadowView(document, item, canvasShadow, shadow);
  // adopt takes over the reference from new, so there is no release() here as there is for layer
  // views.
  item->drawCache().dropShadowView = VKRef<VKObject>::adopt(view);
  parentView->addSubview(view);
  return view;
}

// Leaves the new view in the drawing cache and does not add it to a parent; a frame that is not
// finite or is too small leaves the cache as it was.
void VKMakeBoxView(vkReader::VKDocument *document, VKPageItem *item) {
  if (dataOf(document) == nullptr || item == nullptr) return;
  VKCGRect frame = item->appearance().itemBox;
  if (!isFinite(frame)) return;
  if (frame.width < 2.0 && frame.height < 2.0) return;
  // A vertical line with no width is widened to 1, so its view becomes 11 wide after the margin of
  // 5 on each side.
  frame.width = std::max(frame.width, 1.0);
  frame.height = std::max(frame.height, 1.0);
  if (VKHasTextOnPath(item->record))
    frame = VKCGRectInset(frame, -kTextOnPathMargin, -kTextOnPathMargin);
  frame = VKCGRectInset(frame, -kBoxMargin, -kBoxMargin);
  auto *view = new DVBoxView(frame);
  view->setClipsToBounds(true);
  view->setBoxView(document, item);
  item->drawCache().boxView = VKRef<VKObject>::adopt(view);
}

// Computes the item's rectangle in document view coordinates from its item box, which is relative
// to the layer view. An item box at x 40 on a spread whose view starts at x 100 gives 140. The
// item box has to be set before.
void VKComputeBoxRect(vkReader::VKDocument *document, VKPageItem *item) {
  if (dataOf(document) == nullptr || item == nullptr || item->record.parentSpread == nullptr)
    return;
  VKItemDrawCache &cache = item->drawCache();
  const VKSpread *spread = item->record.parentSpread;
  cache.boxRect = {};
  if ((item->record.itemFlags & kVKPageItemAnchored) != 0 && cache.anchorParent != nullptr) {
    // An item anchored in a frame's text lies on that frame's page.
    item->record.pageNumber = cache.anchorParent->record.pageNumber;
    // The host frame's rectangle must have been computed already. With the frame at 100, 200 and
    // offsets of 10 and 20, the item lands at 110, 220.
    const VKCGRect &parent = cache.anchorParent->drawCache().boxRect;
    cache.boxRect = {parent.x + cache.anchorOffsets[0], parent.y + cache.anchorOffsets[1],
                     item->appearance().itemBox.width, item->appearance().itemBox.height};
    // The frame's rectangle stands in the document view already: the
    // spread's view position and page origin are in it, and adding them
    // again would move the item by as much again.
    return;
  }
  cache.boxRect = item->appearance().itemBox;
  // The item box holds the item's place on its page already (its page
  // origin), so no page offset is added; it stands in the spread-layer view
  // in both modes, so the spread's view position is added in both.
  cache.boxRect.x += spread->viewRect.x;
  cache.boxRect.y += spread->viewRect.y + cache.pageOriginExtra;
}

// Computes box and matrices for an item that is shown through the image list, making no views. It
// follows the same steps as an item that is drawn: bounds, own matrix, stroke, placement, then the
// box rectangle.
void VKPlaceImageListItem(vkReader::VKDocument *document, VKPageItem *item,
                          DVView * /*parentView*/) {
  VKDocumentDataRec *data = dataOf(document);
  if (data == nullptr || data->imageList == nullptr || item == nullptr ||
      item->record.parentSpread == nullptr)
    return;
  const VKPageItemRec &record = item->record;
  // The item's bounds as the model keeps them (path bounds, else its second
  // bounds, else its first); a contained item not to be drawn has none.
  VKRect bounds = outerBounds(record);
  if (VKRectIsEmpty(&bounds)) return;
  const VKMatrix own = VKEffectiveMatrix(record.ItemTransform);
  VKMatrixApplyToRect(&own, &bounds, true);
  // The stroke grows the rectangle by its weight and alignment.
  double weight = 0;
  // A stored weight of -1 counts as no stroke. Without a stored weight, a stroke colour other than
  // the none swatch implies a weight of 1.
  if (VKGetAttribute(record.attributes.get(), kStrokeWeightID, &weight) != nullptr) {
    if (weight == -1) weight = 0;
  } else {
    double strokeColor = 0;
    weight = VKGetAttribute(record.attributes.get(), kStrokeColorID, &strokeColor) != nullptr &&
                     static_cast<int32_t>(strokeColor) != data->noneSwatchID
                 ? 1
                 : 0;
  }
  if (weight > 0 && std::isfinite(weight)) {
    double alignment = 0;
    // The item's own alignment wins; the document's graphic defaults are asked only if it has
    // none, and 0 remains if they have none either.
    if (VKGetAttribute(record.attributes.get(), kStrokeAlignmentID, &alignment) == nullptr)
      VKGetAttribute(data->graphicDefaults, kStrokeAlignmentID, &alignment);
    const int32_t align = static_cast<int32_t>(alignment);
    // For a weight of 4 the box grows by 0 with alignment 1, by 4 with alignment 2, and by 2 on
    // each side otherwise.
    const double grow = align == 1 ? 0 : align == 2 ? weight : weight / 2;
    bounds.top -= grow;
    bounds.left -= grow;
    bounds.bottom += grow;
    bounds.right += grow;
  }
  if (VKIsNaN(bounds.top) || VKIsNaN(bounds.left) || VKIsNaN(bounds.bottom) ||
      VKIsNaN(bounds.right))
    return;
  if (bounds.right - bounds.left < 2.0 && bounds.bottom - bounds.top < 2.0) return;
  const VKSpread *spread = record.parentSpread;
  VKItemAppearance &look = item->appearance();
  // The item box stands in the spread-layer view, as VKPrepareItemDrawing
  // places it: VKComputeBoxRect adds the spread's view position in both
  // modes.
  look.itemBox = {bounds.left - spread->viewOffsetX(),
                  bounds.top - spread->viewOffsetY() - spread->viewRect.y,
                  bounds.right - bounds.left, bounds.bottom - bounds.top};
  // Item matrix: the item's own, lowered by the page origin, after the
  // transform its groups give it (its parent matrix).
  VKMatrix matrix = own;
  matrix.ty += item->drawCache().pageOriginExtra;
  const VKMatrix parent = VKEffectiveMatrix(record.groupTransform.read().matrix);
  if (!VKMatrixIsIdentity(&parent)) VKMatrixConcat(&parent, &matrix, &matrix);
  look.itemMatrix = matrix;
  // The same turn and scale without the shift, for uses where the position must not count.
  VKMatrixMake(&look.rotationMatrix, matrix.a, matrix.b, matrix.c, matrix.d, 0, 0);
  // Frame-path matrix: the matrix of the page the item's path is laid on
  // (the identity without a page), moved by the spread's view offsets.
  VKMatrix pathMatrix = record.page != nullptr
                            ? VKEffectiveMatrix(record.page->record.setup.read().pageTransform)
                            : VKMatrix{};
  // The page transform's own shift is replaced here, not added to; its turn and scale are kept.
  pathMatrix.tx = -spread->viewOffsetX();
  pathMatrix.ty = -spread->viewOffsetY();
  look.framePathMatrix = pathMatrix;
  // Last, because it reads the item box set above.
  VKComputeBoxRect(document, item);
}
