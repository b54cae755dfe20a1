// The page previews of the document facade: one page of the page views as
// PDF data or as an image, and the images of all pages.
//
// The list of all pages keeps one slot per page, empty where a page gives
// no image, so that an entry's index stays its page number less one (a
// skipped page would move every later image onto the wrong page). A list
// made before the page views existed is made again once they do; kept as
// it was, it would stay empty for the life of the document. An image is
// drawn from the page views at one pixel per point rather than decoded from
// the page's PDF data: the same picture without rendering a PDF back.

#include "bridge/facade/DSDocumentPagePreviews.h"

#include "bridge/facade/DSDocumentObject.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "platform/dispatch/MainQueue.h"
#include "views/VKViewBuilder.h"

DVDocumentView *DSDocumentPagePreviews::pageView() const {
  if (document_.vkDocumentDataRecPtr() == nullptr || !pageViewSource_) return nullptr;
  return pageViewSource_();
}

VKCGRect DSDocumentPagePreviews::pageRectForPage(uint32_t pageNumber) const {
  VKCGRect rect{};
  vkReader::VKDocument *document = document_.vkDocumentPtr();
  if (document != nullptr && document->dataRec != nullptr)
    VKPageRectForPage(document, document->dataRec->spreads, pageNumber, &rect);
  return rect;
}

std::vector<uint8_t> DSDocumentPagePreviews::pdfDataForPage(uint32_t pageNumber) {
  VKRef<DSDocumentObject> keep = VKRef<DSDocumentObject>::retain(&document_);
  std::vector<uint8_t> data;
  // Drawing fills the views' caches, which the window draws from on the main thread.
  ardix::platform::MainQueue::runSync([&] {
    const VKCGRect rect = pageRectForPage(pageNumber);
    if (DVDocumentView *view = pageView()) data = view->dataWithPDFInsideRect(rect);
  });
  return data;
}

std::optional<ardix::platform::BitmapImage> DSDocumentPagePreviews::imagePreviewForPage(
    uint32_t pageNumber) {
  VKRef<DSDocumentObject> keep = VKRef<DSDocumentObject>::retain(&document_);
  std::optional<ardix::platform::BitmapImage> image;
  // Drawing fills the views' caches, which the window draws from on the main thread.
  ardix::platform::MainQueue::runSync([&] {
    const VKCGRect rect = pageRectForPage(pageNumber);
    if (DVDocumentView *view = pageView()) image = view->cacheDisplayInRect(rect, 1.0);
  });
  return image;
}

const std::vector<std::optional<ardix::platform::BitmapImage>>
    &DSDocumentPagePreviews::pagePreviews() {
  const bool hasView = pageView() != nullptr;
  if (pagePreviewsBuilt_ && (pagePreviewsHadView_ || !hasView)) return pagePreviews_;
  pagePreviews_.clear();
  const int32_t count = document_.pageCount();
  for (int32_t page = 1; page <= count && document_.vkDocumentDataRecPtr() != nullptr; ++page)
    pagePreviews_.push_back(hasView ? imagePreviewForPage(static_cast<uint32_t>(page))
                                    : std::nullopt);
  pagePreviewsBuilt_ = true;
  pagePreviewsHadView_ = hasView;
  return pagePreviews_;
}
