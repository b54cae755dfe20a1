// Steps of the document window whose work is not built yet: zoom, page
// pop-up and captions, thumbnails and the inspector. Each does nothing (the
// zoom level is only logged) and the window's road goes on.

#include "app/document/DocumentViewController.h"
#include "app/ui/UILog.h"

void DocumentViewController::setUpThumbnails() {}

void DocumentViewController::fillPagePopUp() {}

void DocumentViewController::makePageCaptions() {}

void DocumentViewController::updatePageCaptions() {}

void DocumentViewController::fitPage(bool) {}

void DocumentViewController::fitSpread(bool) {}

void DocumentViewController::setZoomWithLevel(int32_t level, bool) {
  ui::log("zoomRequest", {{"level", static_cast<int64_t>(level)}});
}

void DocumentViewController::showDocumentInspector() {}
