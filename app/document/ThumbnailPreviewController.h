#pragma once

// The strip of page thumbnails beside a document window's pages. The
// controller sizes the items to the strip's shape (11:14), keeps the
// selected thumbnail in step with the page shown, makes one item per page
// when the strip shows it, and hands a page's PDF file to a drag out of the
// strip. An item shows "Page <printed number>" and the page's image, drawn
// on a worker and shown on the main loop; 5 and 10 seconds after it was
// configured it checks whether the page's preview changed meanwhile and
// then draws it again. Page numbers count from 1; item i shows page i + 1.
// Main thread, except the image's drawing.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/imageio/BitmapImage.h"

class Document;
class MainQueue;
class AppAnalytics;

namespace ui {
class ThumbnailStripView;
}

// What the strip asks of its surroundings; tests replace parts.
struct ThumbnailServices {
  MainQueue *queue = nullptr;  // the shared main queue when null
  // Runs work off the main thread (a thread of its own when null).
  std::function<void(std::function<void()>)> runInBackground;
  AppAnalytics *analytics = nullptr;  // the shared analytics when null
};

class ThumbnailPreviewItem : public std::enable_shared_from_this<ThumbnailPreviewItem> {
 public:
  // Seconds between the status checks; each configuration gets two.
  static constexpr double kStatusCheckInterval = 5.0;

  struct MenuEntry {
    std::string title;
    std::string action;  // "export", "copy", "share"
    int64_t tag = 0;     // the page number
  };

  static std::shared_ptr<ThumbnailPreviewItem> create(ThumbnailServices services,
                                                      ui::ThumbnailStripView *strip, size_t index);
  ~ThumbnailPreviewItem();

  // The longest side of the item's image in pixels (twice the item's, for
  // dense screens); 0 draws the page at one pixel per point.
  void setImageSide(double side) { imageSide_ = side; }
  // Shows page `page` of the document: the caption, the image (loaded on a
  // worker) and a new pair of status checks.
  void configure(int64_t page, const std::shared_ptr<Document> &document);
  void loadPreviewImage();
  // The page's current preview time stamp.
  std::optional<double> pagePreviewLastUpdated() const;
  // One status check (the timer's).
  void checkPreviewStatus();
  // The item left the screen: the checks stop.
  void viewWillDisappear() { stopTimer(); }
  void setSelected(bool selected) { selected_ = selected; }
  bool isSelected() const { return selected_; }
  // A click or Return: the document's pages scroll to the item's page.
  void activate();
  // Built once, with the page number of that moment as every entry's tag.
  const std::vector<MenuEntry> &contextualMenu();

  std::optional<int64_t> pageNumber() const { return pageNumber_; }
  const std::string &caption() const { return caption_; }
  int64_t firedCount() const { return firedCount_; }
  bool timerRunning() const { return timer_.has_value(); }
  std::optional<double> previewLastUpdated() const { return previewLastUpdated_; }
  // How often an image was shown.
  int imageCount() const { return imageCount_; }

 private:
  ThumbnailPreviewItem(ThumbnailServices services, ui::ThumbnailStripView *strip, size_t index);
  MainQueue &queue() const;
  void scheduleCheck(uint64_t timer);
  void stopTimer() { timer_.reset(); }
  void showImage(const std::optional<ardix::platform::BitmapImage> &image);

  ThumbnailServices services_;
  ui::ThumbnailStripView *strip_;
  size_t index_;
  std::optional<int64_t> pageNumber_;
  std::weak_ptr<Document> document_;
  std::optional<double> previewLastUpdated_;
  std::optional<uint64_t> timer_;  // the running timer's number
  uint64_t nextTimer_ = 0;
  int64_t firedCount_ = 0;
  std::optional<std::vector<MenuEntry>> contextualMenu_;
  std::string caption_;
  bool selected_ = false;
  int imageCount_ = 0;
  double imageSide_ = 0;
};

class ThumbnailPreviewController {
 public:
  struct ItemLayout {
    bool horizontal = false;
    double width = 0;
    double height = 0;
  };
  // The strip's layout for a clip view of width x height points.
  static ItemLayout layoutFor(double width, double height);

  // The strip of the document's window (may be null: nothing shown). The
  // document keeps no reference back: the window's thumbnails controller
  // owns this one and is where the document view reaches it (selectPage),
  // so that nothing of a closed window stays reachable from its document.
  // The strip reports its size changes there too (thumbnailStripResized).
  ThumbnailPreviewController(const std::shared_ptr<Document> &document,
                             ui::ThumbnailStripView *strip, ThumbnailServices services = {});

  // Shows one item per page (the strip makes each item when it shows).
  void reloadData();
  // The driver's page count; 0 without one.
  size_t numberOfItems() const;
  // Lays the items out for the strip's current size.
  void updateItemSize();
  const ItemLayout &layout() const { return layout_; }
  // The item of index, made and configured when it first shows.
  std::shared_ptr<ThumbnailPreviewItem> itemForIndex(size_t index);
  // The item of index once it has shown; none before.
  std::shared_ptr<ThumbnailPreviewItem> item(size_t index) const;
  // The user selected an item: the strip scrolls it to the middle.
  void didSelectItem(size_t index);
  // Selects page n's thumbnail unless it is selected already.
  void selectPage(int64_t page);
  std::optional<size_t> selectedItem() const { return selected_; }
  // The drag of an item out of the strip: the page's PDF file, after the
  // usage event "drag_to_filesystem".
  std::optional<std::string> pasteboardWriterForItem(size_t index);
  // How often the selection was changed on the strip.
  int selectionChanges() const { return selectionChanges_; }

 private:
  void select(std::optional<size_t> index, double duration);
  double scrollDuration() const;

  std::weak_ptr<Document> document_;
  ui::ThumbnailStripView *strip_;
  ThumbnailServices services_;
  ItemLayout layout_;
  std::optional<size_t> selected_;
  std::map<size_t, std::shared_ptr<ThumbnailPreviewItem>> items_;
  int selectionChanges_ = 0;
};
