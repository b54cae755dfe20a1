// The document window's page controls: the page pop-up and typed page
// numbers, the caption under every page, switching layouts, copying a page
// to the clipboard, opening a page image in another application, and the
// thumbnail strip's messages.

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/preferences/PreferencePanes.h"
#include "app/shell/URLSchemeManager.h"
#include "app/shell/URLUtilities.h"
#include "app/ui/UILog.h"
#include "app/values/DisplayUnits.h"
#include "app/values/MainQueue.h"
#include "platform/launch/DesktopLaunch.h"
#include "platform/text/Clipboard.h"
#include "views/DVPageViews.h"

namespace {

// This width holds only until updatePageCaptions measures the text; the height and the gap below
// the page's bottom edge stay as makePageCaptions sets them.
constexpr double kCaptionWidth = 200;
constexpr double kCaptionHeight = 18;
constexpr double kCaptionGap = 20;

// A signed decimal integer filling the whole text; none otherwise.
std::optional<int64_t> signedNumber(const std::string &text) {
  // strtoll skips leading blanks, so " 5" reads as 5, while "5 " and "5a" leave something behind
  // the number and are refused.
  if (text.empty()) return std::nullopt;
  // strtoll sets errno on overflow but never clears it, so an ERANGE left by an earlier call would
  // refuse a good number.
  errno = 0;
  char *end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE) return std::nullopt;
  return value;
}

// An unsigned decimal integer filling the whole text; none otherwise.
std::optional<uint64_t> unsignedNumber(const std::string &text) {
  // The digits are checked first because strtoull accepts blanks and signs: "-1" would wrap to the
  // largest value instead of failing.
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

// Rebuilds the whole list, so item n - 1 always stands for page n. The other page methods index
// pagePopUpItems_ by that rule.
void DocumentViewController::fillPagePopUp() {
  std::shared_ptr<PreviewDriver> source = driver();
  if (!source) return;
  auto owner = document();
  std::shared_ptr<PageFacade> facade = owner ? owner->pageFacade() : nullptr;
  pagePopUpItems_.clear();
  const uint32_t count = source->pageCount();
  for (uint32_t n = 1; n <= count; ++n) {
    // The facade counts pages from 0, the driver from 1. A page without facts still gets an item,
    // its plain number, so that no later item shifts.
    std::optional<PageFacts> facts = facade ? facade->page(n - 1) : std::nullopt;
    pagePopUpItems_.push_back(facts
                                  ? prefs::pageCaptionText(facts->pageNumber, facts->printedNumber)
                                  : std::to_string(n));
  }
  if (window_) window_->setPagePopUpItems(pagePopUpItems_);
  // The current page keeps its item.
  if (currentPageNumber_ >= 1 && currentPageNumber_ <= pagePopUpItems_.size()) {
    // The test for at least 1 above keeps this unsigned subtraction from wrapping while no page is
    // current.
    pagePopUpSelection_ = currentPageNumber_ - 1;
    pagePopUpText_ = pagePopUpItems_[currentPageNumber_ - 1];
    if (window_) window_->selectPagePopUpItem(pagePopUpSelection_);
  }
}

void DocumentViewController::makePageCaptions() {
  if (pageCaptions_) return;
  // Made once: a second call finds the (maybe empty) list.
  pageCaptions_.emplace();
  std::shared_ptr<PreviewDriver> source = driver();
  auto owner = document();
  std::shared_ptr<PageFacade> facade = owner ? owner->pageFacade() : nullptr;
  if (!source || !facade || !source->spreadPagesView()) return;
  const uint32_t count = facade->pageCount();
  for (uint32_t n = 1; n <= count; ++n) {
    // Centred under the page: for a page at x 0, y 0, 600 wide and 800 high, the caption starts at
    // x (600 - 200) / 2 = 200 and y 800 + 20 = 820.
    const VKCGRect page = source->pageRectForPage(n);
    const VKCGRect frame{page.x + (page.width - kCaptionWidth) / 2,
                         page.y + page.height + kCaptionGap, kCaptionWidth, kCaptionHeight};
    RoundedTextField caption(frame);
    caption.alignment = 2;
    pageCaptions_->push_back(std::move(caption));
  }
  // The captions have neither text nor final width yet; this call gives them both and shows them.
  updatePageCaptions();
}

// Writes each page's size in the document's display unit into its caption and fits the caption to
// that text. It can run again at any time after makePageCaptions; before that it does nothing.
void DocumentViewController::updatePageCaptions() {
  std::shared_ptr<PreviewDriver> source = driver();
  auto owner = document();
  std::shared_ptr<PageFacade> facade = owner ? owner->pageFacade() : nullptr;
  if (!source || !facade || !pageCaptions_) return;
  const uint32_t unit = owner->displayUnits();
  // The caption list may be shorter than the document, even empty, so the smaller count bounds the
  // index below.
  const uint32_t count =
      std::min<uint32_t>(facade->pageCount(), static_cast<uint32_t>(pageCaptions_->size()));
  for (uint32_t n = 1; n <= count; ++n) {
    const VKCGRect page = source->pageRectForPage(n);
    RoundedTextField &caption = (*pageCaptions_)[n - 1];
    caption.setText(DisplayUnitsValues::formatDimensions(3, unit, page.width, page.height));
    // Without a window to measure the text, 6 units a character stand in: 10 characters give 60 +
    // 20 = 80.
    const double width =
        (window_ ? window_->captionTextWidth(caption.text()) : 6.0 * caption.text().size()) + 20;
    VKCGRect frame = caption.frame();
    frame.width = width;
    // The width has changed, so x is worked out anew to keep the caption centred; y and height
    // stay. A width of 100 under a page at x 100, 600 wide, gives x 100 + 250 = 350.
    frame.x = page.x + (page.width - width) / 2;
    caption.setFrame(frame);
  }
  showCaptions();
}

void DocumentViewController::showCaptions() {
  if (!window_ || !pageCaptions_) return;
  std::vector<ui::CaptionView> views;
  views.reserve(pageCaptions_->size());
  for (const RoundedTextField &caption : *pageCaptions_) views.push_back(caption.view());
  window_->setPageCaptions(views);
}

// Settles what the box shows after typing: the text becomes the item of a valid page, or the
// current page number when it is no number. It does not scroll.
void DocumentViewController::pagePopUpEditingEnded(const std::string &text) {
  pagePopUpText_ = text;
  const std::optional<int64_t> number = signedNumber(text);
  if (!number) {
    pagePopUpText_ = std::to_string(currentPageNumber_);
    if (window_) window_->setPagePopUpText(pagePopUpText_);
    return;
  }
  int64_t page = *number;
  // A sign makes the number a step from the current page: on page 5, "+3" gives 8 and "-2" gives
  // 3. The first character exists, since signedNumber refuses empty text.
  if (text[0] == '+' || text[0] == '-') {
    // The step is limited before the addition so that the sum cannot overflow. The limit is far
    // above any 32-bit page number, so the result after the final clamp is the same.
    page = static_cast<int64_t>(currentPageNumber_) +
           std::clamp<int64_t>(*number, -(int64_t{1} << 40), int64_t{1} << 40);
  }
  // Clamped once into 1 ... the number of items (1 for an empty box).
  const int64_t last = std::max<int64_t>(1, static_cast<int64_t>(pagePopUpItems_.size()));
  page = std::clamp<int64_t>(page, 1, last);
  pagePopUpSelection_ = static_cast<size_t>(page - 1);
  // With no items the page is still 1, but there is no item text to take.
  if (static_cast<size_t>(page - 1) < pagePopUpItems_.size()) {
    pagePopUpText_ = pagePopUpItems_[static_cast<size_t>(page - 1)];
  }
  if (window_) window_->selectPagePopUpItem(pagePopUpSelection_);
}

// Goes to a page chosen as an item or typed as text. A typed number above the page count means the
// last page: with 12 pages, "40" scrolls to page 12.
void DocumentViewController::didSelectPage(std::optional<size_t> item, const std::string &text) {
  std::shared_ptr<PreviewDriver> source = driver();
  if (!source) return;
  int64_t page = 0;
  auto restore = [this] {
    pagePopUpSelection_ = currentPageNumber_ - 1;
    if (currentPageNumber_ - 1 < pagePopUpItems_.size()) {
      pagePopUpText_ = pagePopUpItems_[currentPageNumber_ - 1];
    }
    if (window_) window_->selectPagePopUpItem(pagePopUpSelection_);
  };
  if (item) {
    page = static_cast<int64_t>(*item) + 1;
  } else {
    const std::optional<uint64_t> number = unsignedNumber(text);
    const uint32_t count = source->pageCount();
    // The test for no pages also protects the count - 1 below from wrapping.
    if (!number || *number <= count || count == 0) {
      restore();
      return;
    }
    page = count;
    pagePopUpSelection_ = count - 1;
    if (window_) window_->selectPagePopUpItem(pagePopUpSelection_);
  }
  pagePopUpSelection_ = static_cast<size_t>(page - 1);
  // trackCurrentPage starts its search at the strip's selected page, so the selection moves before
  // the scroll begins.
  if (thumbnailPreviewController_) thumbnailPreviewController_->selectPage(page);
  scrollToPage(page, true, false);
}

// Switches the layout by closing the document and opening the same path again with the layout's
// name in the command. Choosing the layout already shown changes nothing.
void DocumentViewController::didSelectLayout(const std::string &title) {
  auto owner = document();
  std::shared_ptr<PreviewDriver> source = driver();
  if (!owner || !source) return;
  const std::optional<std::string> current = source->layoutName();
  if (!current || owner->path().empty()) return;
  if (title == *current) return;
  const std::optional<std::string> url = settingQueryItems(
      URLSchemeManager::commandURL("open"),
      {URLQueryItem{"filepath", owner->path()}, URLQueryItem{"layoutName", title}});
  // The command is built before anything closes, so a failure here leaves the document open.
  if (!url) return;
  ui::log("layoutSwitch", {{"layout", title}, {"url", *url}});
  closeDocument();
  // The own "open" command reopens the file with that layout.
  const std::string command = *url;
  // The posted work holds only its own copy of the command, so it does not need this controller to
  // be alive when it runs.
  queue().post(
      [command] { URLSchemeManager::processURL(command, URLSchemeManager::Origin::application); });
}

void DocumentViewController::copyPreviewToPasteboard(int64_t page) {
  auto owner = document();
  if (!owner) return;
  const std::optional<std::string> file = owner->pasteboardFileURL(page, false);
  if (!file) return;
  ardix::platform::Clipboard &clipboard = ardix::platform::Clipboard::general();
  // Cleared only once there is a file to offer; without one the clipboard keeps its former
  // contents.
  clipboard.clearContents();
  const std::string uri = ardix::platform::FileURIForPath(*file);
  // Each line of a text/uri-list ends with a carriage return and a line feed, the last one too.
  const std::string uriList = uri + "\r\n";
  // GNOME's file format names the operation on its first line and the files after it, with no line
  // end at the close.
  const std::string copied = "copy\n" + uri;
  // Both formats must be accepted to count as success; when the first is refused the second is not
  // tried.
  const bool written =
      clipboard.setData("text/uri-list", std::vector<uint8_t>(uriList.begin(), uriList.end())) &&
      clipboard.setData("x-special/gnome-copied-files",
                        std::vector<uint8_t>(copied.begin(), copied.end()));
  ui::log("clipboard", {{"uri", uri}, {"written", written}});
  if (written) {
    postNotice("Preview was Copied to the Clipboard.");
    recordEvent("copy_to_pasteboard");
  } else {
    postNotice("Oops, something went wrong! Could not copy the Preview!");
    recordEvent("copy_to_pasteboard_fail");
  }
}

void DocumentViewController::shareDocumentView(int64_t page) {
  if (!progressViewControllers_.empty()) return;
  auto owner = document();
  if (!owner) return;
  // Page numbers below 1 fall back to the first page.
  const std::optional<std::string> file = owner->pasteboardFileURL(page >= 1 ? page : 1, true);
  if (!file) return;
  const std::string path = *file;
  // The answer may come after this window has closed, so the callback holds the path by value and
  // nothing of the controller.
  ui::current().chooseApplication("image/png", [path](std::optional<std::string> chosen) {
    if (!chosen) return;
    const std::optional<std::string> entry = ardix::platform::DesktopEntryPathForID(*chosen);
    if (!entry) return;
    const ardix::platform::LaunchOutcome outcome =
        ardix::platform::LaunchDesktopEntry(*entry, {path});
    ui::log("openPageImage",
            {{"application", *chosen}, {"path", path}, {"launched", outcome.launched}});
  });
}

// The thumbnail strip.

void DocumentViewController::setUpThumbnails() {
  auto owner = document();
  if (!owner) return;
  ThumbnailServices services;
  services.queue = services_.queue;
  services.runInBackground = services_.runInBackground;
  services.analytics = services_.analytics;
  thumbnailPreviewController_ = std::make_shared<ThumbnailPreviewController>(
      owner, window_ ? window_->thumbnailStrip() : nullptr, services);
  // The strip asks for its items from here on.
  thumbnailPreviewController_->reloadData();
  ui::log("thumbnails",
          {{"count", static_cast<int64_t>(thumbnailPreviewController_->numberOfItems())}});
}

void DocumentViewController::thumbnailBound(size_t item) {
  if (thumbnailPreviewController_) thumbnailPreviewController_->itemForIndex(item);
}

void DocumentViewController::thumbnailSelected(size_t item) {
  if (thumbnailPreviewController_) thumbnailPreviewController_->didSelectItem(item);
}

void DocumentViewController::thumbnailActivated(size_t item) {
  // Strip items count from 0 and pages from 1, so item 4 scrolls to page 5.
  scrollToPage(static_cast<int64_t>(item) + 1, true, false);
}

// Copy and share act on the page of the clicked item; export opens the sheet without passing a
// page on. Other action names are ignored.
void DocumentViewController::thumbnailMenuChosen(size_t item, const std::string &action) {
  const int64_t page = static_cast<int64_t>(item) + 1;
  if (action == "export") {
    showExportSheet();
  } else if (action == "copy") {
    writeThumbnailToPasteboard(page);
  } else if (action == "share") {
    shareDocumentView(page);
  }
}

std::optional<std::string> DocumentViewController::thumbnailDragFile(size_t item) {
  if (!thumbnailPreviewController_) return std::nullopt;
  return thumbnailPreviewController_->pasteboardWriterForItem(item);
}
