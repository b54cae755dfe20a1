/*
 * Keeps the page pop-up, the thumbnails, the captions and the scroll position in agreement about
 * the current page, and switches the document's layout. A chosen page goes from didSelectPage to
 * scrollToPage, which notes the target in scrollingTo_; when the visible part moves,
 * trackCurrentPage works out the current page and currentPageDidChange passes it on. Page numbers
 * start at 1, while pop-up items, captions and the page facade count from 0, hence the many steps
 * of one. A layout comes from a stored choice or a prompt during reading, or from reopening the
 * file through an "open" command.
 */
#include "app/document/DocumentNavigationController.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/document/ViewRects.h"
#include "app/preferences/PreferencePanes.h"
#include "app/shell/Alerts.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/URLSchemeManager.h"
#include "app/shell/URLUtilities.h"
#include "app/ui/UILog.h"
#include "app/values/DisplayUnits.h"
#include "app/values/MainQueue.h"
#include "platform/launch/DesktopLaunch.h"
#include "platform/text/Clipboard.h"
#include "views/DVPageViews.h"

namespace {

using view_rects::sameRect;
using view_rects::unionOf;

// Edges that touch count as inside, so a page exactly as large as the visible part is still in
// full view.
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

constexpr double kCaptionWidth = 200;
constexpr double kCaptionHeight = 18;
constexpr double kCaptionGap = 20;

// A signed decimal integer filling the whole text; none otherwise.
std::optional<int64_t> signedNumber(const std::string &text) {
  // strtoll accepts a leading sign and leading spaces, so "+3" gives 3 and "-2" gives -2, while
  // "12a" fails because the end pointer stops at the "a". errno is cleared first because strtoll
  // sets it on overflow but does not reset it on success.
  if (text.empty()) return std::nullopt;
  errno = 0;
  char *end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE) return std::nullopt;
  return value;
}

// An unsigned decimal integer filling the whole text; none otherwise.
std::optional<uint64_t> unsignedNumber(const std::string &text) {
  // The digit check comes first because strtoull would accept "-1" and wrap it to a huge value. It
  // also means the whole text is known to be digits, so no end pointer is needed and overflow is
  // the one failure left.
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  return value;
}

}  // namespace

DocumentNavigationController::DocumentNavigationController(DocumentViewController &owner)
    : owner_(owner) {}

void DocumentNavigationController::fillPagePopUp() {
  std::shared_ptr<PreviewDriver> source = owner_.driver();
  if (!source) return;
  auto owner = owner_.document();
  std::shared_ptr<PageFacade> facade = owner ? owner->pageFacade() : nullptr;
  pagePopUpItems_.clear();
  const uint32_t count = source->pageCount();
  for (uint32_t n = 1; n <= count; ++n) {
    // The facade counts pages from 0. A page it has no facts for, or a document without a facade,
    // still gets an item with its plain number, so item n - 1 stands for page n throughout.
    std::optional<PageFacts> facts = facade ? facade->page(n - 1) : std::nullopt;
    pagePopUpItems_.push_back(facts
                                  ? prefs::pageCaptionText(facts->pageNumber, facts->printedNumber)
                                  : std::to_string(n));
  }
  if (owner_.window()) owner_.window()->setPagePopUpItems(pagePopUpItems_);
  // The current page keeps its item.
  if (currentPageNumber_ >= 1 && currentPageNumber_ <= pagePopUpItems_.size()) {
    pagePopUpSelection_ = currentPageNumber_ - 1;
    pagePopUpText_ = pagePopUpItems_[currentPageNumber_ - 1];
    if (owner_.window()) owner_.window()->selectPagePopUpItem(pagePopUpSelection_);
  }
}

// Builds one caption per page, centred 20 below the page, but only for a driver that has a spread
// pages view. Otherwise the list stays empty, and captionFrame then reports no caption for any
// page.
void DocumentNavigationController::makePageCaptions() {
  if (pageCaptions_) return;
  // Made once: a second call finds the (maybe empty) list.
  pageCaptions_.emplace();
  std::shared_ptr<PreviewDriver> source = owner_.driver();
  auto owner = owner_.document();
  std::shared_ptr<PageFacade> facade = owner ? owner->pageFacade() : nullptr;
  if (!source || !facade || !source->spreadPagesView()) return;
  const uint32_t count = facade->pageCount();
  for (uint32_t n = 1; n <= count; ++n) {
    const VKCGRect page = source->pageRectForPage(n);
    // A page at x 0, y 0 that is 600 wide and 800 high gets a frame at x 200, y 820. The width and
    // x are provisional, since updatePageCaptions refits them to the text; y and height stay as
    // set here.
    const VKCGRect frame{page.x + (page.width - kCaptionWidth) / 2,
                         page.y + page.height + kCaptionGap, kCaptionWidth, kCaptionHeight};
    RoundedTextField caption(frame);
    caption.alignment = 2;
    pageCaptions_->push_back(std::move(caption));
  }
  updatePageCaptions();
}

// Rewrites the caption texts in the document's display units and recentres them. It needs the list
// from makePageCaptions and does nothing before that has run.
void DocumentNavigationController::updatePageCaptions() {
  std::shared_ptr<PreviewDriver> source = owner_.driver();
  auto owner = owner_.document();
  std::shared_ptr<PageFacade> facade = owner ? owner->pageFacade() : nullptr;
  if (!source || !facade || !pageCaptions_) return;
  const uint32_t unit = owner->displayUnits();
  // The list can be shorter than the page count, as when it was left empty, so the smaller of the
  // two bounds the indexing below.
  const uint32_t count =
      std::min<uint32_t>(facade->pageCount(), static_cast<uint32_t>(pageCaptions_->size()));
  for (uint32_t n = 1; n <= count; ++n) {
    const VKCGRect page = source->pageRectForPage(n);
    RoundedTextField &caption = (*pageCaptions_)[n - 1];
    caption.setText(DisplayUnitsValues::formatDimensions(3, unit, page.width, page.height));
    // Without a window to measure the text, 6 per character byte stands in, plus 20 of padding. A
    // text of 20 bytes gives 140, which on a page 600 wide at x 0 puts the caption at x 230.
    const double width = (owner_.window() ? owner_.window()->captionTextWidth(caption.text())
                                          : 6.0 * caption.text().size()) +
                         20;
    VKCGRect frame = caption.frame();
    frame.width = width;
    frame.x = page.x + (page.width - width) / 2;
    caption.setFrame(frame);
  }
  showCaptions();
}

void DocumentNavigationController::showCaptions() {
  if (!owner_.window() || !pageCaptions_) return;
  std::vector<ui::CaptionView> views;
  views.reserve(pageCaptions_->size());
  for (const RoundedTextField &caption : *pageCaptions_) views.push_back(caption.view());
  owner_.window()->setPageCaptions(views);
}

// Turns typed text into a pop-up selection without scrolling. Text that is not a number puts the
// current page number back; a number with a leading sign is a step from the current page, and a
// plain one is a page number.
void DocumentNavigationController::pagePopUpEditingEnded(const std::string &text) {
  pagePopUpText_ = text;
  const std::optional<int64_t> number = signedNumber(text);
  if (!number) {
    pagePopUpText_ = std::to_string(currentPageNumber_);
    if (owner_.window()) owner_.window()->setPagePopUpText(pagePopUpText_);
    return;
  }
  int64_t page = *number;
  if (text[0] == '+' || text[0] == '-') {
    // With page 5 current and 12 items, "+3" gives 8, and "-9" gives -4, which the clamp below
    // raises to 1. Limiting the step to 2^40 keeps the sum from overflowing for typed numbers near
    // the 64-bit limits.
    page = static_cast<int64_t>(currentPageNumber_) +
           std::clamp<int64_t>(*number, -(int64_t{1} << 40), int64_t{1} << 40);
  }
  // Clamped once into 1 ... the number of items (1 for an empty box).
  const int64_t last = std::max<int64_t>(1, static_cast<int64_t>(pagePopUpItems_.size()));
  page = std::clamp<int64_t>(page, 1, last);
  pagePopUpSelection_ = static_cast<size_t>(page - 1);
  if (static_cast<size_t>(page - 1) < pagePopUpItems_.size()) {
    pagePopUpText_ = pagePopUpItems_[static_cast<size_t>(page - 1)];
  }
  if (owner_.window()) owner_.window()->selectPagePopUpItem(pagePopUpSelection_);
}

// An item leads straight to its page. Without one, only a typed number above the page count moves
// the view, to the last page: 50 in a document of 12 pages gives 12. Other text restores the
// current page's item.
void DocumentNavigationController::didSelectPage(std::optional<size_t> item,
                                                 const std::string &text) {
  std::shared_ptr<PreviewDriver> source = owner_.driver();
  if (!source) return;
  int64_t page = 0;
  auto restore = [this] {
    pagePopUpSelection_ = currentPageNumber_ - 1;
    if (currentPageNumber_ - 1 < pagePopUpItems_.size()) {
      pagePopUpText_ = pagePopUpItems_[currentPageNumber_ - 1];
    }
    if (owner_.window()) owner_.window()->selectPagePopUpItem(pagePopUpSelection_);
  };
  if (item) {
    page = static_cast<int64_t>(*item) + 1;
  } else {
    const std::optional<uint64_t> number = unsignedNumber(text);
    const uint32_t count = source->pageCount();
    if (!number || *number <= count || count == 0) {
      restore();
      return;
    }
    page = count;
    pagePopUpSelection_ = count - 1;
    if (owner_.window()) owner_.window()->selectPagePopUpItem(pagePopUpSelection_);
  }
  pagePopUpSelection_ = static_cast<size_t>(page - 1);
  // The thumbnail is selected before scrolling because trackCurrentPage starts its search from the
  // selected thumbnail and prefers that page when it is in full view.
  owner_.thumbnails().selectPage(page);
  scrollToPage(page, true, false);
}

// Changes the layout by closing the document and opening its file again. Nothing happens for the
// layout already shown, for a document without a path, or when the command URL can't be built;
// that is settled before the document is closed.
void DocumentNavigationController::didSelectLayout(const std::string &title) {
  auto owner = owner_.document();
  std::shared_ptr<PreviewDriver> source = owner_.driver();
  if (!owner || !source) return;
  const std::optional<std::string> current = source->layoutName();
  if (!current || owner->path().empty()) return;
  if (title == *current) return;
  const std::optional<std::string> url = settingQueryItems(
      URLSchemeManager::commandURL("open"),
      {URLQueryItem{"filepath", owner->path()}, URLQueryItem{"layoutName", title}});
  if (!url) return;
  ui::log("layoutSwitch", {{"layout", title}, {"url", *url}});
  owner_.closeDocument();
  // The own "open" command reopens the file with that layout.
  const std::string command = *url;
  // Posted rather than called, so the command runs from the queue after this call. The lambda
  // holds its own copy of the command and nothing of this controller, which may be gone by then.
  owner_.queue().post(
      [command] { URLSchemeManager::processURL(command, URLSchemeManager::Origin::application); });
}

std::optional<VKCGRect> DocumentNavigationController::captionFrame(uint32_t page) const {
  if (!pageCaptions_ || page < 1 || page > pageCaptions_->size()) return std::nullopt;
  return (*pageCaptions_)[page - 1].frame();
}

// Centres a page, or its whole spread when asked for or when the zoom mode fits spreads, in the
// visible part. Page numbers outside 1 to the 32-bit maximum are ignored.
void DocumentNavigationController::scrollToPage(int64_t page, bool animate, bool spread) {
  std::shared_ptr<PreviewDriver> source = owner_.driver();
  if (!source || page < 1 || page > static_cast<int64_t>(UINT32_MAX)) return;
  const uint32_t number = static_cast<uint32_t>(page);
  VKCGRect rect = spread || owner_.zoom().zoomMode() == DocumentZoomController::ZoomMode::fitSpread
                      ? source->pageViewForPage(number)
                      : source->pageRectForPage(number);
  // The caption joins the rectangle, so page and caption are centred together: a page from y 100
  // to 900 with its caption ending at 938 is centred on 519, not 500.
  if (const auto caption = captionFrame(number)) rect = unionOf(rect, *caption);
  // Set before the scroll starts, so that pages passed on the way don't take over the thumbnail
  // selection in currentPageDidChange.
  scrollingTo_ = number;
  ui::log("scrollToPage", {{"page", static_cast<int64_t>(number)}, {"spread", spread}});
  if (!owner_.window()) return;
  const VKCGRect visible = owner_.window()->visibleRect();
  const VKPoint origin{rect.x + rect.width / 2 - visible.width / 2,
                       rect.y + rect.height / 2 - visible.height / 2};
  owner_.window()->scrollClipTo(origin, owner_.zoom().stepDuration(animate));
}

void DocumentNavigationController::doSpreadUp() {
  std::shared_ptr<PreviewDriver> source = owner_.driver();
  if (!source) return;
  const uint32_t current = currentPageNumber_;
  const VKCGRect spread = source->pageViewForPage(current);
  // Visits current - 1 down to 1; the test before the decrement keeps the unsigned counter from
  // wrapping. Pages of one spread share a rectangle, so with spreads 2-3 and 4-5, going up from 5
  // passes over 4 and stops at 3.
  for (uint32_t page = current; page-- > 1;) {
    if (!sameRect(source->pageViewForPage(page), spread)) {
      scrollToPage(page, true, true);
      return;
    }
  }
}

void DocumentNavigationController::doSpreadDown() {
  std::shared_ptr<PreviewDriver> source = owner_.driver();
  if (!source) return;
  const uint32_t current = currentPageNumber_;
  const uint32_t count = source->pageCount();
  const VKCGRect spread = source->pageViewForPage(current);
  // The test page > current ends the loop should the counter wrap past the 32-bit maximum. On the
  // last spread no page differs, and the view stays where it is.
  for (uint32_t page = current + 1; page <= count && page > current; ++page) {
    if (!sameRect(source->pageViewForPage(page), spread)) {
      scrollToPage(page, true, true);
      return;
    }
  }
}

void DocumentNavigationController::previewBoundsChanged() {
  // Bounds also change while a zoom is running, and those changes must not alter the current page.
  if (owner_.zoom().isZooming()) return;
  trackCurrentPage(owner_.window() ? std::optional<VKCGRect>(owner_.window()->visibleRect())
                                   : std::nullopt);
}

// Picks the current page from what is visible, searching outward from the selected thumbnail. A
// page in full view wins at once; failing that, the one showing the largest area. With y 500 to
// 900 visible and equally wide pages at 100 to 600 and 620 to 1120, the parts shown are 100 and
// 280 high, so the second wins.
void DocumentNavigationController::trackCurrentPage(const std::optional<VKCGRect> &visible) {
  std::shared_ptr<PreviewDriver> source = owner_.driver();
  if (!source) return;
  const std::optional<size_t> selected = owner_.thumbnails().selectedThumbnail();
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
  uint32_t best = first;
  double bestArea = overlapArea(v, r);
  std::optional<uint32_t> found;
  // Looks at page n: true when it is in full view (then it is the current
  // page), otherwise keeps it as the best when it shows more than the best.
  const auto inFullView = [&](uint32_t n, const VKCGRect &page) {
    if (contains(v, page)) {
      found = n;
      return true;
    }
    const double area = overlapArea(v, page);
    if (area > bestArea) {
      best = n;
      bestArea = area;
    }
    return false;
  };
  // Forward, while pages may still reach into the visible part.
  for (uint32_t n = first; n >= 1 && n <= std::max(count, first); ++n) {
    const VKCGRect page = source->pageRectForPage(n);
    if (inFullView(n, page) || v.y + v.height < page.y || n >= count) break;
  }
  // Backward, unless the selected page is the first.
  if (!found && first != 1) {
    for (uint32_t n = first - 1; n >= 1; --n) {
      const VKCGRect page = source->pageRectForPage(n);
      // Stopping at n == 1 keeps the unsigned counter from reaching 0 and wrapping; a page that
      // ends above the visible part ends the search as well.
      if (inFullView(n, page) || n == 1 || page.y + page.height < v.y) break;
    }
  }
  currentPageNumber_ = found.value_or(best);
  currentPageDidChange(previous);
}

void DocumentNavigationController::currentPageDidChange(uint32_t previous) {
  if (currentPageNumber_ == previous) return;
  // With no scroll under way, the user moved the view and the thumbnail follows. During a scroll
  // to page 9 from page 2, pages 3 to 8 update the pop-up but leave the thumbnail alone, and
  // reaching 9 ends that state.
  if (!scrollingTo_) {
    owner_.thumbnails().selectPage(currentPageNumber_);
  } else if (*scrollingTo_ == currentPageNumber_) {
    scrollingTo_.reset();
  }
  pagePopUpSelection_ = currentPageNumber_ - 1;
  if (currentPageNumber_ - 1 < pagePopUpItems_.size()) {
    pagePopUpText_ = pagePopUpItems_[currentPageNumber_ - 1];
  }
  if (owner_.window()) owner_.window()->selectPagePopUpItem(pagePopUpSelection_);
}

// A failure is reported in an alert and not returned, so callers carry on with whatever layout the
// driver has.
void DocumentNavigationController::selectLayout(const std::string &name) {
  auto owner = owner_.document();
  std::shared_ptr<PreviewDriver> driver = owner ? owner->dsDocumentViewController() : nullptr;
  if (!driver) return;
  if (!driver->setLayout(name)) {
    showAlert(ui::AlertStyle::warning, "Error Setting the Layout",
              "There was an error attempting to set the current Layout!");
  }
}

// Settles the layout before the document's read goes on with closure. A layout stored for the file
// is used without asking; otherwise the user is prompted, and where the driver offers no names or
// no default, the read simply continues.
void DocumentNavigationController::promptToUpdateSelectedLayoutWithClosure(
    std::function<void()> closure) {
  if (!ardix::platform::MainQueue::isMainThread()) {
    // The reading thread waits until the main thread has taken the question
    // (not for the answer); a main loop that has gone answers at once.
    std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
    auto ask = [weak, closure] {
      if (auto controller = weak.lock())
        controller->navigation().promptToUpdateSelectedLayoutWithClosure(closure);
    };
    owner_.runOnMainSync(ask);
    return;
  }
  if (owner_.isWindowClosed()) return;
  auto owner = owner_.document();
  if (!owner) return;
  // The road goes on in the background once a layout is chosen, as part of
  // the document's read; a closed document drops it.
  std::weak_ptr<Document> weakDocument = owner;
  MainQueue *mainQueue = &owner_.queue();
  // Holds the document weakly while waiting, so a pending question doesn't keep a closed document
  // alive, and strongly while the continuation runs.
  std::function<void()> tracked = [weakDocument, closure, mainQueue] {
    auto open = weakDocument.lock();
    if (!open) return;
    open->runContinuation(closure);
    // The last reference goes on the main queue, with the window.
    if (!ardix::platform::MainQueue::isMainThread()) mainQueue->post([open] {});
  };
  auto proceed = [this, tracked] { owner_.background(tracked); };
  if (const auto layout = AppDelegate::shared().layoutForFile(owner->path())) {
    // The stored layout is cleared as it is used, so it serves one opening and a later one asks
    // again.
    AppDelegate::shared().setLayoutForFile(owner->path(), std::nullopt);
    selectLayout(*layout);
    proceed();
    return;
  }
  std::shared_ptr<PreviewDriver> driver = owner->dsDocumentViewController();
  const auto names = driver ? driver->layoutNames() : std::nullopt;
  const auto defaultName = driver ? driver->defaultLayoutName() : std::nullopt;
  if (!names || !defaultName) {
    // Nothing to choose from: the preview goes on with the current layout.
    proceed();
    return;
  }
  prompt_ = presentDropDownPrompt("Select the Layout to View:", *names, *defaultName, tracked);
  owner_.recordEvent("prompt_for_layout");
  if (!owner_.window()) return;
  std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
  owner_.window()->presentDropDownPrompt(
      prompt_->viewDidLoad(), [weak](std::optional<size_t> choice) {
        auto controller = weak.lock();
        if (!controller || controller->isWindowClosed() || !controller->navigation().prompt_)
          return;
        // Moving the prompt out leaves prompt_ null, so a second answer is turned away by the
        // check above and the closure can't be started twice from here.
        std::shared_ptr<DropDownPromptViewController> prompt =
            std::move(controller->navigation().prompt_);
        // Unanswered (no display): the road goes on with the current layout.
        prompt->didClickSelect(choice, [controller](std::function<void()> work) {
          controller->background(std::move(work));
        });
      });
}

std::shared_ptr<DropDownPromptViewController> DocumentNavigationController::presentDropDownPrompt(
    const std::string &title, const std::vector<std::string> &options,
    const std::string &selectedItem, std::function<void()> closure) {
  auto prompt = std::make_shared<DropDownPromptViewController>();
  prompt->titleString = title;
  prompt->optionsArray = options;
  prompt->selectedItem = selectedItem;
  // This shared_ptr points at this object but shares the owner's reference count, so the weak
  // handler expires together with the owner. The owner must itself be held by a shared_ptr, or
  // shared_from_this throws.
  prompt->selectionHandler = std::weak_ptr<SelectionHandler>(
      std::shared_ptr<SelectionHandler>(owner_.shared_from_this(), this));
  prompt->closure = std::move(closure);
  return prompt;
}

void DocumentNavigationController::handleSelection(const std::string &title) {
  selectLayout(title);
}
