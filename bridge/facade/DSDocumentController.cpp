/*
 * Turns an engine document, either lent by the caller or read here from a path, into the facade
 * the application works with. On the reading road createWithFilePath() only stores its arguments
 * and reports the start; prepareVkDocument() then reads the file and tells the delegate the
 * outcome. Both roads meet in vkDocument_, and document() answers null until that points to a
 * loaded document. The facade is built on demand and kept, while dispose() releases the engine
 * document's data beneath it.
 */
#include "bridge/facade/DSDocumentController.h"

#include "bridge/facade/DSDocumentHelper.h"
#include "bridge/facade/DSDocumentReading.h"
#include "bridge/facade/DSLocalizedString.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/model/VKDocument.h"

int32_t DSMeasurementUnitsIndex(int32_t code) {
  switch (code) {
    case 0:
    case 4609:
      return 0;
    case 1:
    case 4610:
      return 1;
    case 2:
    case 4611:
      return 2;
    case 3:
    case 4612:
      return 3;
    case 4:
    case 4613:
      return 4;
    case 5:
    case 4614:
      return 5;
    case 6:
    case 4615:
      return 6;
    // The codes do not run on evenly: 4615 gives 6 but 4618 gives 7, and 4616 and 4617 fall to the
    // default.
    case 7:
    case 4618:
      return 7;
    case 12:
    case 4619:
      return 8;
    default: {
      const int32_t language = VKLanguageType();
      return language != kVKLanguageTypeUnset && language != 0 ? 4 : 0;
    }
  }
}

VKRef<DSDocumentController> DSDocumentController::create(vkReader::VKDocument *document) {
  VKRef<DSDocumentController> controller =
      VKRef<DSDocumentController>::adopt(new DSDocumentController());
  controller->vkDocument_ = document;
  return controller;
}

VKRef<DSDocumentController> DSDocumentController::createWithFilePath(const std::string &path,
                                                                     DSDocumentDelegate *delegate) {
  VKRef<DSDocumentController> controller =
      VKRef<DSDocumentController>::adopt(new DSDocumentController());
  controller->delegate_ = delegate;
  controller->documentPath_ = path;
  if (delegate != nullptr)
    delegate->readerProgressUpdate(0, DSLocalizedString("Preparing Document..."));
  return controller;
}

DSDocumentController::~DSDocumentController() = default;

DSDocumentObject *DSDocumentController::document() {
  // A facade once built is returned from here even after dispose() has cleared vkDocument_.
  if (documentObject_) return documentObject_.get();
  if (vkDocument_ == nullptr || !vkDocument_->loaded) return nullptr;
  documentObject_ = DSDocumentObject::create(vkDocument_);
  // The source is handed over only now, so it has to be set before the first successful call.
  documentObject_->previews().setPageViewSource(pageViewSource_);
  std::vector<std::string> keys;
  for (int32_t location : {0, 1, 2, 4, 6, 7, 11}) keys.push_back(DSFontLocationKeyFrom(location));
  DSSetFontDirectories(documentObject_.get(), keys);
  return documentObject_.get();
}

void DSDocumentController::dispose() {
  if (vkDocument_ != nullptr) vkDocument_->releaseDocumentData();
  vkDocument_ = nullptr;
}

void DSDocumentController::finishWithError(int64_t status) {
  if (delegate_ != nullptr) delegate_->readerFinishedWithError(status, documentPath_);
}

void DSDocumentController::prepareVkDocument() {
  // A document already present makes this a no-op, and the delegate hears nothing.
  if (vkDocument_ != nullptr) return;
  // Nobody is asked for a password on this road.
  DSReadRequest request;
  request.path = documentPath_;
  request.road = DSDocumentHelper::DSReaderColumn::documentController;
  request.chosen = [this](const DSDocumentTypeVersion &candidate) {
    documentType_ = candidate.documentType;
  };
  request.beforeRead = [this](vkReader::VKDocument *) {
    if (delegate_ != nullptr)
      delegate_->readerProgressUpdateText(DSLocalizedString("Reading Document..."));
  };
  DSReadResult result = DSReadDocument(request);
  if (result.ok()) {
    // The members are set before readerFinished(), so a delegate may call document() from inside
    // it. vkDocument_ is a bare pointer that ownedDocument_ keeps alive.
    ownedDocument_ = result.reader;
    ownedStream_ = result.stream;
    vkDocument_ = result.reader.get();
    if (delegate_ != nullptr) delegate_->readerFinished();
    return;
  }
  switch (result.stage) {
    case DSReadStage::badPath:
      finishWithError(kDSControllerNoFilePath);
      return;
    case DSReadStage::notRegularFile:
    case DSReadStage::notProbed:
    case DSReadStage::noStream:
    case DSReadStage::tooLarge:
      finishWithError(kDSControllerNoStream);
      return;
    case DSReadStage::nothingRecognised:
    case DSReadStage::notChosen:
      finishWithError(kDSControllerNothingRecognised);
      return;
    case DSReadStage::openFailed:
      finishWithError(kDSControllerOpenFailed);
      return;
    // Stages not named above, such as a failed read, end as -22.
    default:
      finishWithError(kDSControllerReadFailed);
      return;
  }
}
