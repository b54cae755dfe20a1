#pragma once

// The page previews of a document facade, cut out of the page views a
// preview built (its spreads view, which the source set below names). Page
// numbers count from 1 over all spreads. Part of its document facade,
// which it reaches for the engine document and the page count.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/foundation/geometry/VKCGRect.h"
#include "platform/imageio/BitmapImage.h"

class DSDocumentObject;
class DVDocumentView;

class DSDocumentPagePreviews {
 public:
  explicit DSDocumentPagePreviews(DSDocumentObject &document) : document_(document) {}
  DSDocumentPagePreviews(const DSDocumentPagePreviews &) = delete;
  DSDocumentPagePreviews &operator=(const DSDocumentPagePreviews &) = delete;

  DVDocumentView *pageView() const;
  // Who names the spreads view; asked on the main thread.
  void setPageViewSource(std::function<DVDocumentView *()> source) {
    pageViewSource_ = std::move(source);
  }
  // Page n's rectangle in pageView; the builder's default rectangle when
  // there is no page n.
  VKCGRect pageRectForPage(uint32_t pageNumber) const;
  // A one-page PDF of that rectangle, vectors kept; empty without a view.
  std::vector<uint8_t> pdfDataForPage(uint32_t pageNumber);
  // That rectangle as an image at one pixel per point; absent without a
  // view.
  std::optional<ardix::platform::BitmapImage> imagePreviewForPage(uint32_t pageNumber);
  // One entry per page, in page order: its image, or none where the page
  // gives no image. Built on the first call and kept; built again when the
  // list was made before the page views existed.
  const std::vector<std::optional<ardix::platform::BitmapImage>> &pagePreviews();

 private:
  DSDocumentObject &document_;
  std::function<DVDocumentView *()> pageViewSource_;
  std::vector<std::optional<ardix::platform::BitmapImage>> pagePreviews_;
  bool pagePreviewsBuilt_ = false;
  bool pagePreviewsHadView_ = false;
};
