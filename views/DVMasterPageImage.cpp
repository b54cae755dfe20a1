// The master-page image of a document page: its master items rendered once
// as a one-page PDF by the page exporter and kept with the page.

#include <atomic>

#include "engine/images/VKImage.h"
#include "views/DVPageViews.h"

namespace {

std::atomic<DVMasterPageImageRenderer> gRenderer{nullptr};

}  // namespace

void DVSetMasterPageImageRenderer(DVMasterPageImageRenderer renderer) { gRenderer.store(renderer); }

void DVMasterPageView::createMasterPageImage(VKPageItem *page) {
  vkReader::VKDocument *document = mVKDocumentPtr;
  if (document == nullptr || document->dataRec == nullptr || page == nullptr ||
      mMasterToApply == 0 || mMasterPageImagePtr != nullptr)
    return;
  const VKSpread *spread = page->record.parentSpread;
  if (spread == nullptr || !spread->record.pageLayer || spread->record.PageCount == 0 ||
      !spread->record.itemLayers)
    return;
  // Every master-page view of the page shares the page's image.
  if (page->drawCache().image) {
    mMasterPageImagePtr = page->drawCache().image.get();
    return;
  }
  const DVMasterPageImageRenderer renderer = gRenderer.load();
  if (renderer == nullptr) return;
  const std::vector<uint8_t> pdf = renderer(document, VKMasterPagesViewOf(this), page, mLayerID,
                                            mMasterToApply, mOverrideListPtr);
  if (pdf.empty() || pdf.front() == 0) return;
  auto image = VKRef<VKImage>::adopt(new VKImage(pdf.data(), static_cast<int64_t>(pdf.size())));
  if (image->image() == nullptr) return;
  page->drawCache().image = VKRef<VKObject>::retain(image.get());
  mMasterPageImagePtr = image.get();
}
