// The preview road: recognition, the delegate's choice, the reader, the
// read, post-processing and the page views.

#include "bridge/facade/DSDocumentViewController.h"

#include <filesystem>

#include "bridge/facade/DSDocumentHelper.h"
#include "bridge/facade/DSLocalizedString.h"
#include "engine/readers/photoshop/PhotoshopDocumentModel.h"
#include "engine/readers/photoshop/PhotoshopTIFF.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKProgressPortal.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/images/VKSingleImageDocument.h"
#include "platform/dispatch/MainQueue.h"
#include "views/VKViewBuilder.h"

namespace {

std::atomic<int64_t> gFileSizeLimit{kDSPreviewDefaultFileSizeLimit};

// Bits of the PDF reading context's option word.
constexpr uint32_t kPDFBuiltInPreviewMode = 2;
constexpr uint32_t kPDFIllustratorPreviewMode = 4;

// The usage-collection mask asked for by reportUsage.
constexpr uint32_t kUsageMask = kVKReportUsageMask;

void onMainThread(const std::function<void()> &work) {
  if (ardix::platform::MainQueue::isMainThread()) {
    work();
  } else {
    ardix::platform::MainQueue::runSync(work);
  }
}

bool isImageType(uint32_t type) { return type >= kVKDocumentTypeTIFF && type <= kVKDocumentTypeBMP; }

}  // namespace

int64_t DSPreviewFileSizeLimit() { return gFileSizeLimit.load(); }
void DSSetPreviewFileSizeLimit(int64_t bytes) { gFileSizeLimit.store(bytes); }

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

// The state one preview shares with its layout closure.
struct DSDocumentViewController::Run {
  VKRef<vkReader::VKDocument> document;  // the read's own reference
  VKRef<VKInputStream> stream;
  VKRef<VKFilePath> path;
  uint32_t documentType = 0;
  bool selectableText = false;
  std::atomic<int64_t> status{0};
  std::atomic<bool> closureRan{false};
  // The layout closure's hold on the controller, dropped when it runs.
  VKRef<DSDocumentViewController> controller;
};

DSDocumentViewController::DSDocumentViewController() = default;

DSDocumentViewController::~DSDocumentViewController() {
  if (relay_) relay_->setTarget(nullptr);
  vkReader::VKDocument *document = vkDocument_.exchange(nullptr);
  // The views point into the document: they go first, and the record stops
  // naming them.
  if (document != nullptr && document->dataRec != nullptr && document->dataLiveness()->load()) {
    VKDocumentDataRec *record = document->dataRec;
    if (record->masterPagesView == masterPagesView_.get()) record->masterPagesView = nullptr;
    if (record->pagesView == spreadPagesView_.get()) record->pagesView = nullptr;
  }
  pageViews_.clear();
  spreadPagesView_ = VKRef<DVDocumentView>();
  masterPagesView_ = VKRef<DVDocumentView>();
  if (document != nullptr) {
    if (document->previewDelegate == relay_.get()) document->previewDelegate = nullptr;
    document->release();
  }
}

VKRef<DSDocumentViewController> DSDocumentViewController::initWithFilePath(const std::string &path,
                                                                           std::shared_ptr<Delegate> delegate) {
  auto controller = VKRef<DSDocumentViewController>::adopt(new DSDocumentViewController());
  controller->setCanceling(false);
  controller->setDocumentViewDelegate(std::move(delegate));
  controller->setDocumentPath(path);
  return controller;
}

VKRef<DSDocumentViewController> DSDocumentViewController::initWithVkDocument(vkReader::VKDocument *document,
                                                                             std::shared_ptr<Delegate> delegate) {
  auto controller = VKRef<DSDocumentViewController>::adopt(new DSDocumentViewController());
  controller->setCanceling(false);
  controller->setVkDocument(document);
  controller->setDocumentViewDelegate(std::move(delegate));
  const char *path = document != nullptr && document->filePath() != nullptr ? document->filePath()->UTF8String()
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
  if (document != nullptr) document->retain();
  vkReader::VKDocument *former = vkDocument_.exchange(document);
  if (former != nullptr) former->release();
}

std::shared_ptr<DSDocumentViewControllerDelegate> DSDocumentViewController::documentViewDelegate() const {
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
  std::lock_guard lock(mutex_);
  return masterPagesView_;
}

VKRef<DVDocumentView> DSDocumentViewController::spreadPagesView() const {
  std::lock_guard lock(mutex_);
  return spreadPagesView_;
}

void DSDocumentViewController::setMasterPagesView(VKRef<DVDocumentView> view) {
  std::lock_guard lock(mutex_);
  masterPagesView_ = std::move(view);
}

void DSDocumentViewController::setSpreadPagesView(VKRef<DVDocumentView> view) {
  std::lock_guard lock(mutex_);
  spreadPagesView_ = std::move(view);
}

void DSDocumentViewController::cancelPreview() { canceling_->store(true); }

void DSDocumentViewController::sendProgress(uint16_t percent, const char *text) {
  if (auto target = delegate()) target->previewProgressUpdate(percent, text);
}

std::optional<std::vector<DSDocumentTypeVersion>> DSDocumentViewController::recognizeDoc() {
  auto candidates = DSDocumentHelper::recognizeDoc(documentPath());
  if (!candidates) return candidates;
  for (const DSDocumentTypeVersion &candidate : *candidates) {
    auto target = delegate();
    if (target != nullptr && target->canPreview(candidate.documentType, VKFileVersionToDouble(candidate.fileVersion))) {
      setDocumentType(candidate.documentType);
      break;
    }
  }
  return candidates;
}

void DSDocumentViewController::preparePreview(bool selectableText, bool reportUsage, bool checkUnknownGlyphs) {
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
  const std::string path = documentPath();
  // Only regular files are read: opening a FIFO or a device could block or
  // never end.
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    finishWithError(kDSPreviewNoStream);
    return;
  }

  const auto candidates = recognizeDoc();
  if (!candidates || candidates->empty()) {
    finishWithError(kDSPreviewNothingRecognised);
    return;
  }

  auto run = std::make_shared<Run>();
  run->selectableText = selectableText;
  run->path = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  if (run->path->UTF8String() == nullptr) {
    finishWithError(kDSPreviewNoFilePath);
    return;
  }
  const auto opened = std::filesystem::status(path, error);
  if (error || !std::filesystem::is_regular_file(opened)) {
    finishWithError(kDSPreviewNoStream);
    return;
  }
  run->stream = VKRef<VKInputStream>::adopt(run->path->openInputStream());
  if (!run->stream || run->stream->length() > DSPreviewFileSizeLimit()) {
    finishWithError(kDSPreviewNoStream);
    return;
  }
  run->stream->loadIntoMemory();

  std::optional<DSDocumentTypeVersion> asked;
  VKRef<vkReader::VKDocument> reader;
  bool takesStream = false;
  for (const DSDocumentTypeVersion &candidate : *candidates) {
    if (candidate.documentType == 0) continue;
    asked = candidate;
    auto target = delegate();
    if (target == nullptr || !target->canPreview(candidate.documentType, VKFileVersionToDouble(candidate.fileVersion)))
      continue;
    VKRef<VKAppPreferences> settings = VKRef<VKAppPreferences>::adopt(
        VKAppPreferences::create(kDSPreferencesDomain, kDSPreferencesLibraryName));
    DSDocumentHelper::DSReaderArguments arguments;
    arguments.documentType = candidate.documentType;
    arguments.path = run->path.get();
    arguments.stream = run->stream.get();
    arguments.settings = settings.get();
    // Without a provider an encrypted PDF's password question counts as
    // cancelled.
    arguments.passwordProvider = passwordProvider_ ? passwordProvider_
                                                   : [](int32_t, char *, size_t) { return false; };
    reader = VKRef<vkReader::VKDocument>::adopt(
        DSDocumentHelper::createReaderFor(DSDocumentHelper::DSReaderColumn::preview, arguments));
    const auto row = DSDocumentHelper::readerRow(candidate.documentType);
    takesStream = row && row->takesStream;
    break;
  }
  if (!reader) {
    const DSDocumentTypeVersion last = asked.value_or(DSDocumentTypeVersion{});
    if (auto target = delegate()) target->previewAborted(last.documentType, last.fileVersion);
    return;
  }
  const uint32_t type = asked->documentType;
  setDocumentType(type);
  run->documentType = type;
  run->document = reader;
  reader->previewDelegate = relay_.get();
  setVkDocument(reader.get());

  auto *pdf = dynamic_cast<vkReader::VKPDFDocument *>(reader.get());
  if (!takesStream) {
    if (reader->openFile(run->stream.get()) != 0) {
      run->stream = VKRef<VKInputStream>();
      run->path = VKRef<VKFilePath>();
      finishWithError(kDSPreviewOpenFailed);
      return;
    }
  } else {
    // The reader borrows the loaded stream: it lives as long as the document.
    if (!DSDocumentHelper::keepSourceWithDocument(reader.get(), run->stream.get())) sourceStream_ = run->stream;
    if (pdf != nullptr && pdf->context() != nullptr) pdf->context()->owner = reader.get();
  }
  reader->prepareToRead();
  if (reportUsage) reader->usageCollectionMask = kUsageMask;
  reader->checkUnknownGlyphs = checkUnknownGlyphs;
  sendProgress(5, DSLocalizedString("Reading Document...").c_str());
  if (pdf != nullptr && pdf->context() != nullptr) {
    if (type == kVKDocumentTypeIllustrator && !useBuiltInPreview())
      pdf->context()->readingMode &= ~kPDFIllustratorPreviewMode;
    if (type == kVKDocumentTypePDF && useBuiltInPreview()) pdf->context()->readingMode |= kPDFBuiltInPreviewMode;
  }

  run->status = reader->read();
  if (run->status == 0) {
    if (type == kVKDocumentTypeQuarkXPress) {
      const auto names = DSDocumentHelper::layoutNames(type, reader.get());
      if (names && names->size() >= 2) {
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
    } else if (type == kVKDocumentTypeIllustrator || type == kVKDocumentTypePDF) {
      if (useBuiltInPreview()) reader->collectImages();
    } else if (type == kVKDocumentTypePhotoshop || type == kVKDocumentTypePhotoshopLarge) {
      VKBuildImageDocumentModel(reader.get(), 0);
    } else if (isImageType(type)) {
      VKReadSingleImageDocument(reader.get(), &VKReadTIFFPhotoshopLayers);
    } else if (type == kVKDocumentTypePublisher) {
      reader->collectImages();
    }
  }
  const int64_t readStatus = run->status.load();
  run->status = continueAfterRead(reader.get(), readStatus, type, std::move(run->stream), std::move(run->path));
  if (run->status == kVKStatusCancelled) {
    if (auto target = delegate()) target->previewCanceled();
  } else if (run->status != 0) {
    finishWithError(run->status);
  } else {
    finalizePreview(reader.get(), selectableText);
  }
}

void DSDocumentViewController::finishRoad(const std::shared_ptr<Run> &run) {
  run->status = continueAfterRead(run->document.get(), run->status.load(), run->documentType, std::move(run->stream),
                                  std::move(run->path));
  if (run->status != 0) {
    if (auto target = delegate()) target->previewFinishedWithError(run->status);
  } else {
    finalizePreview(run->document.get(), run->selectableText);
  }
  run->document = VKRef<vkReader::VKDocument>();
}

int64_t DSDocumentViewController::continueAfterRead(vkReader::VKDocument *document, int64_t err, uint32_t documentType,
                                                    VKRef<VKInputStream> fileStream, VKRef<VKFilePath> filePath) {
  const int64_t result = err == 0 ? DSDocumentHelper::postProcessDocument(documentType, document) : 0;
  fileStream = VKRef<VKInputStream>();
  filePath = VKRef<VKFilePath>();
  if (result != 0) {
    if (document != nullptr) VKReleaseAndNull(&document->progressPortal);
    return result;
  }
  return err;
}

void DSDocumentViewController::finalizePreview(vkReader::VKDocument *document, bool selectableText) {
  auto target = delegate();
  if (document == nullptr || document->dataRec == nullptr) {
    if (target) target->previewFinishedWithError(kDSPreviewNothingRecognised);
    return;
  }
  document->previewDelegate = relay_.get();
  if (target) target->previewProgressUpdateText(DSLocalizedString("Creating Preview...").c_str());
  VKDocumentDataRec *record = document->dataRec;
  auto masterView = VKRef<DVDocumentView>::adopt(VKBuildDocumentViews(document, record->masterSpreads, selectableText));
  setMasterPagesView(masterView);
  record->masterPagesView = masterView.get();
  auto spreadView = VKRef<DVDocumentView>::adopt(VKBuildDocumentViews(document, record->spreads, selectableText));
  if (spreadView) {
    setSpreadPagesView(spreadView);
    record->pagesView = spreadView.get();
  } else {
    const uint32_t type = documentType();
    if (type == kVKDocumentTypeIllustrator || type == kVKDocumentTypePhotoshop ||
        type == kVKDocumentTypePhotoshopLarge || isImageType(type)) {
      onMainThread([&] { spreadView = VKRef<DVDocumentView>::adopt(new DVDocumentView(VKCGRect{})); });
      setSpreadPagesView(spreadView);
    } else {
      if (target) target->previewFinishedWithError(kDSPreviewNoSpreadView);
      return;
    }
  }
  if (target) target->previewFinished();
}
