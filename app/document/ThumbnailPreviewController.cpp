#include "app/document/ThumbnailPreviewController.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/document/PreviewDriver.h"
#include "app/preferences/PreferencePanes.h"
#include "app/ui/DocumentWindow.h"
#include "app/values/AppAnalytics.h"
#include "app/values/DefaultsKey.h"
#include "app/values/MainQueue.h"
#include "app/values/UserDefaults.h"

namespace {

using ardix::platform::BitmapImage;

// The picture of a page without a preview: light grey with a darker frame.
BitmapImage unavailableImage() {
  BitmapImage image;
  constexpr int32_t width = 110;
  constexpr int32_t height = 140;
  if (!ardix::platform::AllocateImage(&image, width, height)) return image;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t *row = image.row(y);
    for (int32_t x = 0; x < width; ++x) {
      const bool frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
      row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = frame ? 150 : 225;
      row[x * 4 + 3] = 255;
    }
  }
  return image;
}

void runInBackground(const ThumbnailServices &services, std::function<void()> work) {
  if (services.runInBackground) {
    services.runInBackground(std::move(work));
  } else {
    std::thread(std::move(work)).detach();
  }
}

}  // namespace

// Items.

std::shared_ptr<ThumbnailPreviewItem> ThumbnailPreviewItem::create(ThumbnailServices services,
                                                                   ui::ThumbnailStripView *strip,
                                                                   size_t index) {
  return std::shared_ptr<ThumbnailPreviewItem>(
      new ThumbnailPreviewItem(std::move(services), strip, index));
}

ThumbnailPreviewItem::ThumbnailPreviewItem(ThumbnailServices services,
                                           ui::ThumbnailStripView *strip, size_t index)
    : services_(std::move(services)), strip_(strip), index_(index) {}

ThumbnailPreviewItem::~ThumbnailPreviewItem() = default;

MainQueue &ThumbnailPreviewItem::queue() const {
  return services_.queue != nullptr ? *services_.queue : MainQueue::shared();
}

void ThumbnailPreviewItem::configure(int64_t page, const std::shared_ptr<Document> &document) {
  firedCount_ = 0;
  pageNumber_ = page;
  document_ = document;
  std::string number = std::to_string(page);
  if (document && page >= 1 && page - 1 <= static_cast<int64_t>(UINT32_MAX)) {
    if (std::shared_ptr<PageFacade> facade = document->pageFacade()) {
      if (const auto facts = facade->page(static_cast<uint32_t>(page - 1))) {
        if (facts->printedNumber) number = *facts->printedNumber;
      }
    }
  }
  caption_ = "Page " + number;
  if (strip_ != nullptr) strip_->setItemCaption(index_, caption_);
  loadPreviewImage();
  // A new timer replaces the old one.
  timer_ = ++nextTimer_;
  scheduleCheck(*timer_);
}

void ThumbnailPreviewItem::scheduleCheck(uint64_t timer) {
  std::weak_ptr<ThumbnailPreviewItem> weak = weak_from_this();
  queue().postAfter(kStatusCheckInterval, [weak, timer] {
    auto item = weak.lock();
    if (!item || item->timer_ != timer) return;
    item->checkPreviewStatus();
    if (item->timer_ == timer) item->scheduleCheck(timer);
  });
}

std::optional<double> ThumbnailPreviewItem::pagePreviewLastUpdated() const {
  auto document = document_.lock();
  if (!document || !pageNumber_ || *pageNumber_ < 1 ||
      *pageNumber_ - 1 > static_cast<int64_t>(UINT32_MAX)) {
    return std::nullopt;
  }
  std::shared_ptr<PageFacade> facade = document->pageFacade();
  if (!facade) return std::nullopt;
  const auto facts = facade->page(static_cast<uint32_t>(*pageNumber_ - 1));
  return facts ? facts->previewLastUpdated : std::nullopt;
}

void ThumbnailPreviewItem::loadPreviewImage() {
  // The time stamp is read here, on the main thread, where the facade
  // lives; the image is drawn on a worker (the driver hops to the main
  // thread for the drawing itself).
  previewLastUpdated_ = pagePreviewLastUpdated();
  auto document = document_.lock();
  std::shared_ptr<PreviewDriver> driver = document ? document->dsDocumentViewController() : nullptr;
  if (!driver || !pageNumber_ || *pageNumber_ < 0 ||
      *pageNumber_ > static_cast<int64_t>(UINT32_MAX)) {
    return;
  }
  const uint32_t page = static_cast<uint32_t>(*pageNumber_);
  std::weak_ptr<ThumbnailPreviewItem> weak = weak_from_this();
  MainQueue *main = &queue();
  // The page is drawn at the cell's size (twice it, for dense screens), not
  // at one pixel per point: a cell shows no more, and a large page drawn
  // whole for every cell of the strip costs memory and drawing time on the
  // main thread for nothing.
  const double side = imageSide_;
  runInBackground(services_, [weak, driver, page, main, side] {
    std::optional<BitmapImage> image =
        side > 0 ? driver->thumbnailForPage(page, side) : driver->imagePreviewForPage(page);
    main->post([weak, image = std::move(image)] {
      if (auto item = weak.lock()) item->showImage(image);
    });
  });
}

void ThumbnailPreviewItem::showImage(const std::optional<BitmapImage> &image) {
  ++imageCount_;
  if (strip_ == nullptr) return;
  const BitmapImage shown = image && image->width > 0 ? *image : unavailableImage();
  strip_->setItemImage(index_, std::make_shared<const std::vector<uint8_t>>(shown.pixels),
                       shown.width, shown.height);
}

// The check runs on the main thread, where the timer fires and the facade
// lives, rather than on a serial queue the main thread would wait for: one
// check at a time either way, and a reload it starts never waits for a
// blocked main thread.
void ThumbnailPreviewItem::checkPreviewStatus() {
  ++firedCount_;
  if (firedCount_ >= 2) stopTimer();
  const std::optional<double> current = pagePreviewLastUpdated();
  if (!current || !previewLastUpdated_) return;
  // The page was drawn again after the image was taken.
  if (*current > *previewLastUpdated_) loadPreviewImage();
}

void ThumbnailPreviewItem::activate() {
  auto document = document_.lock();
  if (!document || !pageNumber_) return;
  if (auto controller = document->documentViewController()) {
    controller->navigation().scrollToPage(*pageNumber_, true, false);
  }
}

const std::vector<ThumbnailPreviewItem::MenuEntry> &ThumbnailPreviewItem::contextualMenu() {
  if (!contextualMenu_) {
    // The desktop has no sharing picker: the third entry hands the page's
    // image to an application the user picks, which is what sharing a page
    // comes to there.
    const int64_t tag = pageNumber_.value_or(0);
    contextualMenu_ = std::vector<MenuEntry>{{"Export as…", "export", tag},
                                             {"Copy Preview", "copy", tag},
                                             {"Open Page Image With…", "share", tag}};
  }
  return *contextualMenu_;
}

// The strip.

ThumbnailPreviewController::ItemLayout ThumbnailPreviewController::layoutFor(double width,
                                                                             double height) {
  const double w = std::max(width, 100.0);
  const double h = std::max(height - 10, 100.0);
  ItemLayout layout;
  if (w > h) {
    layout.horizontal = true;
    layout.height = h;
    layout.width = std::round(11.0 / 14.0 * h);
  } else {
    layout.horizontal = false;
    layout.width = w;
    layout.height = std::round(14.0 / 11.0 * w);
  }
  return layout;
}

// The strip's controller belongs to the window's thumbnails controller
// (DocumentThumbnailsController), through which page selection reaches it,
// so the document keeps no pointer back to it.
ThumbnailPreviewController::ThumbnailPreviewController(const std::shared_ptr<Document> &document,
                                                       ui::ThumbnailStripView *strip,
                                                       ThumbnailServices services)
    : document_(document), strip_(strip), services_(std::move(services)) {
  updateItemSize();
}

void ThumbnailPreviewController::reloadData() {
  if (strip_ != nullptr) strip_->reload(numberOfItems());
}

size_t ThumbnailPreviewController::numberOfItems() const {
  auto document = document_.lock();
  std::shared_ptr<PreviewDriver> driver = document ? document->dsDocumentViewController() : nullptr;
  return driver ? driver->pageCount() : 0;
}

void ThumbnailPreviewController::updateItemSize() {
  if (strip_ == nullptr) return;
  layout_ = layoutFor(strip_->clipWidth(), strip_->clipHeight());
  strip_->setLayout(layout_.horizontal, layout_.width, layout_.height);
}

std::shared_ptr<ThumbnailPreviewItem> ThumbnailPreviewController::itemForIndex(size_t index) {
  auto document = document_.lock();
  if (!document || index >= numberOfItems()) return nullptr;
  std::shared_ptr<ThumbnailPreviewItem> &item = items_[index];
  if (!item) item = ThumbnailPreviewItem::create(services_, strip_, index);
  item->setImageSide(2 * std::max(layout_.width, layout_.height));
  item->configure(static_cast<int64_t>(index) + 1, document);
  item->setSelected(selected_ == index);
  return item;
}

std::shared_ptr<ThumbnailPreviewItem> ThumbnailPreviewController::item(size_t index) const {
  const auto found = items_.find(index);
  return found != items_.end() ? found->second : nullptr;
}

double ThumbnailPreviewController::scrollDuration() const {
  return ::scrollDuration(UserDefaults::standard().stringForKey("documentViewScrollSpeed"));
}

void ThumbnailPreviewController::select(std::optional<size_t> index, double duration) {
  if (selected_) {
    if (auto found = items_.find(*selected_); found != items_.end())
      found->second->setSelected(false);
  }
  selected_ = index;
  if (index) {
    if (auto found = items_.find(*index); found != items_.end()) found->second->setSelected(true);
  }
  ++selectionChanges_;
  if (strip_ != nullptr) strip_->selectItem(index, duration);
}

void ThumbnailPreviewController::didSelectItem(size_t index) {
  if (index >= numberOfItems()) return;
  select(index, scrollDuration());
}

void ThumbnailPreviewController::selectPage(int64_t page) {
  if (page < 1) return;
  const size_t index = static_cast<size_t>(page - 1);
  if (selected_ == index) return;
  select(index, scrollDuration());
}

std::optional<std::string> ThumbnailPreviewController::pasteboardWriterForItem(size_t index) {
  auto document = document_.lock();
  if (!document) return std::nullopt;
  AppAnalytics &analytics =
      services_.analytics != nullptr ? *services_.analytics : AppAnalytics::shared();
  analytics.recordEvent("drag_to_filesystem", {});
  return document->pageFileForPasteboard(static_cast<int64_t>(index) + 1, false);
}
