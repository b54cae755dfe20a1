// The document window's zoom and scrolling: zoom levels, fitting a page or a
// spread, scrolling to a page or the next spread, re-fitting on resize and
// working out the current page while the user scrolls. The geometry lives
// here; the window only magnifies and scrolls as it is told.

#include <algorithm>
#include <cstdlib>

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/ui/UILog.h"
#include "app/values/DefaultsKey.h"
#include "app/values/UserDefaults.h"

namespace {

// fitPage and fitSpread take an all-zero rectangle to mean that there is nothing to fit.
bool isZeroRect(const VKCGRect &rect) {
  return rect.x == 0 && rect.y == 0 && rect.width == 0 && rect.height == 0;
}

// Serves as the test for "same spread": pages whose spread rectangles are equal in all four values
// are treated as one spread, so the comparison is exact.
bool sameRect(const VKCGRect &a, const VKCGRect &b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

VKCGRect unionOf(const VKCGRect &a, const VKCGRect &b) {
  VKCGRect both;
  VKCGRectUnion(&a, &b, &both);
  return both;
}

// Grows by the margin on all four sides, so each dimension gains twice as much: a margin of 20
// turns 200 by 300 into 240 by 340.
VKCGRect grown(const VKCGRect &rect, double by) {
  return {rect.x - by, rect.y - by, rect.width + 2 * by, rect.height + 2 * by};
}

// Shared edges count as inside, so a page that exactly fills the view is in full view.
bool contains(const VKCGRect &outer, const VKCGRect &inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

double overlapArea(const VKCGRect &a, const VKCGRect &b) {
  VKCGRect common;
  if (!VKCGRectIntersection(&a, &b, &common)) return 0;
  return common.width * common.height;
}

}  // namespace

// Must stay in ascending order: setZoom takes the first and last entries as its limits, and zoomIn
// and zoomOut stop at the first entry past the present value.
const std::vector<int32_t> &DocumentViewController::zoomLevels() {
  static const std::vector<int32_t> levels = {10, 25, 50, 100, 200, 300, 400};
  return levels;
}

// Null once the document is gone or while it has no driver; callers test for it before touching
// any geometry.
std::shared_ptr<PreviewDriver> DocumentViewController::driver() const {
  auto owner = document();
  return owner ? owner->dsDocumentViewController() : nullptr;
}

double DocumentViewController::stepDuration(bool animate) const {
  if (!animate) return 0;
  return scrollDuration(UserDefaults::standard().stringForKey("documentViewScrollSpeed"));
}

// The magnification in whole percent, cut off rather than rounded: 1.259 gives 125.
int32_t DocumentViewController::shownLevel() const {
  const double magnification = window_ ? window_->magnification() : 1.0;
  const double level = magnification * 100;
  // Written as a negated range test so that a NaN fails it too; converting such a value to int32_t
  // would be undefined.
  if (!(level > INT32_MIN && level < INT32_MAX)) return 0;
  return static_cast<int32_t>(level);
}

std::optional<size_t> DocumentViewController::selectedThumbnail() const {
  return thumbnailPreviewController_ ? thumbnailPreviewController_->selectedItem() : std::nullopt;
}

// Pages count from 1; a page without a caption gives none, and the callers then use the page or
// spread alone.
std::optional<VKCGRect> DocumentViewController::captionFrame(uint32_t page) const {
  if (!pageCaptions_ || page < 1 || page > pageCaptions_->size()) return std::nullopt;
  return (*pageCaptions_)[page - 1].frame();
}

std::array<bool, 3> DocumentViewController::zoomMenuStates() const {
  return {zoomMode_ == ZoomMode::fitPage, zoomMode_ == ZoomMode::fitSpread,
          zoomMode_ == ZoomMode::actual};
}

void DocumentViewController::refreshZoomMenuStates() {
  const std::array<bool, 3> states = zoomMenuStates();
  if (window_) window_->setZoomMenuStates(states[0], states[1], states[2]);
}

// Zooms about the middle of the visible part. The level is held within zoomLevels(), so 500
// becomes 400, and values from 95 to 105 snap to 100.
void DocumentViewController::setZoom(int32_t level, bool animate) {
  ui::log("zoomRequest", {{"level", static_cast<int64_t>(level)}});
  const std::vector<int32_t> &levels = zoomLevels();
  level = std::clamp(level, levels.front(), levels.back());
  if (level >= 95 && level <= 105) level = 100;
  zoomOptionsText_ = std::to_string(level) + "%";
  if (window_) window_->setZoomText(zoomOptionsText_);
  // The text was set before this test, so a typed level is shown in its final form even when the
  // zoom itself does not change.
  if (shownLevel() == level) return;
  zoomSliderValue_ = level;
  if (window_) window_->setZoomSlider(level);
  const VKCGRect visible = window_ ? window_->visibleRect() : VKCGRect{};
  const VKPoint centre{visible.x + visible.width / 2, visible.y + visible.height / 2};
  // While this is set, previewBoundsChanged and refitZoom return at once, so notices raised during
  // the change neither move the current page nor start another fit.
  isZooming_ = true;
  if (window_) window_->setMagnification(level / 100.0, centre, stepDuration(animate));
  isZooming_ = false;
}

void DocumentViewController::zoomToRect(bool animate, const VKCGRect &rect) {
  if (!window_ || rect.width <= 0 || rect.height <= 0) return;
  // The visible area in window points: the clip bounds times the
  // magnification.
  const VKCGRect visible = window_->visibleRect();
  const double magnification = window_->magnification();
  // The visible rectangle is in document units: 400 wide at a magnification of 2 is an area of 800
  // window points, whatever the zoom was before.
  const double areaWidth = visible.width * magnification;
  const double areaHeight = visible.height * magnification;
  int32_t level = shownLevel();
  if (areaWidth > 0 && areaHeight > 0) {
    // Held within the zoom levels' range: a tiny page stops at the top, a
    // huge one at the bottom. The box shows where the zoom ends, also while
    // an animated one is under way.
    const double fitted =
        ui::clampedMagnification(std::min(areaWidth / rect.width, areaHeight / rect.height));
    const VKPoint centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
    window_->setMagnification(fitted, centre, stepDuration(animate));
    level = static_cast<int32_t>(fitted * 100);
  }
  zoomOptionsText_ = std::to_string(level) + "%";
  zoomSliderValue_ = level;
  window_->setZoomText(zoomOptionsText_);
  window_->setZoomSlider(level);
}

void DocumentViewController::fitPage(bool animate) {
  std::shared_ptr<PreviewDriver> source = driver();
  if (!source) return;
  // The page fitted is the one selected in the strip, not currentPageNumber_; with no selection it
  // is page 1.
  const uint32_t page = static_cast<uint32_t>(selectedThumbnail().value_or(0)) + 1;
  VKCGRect rect = source->pageRectForPage(page);
  if (isZeroRect(rect)) return;
  // The caption lies below the page, so it is joined to the rectangle to be in view as well.
  if (const auto caption = captionFrame(page)) rect = unionOf(rect, *caption);
  zoomToRect(animate, grown(rect, 20));
}

void DocumentViewController::fitSpread(bool animate) {
  std::shared_ptr<PreviewDriver> source = driver();
  if (!source) return;
  const size_t selected = selectedThumbnail().value_or(0);
  const uint32_t page = static_cast<uint32_t>(selected) + 1;
  VKCGRect rect = source->pageViewForPage(page);
  if (isZeroRect(rect)) return;
  const uint32_t count = source->pageCount();
  if (selected == 0 && count > 1) {
    // A first spread of one page is fitted as wide as the spread after it.
    for (uint32_t next = 2; next <= count; ++next) {
      const VKCGRect spread = source->pageViewForPage(next);
      // Pages of the first spread itself are passed over until one with another rectangle turns
      // up.
      if (sameRect(spread, rect)) continue;
      const VKCGRect both = unionOf(rect, spread);
      // Takes x and width from both spreads but the height of the first alone: a first spread 600
      // by 800 at the origin and a next one 1200 wide at x 0 give 1200 by 800.
      rect = {both.x, both.y, both.width, rect.height};
      break;
    }
  }
  if (const auto caption = captionFrame(page)) rect = unionOf(rect, *caption);
  zoomToRect(animate, grown(rect, kFitSpreadMargin));
}

void DocumentViewController::zoomActual() {
  // The stored numbers are 0 for the page, 1 for the spread and 2 for the actual size, as the
  // three methods here write them. zoomIn and zoomOut leave the setting alone.
  UserDefaults::standard().set("documentZoomMode", SettingValue(int64_t{2}));
  zoomMode_ = ZoomMode::actual;
  refreshZoomMenuStates();
  setZoomWithLevel(100, true);
}

void DocumentViewController::zoomFitSpread() {
  UserDefaults::standard().set("documentZoomMode", SettingValue(int64_t{1}));
  zoomMode_ = ZoomMode::fitSpread;
  refreshZoomMenuStates();
  fitSpread(true);
}

void DocumentViewController::zoomFitPage() {
  UserDefaults::standard().set("documentZoomMode", SettingValue(int64_t{0}));
  zoomMode_ = ZoomMode::fitPage;
  refreshZoomMenuStates();
  fitPage(true);
}

void DocumentViewController::zoomIn() {
  // With no mode set, refitZoom changes nothing, so a level chosen by stepping survives a resize.
  zoomMode_ = ZoomMode::none;
  refreshZoomMenuStates();
  for (int32_t level : zoomLevels()) {
    // The slider value may lie between two levels after a fit: from 73 the next step is 100. At
    // 400 no level is higher and the zoom stays.
    if (level > zoomSliderValue_) {
      setZoomWithLevel(level, true);
      return;
    }
  }
}

void DocumentViewController::zoomOut() {
  zoomMode_ = ZoomMode::none;
  refreshZoomMenuStates();
  const std::vector<int32_t> &levels = zoomLevels();
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    // Searches from the top down for the nearest lower level: from 73 it is 50, and at 10 there is
    // none.
    if (*it < zoomSliderValue_) {
      setZoomWithLevel(*it, true);
      return;
    }
  }
}

void DocumentViewController::setZoomLevelFromText(const std::string &text) {
  // The box's integer value: the leading number of its text, 0 when none.
  const char *start = text.c_str();
  while (*start == ' ') ++start;
  char *end = nullptr;
  // Reading stops at the first character that is not part of the number, so "50%" gives 50.
  const long long read = std::strtoll(start, &end, 10);
  const int64_t value = end == start ? 0 : std::clamp<long long>(read, INT32_MIN, INT32_MAX);
  int64_t level = value;
  // A sign makes the value a step from the shown level: at 100%, "+25" gives 125 and "-25" gives
  // 75. The sum is made in 64 bits, where two 32-bit values cannot overflow.
  if (value < 0 || *start == '+') level = value + shownLevel();
  setZoomWithLevel(static_cast<int32_t>(std::clamp<int64_t>(level, INT32_MIN, INT32_MAX)), true);
}

void DocumentViewController::setZoomLevelFromSlider(int32_t value) {
  setZoomWithLevel(value, false);
}

void DocumentViewController::scrollToPage(int64_t page, bool animate, bool spread) {
  std::shared_ptr<PreviewDriver> source = driver();
  if (!source || page < 1 || page > static_cast<int64_t>(UINT32_MAX)) return;
  const uint32_t number = static_cast<uint32_t>(page);
  // The whole "or" is the condition: the spread is the target when asked for or when the zoom mode
  // fits spreads, otherwise the page.
  VKCGRect rect = spread || zoomMode_ == ZoomMode::fitSpread ? source->pageViewForPage(number)
                                                             : source->pageRectForPage(number);
  if (const auto caption = captionFrame(number)) rect = unionOf(rect, *caption);
  // Set before the scroll starts so that currentPageDidChange leaves the strip's selection alone
  // for pages passed on the way.
  scrollingTo_ = number;
  ui::log("scrollToPage", {{"page", static_cast<int64_t>(number)}, {"spread", spread}});
  if (!window_) return;
  const VKCGRect visible = window_->visibleRect();
  // Puts the target's middle in the middle of the view: a middle at 300, 400 and a view of 200 by
  // 100 give the origin 200, 350.
  const VKPoint origin{rect.x + rect.width / 2 - visible.width / 2,
                       rect.y + rect.height / 2 - visible.height / 2};
  window_->scrollClipTo(origin, stepDuration(animate));
}

void DocumentViewController::doSpreadUp() {
  std::shared_ptr<PreviewDriver> source = driver();
  if (!source) return;
  const uint32_t current = currentPageNumber_;
  const VKCGRect spread = source->pageViewForPage(current);
  // The test comes before the decrement, so from page 5 the loop visits 4 to 1, and from page 1 or
  // 0 it does not run. It lands on the last page of the spread before.
  for (uint32_t page = current; page-- > 1;) {
    if (!sameRect(source->pageViewForPage(page), spread)) {
      scrollToPage(page, true, true);
      return;
    }
  }
}

void DocumentViewController::doSpreadDown() {
  std::shared_ptr<PreviewDriver> source = driver();
  if (!source) return;
  const uint32_t current = currentPageNumber_;
  const uint32_t count = source->pageCount();
  const VKCGRect spread = source->pageViewForPage(current);
  // The second condition ends the loop if the page number wraps past its largest value.
  for (uint32_t page = current + 1; page <= count && page > current; ++page) {
    if (!sameRect(source->pageViewForPage(page), spread)) {
      scrollToPage(page, true, true);
      return;
    }
  }
}

void DocumentViewController::refitZoom() {
  if (!document() || currentPageNumber_ == 0 || isZooming_) return;
  // Keeps the fit's own bounds notices from changing the current page, and a nested resize from
  // starting a second fit.
  isZooming_ = true;
  if (zoomMode_ == ZoomMode::fitPage) {
    fitPage(false);
  } else if (zoomMode_ == ZoomMode::fitSpread) {
    fitSpread(false);
  }
  isZooming_ = false;
}

void DocumentViewController::previewBoundsChanged() {
  if (isZooming_) return;
  trackCurrentPage(window_ ? std::optional<VKCGRect>(window_->visibleRect()) : std::nullopt);
}

void DocumentViewController::visibleAreaChanged(bool resized) {
  // The resize is handled first, so the page tracking below reads the visible area as that step
  // leaves it.
  if (resized) previewFrameChanged();
  previewBoundsChanged();
}

// Works out the current page, starting from the strip's selection. A page in full view wins, the
// selected one first, then the nearest forward, then backward; failing that, the page with the
// largest visible area.
void DocumentViewController::trackCurrentPage(const std::optional<VKCGRect> &visible) {
  std::shared_ptr<PreviewDriver> source = driver();
  if (!source) return;
  const std::optional<size_t> selected = selectedThumbnail();
  if (!selected || !visible) return;
  const VKCGRect v = *visible;
  const uint32_t count = source->pageCount();
  const uint32_t first = static_cast<uint32_t>(*selected) + 1;
  const VKCGRect r = source->pageRectForPage(first);
  const uint32_t previous = currentPageNumber_;
  if (contains(v, r)) {
    // The selected page is in full view: it is the current page (and a
    // scroll heading for it has arrived).
    currentPageNumber_ = first;
    currentPageDidChange(previous);
    return;
  }
  // The selected page is the one to beat. Later pages need a strictly larger area, so a tie keeps
  // the selection.
  uint32_t best = first;
  double bestArea = overlapArea(v, r);
  std::optional<uint32_t> found;
  // Forward, while pages may still reach into the visible part.
  for (uint32_t n = first; n >= 1 && n <= std::max(count, first); ++n) {
    const VKCGRect page = source->pageRectForPage(n);
    if (contains(v, page)) {
      found = n;
      break;
    }
    const double area = overlapArea(v, page);
    if (area > bestArea) {
      best = n;
      bestArea = area;
    }
    // Pages are taken to run downwards, so once one starts below the visible part the later ones
    // are not looked at. With the view from 900 to 1500, a page starting at 2040 ends the search.
    if (v.y + v.height < page.y || n >= count) break;
  }
  // Backward, unless the selected page is the first.
  if (!found && first != 1) {
    for (uint32_t n = first - 1; n >= 1; --n) {
      const VKCGRect page = source->pageRectForPage(n);
      if (contains(v, page)) {
        found = n;
        break;
      }
      const double area = overlapArea(v, page);
      if (area > bestArea) {
        best = n;
        bestArea = area;
      }
      // The mirror of the forward stop: a page that ends above the visible part ends the search.
      if (n == 1 || page.y + page.height < v.y) break;
    }
  }
  // Full view beats area: a small page seen whole is chosen over a large one that is cut off, even
  // if more of the large one shows.
  currentPageNumber_ = found.value_or(best);
  currentPageDidChange(previous);
}

// Brings the strip and the page box in line with a new current page. It must be called after
// currentPageNumber_ is set, with the former value, and does nothing when the two agree.
void DocumentViewController::currentPageDidChange(uint32_t previous) {
  if (currentPageNumber_ == previous) return;
  if (!scrollingTo_) {
    // The strip follows only when the user scrolls. On the way to page 9, pages 4 to 8 change the
    // page box but not the strip; reaching 9 clears the target, and the strip follows again.
    if (thumbnailPreviewController_) thumbnailPreviewController_->selectPage(currentPageNumber_);
  } else if (*scrollingTo_ == currentPageNumber_) {
    scrollingTo_.reset();
  }
  pagePopUpSelection_ = currentPageNumber_ - 1;
  if (currentPageNumber_ - 1 < pagePopUpItems_.size()) {
    pagePopUpText_ = pagePopUpItems_[currentPageNumber_ - 1];
  }
  if (window_) window_->selectPagePopUpItem(pagePopUpSelection_);
}

void DocumentViewController::zoomActionChosen(const std::string &action) {
  if (action == "zoomActual") {
    zoomActual();
  } else if (action == "zoomFitSpread") {
    zoomFitSpread();
  } else if (action == "zoomFitPage") {
    zoomFitPage();
  } else if (action == "zoomIn") {
    zoomIn();
  } else if (action == "zoomOut") {
    zoomOut();
  } else if (action == "spreadUp") {
    doSpreadUp();
  } else if (action == "spreadDown") {
    doSpreadDown();
  } else if (action == "firstPage" || action == "lastPage") {
    // Home and End: the first or last page in the middle of the view, as
    // any other page it scrolls to (a spread wider than the view shows its
    // page, not the pasteboard beside it).
    std::shared_ptr<PreviewDriver> source = driver();
    // Without a driver the count is 0 and neither key scrolls.
    const uint32_t count = source ? source->pageCount() : 0;
    if (count > 0) scrollToPage(action == "firstPage" ? 1 : count, true, false);
  }
}
