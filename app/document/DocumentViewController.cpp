/*
 * Controls one document window from the making of its views, through the reading and showing of
 * the preview, to its closing. The preview driver reports through PreviewRelay, which holds the
 * controller weakly; reports that change the window move to the main thread and check that it is
 * still open. previewFinished shows the pages, and after timed steps documentDidLoad sets the
 * zoom, runs the automation and releases the work kept by whenDocumentLoaded. Failed, cancelled
 * and aborted reads lead to a message or straight to closing the document. The window's parts,
 * such as progress, zoom, navigation and thumbnails, are owned here and reach shared state through
 * the controller.
 */
#include "app/document/DocumentViewController.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "app/document/Document.h"
#include "app/document/DocumentInfoController.h"
#include "app/document/MainSecondaryViewController.h"
#include "app/export/ConversionViewController.h"
#include "app/glyphs/EventLogViewController.h"
#include "app/glyphs/GlyphEditorHandOff.h"
#include "app/shell/Alerts.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/HelpHandler.h"
#include "app/start/InfoPopup.h"
#include "app/ui/UILog.h"
#include "app/values/AppAnalytics.h"
#include "app/values/DocumentTypeNames.h"
#include "app/values/IntentNames.h"
#include "app/values/MainQueue.h"
#include "app/values/SettingsHub.h"
#include "app/values/UserDefaults.h"
#include "bridge/VelkErrorType.h"
#include "bridge/facade/DSDocumentController.h"
#include "bridge/facade/DSDocumentViewController.h"
#include "bridge/facade/DSLocalizedString.h"
#include "bridge/facade/DSPDFInfoObject.h"
#include "bridge/session/DSDocumentSession.h"
#include "engine/model/VKDocumentTypes.h"
#include "platform/dispatch/MainQueue.h"
#include "views/DVPageViews.h"

namespace {

// What the preview driver holds: the controller weakly, so that a closed
// window stops the reading (shouldCancel answers yes) and hears nothing.
class PreviewRelay : public DSDocumentViewControllerDelegate {
 public:
  explicit PreviewRelay(std::weak_ptr<DocumentViewController> controller)
      : controller_(std::move(controller)) {}
  void didClickObject(uint32_t objectID) override {
    if (auto target = controller_.lock()) target->didClickObject(objectID);
  }
  void promptToUpdateSelectedLayoutWithClosure(std::function<void()> closure) override {
    if (auto target = controller_.lock()) {
      // With the controller gone the closure is dropped and does not run.
      target->navigation().promptToUpdateSelectedLayoutWithClosure(std::move(closure));
    }
  }
  bool canPreview(uint32_t documentType, double version) override {
    auto target = controller_.lock();
    // A controller that has gone answers no, so no preview is started for it.
    return target && target->canPreview(documentType, version);
  }
  void previewProgressUpdate(uint16_t percent, const char *text) override {
    if (auto target = controller_.lock()) target->progress().previewProgressUpdate(percent, text);
  }
  void previewProgressUpdateText(const char *text) override {
    if (auto target = controller_.lock()) target->progress().previewProgressUpdateText(text);
  }
  void previewFirstSpread(std::shared_ptr<DSEarlySpread> spread) override {
    if (auto target = controller_.lock()) target->previewFirstSpread(std::move(spread));
  }
  void previewFinished() override {
    if (auto target = controller_.lock()) target->previewFinished();
  }
  void previewFinishedWithError(int64_t status) override {
    if (auto target = controller_.lock()) target->previewFinishedWithError(status);
  }
  void previewCanceled() override {
    if (auto target = controller_.lock()) target->previewCanceled();
  }
  bool shouldCancel() override {
    auto target = controller_.lock();
    // The read stops for any of three reasons: the controller has gone, a cancel was asked for, or
    // the window has closed while something else still keeps the controller alive.
    return !target || target->progress().shouldCancel() || target->isWindowClosed();
  }
  void previewAborted(uint32_t documentType, FileVersion version) override {
    if (auto target = controller_.lock()) target->previewAborted(documentType, version);
  }
  void showGlyphEditor(VKData *fonts, std::shared_ptr<VKGlyphEditorAnswer> answer) override {
    // This call goes ahead even when the controller has gone: the hand-off gets the weak pointer
    // together with the answer object and can see for itself whether the window still exists.
    GlyphEditorHandOff::showGlyphEditor(controller_, fonts, std::move(answer));
  }

 private:
  std::weak_ptr<DocumentViewController> controller_;
};

// The notice panel of a window: the notice goes to the UI's overlay.
class WindowNoticePanel : public InfoPopupPanel {
 public:
  explicit WindowNoticePanel(ui::WindowId window) : window_(std::move(window)) {}
  // The text is only kept here and shown by slideIn, so update has to come first.
  void update(const InfoPopupVC &popup) override { message_ = popup.message(); }
  void setProgress(double, double) override {}
  void slideIn(double) override {
    ui::log("notice", {{"window", window_}, {"message", message_}});
    ui::current().showOverlayNotice(window_, message_);
  }
  void slideOut(double, std::function<void()> done) override {
    // No slide is awaited here, so done runs at once and a caller that waits for it can go on.
    if (done) done();
  }

 private:
  ui::WindowId window_;
  std::string message_;
};

std::string countText(uint32_t count, const char *singular, const char *plural) {
  // Only a count of 1 takes the singular: "1 page", but "0 pages" and "2 pages".
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// The shortest decimal text of a whole number held in a double ("17.0").
std::string wholeNumberText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

std::optional<int32_t> highestLevel(const std::optional<std::vector<DSDocumentError>> &errors) {
  // A missing list and an empty one both give no level, which callers can tell apart from a real
  // level 0. Levels 0, 2 and 1 give 2.
  if (!errors || errors->empty()) return std::nullopt;
  int32_t level = (*errors)[0].level;
  for (const DSDocumentError &error : *errors) level = std::max(level, error.level);
  return level;
}

}  // namespace

const std::string &DocumentViewController::openErrorText() {
  // The text is looked up at the first call and kept, so the reference handed out stays valid and
  // later calls give the same text.
  static const std::string text = DSLocalizedString("Error Attempting to Open the Document!");
  return text;
}

std::shared_ptr<DocumentViewController> DocumentViewController::create(
    DocumentWindowServices services) {
  // Made in two steps, because the relay needs a weak pointer to the controller and that exists
  // only once a shared_ptr owns it. The same ownership is what weak_from_this and shared_from_this
  // rely on in the other methods.
  auto controller =
      std::shared_ptr<DocumentViewController>(new DocumentViewController(std::move(services)));
  controller->relay_ = std::make_shared<PreviewRelay>(controller);
  return controller;
}

// The automation part is given *exports_, so exports_ has to be declared before automation_:
// members are built in the order of their declaration, whatever the order of this list.
DocumentViewController::DocumentViewController(DocumentWindowServices services)
    : services_(std::move(services)),
      windowEvents_(std::make_unique<DocumentWindowEvents>(*this)),
      progress_(std::make_unique<DocumentProgressController>(*this)),
      zoom_(std::make_unique<DocumentZoomController>(*this)),
      navigation_(std::make_unique<DocumentNavigationController>(*this)),
      thumbnails_(std::make_unique<DocumentThumbnailsController>(*this)),
      inspector_(std::make_unique<DocumentInspectorController>(*this)),
      exports_(std::make_unique<DocumentExportController>(*this)),
      automation_(std::make_unique<DocumentAutomationController>(*this, *exports_)),
      sourceWatch_(std::make_unique<DocumentSourceWatch>(*this)) {
  // Built in the body, when every member of the list above exists, since it too takes the export
  // part.
  openIn_ = std::make_unique<DocumentOpenInController>(*this, *exports_);
}

DocumentViewController::~DocumentViewController() {
  // The settings observers go first, so that no further change is reported to a controller that is
  // being destroyed.
  for (int64_t token : observers_) SettingsHub::stopObserving(token);
  openIn_->closeOnboarding();  // it lies over the window's content
  // The scroll view was made with a plain pointer to the window and has the zoom part as its
  // delegate. It is dropped here, while both still exist, and does not depend on the order in
  // which the members are destroyed.
  scrollView_.reset();
  progress_->releaseViews();
}

MainQueue &DocumentViewController::queue() const {
  // A queue handed in with the services takes the place of the shared one, for posted and delayed
  // work alike.
  return services_.queue != nullptr ? *services_.queue : MainQueue::shared();
}

AppAnalytics &DocumentViewController::analytics() const {
  return services_.analytics != nullptr ? *services_.analytics : AppAnalytics::shared();
}

void DocumentViewController::recordEvent(const std::string &key,
                                         const AnalyticsSegmentation &segmentation) {
  analytics().recordEvent(key, segmentation);
  // The UI log follows the window's usage events too, with the same consent.
  if (!UserDefaults::standard().boolForKey("shareAnalyticsData")) return;
  ui::LogFields fields = {{"key", key}};
  for (const auto &[name, value] : segmentation) fields.emplace_back(name, value);
  ui::log("usageEvent", fields);
}

DocumentNotifications &DocumentViewController::notifications() const {
  return services_.notifications != nullptr ? *services_.notifications
                                            : DocumentNotifications::shared();
}

// On the main thread the work runs before this method returns; from another thread it is queued
// and runs later, so a caller cannot count on its being done. Queued work is dropped if the
// controller has gone by then, and otherwise a strong pointer keeps the controller alive while the
// work runs.
void DocumentViewController::onMain(std::function<void(DocumentViewController &)> work) {
  if (ardix::platform::MainQueue::isMainThread()) {
    work(*this);
    return;
  }
  std::weak_ptr<DocumentViewController> weak = weak_from_this();
  queue().post([weak, work = std::move(work)] {
    if (auto controller = weak.lock()) work(*controller);
  });
}

// Unlike onMain, this queues the work even when called on the main thread. Only the controller's
// life is checked when the time comes, not whether its window has closed, so work that touches the
// window has to look at windowClosed_ itself.
void DocumentViewController::onMainAfter(double seconds,
                                         std::function<void(DocumentViewController &)> work) {
  std::weak_ptr<DocumentViewController> weak = weak_from_this();
  queue().postAfter(seconds, [weak, work = std::move(work)] {
    if (auto controller = weak.lock()) work(*controller);
  });
}

void DocumentViewController::background(std::function<void()> work) {
  if (services_.runInBackground) {
    services_.runInBackground(std::move(work));
  } else {
    // Nothing joins this thread, so the work must own all it uses and may outlive the window.
    std::thread(std::move(work)).detach();
  }
}

std::shared_ptr<DSDocumentViewControllerDelegate> DocumentViewController::previewDelegate() {
  // The driver gets the relay and not the controller, so holding on to its delegate does not keep
  // the controller alive.
  return relay_;
}

std::string DocumentViewController::fileURL() const {
  auto owner = document();
  return owner ? owner->fileURL() : std::string();
}

// Notices need both the document and the window. setDocument and loadWindow both call
// registerNotices, so they may come in either order and the second one does the registering.
void DocumentViewController::setDocument(const std::shared_ptr<Document> &document) {
  document_ = document;
  registerNotices();
}

void DocumentViewController::registerNotices() {
  auto owner = document();
  if (!owner || !window_) return;
  // The notice controller of the file; the first one made for it stays,
  // and shows its notices in this window's panel from now on.
  const ui::WindowId window = window_->id();
  // The notice controller belongs to the file and can outlast this window, so its factory holds
  // the controller weakly and the window's id by value.
  std::weak_ptr<DocumentViewController> weak = weak_from_this();
  InfoPopupController::PanelFactory factory = [weak, window]() -> std::unique_ptr<InfoPopupPanel> {
    auto controller = weak.lock();
    if (controller && controller->window_ && !controller->windowClosed_) {
      // A window that is still open may supply its own panel. If it supplies none, or has closed,
      // the notice goes to the overlay by window id.
      if (auto panel = controller->window_->makeNoticePanel()) return panel;
    }
    return std::make_unique<WindowNoticePanel>(window);
  };
  InfoPopupController::controllerForURL(owner->fileURL(), factory, queue())
      .setPanelFactory(factory);
}

void DocumentViewController::loadWindow() {
  // A second call keeps the window that exists. The window has to be made first, as the scroll
  // view and the split view are built from it.
  if (window_) return;
  window_ = services_.makeWindow ? services_.makeWindow(*windowEvents_)
                                 : ui::current().makeDocumentWindow(*windowEvents_);
  // The delegate pointer made below points at the zoom part but shares this controller's reference
  // count. The weak pointer taken from it therefore expires together with the controller, and the
  // scroll view does not keep either alive.
  scrollView_ = std::make_unique<DocumentScrollView>(notifications(), window_.get());
  // The zoom part lives as long as this controller.
  scrollView_->setDelegate(std::weak_ptr<DocumentScrollViewDelegate>(
      std::shared_ptr<DocumentScrollViewDelegate>(shared_from_this(), zoom_.get())));
  split_ =
      std::make_unique<MainSecondaryViewController>(window_->thumbnailSplit(), notifications());
  split_->viewDidLoad();
  infoText_.clear();
  registerNotices();
}

void DocumentViewController::viewDidAppear() {
  // The sheet is opened under the name kDocumentProcessing; previewFinished uncovers the pages by
  // that name, and a later step of documentDidLoad removes the sheet by it.
  progress_->showProgress(kDocumentProcessing, std::nullopt);
}

// Takes the window apart once. The flag is set before anything is released, so a call that comes
// back in during the closing returns at once.
void DocumentViewController::closeWindow() {
  if (windowClosed_) return;
  windowClosed_ = true;
  // windowGone_ tells the same to other threads: a caller waiting in runOnMainSync reads it to
  // learn that its work may not run.
  windowGone_.store(true);
  // The cancel flag makes the relay's shouldCancel answer yes, which asks a read still under way
  // to stop.
  progress_->setDoCancel(true);
  progress_->removeAll();
  // Work that waited for the document to load is dropped without being run.
  loadedWork_.clear();
  // The scroll view holds a plain pointer to the window, so it goes before the window is closed.
  scrollView_.reset();
  navigation_->closePrompt();
  inspector_->release();
  openIn_->closeOnboarding();
  split_.reset();
  // The window is closed but window_ stays set. A test of window_ alone therefore does not tell
  // that the window is open; the other methods test windowClosed_ as well.
  if (window_) window_->close();
  if (auto owner = document()) {
    // The session kept the early spread for the window's sake, and no window shows it any more.
    if (std::shared_ptr<DSDocumentSession> read = owner->session()) read->setEarlySpread(nullptr);
  }
}

void DocumentViewController::closeDocument() {
  if (auto owner = document()) {
    // With a document, closing goes through the document; only without one does the controller
    // close its window directly.
    owner->close();
  } else {
    closeWindow();
  }
}

void DocumentViewController::postNotice(const std::string &message) {
  InfoPopupContent content;
  content.message = message;
  // The notice is addressed by the file's URL, not by the window, and so reaches the notice
  // controller set up in registerNotices.
  InfoPopupController::post(fileURL(), content, std::nullopt);
}

// The preview road.

bool DocumentViewController::canPreview(uint32_t documentType, double) const {
  // The type alone decides; the version is not looked at.
  switch (documentType) {
    case kVKDocumentTypeInDesign:
    case kVKDocumentTypeIDML:
    case kVKDocumentTypeQuarkXPress:
    case kVKDocumentTypeAffinityPublisher:
    case kVKDocumentTypeIllustrator:
    case kVKDocumentTypePDF:
    case kVKDocumentTypePhotoshop:
    case kVKDocumentTypePhotoshopLarge:
    case kVKDocumentTypePublisher:
      return true;
    default:
      // The image documents (TIFF, JPEG, JPEG 2000, stereoscopic and
      // multi-picture JPEG, PNG, GIF, BMP) show as one page each: the
      // editions that open them show what they open.
      return VKIsSingleImageDocumentType(documentType);
  }
}

void DocumentViewController::didClickObject(uint32_t) {}

void DocumentViewController::previewFirstSpread(std::shared_ptr<DSEarlySpread> spread) {
  if (!spread) return;
  if (!ardix::platform::MainQueue::isMainThread()) {
    // The method calls itself again on the main thread. The captured pointer keeps the spread
    // alive while it waits in the queue.
    onMain([spread](DocumentViewController &controller) { controller.previewFirstSpread(spread); });
    return;
  }
  // The early spread is of use only before the document has loaded. One that comes after that, or
  // after the window has closed, is ignored.
  if (windowClosed_ || documentLoaded_ || !window_ || !spread->view()) return;
  // The session keeps the spread, and the document its view points into,
  // while the window shows it.
  auto owner = document();
  std::shared_ptr<DSDocumentSession> read = owner ? owner->session() : nullptr;
  if (!read) return;
  read->setEarlySpread(spread);
  // The first spread shows while the rest is read: the reading sheet no
  // longer covers the pages.
  window_->setDocumentView(spread->view());
  window_->uncoverContent(kDocumentProcessing);
  // The log gets the size of page 1 in whole units, with the fraction cut off: 595.3 is logged as
  // 595.
  const VKCGRect page = spread->pageRectForPage(1);
  ui::log("firstSpreadShown", {{"window", window_->id()},
                               {"width", static_cast<int64_t>(page.width)},
                               {"height", static_cast<int64_t>(page.height)}});
}

// Puts the whole document into the window and then fills in what depends on the driver: page and
// spread counts, layouts, page list, title, captions and thumbnails. The loading is not complete
// here; documentDidLoad follows about 1.1 seconds later through the timed steps at the end.
void DocumentViewController::previewFinished() {
  if (!ardix::platform::MainQueue::isMainThread()) {
    onMain([](DocumentViewController &controller) { controller.previewFinished(); });
    return;
  }
  auto owner = document();
  if (!owner || windowClosed_) return;
  std::shared_ptr<PreviewDriver> driver = owner->dsDocumentViewController();
  if (!driver) return;
  VKRef<DVDocumentView> view = driver->spreadPagesView();
  if (!view) return;
  // The full view replaces the early one before the session lets go of the early spread further
  // down. The other way round, the window would for a moment show a view whose spread has lost its
  // keeper.
  if (window_) {
    window_->setDocumentView(view);
    window_->uncoverContent(kDocumentProcessing);
    window_->present();
  }
  // The whole document's views take the first spread's place.
  if (std::shared_ptr<DSDocumentSession> read = owner->session()) read->setEarlySpread(nullptr);
  ui::log("documentShown", {{"window", window_ ? window_->id() : ui::WindowId()},
                            {"pages", static_cast<int64_t>(driver->pageCount())}});
  // The text is put together in two steps. For 12 pages in 7 spreads it becomes "of 12 pages in 7
  // spreads", to be read after the current page.
  infoText_ = countText(driver->pageCount(), "page", "pages") + " in " +
              countText(driver->spreadCount(), "spread", "spreads");
  infoText_ = "of " + infoText_;
  if (window_) window_->setInfoText(infoText_);

  // The layout controls, for a project with two or more layouts.
  layoutPopUp_.reset();
  const std::optional<std::string> current = driver->layoutName();
  const std::optional<std::vector<std::string>> names = driver->layoutNames();
  const std::optional<std::string> defaultName = driver->defaultLayoutName();
  // The controls need the current name, the default name and at least two layouts; if one of these
  // is lacking, layoutPopUp_ stays empty.
  if (current && names && names->size() > 1 && defaultName) {
    ui::LayoutPopUp popUp;
    popUp.names = *names;
    for (size_t index = 0; index < names->size(); ++index) {
      // For a name that occurs twice, selected takes the last match and defaultItem the first.
      if ((*names)[index] == *current) popUp.selected = index;
      if ((*names)[index] == *defaultName && !popUp.defaultItem) popUp.defaultItem = index;
    }
    layoutPopUp_ = popUp;
  }
  // An empty value is passed on too, since an earlier preview in the same window may have had
  // layouts.
  if (window_) window_->setLayoutPopUp(layoutPopUp_);

  navigation_->fillPagePopUp();
  if (window_) window_->setTitle(owner->windowTitle());
  navigation_->makePageCaptions();
  thumbnails_->setUpThumbnails();
  // Captions follow the display units, the page pop-up the page numbering.
  if (observers_.empty()) {
    // The observers are registered once, even if the preview finishes again in this window; their
    // tokens are given back in the destructor. The callbacks hold the controller weakly, so they
    // do not keep it alive.
    std::weak_ptr<DocumentViewController> weakSelf = weak_from_this();
    observers_.push_back(SettingsHub::observe(
        "documentDisplayUnits",
        [weakSelf](const std::string &) {
          if (auto controller = weakSelf.lock()) controller->navigation().updatePageCaptions();
        },
        queue()));
    observers_.push_back(SettingsHub::observe(
        "documentPageNumbering",
        [weakSelf](const std::string &) {
          if (auto controller = weakSelf.lock()) controller->navigation().fillPagePopUp();
        },
        queue()));
  }

  // The timed steps: the window's size (the toolkit keeps its minimum
  // itself), then the ready sheet and the event log.
  onMainAfter(0.1, [](DocumentViewController &controller) {
    // The first wait holds the controller weakly, this second one strongly. Once the first has
    // passed, the controller lives until the ready notice has run, and that notice checks for
    // itself whether the window has closed.
    std::shared_ptr<DocumentViewController> strong = controller.shared_from_this();
    controller.queue().postAfter(1.0, [strong] {
      strong->showPreviewReadyNotice();
      strong->showEventLog(nullptr);
    });
  });
}

void DocumentViewController::showPreviewReadyNotice() {
  if (windowClosed_) return;
  // The sheet may be gone already. If it is still up, its cancel button is switched off, as there
  // is no read left to stop. The loading goes on in either case.
  if (auto sheet = progress_->progressSheet(kDocumentProcessing)) {
    sheet->setCanCancel(false);
    sheet->setProgressValue(100);
    sheet->setProgressText("The Document Preview is Ready!");
  }
  documentDidLoad();
}

void DocumentViewController::documentDidLoad() {
  if (!ardix::platform::MainQueue::isMainThread()) {
    onMain([](DocumentViewController &controller) { controller.documentDidLoad(); });
    return;
  }
  if (windowClosed_) return;
  // Set before the steps below, so that work they pass to whenDocumentLoaded runs at once instead
  // of joining the list, and a late first spread is turned away.
  documentLoaded_ = true;
  UserDefaults &defaults = UserDefaults::standard();
  if (defaults.boolForKey("onDocumentOpenShowInspector")) inspector_->toggleInspector();
  if (std::shared_ptr<PreviewDriver> source = driver(); source && source->pageCount() > 0) {
    thumbnails_->selectPage(1);
  }
  // Mode 1 fits the spread and mode 2 fits the page and then sets level 100 over it. Any other
  // value fits the page.
  switch (defaults.integerForKey("documentZoomMode")) {
    case 1:
      zoom_->fitSpread(true);
      break;
    case 2:
      zoom_->fitPage(false);
      zoom_->setZoomWithLevel(100, true);
      break;
    default:
      zoom_->fitPage(true);
      break;
  }
  // No shared onboarding holder is told of this window: none of the
  // onboarding pages asks which document window is front.
  onMainAfter(1.0, [](DocumentViewController &controller) {
    // The window can close during this second while something still holds the controller, so the
    // flag is checked again before the automation starts.
    if (controller.windowClosed_) return;
    controller.automation().runOnOpenAutomation();
    controller.progress().removeProgress(kDocumentProcessing);
    auto owner = controller.document();
    std::shared_ptr<PreviewDriver> driver = owner ? owner->dsDocumentViewController() : nullptr;
    const uint32_t type = driver ? driver->getDocumentType() : 0;
    // The notice is left out for image types and once the user has chosen Ignore, which
    // showEstimateNotice records under this key.
    if (!UserDefaults::onboarding().boolForKey("ignorePreviewEstimatedPopup") &&
        !DocumentType::isImageType(type)) {
      controller.onMainAfter(0.1,
                             [](DocumentViewController &later) { later.showEstimateNotice(); });
    }
    // A window without a screen ends once its document has loaded and its
    // automation has ended.
    controller.automation().markLoaded();
  });
  recordDocumentOpen();
  std::vector<std::function<void(DocumentViewController &)>> waiting;
  // The list is emptied before its work runs. One of the callbacks may close the window, which
  // clears loadedWork_, and the loop over the local copy is not disturbed by that.
  waiting.swap(loadedWork_);
  for (auto &work : waiting) work(*this);
}

// Runs the work once the document has loaded: at once if it has, otherwise from documentDidLoad in
// the order of the calls. After the window has closed the work is dropped, and the caller is not
// told.
void DocumentViewController::whenDocumentLoaded(
    std::function<void(DocumentViewController &)> work) {
  if (windowClosed_ || !work) return;
  if (documentLoaded_) {
    work(*this);
    return;
  }
  loadedWork_.push_back(std::move(work));
}

void DocumentViewController::recordDocumentOpen() {
  auto owner = document();
  if (!owner) return;
  DSDocumentController *facade = owner->dsDocumentController();
  DSDocumentObject *object = facade != nullptr ? facade->document() : nullptr;
  // Without an open document object there is nothing to describe, so no event is sent.
  if (object == nullptr) return;
  AnalyticsSegmentation segmentation;
  segmentation["file_type"] =
      DocumentType::fileExtension(object->properties().documentType()).value_or("");
  // Only the whole part of the version is reported: 17.4 is sent as "17.0".
  segmentation["file_version"] =
      wholeNumberText(std::floor(object->properties().documentVersion()));
  segmentation["page_count"] = std::to_string(object->pageCount());
  segmentation["spread_count"] = std::to_string(object->spreadCount());
  segmentation["intent"] =
      Intent::localizedName(static_cast<uint32_t>(object->properties().intent()));
  std::shared_ptr<PreviewDriver> driver = owner->dsDocumentViewController();
  const auto errors = driver ? driver->documentErrors() : std::nullopt;
  // A missing error list counts as 0 errors. The level is added only when there is an error and
  // its level has a name.
  segmentation["error_count"] = std::to_string(errors ? errors->size() : 0);
  if (const auto level = highestLevel(errors)) {
    if (const char *name = DSDocumentErrorLevelName(*level)) segmentation["error_level"] = name;
  }
  // A PDF names the program that made it and the one that wrote it.
  if (DSPDFInfoObject *info = object->pdfInfo()) {
    // An empty text is left out of the event instead of being sent as an empty field.
    if (std::string creator = info->creator(); !creator.empty())
      segmentation["creator"] = std::move(creator);
    if (std::string producer = info->producer(); !producer.empty())
      segmentation["producer"] = std::move(producer);
  }
  recordEvent("document_open", segmentation);
  ui::log("documentOpen", {{"path", owner->path()},
                           {"pages", static_cast<int64_t>(object->pageCount())},
                           {"errors", static_cast<int64_t>(errors ? errors->size() : 0)}});
}

void DocumentViewController::showEstimateNotice() {
  InfoPopupContent content;
  content.message = "This Preview is only an ESTIMATE (and will not affect the actual conversion).";
  content.state = InfoPopupContent::State::info;
  content.helpLink =
      DocumentationUtil::documentationURL(DocumentationTopic::onScreenPreviewLimitations);
  content.actionText = "Ignore";
  // The choice is kept in the onboarding defaults, not in this window, and documentDidLoad looks
  // there before it asks for the notice again.
  content.action = [] { UserDefaults::onboarding().set("ignorePreviewEstimatedPopup", true); };
  InfoPopupController::post(fileURL(), content, std::nullopt);
}

// Decides how a failed read ends, and the order of the tests matters: a cancel by the user comes
// before any status, the two statuses with their own endings come next, then a reason the driver
// can give in words, and last the event log. Each branch records its own usage event and returns,
// so one failure is counted once.
void DocumentViewController::previewFinishedWithError(int64_t status) {
  if (!ardix::platform::MainQueue::isMainThread()) {
    onMain([status](DocumentViewController &controller) {
      controller.previewFinishedWithError(status);
    });
    return;
  }
  // The read has ended, so the sheet must not offer to cancel it any more.
  if (auto sheet = progress_->progressSheet(kDocumentProcessing)) sheet->setCanCancel(false);
  if (!window_ || windowClosed_) return;
  if (progress_->doCancel()) {
    // The flag is taken back once it has been acted on; left set, it would make shouldCancel stop
    // a following read.
    progress_->setDoCancel(false);
    recordEvent("document_open_cancel");
    promptPreviewCanceled();
    return;
  }
  // This status closes the document without a further message.
  if (status == -2) {
    recordEvent("document_open_cancel", {{"error", "password_protected"}});
    closeDocument();
    return;
  }
  if (status == -9) {
    recordEvent("document_open_fail", {{"error", "unsupported_encryption"}});
    // The document closes only when the alert is answered. The callback holds the controller
    // weakly, as the window may go in the meantime.
    std::weak_ptr<DocumentViewController> weak = weak_from_this();
    showAlertWithSupportButton("Preview Error", "The document uses an Unsupported Encryption Type!",
                               std::string("Unsupported Encryption"), window_->id(), std::nullopt,
                               [weak](int64_t) {
                                 if (auto controller = weak.lock()) controller->closeDocument();
                               });
    return;
  }
  AnalyticsSegmentation segmentation = {{"error", VelkErrorTitle(status)}};
  auto owner = document();
  std::shared_ptr<PreviewDriver> driver = owner ? owner->dsDocumentViewController() : nullptr;
  // A file the reader knows it cannot read: the user hears why, and what to
  // do about it.
  if (const auto reason = driver ? driver->openFailureText() : std::nullopt) {
    recordEvent("document_open_fail", segmentation);
    std::weak_ptr<DocumentViewController> weak = weak_from_this();
    showAlert(ui::AlertStyle::informational, "Unable to Open File", *reason, window_->id(),
              std::nullopt, std::nullopt, [weak](int64_t) {
                if (auto controller = weak.lock()) controller->closeDocument();
              });
    return;
  }
  const auto errors = driver ? driver->documentErrors() : std::nullopt;
  if (errors && !errors->empty()) {
    // The level can be read without a test here, because highestLevel always has a value for a
    // list that is not empty.
    if (const char *name = DSDocumentErrorLevelName(*highestLevel(errors))) {
      segmentation["error_level"] = name;
    }
    segmentation["error_count"] = std::to_string(errors->size());
  }
  recordEvent("document_open_fail", segmentation);
  std::weak_ptr<DocumentViewController> weak = weak_from_this();
  // The document closes when the completion runs. Without an error above level 0 there is no log
  // to show, and showEventLog runs the completion at once, so the window does not stay behind
  // empty.
  showEventLog([weak] {
    if (auto controller = weak.lock()) controller->closeDocument();
  });
}

// Tells a cancel by the user from a read that stopped at the password prompt. The first leads to
// the prompt about the cancelled preview, the second closes the document without asking.
void DocumentViewController::previewCanceled() {
  if (!ardix::platform::MainQueue::isMainThread()) {
    onMain([](DocumentViewController &controller) { controller.previewCanceled(); });
    return;
  }
  if (!window_ || windowClosed_) return;
  // The driver reports every read that stopped as cancelled here; one the
  // user did not cancel stopped at the password prompt.
  if (!progress_->takeCancel()) {
    recordEvent("document_open_cancel", {{"error", "password_protected"}});
    closeDocument();
    return;
  }
  recordEvent("document_open_cancel");
  promptPreviewCanceled();
}

void DocumentViewController::previewAborted(uint32_t documentType, FileVersion version) {
  if (!ardix::platform::MainQueue::isMainThread()) {
    onMain([documentType, version](DocumentViewController &controller) {
      controller.previewAborted(documentType, version);
    });
    return;
  }
  // Recorded before the window is looked at, so a read aborted after the window has closed is
  // counted too. A version with major 18 and minor 2 is sent as "18.2".
  recordEvent(
      "document_open_abort",
      {{"documentType", DocumentType::fileExtension(documentType).value_or("unknown")},
       {"documentVersion", std::to_string(version.major) + "." + std::to_string(version.minor)}});
  progress_->removeProgress(kDocumentProcessing);
  // No reader of this edition takes the file: the user hears so before the
  // window goes, rather than seeing it flash and close.
  if (window_ && !windowClosed_) {
    std::weak_ptr<DocumentViewController> weak = weak_from_this();
    showAlert(ui::AlertStyle::informational, "Unable to Open File", "Unsupported Document Type!",
              window_->id(), std::nullopt, std::nullopt, [weak](int64_t) {
                if (auto controller = weak.lock()) controller->closeDocument();
              });
    return;
  }
  // With no open window to carry the alert, the document closes directly.
  closeDocument();
}

// Shows the errors of the read if the highest level is above 0. The completion is handed to the
// log in that case and otherwise run here, so callers can put their next step in it.
void DocumentViewController::showEventLog(std::function<void()> completion) {
  auto owner = document();
  std::shared_ptr<PreviewDriver> driver = owner ? owner->dsDocumentViewController() : nullptr;
  const auto errors = driver ? driver->documentErrors() : std::nullopt;
  const auto level = highestLevel(errors);
  if (level && *level > 0 && window_) {
    // A level exists only for a list that is there and not empty, so errors can be read here
    // without a further test.
    presentEventLog(*errors, window_->id(), std::move(completion));
    return;
  }
  if (completion) completion();
}

void DocumentViewController::promptConvertAfterCanceledPreview() {
  if (!window_ || windowClosed_) return;
  ui::Alert alert;
  alert.style = ui::AlertStyle::warning;
  alert.message = "Preview Canceled";
  alert.informative =
      "The Preview has been Canceled. Would you like to convert the document to IDML anyway?";
  // The answer is compared with kFirstButton below, so Convert has to stay first in this list.
  alert.buttons = {"Convert", "Cancel"};
  std::weak_ptr<DocumentViewController> weak = weak_from_this();
  ui::current().beginSheet(alert, window_->id(), [weak](ui::AlertAnswer answer) {
    auto controller = weak.lock();
    if (!controller) return;
    auto owner = controller->document();
    // The path is copied before the document is closed, since the conversion starts afterwards and
    // works from the file alone.
    const std::string path = owner ? owner->path() : std::string();
    // Either answer closes the document; only Convert, with a known path, goes on to the
    // conversion to IDML.
    controller->closeDocument();
    if (answer.response != ui::kFirstButton || path.empty()) return;
    ConversionViewController::presentConversion(path, std::nullopt, ConversionTypeIDML,
                                                DSConversionOptions(), nullptr, std::nullopt);
  });
}

void DocumentViewController::sourceFileChanged(bool deleted) {
  sourceWatch_->sourceFileChanged(deleted);
}

std::shared_ptr<PreviewDriver> DocumentViewController::driver() const {
  // Gives null both when there is no document and when the document has no driver, so callers need
  // a single test.
  auto owner = document();
  return owner ? owner->dsDocumentViewController() : nullptr;
}

// Runs the work on the main thread and waits for it. On the main thread itself the work runs
// directly, because waiting there would block the very thread that has to run it.
void DocumentViewController::runOnMainSync(const std::function<void()> &work) {
  if (ardix::platform::MainQueue::isMainThread()) {
    work();
    return;
  }
  // Without a queue of its own the window uses the platform's blocking call; the waiting below is
  // for a queue handed in with the services.
  if (services_.queue == nullptr) {
    ardix::platform::MainQueue::runSync(work);
    return;
  }
  struct Done {
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
  };
  // The state is shared between the waiter and the queued work. If the waiter gives up first, the
  // work can still set the flag later without touching a stack frame that has gone.
  auto done = std::make_shared<Done>();
  queue().post([work, done] {
    // The work runs before the lock is taken, so the waiting thread can go on checking windowGone_
    // while it runs.
    work();
    std::lock_guard lock(done->mutex);
    done->finished = true;
    done->cv.notify_all();
  });
  // The closing window does not signal this wait, so it looks again now and
  // then; work left queued when the window goes must own what it writes.
  std::unique_lock lock(done->mutex);
  // Every 50 milliseconds the wait looks again at both conditions. It can end because the window
  // has gone, so a return from here does not prove that the work has run.
  while (!done->cv.wait_for(lock, std::chrono::milliseconds(50),
                            [&] { return done->finished || windowGone_.load(); })) {
  }
}
