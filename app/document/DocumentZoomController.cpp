/*
 * Keeps the window's magnification, the zoom box text, the slider and the zoom menu marks in
 * agreement. A zoom goes either to a percentage, through setZoom, or to a rectangle, through
 * fitPage or fitSpread and then zoomToRect; both record the resulting level in zoomOptionsText_
 * and zoomSliderValue_. The steps of zoomIn and zoomOut start from that recorded level. zoomMode_
 * remembers which fit is wanted, so refitZoom can apply it again later, and isZooming_ stops a
 * refit from starting inside another zoom.
 */
#include "app/document/DocumentZoomController.h"

#include <algorithm>
#include <cstdlib>

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/document/ViewRects.h"
#include "app/ui/UILog.h"
#include "app/values/DefaultsKey.h"
#include "app/values/UserDefaults.h"

namespace {

using view_rects::sameRect;
using view_rects::unionOf;

// An exact comparison of all four values: this is how the fits recognise that the driver gave no
// rectangle for a page.
bool isZeroRect(const VKCGRect &rect) {
  return rect.x == 0 && rect.y == 0 && rect.width == 0 && rect.height == 0;
}

VKCGRect grown(const VKCGRect &rect, double by) {
  return {rect.x - by, rect.y - by, rect.width + 2 * by, rect.height + 2 * by};
}

}  // namespace

DocumentZoomController::DocumentZoomController(DocumentViewController &owner) : owner_(owner) {}

// Must stay in ascending order: setZoom takes its limits from the first and last entries, and the
// zoom steps stop at the first match.
const std::vector<int32_t> &DocumentZoomController::zoomLevels() {
  static const std::vector<int32_t> levels = {10, 25, 50, 100, 200, 300, 400};
  return levels;
}

// The speed setting is read on each call, so a changed preference applies from the next animated
// zoom.
double DocumentZoomController::stepDuration(bool animate) const {
  if (!animate) return 0;
  return scrollDuration(UserDefaults::standard().stringForKey("documentViewScrollSpeed"));
}

int32_t DocumentZoomController::shownLevel() const {
  const double magnification = owner_.window() ? owner_.window()->magnification() : 1.0;
  const double level = magnification * 100;
  // Written as a negated range test so that NaN fails it too; without it the cast below would be
  // undefined for such values.
  if (!(level > INT32_MIN && level < INT32_MAX)) return 0;
  return static_cast<int32_t>(level);
}

// At most one entry is true, and with ZoomMode::none all three are false.
std::array<bool, 3> DocumentZoomController::zoomMenuStates() const {
  return {zoomMode_ == ZoomMode::fitPage, zoomMode_ == ZoomMode::fitSpread,
          zoomMode_ == ZoomMode::actual};
}

void DocumentZoomController::refreshZoomMenuStates() {
  const std::array<bool, 3> states = zoomMenuStates();
  if (owner_.window()) owner_.window()->setZoomMenuStates(states[0], states[1], states[2]);
}

void DocumentZoomController::setZoom(int32_t level, bool animate) {
  ui::log("zoomRequest", {{"level", static_cast<int64_t>(level)}});
  const std::vector<int32_t> &levels = zoomLevels();
  level = std::clamp(level, levels.front(), levels.back());
  // Snaps near misses to full size: 97 becomes 100, while 94 stays.
  if (level >= 95 && level <= 105) level = 100;
  zoomOptionsText_ = std::to_string(level) + "%";
  if (owner_.window()) owner_.window()->setZoomText(zoomOptionsText_);
  // The box text is set before this return, so typing 102 at full size still shows 100%. Without a
  // window the shown level counts as 100.
  if (shownLevel() == level) return;
  zoomSliderValue_ = level;
  if (owner_.window()) owner_.window()->setZoomSlider(level);
  const VKCGRect visible = owner_.window() ? owner_.window()->visibleRect() : VKCGRect{};
  // Keeps the middle of the view in place: a visible area at 100, 200 sized 400 by 300 zooms about
  // 300, 350.
  const VKPoint centre{visible.x + visible.width / 2, visible.y + visible.height / 2};
  // Held across the call so that a refitZoom triggered by the magnification change returns at once
  // instead of overriding the level being set.
  isZooming_ = true;
  if (owner_.window())
    owner_.window()->setMagnification(level / 100.0, centre, stepDuration(animate));
  isZooming_ = false;
}

void DocumentZoomController::zoomToRect(bool animate, const VKCGRect &rect) {
  if (!owner_.window() || rect.width <= 0 || rect.height <= 0) return;
  // The visible area in window points: the clip bounds times the
  // magnification.
  const VKCGRect visible = owner_.window()->visibleRect();
  const double magnification = owner_.window()->magnification();
  const double areaWidth = visible.width * magnification;
  const double areaHeight = visible.height * magnification;
  // With an empty visible area no fit can be computed, so the magnification stays and the controls
  // show the current level.
  int32_t level = shownLevel();
  if (areaWidth > 0 && areaHeight > 0) {
    // Held within the zoom levels' range: a tiny page stops at the top, a
    // huge one at the bottom, since the box, the slider and the zoom steps
    // know no level outside it. The box shows where the zoom ends, also
    // while an animated one is under way.
    const double fitted =
        ui::clampedMagnification(std::min(areaWidth / rect.width, areaHeight / rect.height));
    const VKPoint centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
    // The exact factor is applied and only the shown level is truncated. An area of 800 by 600 and
    // a rectangle of 1000 by 600 give the smaller ratio, 0.8, shown as 80%. Unlike setZoom there
    // is no snapping to 100.
    owner_.window()->setMagnification(fitted, centre, stepDuration(animate));
    level = static_cast<int32_t>(fitted * 100);
  }
  zoomOptionsText_ = std::to_string(level) + "%";
  zoomSliderValue_ = level;
  owner_.window()->setZoomText(zoomOptionsText_);
  owner_.window()->setZoomSlider(level);
}

void DocumentZoomController::fitPage(bool animate) {
  std::shared_ptr<PreviewDriver> source = owner_.driver();
  if (!source) return;
  // Thumbnails count from 0 and pages from 1; with nothing selected the first page is fitted.
  const uint32_t page =
      static_cast<uint32_t>(owner_.thumbnails().selectedThumbnail().value_or(0)) + 1;
  VKCGRect rect = source->pageRectForPage(page);
  if (isZeroRect(rect)) return;
  if (const auto caption = owner_.navigation().captionFrame(page)) rect = unionOf(rect, *caption);
  // The margin goes on each side, so a page of 600 by 800 is fitted as 640 by 840.
  zoomToRect(animate, grown(rect, 20));
}

void DocumentZoomController::fitSpread(bool animate) {
  std::shared_ptr<PreviewDriver> source = owner_.driver();
  if (!source) return;
  const size_t selected = owner_.thumbnails().selectedThumbnail().value_or(0);
  const uint32_t page = static_cast<uint32_t>(selected) + 1;
  VKCGRect rect = source->pageViewForPage(page);
  if (isZeroRect(rect)) return;
  const uint32_t count = source->pageCount();
  if (selected == 0 && count > 1) {
    // A first spread of one page is fitted as wide as the spread after it.
    for (uint32_t next = 2; next <= count; ++next) {
      const VKCGRect spread = source->pageViewForPage(next);
      // Pages sharing the first spread return the same rectangle and are passed over until one
      // from another spread turns up.
      if (sameRect(spread, rect)) continue;
      const VKCGRect both = unionOf(rect, spread);
      // Takes the width of the union but keeps the first spread's height. With a first spread at
      // 0, 0 of 600 by 800 and the next at -600, 900 of 1200 by 800, the result is -600, 0 of 1200
      // by 800.
      rect = {both.x, both.y, both.width, rect.height};
      break;
    }
  }
  if (const auto caption = owner_.navigation().captionFrame(page)) rect = unionOf(rect, *caption);
  zoomToRect(animate, grown(rect, kFitSpreadMargin));
}

void DocumentZoomController::zoomActual() {
  UserDefaults::standard().set("documentZoomMode", SettingValue(int64_t{2}));
  // The mode is set before the menu is refreshed, since the marks are worked out from it.
  zoomMode_ = ZoomMode::actual;
  refreshZoomMenuStates();
  setZoomWithLevel(100, true);
}

void DocumentZoomController::zoomFitSpread() {
  UserDefaults::standard().set("documentZoomMode", SettingValue(int64_t{1}));
  zoomMode_ = ZoomMode::fitSpread;
  refreshZoomMenuStates();
  fitSpread(true);
}

void DocumentZoomController::zoomFitPage() {
  UserDefaults::standard().set("documentZoomMode", SettingValue(int64_t{0}));
  zoomMode_ = ZoomMode::fitPage;
  refreshZoomMenuStates();
  fitPage(true);
}

void DocumentZoomController::zoomIn() {
  // A manual step ends any fit, so later refits leave the zoom alone. The stored documentZoomMode
  // is not touched.
  zoomMode_ = ZoomMode::none;
  refreshZoomMenuStates();
  for (int32_t level : zoomLevels()) {
    // Strictly greater, so 80 steps to 100 and 100 to 200; at 400 nothing matches and the level
    // stays.
    if (level > zoomSliderValue_) {
      setZoomWithLevel(level, true);
      return;
    }
  }
}

void DocumentZoomController::zoomOut() {
  zoomMode_ = ZoomMode::none;
  refreshZoomMenuStates();
  const std::vector<int32_t> &levels = zoomLevels();
  // Searched from the top for the nearest lower level: 80 steps to 50, and at 10 nothing happens.
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    if (*it < zoomSliderValue_) {
      setZoomWithLevel(*it, true);
      return;
    }
  }
}

void DocumentZoomController::setZoomLevelFromText(const std::string &text) {
  // The box's integer value: the leading number of its text, 0 when none.
  const char *start = text.c_str();
  while (*start == ' ') ++start;
  char *end = nullptr;
  const long long read = std::strtoll(start, &end, 10);
  const int64_t value = end == start ? 0 : std::clamp<long long>(read, INT32_MIN, INT32_MAX);
  int64_t level = value;
  // A signed number is relative to the shown level: at 100, "+25" gives 125 and "-30" gives 70,
  // while "150%" is taken as 150. The sum is made in 64 bits so it cannot overflow before it is
  // clamped.
  if (value < 0 || *start == '+') level = value + shownLevel();
  setZoomWithLevel(static_cast<int32_t>(std::clamp<int64_t>(level, INT32_MIN, INT32_MAX)), true);
}

void DocumentZoomController::setZoomLevelFromSlider(int32_t value) {
  setZoomWithLevel(value, false);
}

void DocumentZoomController::refitZoom() {
  // Does nothing without a document or a current page, or while another zoom is in progress.
  if (!owner_.document() || owner_.navigation().currentPageNumber() == 0 || isZooming_) return;
  isZooming_ = true;
  // Only the two fits are recomputed, without animation; the actual and none modes keep their
  // magnification.
  if (zoomMode_ == ZoomMode::fitPage) {
    fitPage(false);
  } else if (zoomMode_ == ZoomMode::fitSpread) {
    fitSpread(false);
  }
  isZooming_ = false;
}

// Maps the window's action names to zoom and navigation calls; a name that matches none is
// ignored.
void DocumentZoomController::zoomActionChosen(const std::string &action) {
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
    owner_.navigation().doSpreadUp();
  } else if (action == "spreadDown") {
    owner_.navigation().doSpreadDown();
  } else if (action == "firstPage" || action == "lastPage") {
    // Home and End: the first or last page in the middle of the view, as
    // any other page it scrolls to (a spread wider than the view shows its
    // page, not the pasteboard beside it).
    std::shared_ptr<PreviewDriver> source = owner_.driver();
    const uint32_t count = source ? source->pageCount() : 0;
    // Pages count from 1, so the count is itself the last page's number; an empty document is not
    // scrolled.
    if (count > 0) owner_.navigation().scrollToPage(action == "firstPage" ? 1 : count, true, false);
  }
}
