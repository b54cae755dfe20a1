// Text wrap: the rectangles of the items that push a text frame's lines
// aside, clipped to each of its columns and kept per column on the frame's
// page item.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKDocLayer.h"
#include "platform/dispatch/MainQueue.h"
#include "views/DVPageViews.h"
#include "views/DVTextLayout.h"
#include "views/DVTextView.h"

namespace {

DVTextContainer *containerOf(DVTextView *view) {
  DVTextContainer *container = nullptr;
  // The text path may run off the main thread; containers are set on it.
  ardix::platform::MainQueue::runSync([&] { container = view->textContainer(); });
  return container;
}

bool meets(const VKCGRect &a, const VKCGRect &b) {
  VKCGRect unused;
  return VKCGRectIntersection(&a, &b, &unused);
}

VKCGRect grownByOffsets(const VKCGRect &rect, const VKRect &offsets) {
  auto finite = [](double value) { return std::isfinite(value) ? value : 0; };
  return {rect.x - finite(offsets.left), rect.y - finite(offsets.top),
          rect.width + finite(offsets.left) + finite(offsets.right),
          rect.height + finite(offsets.top) + finite(offsets.bottom)};
}

void fillWrap(DVTextExclusionRequest *request, const VKTextWrapRec &wrap) {
  request->wrapMode = wrap.TextWrapMode;
  request->wrapSide = wrap.TextWrapSide;
  request->wrapOffsets = wrap.TextWrapOffset;
}

// The index of the item's page within its spread.
int32_t pageIndexOf(const VKPageItem *item) {
  if (item == nullptr) return 0;
  return item->record.page != nullptr ? item->record.page->record.indexInSpread
                                      : item->record.indexInSpread;
}

}  // namespace

namespace {

// Calls visit with each box view of the spread's item views, in the order
// text wrap meets them (the layers from the top, the items of each from the
// front), while it answers true; each walked layer view goes to seen first.
template <typename Visit, typename Seen>
void walkBoxes(const DVDocumentView &view, const VKSpread &spread, const VKBinaryDict *layers,
               Visit &&visit, Seen &&seen) {
  for (int64_t layerIndex = layers != nullptr ? layers->count() - 1 : -1; layerIndex >= 0;
       --layerIndex) {
    const auto *layer = dynamic_cast<const VKDocLayer *>(layers->objectAtIndex(layerIndex));
    if (layer == nullptr) continue;
    const uint32_t flags = layer->record.flags;
    if ((flags & kVKDocLayerVisible) == 0 && (flags & kVKDocLayerIgnoreWrap) != 0) continue;
    const auto &views = view.subviews();
    for (int64_t index = std::max(0, spread.firstLayerViewIndex);
         index <= spread.lastLayerViewIndex && index < static_cast<int64_t>(views.size());
         ++index) {
      auto *layerView = dynamic_cast<DVSpreadLayerView *>(views[static_cast<size_t>(index)]);
      if (layerView == nullptr || layerView->getViewType() != kDVViewTypeSpreadLayer) continue;
      if (layerView->mSpreadPtr != &spread || layerView->mDocLayerPtr != layer) continue;
      seen(*layerView);
      const auto &items = layerView->subviews();
      for (size_t position = items.size(); position-- > 0;) {
        // Box views alone answer the box type, a cheaper question than a
        // dynamic_cast where every item is asked for every text frame.
        DVView *itemView = items[position];
        auto *box = itemView != nullptr && itemView->getViewType() == kDVViewTypeBox
                        ? static_cast<DVBoxView *>(itemView)
                        : nullptr;
        if (box == nullptr || box->mPageItem == nullptr) continue;
        if (!visit(box)) return;
      }
    }
  }
}

// The group the item belongs to, when it is a group.
VKPageItem *groupOf(const VKPageItem *item) {
  VKPageItem *group = item->record.parentItem;
  return group != nullptr && group->record.itemKind == kVKPageItemGroup ? group : nullptr;
}

bool itemWraps(const VKPageItem *item) {
  const VKPicBox *picture = item->record.graphicContent.get();
  return (picture != nullptr && picture->record.textWrap.TextWrapMode != 0) ||
         item->record.textWrap.read().TextWrapMode != 0;
}

// A box view of the walk that can wrap a frame: its place among all the box
// views the walk meets.
struct WrapCandidate {
  size_t position = 0;
  DVBoxView *box = nullptr;
};

// One walk kept by a DVTextWrapScope, with the stamps of the view lists it
// read: the document view's and each walked layer view's.
struct WrapWalk {
  bool made = false;
  uint64_t documentViews = 0;
  int32_t firstLayerView = 0;
  int32_t lastLayerView = 0;
  std::vector<std::pair<const DVView *, uint64_t>> layerViews;
  std::vector<WrapCandidate> candidates;
  // The first place of each box view met.
  std::unordered_map<const DVBoxView *, size_t> positions;

  // The layer views are asked only while the document view's list is the
  // one read, which holds every one of them.
  bool holds(const DVDocumentView &view, const VKSpread &spread) const {
    if (!made || spread.firstLayerViewIndex != firstLayerView ||
        spread.lastLayerViewIndex != lastLayerView || view.subviewsStamp() != documentViews)
      return false;
    return std::all_of(layerViews.begin(), layerViews.end(), [](const auto &layer) {
      return layer.first->subviewsStamp() == layer.second;
    });
  }
};

}  // namespace

struct DVTextWrapScope::Walks {
  std::map<std::pair<const DVDocumentView *, const VKSpread *>, WrapWalk> walks;
};

namespace {

thread_local DVTextWrapScope::Walks *activeWalks = nullptr;

// The kept walk of the spread's views, made again where they changed.
const WrapWalk &keptWalk(DVTextWrapScope::Walks &walks, const DVDocumentView &view,
                         const VKSpread &spread, const VKBinaryDict *layers) {
  WrapWalk &walk = walks.walks[{&view, &spread}];
  if (walk.holds(view, spread)) return walk;
  walk = WrapWalk();
  walk.made = true;
  walk.documentViews = view.subviewsStamp();
  walk.firstLayerView = spread.firstLayerViewIndex;
  walk.lastLayerView = spread.lastLayerViewIndex;
  size_t position = 0;
  walkBoxes(
      view, spread, layers,
      [&](DVBoxView *box) {
        walk.positions.emplace(box, position);
        const VKPageItem *item = box->mPageItem;
        const VKPageItem *group = groupOf(item);
        if ((group != nullptr && group->record.textWrap.read().TextWrapMode != 0) ||
            itemWraps(item))
          walk.candidates.push_back({position, box});
        ++position;
        return true;
      },
      [&](const DVView &layerView) {
        walk.layerViews.emplace_back(&layerView, layerView.subviewsStamp());
      });
  return walk;
}

}  // namespace

DVTextWrapScope::DVTextWrapScope() : walks_(std::make_unique<Walks>()), previous_(activeWalks) {
  activeWalks = walks_.get();
}

DVTextWrapScope::~DVTextWrapScope() { activeWalks = previous_; }

DVTextContainer *DVDocumentView::setTextExclusions(DVBoxView *textBox) {
  if (mVKDocumentPtr == nullptr || mVKDocumentPtr->dataRec == nullptr || textBox == nullptr)
    return nullptr;
  if (textBox->subviews().empty()) return nullptr;
  VKPageItem *frameItem = textBox->mPageItem;
  // The lists are rebuilt from nothing: the columns forget theirs first.
  for (DVView *subview : textBox->subviews()) {
    auto *view = dynamic_cast<DVTextView *>(subview);
    if (view == nullptr) continue;
    if (DVTextContainer *container = containerOf(view)) {
      container->mExclusions = nullptr;
      if (auto *layout = container->layoutManager())
        layout->textContainerChangedGeometry(container);
    }
  }
  if (frameItem != nullptr) frameItem->drawCache().exclusionList = VKRef<VKObject>();
  if (frameItem == nullptr ||
      (frameItem->record.textFramePreferences.read().flags & kVKTextFrameIgnoreWrap) != 0)
    return nullptr;
  const VKCGRect frameRect = textBox->getDVBoxViewRect();
  VKSpread *spread = frameItem->record.parentSpread;
  if (subviews().empty() || spread == nullptr) return nullptr;
  const VKDocumentDataRec *data = mVKDocumentPtr->dataRec;
  const bool zOrder = (data->textPreference.flags & VKTextPreference::kZOrderTextWrap) != 0;
  const VKBinaryDict *layers = data->layers;
  DVTextContainer *result = nullptr;
  auto send = [&](DVTextExclusionRequest &request) {
    setTextExclusionRects(&request);
    if (request.result != nullptr) result = request.result;
  };
  // What the box view's item (and its group) push aside of the frame; false
  // where the walk stops.
  auto wrapBy = [&](DVBoxView *box) {
    if (box == textBox) {
      // Items behind the frame wrap it only without z-order wrap.
      return !zOrder;
    }
    VKPageItem *item = box->mPageItem;
    VKPageItem *group = groupOf(item);
    if (group != nullptr && group != frameItem->record.parentItem) {
      VKCGRect bounds{};
      bool any = false;
      const VKArray *members = group->record.groupMembers.get();
      for (int64_t member = 0; members != nullptr && member < members->count(); ++member) {
        const auto *child = dynamic_cast<const VKPageItem *>(members->objectAtIndex(member));
        if (child == nullptr || !std::isfinite(child->appearance().itemBox.width)) continue;
        const VKCGRect &box2 = child->appearance().itemBox;
        if (!any) {
          bounds = box2;
          any = true;
        } else {
          const double right = std::max(bounds.x + bounds.width, box2.x + box2.width);
          const double bottom = std::max(bounds.y + bounds.height, box2.y + box2.height);
          bounds.x = std::min(bounds.x, box2.x);
          bounds.y = std::min(bounds.y, box2.y);
          bounds.width = right - bounds.x;
          bounds.height = bottom - bounds.y;
        }
      }
      DVTextExclusionRequest request;
      request.textBox = textBox;
      request.wrapItem = group;
      request.spread = spread;
      request.textBoxRect = frameRect;
      fillWrap(&request, group->record.textWrap.read());
      request.wrappingBox = box;
      request.wrapRect = bounds;
      if (any && request.wrapMode != 0) {
        request.wrapRect = grownByOffsets(bounds, request.wrapOffsets);
        if (meets(request.wrapRect, frameRect)) send(request);
      }
    }
    // An item that wraps no text is passed over before its frame is asked
    // for (from the main thread).
    if (!itemWraps(item)) return true;
    const VKPicBox *picture = item->record.graphicContent.get();
    const bool pictureWraps = picture != nullptr && picture->record.textWrap.TextWrapMode != 0;
    DVTextExclusionRequest request;
    request.textBox = textBox;
    request.wrapItem = item;
    request.spread = spread;
    request.textBoxRect = frameRect;
    request.wrappingBox = box;
    request.wrapRect = box->getDVBoxViewRect();
    if (pictureWraps) {
      const VKPicBoxRec &pic = picture->record;
      fillWrap(&request, pic.textWrap);
      request.wrapRect = {request.wrapRect.x + pic.horizontalOffset,
                          request.wrapRect.y + pic.verticalOffset,
                          pic.contentBounds.right - pic.contentBounds.left,
                          pic.contentBounds.bottom - pic.contentBounds.top};
    } else {
      fillWrap(&request, item->record.textWrap.read());
    }
    if (request.wrapMode != 0) {
      request.wrapRect = grownByOffsets(request.wrapRect, request.wrapOffsets);
      if (meets(request.wrapRect, frameRect)) send(request);
    }
    return true;
  };
  if (activeWalks == nullptr) {
    walkBoxes(*this, *spread, layers, wrapBy, [](const DVView &) {});
    return result;
  }
  // The kept walk holds the box views that can wrap a frame: the walk over
  // them ends where the frame's own box view stops it.
  const WrapWalk &walk = keptWalk(*activeWalks, *this, *spread, layers);
  size_t stop = walk.positions.size();
  if (zOrder) {
    if (auto found = walk.positions.find(textBox); found != walk.positions.end())
      stop = found->second;
  }
  for (const WrapCandidate &candidate : walk.candidates) {
    if (candidate.position >= stop) break;
    if (!wrapBy(candidate.box)) break;
  }
  return result;
}

void DVDocumentView::setTextExclusionRects(DVTextExclusionRequest *request) {
  if (request == nullptr || request->textBox == nullptr || request->textBox->mPageItem == nullptr)
    return;
  VKCGRect W = request->wrapRect;
  const VKCGRect &F = request->textBoxRect;
  auto keepLeft = [&](VKCGRect rect) {
    rect.width = F.x + F.width - rect.x + 5;
    return rect;
  };
  auto keepRight = [&](VKCGRect rect) {
    rect.width = rect.x - F.x + rect.width;
    rect.x = F.x;
    return rect;
  };
  switch (request->wrapMode) {
    case kDVJumpObjectTextWrap:
      W.x = F.x;
      W.width = F.width + 5;
      break;
    case kDVBoundingBoxTextWrap:
    case kDVContourTextWrap:
      switch (request->wrapSide) {
        case kDVLeftSide:
          W = keepLeft(W);
          break;
        case kDVRightSide:
          W = keepRight(W);
          break;
        case kDVSideTowardsSpine:
        case kDVSideAwayFromSpine: {
          const int32_t binding =
              request->spread != nullptr ? request->spread->record.BindingLocation : 0;
          W = pageIndexOf(request->wrapItem) >= binding ? keepLeft(W) : keepRight(W);
          break;
        }
        case kDVLargestArea: {
          const VKCGRect left = keepLeft(W);
          const VKCGRect right = keepRight(W);
          W = left.width >= right.width ? right : left;
          break;
        }
        default:
          break;
      }
      break;
    default:
      break;
  }
  VKPageItem *frameItem = request->textBox->mPageItem;
  for (DVView *subview : request->textBox->subviews()) {
    auto *view = dynamic_cast<DVTextView *>(subview);
    if (view == nullptr || view->mPageItem != frameItem) continue;
    DVTextContainer *container = containerOf(view);
    if (container == nullptr) continue;
    const VKCGRect &frame = view->frame();
    const VKCGRect V{frame.x + F.x, frame.y + F.y - 10, frame.width, frame.height + 5};
    VKCGRect I;
    if (!VKCGRectIntersection(&W, &V, &I) || !(I.width > 0) || !(I.height > 0)) continue;
    request->result = container;
    I.x -= V.x;
    I.y -= V.y;
    auto *lists = dynamic_cast<DVTextExclusions *>(frameItem->drawCache().exclusionList.get());
    if (lists == nullptr) {
      lists = new DVTextExclusions();
      frameItem->drawCache().exclusionList = VKRef<VKObject>::adopt(lists);
    }
    const auto column = static_cast<size_t>(std::max(0, container->containerIndex));
    if (lists->columns.size() <= column) lists->columns.resize(column + 1);
    DVTextExclusionList &list = lists->columns[column];
    DVTextExclusion entry;
    entry.x = I.x;
    entry.y = I.y;
    entry.width = I.width;
    entry.height = I.height;
    entry.wrappingBox = VKRef<VKObject>::retain(request->wrappingBox);
    auto place =
        std::find_if(list.begin(), list.end(), [&](const DVTextExclusion &e) { return e.x > I.x; });
    list.insert(place, std::move(entry));
    // Growing the list may move it: every column looks its list up again.
    for (DVView *other : request->textBox->subviews()) {
      auto *otherView = dynamic_cast<DVTextView *>(other);
      DVTextContainer *otherContainer = otherView != nullptr ? containerOf(otherView) : nullptr;
      if (otherContainer == nullptr) continue;
      const auto index = static_cast<size_t>(std::max(0, otherContainer->containerIndex));
      if (index < lists->columns.size() && !lists->columns[index].empty())
        otherContainer->mExclusions = &lists->columns[index];
      if (auto *layout = otherContainer->layoutManager())
        layout->textContainerChangedGeometry(otherContainer);
    }
  }
}

void DVDocumentView::resetTextExclusions() {}
