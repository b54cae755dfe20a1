// What the document window asks the preview driver once a preview has
// finished: counts, page rectangles, page PDF data and images, a
// print job, the version, the errors and the page views.

#include <cmath>
#include <filesystem>

#include "bridge/facade/DSDocumentHelper.h"
#include "bridge/facade/DSDocumentViewController.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "platform/canvas/Canvas.h"
#include "platform/dispatch/MainQueue.h"
#include "views/VKViewBuilder.h"

namespace {

uint32_t unsignedCount(int32_t count) { return count > 0 ? static_cast<uint32_t>(count) : 0; }

}  // namespace

vkReader::VKDocument *DSDocumentViewController::readDocumentForQueries() const {
  vkReader::VKDocument *document = vkDocument();
  if (document == nullptr || document->dataRec == nullptr || !document->dataLiveness()->load())
    return nullptr;
  return document;
}

uint32_t DSDocumentViewController::pageCount() const {
  const vkReader::VKDocument *document = readDocumentForQueries();
  return document != nullptr ? unsignedCount(document->dataRec->pageCount) : 0;
}

uint32_t DSDocumentViewController::spreadCount() const {
  const vkReader::VKDocument *document = readDocumentForQueries();
  return document != nullptr ? unsignedCount(document->dataRec->spreadCount) : 0;
}

uint32_t DSDocumentViewController::masterSpreadCount() const {
  const vkReader::VKDocument *document = readDocumentForQueries();
  return document != nullptr ? unsignedCount(document->dataRec->masterSpreadCount) : 0;
}

VKCGRect DSDocumentViewController::pageRectForPage(uint32_t pageNumber) const {
  VKCGRect rect{};
  if (vkReader::VKDocument *document = readDocumentForQueries())
    VKPageRectForPage(document, document->dataRec->spreads, pageNumber, &rect);
  return rect;
}

VKCGRect DSDocumentViewController::pageViewForPage(uint32_t pageNumber) const {
  VKCGRect rect{};
  if (vkReader::VKDocument *document = readDocumentForQueries())
    VKPageViewForPage(document, document->dataRec->spreads, pageNumber, &rect, false);
  return rect;
}

// The two drawing queries below take no reference of their own: they are
// called from several workers at once (a window's thumbnails), and the
// controller's count is not atomic. The caller's reference keeps the
// controller for the call, which waits for the main thread's drawing.
std::vector<uint8_t> DSDocumentViewController::pdfDataForPage(uint32_t pageNumber) {
  std::vector<uint8_t> data;
  // Drawing fills the views' caches, which the window draws from on the main thread.
  ardix::platform::MainQueue::runSync([&] {
    const VKCGRect rect = pageRectForPage(pageNumber);
    if (VKRef<DVDocumentView> view = spreadPagesView()) data = view->dataWithPDFInsideRect(rect);
  });
  return data;
}

std::optional<ardix::platform::BitmapImage> DSDocumentViewController::imagePreviewForPage(
    uint32_t pageNumber) {
  return imagePreviewForPage(pageNumber, 1.0);
}

std::optional<ardix::platform::BitmapImage> DSDocumentViewController::imagePreviewForPage(
    uint32_t pageNumber, double scale) {
  std::optional<ardix::platform::BitmapImage> image;
  if (!(scale > 0) || !std::isfinite(scale)) return image;
  // Drawing fills the views' caches, which the window draws from on the main thread.
  ardix::platform::MainQueue::runSync([&] {
    const VKCGRect rect = pageRectForPage(pageNumber);
    if (VKRef<DVDocumentView> view = spreadPagesView())
      image = view->cacheDisplayInRect(rect, scale);
  });
  return image;
}

std::optional<DSPrintOperation> DSDocumentViewController::printOperation() {
  vkReader::VKDocument *document = readDocumentForQueries();
  if (document == nullptr) return std::nullopt;
  const double pageWidth = document->dataRec->documentPreference.PageWidth;
  const double pageHeight = document->dataRec->documentPreference.PageHeight;
  DSPrintOperation operation;
  const std::string path = documentPath();
  operation.title =
      path.empty() ? std::string("Untitled") : std::filesystem::path(path).stem().string();
  operation.pageCount = static_cast<int32_t>(pageCount());
  VKRef<DSDocumentViewController> keep = VKRef<DSDocumentViewController>::retain(this);
  // Each sheet is its page's size; the document's page size where a page
  // has none.
  operation.pageSize = [keep, pageWidth, pageHeight](int32_t page) {
    const VKCGRect rect = keep->pageRectForPage(static_cast<uint32_t>(page) + 1);
    if (rect.width > 0 && rect.height > 0) return std::pair{rect.width, rect.height};
    return std::pair{pageWidth, pageHeight};
  };
  operation.drawPage = [keep](ardix::platform::Canvas &canvas, int32_t page) {
    // The printer draws the views the window draws, on the main thread.
    ardix::platform::MainQueue::runSync([&] {
      VKRef<DVDocumentView> view = keep->spreadPagesView();
      const VKCGRect rect = keep->pageRectForPage(static_cast<uint32_t>(page) + 1);
      if (!view || !(rect.width > 0) || !(rect.height > 0)) return;
      canvas.saveState();
      canvas.clipToRect({0, 0, rect.width, rect.height});
      canvas.translate(-rect.x, -rect.y);
      view->displayRect(canvas, rect);
      canvas.restoreState();
    });
  };
  return operation;
}

double DSDocumentViewController::documentVersion() const {
  const vkReader::VKDocument *document = vkDocument();
  if (document == nullptr) return -1.0;
  return (document->fileVersion >> 8) + (document->fileMinorVersion >> 4) / 10.0;
}

std::optional<std::vector<DSDocumentError>> DSDocumentViewController::documentErrors() const {
  return DSDocumentErrors(readDocumentForQueries());
}

std::optional<std::string> DSDocumentViewController::openFailureText() const {
  return DSDocumentHelper::openFailureText(vkDocument());
}

const std::vector<VKRef<DVView>> &DSDocumentViewController::getPageViews() {
  if (pageViewsBuilt_) return pageViews_;
  VKRef<DVDocumentView> root = spreadPagesView();
  if (!root) return pageViews_;
  std::vector<VKRef<DVView>> views;
  // The master-page views of the spreads' first layer views; only the
  // views of `only` when it is set.
  auto collect = [&](const VKSpread *only) {
    for (DVView *child : root->subviews()) {
      auto *layerView = dynamic_cast<DVSpreadLayerView *>(child);
      if (layerView == nullptr || layerView->getViewType() != kDVViewTypeSpreadLayer) continue;
      // With several layers only the first layer's view of each spread.
      const VKSpread *spread = layerView->mSpreadPtr;
      if (only != nullptr && spread != only) continue;
      if (spread != nullptr && spread->firstLayerViewIndex >= 0 &&
          layerView->mSpreadLayerIndex != static_cast<uint64_t>(spread->firstLayerViewIndex))
        continue;
      for (DVView *pageView : layerView->subviews()) {
        if (dynamic_cast<DVMasterPageView *>(pageView) != nullptr &&
            pageView->getViewType() == kDVViewTypeMasterPage)
          views.push_back(VKRef<DVView>::retain(pageView));
      }
    }
  };
  // Holding a spread builds its views into the tree the window draws.
  ardix::platform::MainQueue::runSync([&] {
    std::shared_ptr<DVSpreadViewSource> source = root->mSpreadViewSource;
    vkReader::VKDocument *document = readDocumentForQueries();
    if (source == nullptr || document == nullptr || document->dataRec->spreads == nullptr) {
      collect(nullptr);
      return;
    }
    // Views built as they show are built a spread at a time for the list,
    // which keeps them.
    VKBinaryDict *spreads = document->dataRec->spreads;
    for (int64_t index = 0; index < spreads->count(); ++index) {
      const auto *spread = dynamic_cast<const VKSpread *>(spreads->objectAtIndex(index));
      if (spread == nullptr) continue;
      source->holdSpread(*root, index);
      collect(spread);
      source->letGoSpread(*root, index);
    }
  });
  setPageViews(std::move(views));
  pageViewsBuilt_ = true;
  return pageViews_;
}

void DSDocumentViewController::didSelectObject(uint32_t objectID) {
  if (vkReader::VKDocument *document = readDocumentForQueries())
    document->dataRec->selectedObjectID = static_cast<int32_t>(objectID);
}

void DSDocumentViewController::setCurSelectedObj(vkReader::VKDocument *document,
                                                 uint32_t objectID) {
  if (document != nullptr && document->dataRec != nullptr && document->dataLiveness()->load())
    document->dataRec->selectedObjectID = static_cast<int32_t>(objectID);
}
