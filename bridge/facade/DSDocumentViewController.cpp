// The preview road: the common reading (bridge/facade/DSDocumentReading.h)
// with the delegate's choice of candidate and layout, then the page views.

#include "bridge/facade/DSDocumentViewController.h"

#include <filesystem>
#include <thread>

#include "bridge/facade/DSDocumentHelper.h"
#include "bridge/facade/DSDocumentReading.h"
#include "bridge/facade/DSLocalizedString.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentTypes.h"
#include "engine/model/VKProgressPortal.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "platform/dispatch/MainQueue.h"
#include "views/VKViewBuilder.h"

namespace {

// Bits of the PDF reading context's option word.
constexpr uint32_t kPDFBuiltInPreviewMode = 2;
constexpr uint32_t kPDFIllustratorPreviewMode = 4;

// The usage-collection mask asked for by reportUsage.
constexpr uint32_t kUsageMask = kVKReportUsageMask;

bool isImageType(uint32_t type) { return VKIsSingleImageDocumentType(type); }

}  // namespace

int64_t DSPreviewFileSizeLimit() { return DSReadFileSizeLimit(); }
void DSSetPreviewFileSizeLimit(int64_t bytes) { DSSetReadFileSizeLimit(bytes); }

// What the engine document is given as its preview delegate: it passes the
// engine's messages on to the controller's delegate while the controller
// lives, and answers shouldCancel with yes once the preview is cancelled.
// Once detached, messages go nowhere.
class DSPreviewRelay : public DSDocumentViewDelegate {
 public:
  DSPreviewRelay(std::shared_ptr<DSDocumentViewControllerDelegate> target,
                 std::shared_ptr<std::atomic<bool>> canceling)
      : target_(std::move(target)), canceling_(std::move(canceling)) {}

  std::shared_ptr<DSDocumentViewControllerDelegate> target() const {
    std::lock_guard lock(mutex_);
    return target_;
  }
  void setTarget(std::shared_ptr<DSDocumentViewControllerDelegate> target) {
    std::lock_guard lock(mutex_);
    target_ = std::move(target);
  }

  void previewProgressUpdate(uint16_t percent, const char *text) override {
    if (auto target = this->target()) target->previewProgressUpdate(percent, text);
  }
  void previewProgressUpdateText(const char *text) override {
    if (auto target = this->target()) target->previewProgressUpdateText(text);
  }
  bool shouldCancel() override {
    if (canceling_->load()) return true;
    auto target = this->target();
    return target != nullptr && target->shouldCancel();
  }
  void showGlyphEditor(VKData *glyphSets, std::shared_ptr<VKGlyphEditorAnswer> answer) override {
    if (auto target = this->target()) {
      target->showGlyphEditor(glyphSets, std::move(answer));
    } else {
      answer->answer(false, false);
    }
  }
  void didClickObject(uint32_t objectID) override {
    if (auto target = this->target()) target->didClickObject(objectID);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<DSDocumentViewControllerDelegate> target_;
  std::shared_ptr<std::atomic<bool>> canceling_;
};

// What the first page's reader reports to: nothing, and a stop once the
// preview has no more use for the page.
class DSEarlySpreadRelay : public DSDocumentViewDelegate {
 public:
  explicit DSEarlySpreadRelay(std::function<bool()> stop) : stop_(std::move(stop)) {}
  void previewProgressUpdate(uint16_t, const char *) override {}
  void previewProgressUpdateText(const char *) override {}
  bool shouldCancel() override { return stop_(); }
  void showGlyphEditor(VKData *, std::shared_ptr<VKGlyphEditorAnswer> answer) override {
    answer->answer(false, false);
  }

 private:
  std::function<bool()> stop_;
};

DSEarlySpread::DSEarlySpread(VKRef<vkReader::VKDocument> document, VKRef<VKInputStream> stream,
                             VKRef<DVDocumentView> view, VKRef<DVDocumentView> masters)
    : document_(std::move(document)),
      stream_(std::move(stream)),
      view_(std::move(view)),
      masters_(std::move(masters)) {}

DSEarlySpread::~DSEarlySpread() {
  // The views point into the document: they go first, on the main thread.
  ardix::platform::MainQueue::runSync([&] {
    view_ = VKRef<DVDocumentView>();
    masters_ = VKRef<DVDocumentView>();
  });
  if (document_) document_->previewObserver = nullptr;
  document_ = VKRef<vkReader::VKDocument>();
}

VKCGRect DSEarlySpread::pageRectForPage(uint32_t pageNumber) const {
  VKCGRect rect{};
  if (document_ && document_->dataRec != nullptr)
    VKPageRectForPage(document_.get(), document_->dataRec->spreads, pageNumber, &rect);
  return rect;
}

std::shared_ptr<DSEarlySpread> DSReadEarlySpread(const std::string &path,
                                                 std::function<bool()> stop) {
  auto relay = std::make_shared<DSEarlySpreadRelay>(stop);
  VKRef<VKInputStream> kept;
  DSReadRequest request;
  request.path = path;
  request.road = DSDocumentHelper::DSReaderColumn::preview;
  // An encrypted file waits for the whole reading's password question.
  request.passwordProvider = [](int32_t, char *, size_t) { return false; };
  request.accept = [](const DSDocumentTypeVersion &candidate) {
    return candidate.documentType == kVKDocumentTypePDF;
  };
  request.prepareReader = [&relay](vkReader::VKDocument *reader) {
    reader->previewObserver = relay.get();
    auto *pdf = dynamic_cast<vkReader::VKPDFDocument *>(reader);
    if (pdf == nullptr || pdf->context() == nullptr) return;
    pdf->context()->firstPage = 1;
    pdf->context()->lastPage = 1;
  };
  request.opened = [&kept](vkReader::VKDocument *reader, VKInputStream *stream) {
    if (!DSDocumentHelper::keepSourceWithDocument(reader, stream))
      kept = VKRef<VKInputStream>::retain(stream);
    auto *pdf = dynamic_cast<vkReader::VKPDFDocument *>(reader);
    if (pdf != nullptr && pdf->context() != nullptr) pdf->context()->owner = reader;
  };
  request.preview = true;
  request.closeFile = false;
  DSReadResult result = DSReadDocument(request);
  result.path = VKRef<VKFilePath>();
  result.stream = VKRef<VKInputStream>();
  VKRef<vkReader::VKDocument> document = result.reader;
  result.reader = VKRef<vkReader::VKDocument>();
  auto forget = [&] {
    if (document) document->previewObserver = nullptr;
    return nullptr;
  };
  if (!result.ok() || !document || document->dataRec == nullptr || stop()) return forget();
  // Nothing cancels the page's views once they are built.
  document->previewObserver = nullptr;
  VKDocumentDataRec *record = document->dataRec;
  if (record->spreads == nullptr || record->spreads->count() == 0) return forget();
  // Its master pages are drawn from the master tree the page's tree holds.
  VKRef<DVDocumentView> masters = VKRef<DVDocumentView>::adopt(
      VKBuildDocumentViews(document.get(), record->masterSpreads, true));
  auto view = VKRef<DVDocumentView>::adopt(
      VKBuildDocumentViewsOnDemand(document.get(), record->spreads, true, 1));
  if (!view) return forget();
  view->mMasterPagesView = masters;
  return std::make_shared<DSEarlySpread>(document, kept, view, masters);
}

// The state one preview shares with its layout closure.
struct DSDocumentViewController::Run {
  DSReadRequest request;
  DSReadResult result;  // holds the read's own reference to the document
  bool selectableText = false;
  std::atomic<bool> closureRan{false};
  // The layout closure's hold on the controller, dropped when it runs.
  VKRef<DSDocumentViewController> controller;
};

DSDocumentViewController::DSDocumentViewController() = default;

DSDocumentViewController::~DSDocumentViewController() {
  if (relay_) relay_->setTarget(nullptr);
  // The document may outlive the controller in its session: it stops
  // reporting to the relay, which goes with the controller.
  if (vkReader::VKDocument *document = session_->document()) {
    if (document->previewObserver == relay_.get()) document->previewObserver = nullptr;
  }
  pageViews_.clear();
  // The session lets the views go before the document.
  session_.reset();
}

VKRef<DSDocumentViewController> DSDocumentViewController::initWithFilePath(
    const std::string &path, std::shared_ptr<Delegate> delegate) {
  auto controller = VKRef<DSDocumentViewController>::adopt(new DSDocumentViewController());
  controller->setCanceling(false);
  controller->setDocumentViewDelegate(std::move(delegate));
  controller->setDocumentPath(path);
  return controller;
}

VKRef<DSDocumentViewController> DSDocumentViewController::initWithVkDocument(
    vkReader::VKDocument *document, std::shared_ptr<Delegate> delegate) {
  auto controller = VKRef<DSDocumentViewController>::adopt(new DSDocumentViewController());
  controller->setCanceling(false);
  controller->setVkDocument(document);
  controller->setDocumentViewDelegate(std::move(delegate));
  const char *path = document != nullptr && document->filePath() != nullptr
                         ? document->filePath()->UTF8String()
                         : nullptr;
  controller->setDocumentPath(path != nullptr ? path : "");
  return controller;
}

bool DSDocumentViewController::recognizeDoc(const std::string &path) {
  const auto candidates = DSDocumentHelper::recognizeDoc(path);
  return candidates && !candidates->empty();
}

std::string DSDocumentViewController::documentPath() const {
  std::lock_guard lock(mutex_);
  return documentPath_;
}

void DSDocumentViewController::setDocumentPath(const std::string &path) {
  std::lock_guard lock(mutex_);
  documentPath_ = path;
}

void DSDocumentViewController::setVkDocument(vkReader::VKDocument *document) {
  session_->setDocument(document);
}

std::shared_ptr<DSDocumentViewControllerDelegate> DSDocumentViewController::documentViewDelegate()
    const {
  return delegate();
}

std::shared_ptr<DSDocumentViewControllerDelegate> DSDocumentViewController::delegate() const {
  std::lock_guard lock(mutex_);
  return relay_ ? relay_->target() : nullptr;
}

void DSDocumentViewController::setDocumentViewDelegate(std::shared_ptr<Delegate> delegate) {
  std::lock_guard lock(mutex_);
  if (relay_) {
    relay_->setTarget(std::move(delegate));
  } else {
    relay_ = std::make_shared<DSPreviewRelay>(std::move(delegate), canceling_);
  }
}

VKRef<DVDocumentView> DSDocumentViewController::masterPagesView() const {
  return session_->masterPagesView();
}

VKRef<DVDocumentView> DSDocumentViewController::spreadPagesView() const {
  return session_->spreadPagesView();
}

void DSDocumentViewController::setMasterPagesView(VKRef<DVDocumentView> view) {
  session_->setMasterPagesView(std::move(view));
}

void DSDocumentViewController::setSpreadPagesView(VKRef<DVDocumentView> view) {
  session_->setSpreadPagesView(std::move(view));
}

void DSDocumentViewController::cancelPreview() { canceling_->store(true); }

void DSDocumentViewController::sendProgress(uint16_t percent, const char *text) {
  if (auto target = delegate()) target->previewProgressUpdate(percent, text);
}

std::optional<std::vector<DSDocumentTypeVersion>> DSDocumentViewController::recognizeDoc() {
  auto candidates = DSDocumentHelper::recognizeDoc(documentPath());
  if (candidates) askDelegateAbout(*candidates);
  return candidates;
}

void DSDocumentViewController::askDelegateAbout(
    const std::vector<DSDocumentTypeVersion> &candidates) {
  for (const DSDocumentTypeVersion &candidate : candidates) {
    auto target = delegate();
    if (target != nullptr &&
        target->canPreview(candidate.documentType, VKFileVersionToDouble(candidate.fileVersion))) {
      setDocumentType(candidate.documentType);
      break;
    }
  }
}

// The reading of a PDF's first page beside the whole document's: its views
// go to the delegate unless the whole document was read first.
struct DSDocumentViewController::EarlyReading {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);

  void start(DSDocumentViewController *controller, const std::string &path) {
    std::shared_ptr<Delegate> target = controller->delegate();
    if (!target) return;
    std::shared_ptr<std::atomic<bool>> stopped = stop;
    std::shared_ptr<std::atomic<bool>> canceling = controller->canceling_;
    thread = std::thread([target, path, stopped, canceling] {
      // Cancelling the preview stops this reading too.
      auto halted = [stopped, canceling] { return stopped->load() || canceling->load(); };
      std::shared_ptr<DSEarlySpread> spread = DSReadEarlySpread(path, halted);
      if (spread && !halted()) target->previewFirstSpread(std::move(spread));
    });
  }
  void finish() {
    stop->store(true);
    if (thread.joinable()) thread.join();
  }
  ~EarlyReading() { finish(); }
};

void DSDocumentViewController::preparePreview(bool selectableText, bool reportUsage,
                                              bool checkUnknownGlyphs) {
  // The road keeps the controller alive until it ends.
  VKRef<DSDocumentViewController> keep = VKRef<DSDocumentViewController>::retain(this);
  setCanceling(false);
  sendProgress(0, DSLocalizedString("Preparing Document...").c_str());

  if (vkReader::VKDocument *existing = vkDocument()) {
    VKRef<vkReader::VKDocument> document = VKRef<vkReader::VKDocument>::retain(existing);
    recognizeDoc();
    finalizePreview(document.get(), selectableText);
    return;
  }

  auto finishWithError = [this](int64_t status) {
    if (auto target = delegate()) target->previewFinishedWithError(status);
  };
  auto run = std::make_shared<Run>();
  run->selectableText = selectableText;
  DSReadRequest &request = run->request;
  request.path = documentPath();
  request.road = DSDocumentHelper::DSReaderColumn::preview;
  // Without a provider an encrypted PDF's password question counts as
  // cancelled.
  request.passwordProvider =
      passwordProvider_ ? passwordProvider_ : [](int32_t, char *, size_t) { return false; };
  // The delegate hears of the candidates once when they are found, and is
  // asked again while the reader is chosen.
  request.recognised = [this](const std::vector<DSDocumentTypeVersion> &candidates) {
    askDelegateAbout(candidates);
  };
  request.accept = [this](const DSDocumentTypeVersion &candidate) {
    auto target = delegate();
    return target != nullptr &&
           target->canPreview(candidate.documentType, VKFileVersionToDouble(candidate.fileVersion));
  };
  // A PDF's first page is read on its own beside the whole document, so that
  // the window shows it while the rest is read.
  EarlyReading early;
  request.chosen = [this, &early](const DSDocumentTypeVersion &candidate) {
    setDocumentType(candidate.documentType);
    if (candidate.documentType == kVKDocumentTypePDF && !early.thread.joinable())
      early.start(this, documentPath());
  };
  request.prepareReader = [this](vkReader::VKDocument *reader) {
    reader->previewObserver = relay_.get();
    setVkDocument(reader);
  };
  request.opened = [this](vkReader::VKDocument *reader, VKInputStream *stream) {
    if (!DSDocumentHelper::readerTakesStream(documentType())) return;
    // The reader borrows the loaded stream: it lives as long as the document.
    if (!DSDocumentHelper::keepSourceWithDocument(reader, stream))
      sourceStream_ = VKRef<VKInputStream>::retain(stream);
    auto *pdf = dynamic_cast<vkReader::VKPDFDocument *>(reader);
    if (pdf != nullptr && pdf->context() != nullptr) pdf->context()->owner = reader;
  };
  request.beforeRead = [this, reportUsage, checkUnknownGlyphs](vkReader::VKDocument *reader) {
    if (reportUsage) reader->usageCollectionMask = kUsageMask;
    reader->checkUnknownGlyphs = checkUnknownGlyphs;
    sendProgress(5, DSLocalizedString("Reading Document...").c_str());
    auto *pdf = dynamic_cast<vkReader::VKPDFDocument *>(reader);
    if (pdf == nullptr || pdf->context() == nullptr) return;
    const uint32_t type = documentType();
    if (type == kVKDocumentTypeIllustrator && !settings_.useBuiltInPreview())
      pdf->context()->readingMode &= ~kPDFIllustratorPreviewMode;
    if (type == kVKDocumentTypePDF && settings_.useBuiltInPreview())
      pdf->context()->readingMode |= kPDFBuiltInPreviewMode;
  };
  request.preview = true;
  request.builtInPreview = settings_.useBuiltInPreview();
  // A project of several layouts asks the delegate which to show; the road
  // goes on in the closure.
  request.chooseLayout = [](vkReader::VKDocument *, const std::vector<std::string> &) {
    return kDSReadDeferLayout;
  };
  request.closeFile = false;

  run->result = DSReadDocument(request);
  // The first page is shown before the final message or not at all.
  early.finish();
  DSReadResult &result = run->result;
  switch (result.stage) {
    case DSReadStage::badPath:
      finishWithError(kDSPreviewNoFilePath);
      return;
    case DSReadStage::notProbed:
    case DSReadStage::nothingRecognised:
      finishWithError(kDSPreviewNothingRecognised);
      return;
    case DSReadStage::notRegularFile:
    case DSReadStage::noStream:
    case DSReadStage::tooLarge:
      finishWithError(kDSPreviewNoStream);
      return;
    case DSReadStage::notChosen:
    case DSReadStage::noReader:
      if (auto target = delegate())
        target->previewAborted(result.candidate.documentType, result.candidate.fileVersion);
      return;
    case DSReadStage::openFailed:
      result.stream = VKRef<VKInputStream>();
      result.path = VKRef<VKFilePath>();
      finishWithError(kDSPreviewOpenFailed);
      return;
    case DSReadStage::deferred: {
      run->controller = keep;
      std::shared_ptr<Run> shared = run;
      auto closure = [shared]() {
        if (shared->closureRan.exchange(true)) return;
        VKRef<DSDocumentViewController> controller = std::move(shared->controller);
        if (controller) controller->finishRoad(shared);
      };
      if (auto target = delegate()) target->promptToUpdateSelectedLayoutWithClosure(closure);
      return;
    }
    default:
      endRoad(run);
      return;
  }
}

// The road after the delegate chose a layout. A cancel during the chosen
// layout's post-processing ends as previewCanceled, as it does on the road
// itself, rather than as an error of status -2: the user asked for it.
void DSDocumentViewController::finishRoad(const std::shared_ptr<Run> &run) {
  DSFinishRead(run->request, run->result);
  endRoad(run);
}

void DSDocumentViewController::endRoad(const std::shared_ptr<Run> &run) {
  DSReadResult &result = run->result;
  result.stream = VKRef<VKInputStream>();
  result.path = VKRef<VKFilePath>();
  const int64_t status = result.ok() ? 0 : result.status;
  if (status == kVKStatusCancelled) {
    if (auto target = delegate()) target->previewCanceled();
  } else if (status != 0) {
    if (auto target = delegate()) target->previewFinishedWithError(status);
  } else {
    finalizePreview(result.reader.get(), run->selectableText);
  }
  result.reader = VKRef<vkReader::VKDocument>();
}

void DSDocumentViewController::finalizePreview(vkReader::VKDocument *document,
                                               bool selectableText) {
  auto target = delegate();
  if (document == nullptr || document->dataRec == nullptr) {
    if (target) target->previewFinishedWithError(kDSPreviewNothingRecognised);
    return;
  }
  document->previewObserver = relay_.get();
  if (target) target->previewProgressUpdateText(DSLocalizedString("Creating Preview...").c_str());
  VKDocumentDataRec *record = document->dataRec;
  auto masterView = VKRef<DVDocumentView>::adopt(
      VKBuildDocumentViews(document, record->masterSpreads, selectableText));
  // The pages' views are built as the window draws them, a few spreads at a
  // time: a long document shows without the views and text of every page.
  auto spreadView = VKRef<DVDocumentView>::adopt(VKBuildDocumentViewsOnDemand(
      document, record->spreads, selectableText, kDSPreviewSpreadsKept));
  if (spreadView) {
    // Clicks on its pages reach the delegate while the controller lives.
    spreadView->mClickReceiver = relay_;
    setMasterPagesView(masterView);
    setSpreadPagesView(spreadView);
  } else {
    const uint32_t type = documentType();
    if (type == kVKDocumentTypeIllustrator || type == kVKDocumentTypePhotoshop ||
        type == kVKDocumentTypePhotoshopLarge || isImageType(type)) {
      // An empty view, nobody's but this road's until it is handed over.
      spreadView = VKRef<DVDocumentView>::adopt(new DVDocumentView(VKCGRect{}));
      setSpreadPagesView(spreadView);
    } else {
      if (target) target->previewFinishedWithError(kDSPreviewNoSpreadView);
      return;
    }
  }
  if (target) target->previewFinished();
}
