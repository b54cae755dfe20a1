// The page road of a conversion: the pages or spreads of the outputs that
// draw pages, through one page exporter.

#include <cmath>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/VKExportObj.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"
#include "bridge/session/DSDocumentSession.h"
#include "engine/foundation/settings/VKPreferences.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "platform/FileSystem.h"
#include "views/VKViewBuilder.h"
#include "views/display/VKDisplayFonts.h"

namespace {

// The range bounds are int32 in the exporter; a value outside it counts as
// no bound.
int32_t rangeValue(int64_t value) {
  return value >= INT32_MIN && value <= INT32_MAX ? static_cast<int32_t>(value) : -1;
}

}  // namespace

int32_t DSConversionController::prepareNonIDMLConversion() {
  vkReader::VKDocument *document = vkDocument();
  if (document == nullptr || document->dataRec == nullptr) return kVKExportFailed;
  auto exporter = VKRef<VKExportObj>::adopt(new VKExportObj());
  exporter->document = document;
  exporter->spreadDict = document->spreads();

  // Every page item is drawn through its view: the session's trees, and
  // those it lacks built here (masters first, since the pages' master views
  // draw from them). The pages' views of a tree built here are built a
  // spread at a time as the spread is drawn, and let go after it. Trees
  // built here stay with this controller rather than the document: only a
  // document without a window lacks them, and nothing draws it again after
  // the conversion.
  VKRef<DVDocumentView> masters;
  VKRef<DVDocumentView> pages;
  if (session_ && session_->document() == document) {
    masters = session_->masterPagesView();
    pages = session_->documentPagesView();
  }
  bool ownViews = true;
  if (masters) {
    ownViews = false;
  } else {
    if (!builtMasterPagesView_)
      builtMasterPagesView_ = VKRef<DVDocumentView>::adopt(
          VKBuildDocumentViews(document, document->masterSpreads(), false));
    masters = builtMasterPagesView_;
  }
  if (pages) {
    ownViews = false;
  } else {
    if (!builtPagesView_) {
      builtPagesView_ = VKRef<DVDocumentView>::adopt(
          VKBuildEmptyDocumentView(document, document->spreads(), false));
      if (builtPagesView_) builtPagesView_->mMasterPagesView = masters;
    }
    pages = builtPagesView_;
    exporter->spreadViews = pages.get();
  }
  exporter->masterPagesView = masters.get();
  exporter->pagesView = pages.get();
  // Views of the export's own are drawn on its own thread.
  exporter->drawsOnItsOwnThread = ownViews && masters && pages;

  const DSWriterDescriptor *writer = DSWriterFor(getConversionType());
  if (writer == nullptr || !writer->drawsPages()) return kVKExportFailed;
  exporter->kind = writer->exportKind;
  exporter->destination = VKRef<VKFilePath>::adopt(new VKFilePath(destinationPath(), true, false));
  exporter->flags = kVKExportCallerBit11;
  exporter->rangeFrom = -1;
  exporter->rangeTo = -1;
  exporter->pending.clear();
  if (VKPreferences *store = VKSharedPreferences()) {
    const int32_t cap = store->getInt(kVKExportMaxResolutionKey,
                                      static_cast<int32_t>(kVKExportDefaultMaxResolution));
    if (cap > 0) exporter->maxResolution = cap;
  }

  const DSConversionOptions conversionOptions = options();
  if (auto value = conversionOptions.integer("rangeFrom")) exporter->rangeFrom = rangeValue(*value);
  if (auto value = conversionOptions.integer("rangeTo")) exporter->rangeTo = rangeValue(*value);
  if (firstPageRead_ > 0) {
    // Only the range's pages were read, numbered from 1: all of them are
    // exported, under their numbers in the source; a range that starts after
    // the source's last page holds no page.
    auto *pdf = dynamic_cast<vkReader::VKPDFDocument *>(document);
    if (pdf == nullptr || firstPageRead_ > pdf->context()->pageCount) return kVKExportFailed;
    exporter->rangeFrom = -1;
    exporter->rangeTo = -1;
    exporter->pageNumberOffset = firstPageRead_ - 1;
  }
  auto setFlag = [&](const char *key, uint16_t mask) {
    if (auto value = conversionOptions.integer(key)) {
      if ((*value & 1) != 0) {
        exporter->flags = static_cast<uint16_t>(exporter->flags | mask);
      } else {
        exporter->flags = static_cast<uint16_t>(exporter->flags & ~mask);
      }
    }
  };
  setFlag("exportSpreads", kVKExportSpreads);
  setFlag("separateFiles", kVKExportSeparateFiles);
  setFlag("suppressSubfolder", kVKExportSuppressSubfolder);
  setFlag("transparentBackground", kVKExportTransparentBackground);
  if (auto value = conversionOptions.number("exportImageResolution")) {
    // A caller's negative or non-finite resolution sizes no bitmap: the
    // exporter keeps its own starting value then.
    if (std::isfinite(*value) && *value >= 0) exporter->resolution = *value;
  }
  // The spreads' text is made again for each spread: its embedded fonts
  // are opened once for the whole export.
  const VKEmbeddedFontHold fonts;
  const int32_t status = exporter->exportDocument();
  pageFilesWritten_ = exporter->writtenFiles();
  if (status != 0) {
    // What the export wrote before it failed or stopped goes with it, so
    // that no partial set of pages is left looking like a finished one.
    for (const std::string &file : pageFilesWritten_) ardix::platform::RemoveItem(file);
    pageFilesWritten_.clear();
    noteWriteError(exporter->writeError());
    if (status == kVKExportCannotRead) noteFailureText(kVKExportUndecodableImageText);
  }
  return status;
}
