#pragma once

// The content controller of a document window: it receives its document's
// preview (progress on the "documentProcessing" sheet, the finished page
// views, the failure, cancel and abort roads and the layout question), keeps
// the window's progress sheets by id, posts the window's notices and key
// notifications, and hosts the scrolling area's mouse tools.
//
// Threads: the preview driver's messages arrive on the reading thread; the
// controller moves them to the main queue, holding itself weakly, so that a
// closed window hears nothing more. The sheet registry and everything on
// screen are touched on the main queue only. The cancel flag is an atomic
// that the reading thread polls.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/document/DocumentScrollView.h"
#include "app/document/DropDownPromptViewController.h"
#include "app/document/ProgressViewController.h"
#include "app/document/SmallViews.h"
#include "app/document/ThumbnailPreviewController.h"
#include "app/export/ExportAndOpenStruct.h"
#include "app/ui/DocumentWindow.h"
#include "app/values/LinkedList.h"
#include "bridge/facade/DSDocumentViewControllerDelegate.h"

class AppAnalytics;
class DocumentInfoController;
class MainSecondaryViewController;
class PreviewDriver;
class DSConversionDelegate;
class Document;
class OnboardingViewController;
class MainQueue;
enum class ApplicationWorkerKind;

// What a document window asks of its surroundings; tests replace parts.
struct DocumentWindowServices {
  MainQueue *queue = nullptr;  // the shared main queue when null
  // Runs work off the main thread (a thread of its own when null).
  std::function<void(std::function<void()>)> runInBackground;
  // Makes the window's view (the current UI's when null).
  std::function<std::unique_ptr<ui::DocumentWindow>(ui::DocumentWindowDelegate &)> makeWindow;
  DocumentNotifications *notifications = nullptr;  // the shared centre when null
  AppAnalytics *analytics = nullptr;               // the shared analytics when null
  // Runs a step of the on-open automation off the main thread, one at a
  // time in order (the shared serial queue "automationQueue" when null).
  std::function<void(std::function<void()>)> runAutomationStep;
  // Whether a window of the application has the focus (the UI's answer
  // when null).
  std::function<bool()> applicationIsActive;
};

class DocumentViewController : public CancelProgressProtocol,
                               public DocumentScrollViewDelegate,
                               public SelectionHandler,
                               public ui::DocumentWindowDelegate,
                               public std::enable_shared_from_this<DocumentViewController> {
 public:
  // The zoom mode; its raw value is what "documentZoomMode" stores.
  enum class ZoomMode : int { none = -1, fitPage = 0, fitSpread = 1, actual = 2 };
  // The progress ids of the window's own sheets.
  static constexpr const char *kDocumentProcessing = "documentProcessing";
  // The text of open failures of the export and open-in sides.
  static const std::string &openErrorText();

  static std::shared_ptr<DocumentViewController> create(DocumentWindowServices services = {});
  ~DocumentViewController() override;

  // The window's document (set once by the document, which owns this
  // controller); its notice controller is registered for its file.
  void setDocument(const std::shared_ptr<Document> &document);
  std::shared_ptr<Document> document() const { return document_.lock(); }
  // Makes the window and its scrolling area (main thread).
  void loadWindow();
  ui::DocumentWindow *window() const { return window_.get(); }
  // The window appeared: the "documentProcessing" sheet is shown.
  void viewDidAppear();
  // Takes the window off screen and forgets the sheets (the document
  // closes).
  void closeWindow();
  bool isWindowClosed() const { return windowClosed_; }

  // The delegate the preview driver reports to: it holds this controller
  // weakly, so a closed window's driver stops (shouldCancel answers yes).
  std::shared_ptr<DSDocumentViewControllerDelegate> previewDelegate();

  // Progress sheets. showProgress may be called from any thread; off the
  // main thread the sheet is registered on the main queue (the one already
  // shown under the id wins there) and the new sheet is returned at once.
  std::shared_ptr<ProgressViewController> showProgress(const std::string &progressId,
                                                       const std::optional<std::string> &text);
  void removeProgress(const std::string &progressId);
  std::shared_ptr<ProgressViewController> progressSheet(const std::string &progressId) const;
  int progressCount() const { return progressCount_; }

  // The cancel button of a sheet.
  void cancelProgress() override;
  bool shouldCancel() const { return doCancel_.load(); }
  bool doCancel() const { return doCancel_.load(); }
  void setDoCancel(bool cancel) { doCancel_.store(cancel); }

  // A notice over the window ("PostedUserNotification" for its file).
  void postNotice(const std::string &message);

  // Messages from the preview while it reads the document. Any thread.
  bool canPreview(uint32_t documentType, double version) const;
  void didClickObject(uint32_t objectID);
  void previewProgressUpdate(uint16_t percent, const char *text);
  void previewProgressUpdateText(const char *text);
  // A long PDF's first spread, shown until the preview finishes.
  void previewFirstSpread(std::shared_ptr<DSEarlySpread> spread);
  void previewFinished();
  void previewFinishedWithError(int64_t status);
  void previewCanceled();
  void previewAborted(uint32_t documentType, FileVersion version);
  void promptToUpdateSelectedLayoutWithClosure(std::function<void()> closure);

  // Steps after the preview.
  void markPreviewReady();
  void documentDidLoad();
  // Runs work once the document has loaded, at once when it has; dropped
  // when the window closes first. Main thread.
  void whenDocumentLoaded(std::function<void(DocumentViewController &)> work);
  void showEstimateNotice();
  void selectLayout(const std::string &name);
  void handleSelection(const std::string &title) override { selectLayout(title); }
  void showEventLog(std::function<void()> completion);
  std::shared_ptr<DropDownPromptViewController> presentDropDownPrompt(
      const std::string &title, const std::vector<std::string> &options,
      const std::string &selectedItem, std::function<void()> closure);
  // "Preview Canceled": either answer closes the window; "Convert" converts
  // the file to IDML in a conversion window.
  void promptConvertAfterCanceledPreview();
  void promptPreviewCanceled() { promptConvertAfterCanceledPreview(); }
  // The inspector toggle; the inspector's controller is made on first use.
  void showDocumentInspector();
  void toggleInspector() { showDocumentInspector(); }
  DocumentInfoController *documentInfoController() const { return documentInfoController_.get(); }

  // The thumbnail strip: made once the preview has finished.
  void setUpThumbnails();
  ThumbnailPreviewController *thumbnailPreviewController() const {
    return thumbnailPreviewController_.get();
  }

  // Zoom and scrolling. Levels in percent; the level shown is the window's
  // magnification times 100, truncated.
  static const std::vector<int32_t> &zoomLevels();
  static constexpr double kFitSpreadMargin = 10.0;
  // Clamps to 10...400 (95 to 105 snap to 100), shows the level and, when it
  // differs from the one shown, sets the slider and the magnification
  // centred on the visible middle.
  void setZoom(int32_t level, bool animate);
  void setZoomWithLevel(int32_t level, bool animate) override { setZoom(level, animate); }
  void setIsZooming(bool zooming) override { isZooming_ = zooming; }
  // Magnifies so that the rectangle fills the visible area, centred on it.
  void zoomToRect(bool animate, const VKCGRect &rect);
  // Fit the selected thumbnail's page (or its spread) into the window.
  void fitPage(bool animate);
  void fitSpread(bool animate);
  // The zoom actions of the View menu and the zoom controls.
  void zoomActual();
  void zoomFitSpread();
  void zoomFitPage();
  void zoomIn();
  void zoomOut();
  // The zoom box's text was entered ("97", "+50", "-25").
  void setZoomLevelFromText(const std::string &text);
  void setZoomLevelFromSlider(int32_t value);
  void doSpreadUp();
  void doSpreadDown();
  void scrollToPage(int64_t page, bool animate, bool spread);
  // The visible area was resized (fit modes re-fit) or scrolled (the
  // current page follows).
  void refitZoom();
  void previewFrameChanged() { refitZoom(); }
  void previewBoundsChanged();
  // Works out the current page from the visible part of the document view
  // (none: not a clip view's bounds).
  void trackCurrentPage(const std::optional<VKCGRect> &visible);
  void currentPageDidChange(uint32_t previous);
  std::optional<uint32_t> scrollingTo() const { return scrollingTo_; }
  const std::string &zoomOptionsText() const { return zoomOptionsText_; }
  int32_t zoomSliderValue() const { return zoomSliderValue_; }
  // The check states of the fit page, fit spread and actual size items.
  std::array<bool, 3> zoomMenuStates() const;

  // Pages, captions, layouts and sharing.
  void fillPagePopUp();
  void makePageCaptions();
  void updatePageCaptions();
  // The page box's editing ended with its text; a chosen item (none: the
  // text was typed).
  void pagePopUpEditingEnded(const std::string &text);
  void didSelectPage(std::optional<size_t> item, const std::string &text);
  void didSelectLayout(const std::string &title);
  // Copies page `page`'s PDF file to the clipboard and posts a notice.
  void copyPreviewToPasteboard(int64_t page);
  void writeThumbnailToPasteboard(int64_t page) { copyPreviewToPasteboard(page); }
  // "Open Page Image With…": the page's PNG file in a chosen application
  // (page below 1: page 1).
  void shareDocumentView(int64_t page);
  // The export sheet of the document.
  void showExportSheet();
  const std::vector<std::string> &pagePopUpItems() const { return pagePopUpItems_; }
  std::optional<size_t> pagePopUpSelection() const { return pagePopUpSelection_; }
  const std::string &pagePopUpText() const { return pagePopUpText_; }
  const std::optional<std::vector<RoundedTextField>> &pageCaptions() const { return pageCaptions_; }
  void runOnOpenAutomation();
  // The source file was deleted (true) or written (false).
  void sourceFileChanged(bool deleted);

  // Exports from the window. A run is one ExportAndOpenStruct, kept in the
  // window from its start to the end of its post-export actions; the
  // conversion's callbacks arrive on its thread.
  // The record for the window's document; none without a document, a file
  // or a preview driver. Throws ExportError for a type or version that
  // cannot be exported.
  std::optional<ExportAndOpenStruct> buildExportAndOpenStruct(const std::string &progressId);
  // The same, turning an ExportError into an alert.
  std::optional<ExportAndOpenStruct> makeExportAndOpenStruct(const std::string &progressId);
  // The export sheet's command: shows the sheet unless a run is going on.
  void exportDocument();
  void exportAsIDML();
  void exportAsPDF();
  // Asks for the destination in a save chooser, then converts.
  void exportWithSavePanel(ExportAndOpenStruct record);
  // The save chooser's road: makes the chosen folder unless the record
  // writes the file itself, then shows the sheet and starts.
  static void prepareExportDestination(ExportAndOpenStruct record, const std::string &url,
                                       const std::weak_ptr<DocumentViewController> &controller);
  // The save chooser's road, once the destination exists: the record is
  // kept and its conversion starts 0.1 s later.
  void startSavePanelConversion(ExportAndOpenStruct record, const std::string &url);
  // Starts a record that carries its destination in exportUrl.
  void startExport(ExportAndOpenStruct record);
  // Exports the document into a type the worker's application opens (or
  // `type`), beside a PDF source or in the per-user export folder, and
  // opens the result there afterwards.
  void exportAndOpenInWorker(std::shared_ptr<OpenInWorker> worker,
                             std::optional<ConversionType> type);

  // The open-in commands: the source document opened unconverted in an
  // installed version of the target, else exported into a format one opens.
  // Nothing while a progress sheet is over the window.
  void openInInDesign();
  void openInQuarkXPress();
  void openInAcrobat();
  void openInIllustrator();
  void openInPublisher();
  // Whether the command of the target key ("indesign", "quarkxpress",
  // "acrobat", "illustrator", "publisher") can reach an application: an
  // installation of its target or, for "acrobat", the open-in row's chosen
  // or system default application.
  bool openInCommandEnabled(const std::string &targetKey) const;
  // The same answer for a document at `documentPath` (empty: none). Asks the
  // desktop and may block: never on the main thread but in a test.
  static bool openInReachable(const std::string &targetKey, const std::string &documentPath);
  // The target keys of the open-in commands, in menu order.
  static const std::vector<std::string> &openInTargetKeys();
  // The enabled state of each open-in command, by target key.
  using OpenInStates = std::map<std::string, bool>;
  // Finds the states off the main thread; `done` gets them on the main
  // queue. A request while a scan runs is answered by one more scan after
  // it, to the latest `done`.
  void refreshOpenInStates(
      std::function<void(DocumentViewController &, const OpenInStates &)> done);
  // The states the last scan found; none before the first answer.
  const std::optional<OpenInStates> &openInStates() const { return openInStates_; }
  // The common body of the commands: the installation scan, then
  // openInApplication. The scan runs off the main thread and `then` on the
  // main queue; a scan that has not answered within kInstallationScanTimeout
  // seconds ends the command with the alert of a target that cannot be
  // located, and its late answer is dropped. A command while a scan runs or
  // a progress sheet shows does nothing.
  static constexpr double kInstallationScanTimeout = 30;
  void runOpenInCommand(const std::string &targetKey);
  void scanInstallations(
      ApplicationWorkerKind kind,
      std::function<void(DocumentViewController &, std::shared_ptr<OpenInWorker>)> then);
  void openInApplication(std::shared_ptr<OpenInWorker> worker);
  // The version choice for the window's record.
  void chooseVersionAndOpen();
  // Exports into the first output the version opens; false when none.
  bool convertForVersion(const VersionEnum &version);
  // The page explaining the version choice, once per document type.
  void showOpenInOnboarding(uint32_t documentType);
  std::shared_ptr<OnboardingViewController> openInOnboarding() const { return openInOnboarding_; }
  // Opens the source file with the worker's version, reporting on the sheet.
  void openWithWorker(std::shared_ptr<OpenInWorker> worker,
                      std::shared_ptr<ProgressViewController> sheet);
  std::optional<ExportAndOpenStruct> exportAndOpenStruct() const;
  // What the conversion driver reports to (holds this controller weakly).
  DSConversionDelegate *conversionDelegate();
  void conversionProgressUpdate(uint32_t percent, const char *text);
  void conversionProgressUpdateText(const char *text);
  void conversionFinished(const std::optional<std::string> &url, ConversionType type);
  void conversionFinishedWithError(int64_t status, ConversionType type);
  void conversionCanceled(ConversionType type);
  uint32_t getDocumentType() const;
  void runPostExportActions();
  void continueAutomation(const std::string &progressId);
  void finishCanceledExport(const std::string &progressId);
  void showOpenInFailure(const std::optional<VersionEnum> &version, const std::string &name,
                         const std::string &path, const ExportAndOpenStruct &record);
  void showNoVerificationReply(const std::string &message, const ExportAndOpenStruct &record);
  // The countdown that closes the document after an export (any thread).
  void closeDocumentAfterExport(const std::string &message);
  bool isCountingDown() const { return countdown_ != nullptr; }

  // The on-open automation: one export per format the settings switch on,
  // each started by the end of the one before.
  void showPreviewReadyNotice() { markPreviewReady(); }
  void queueOnOpenExport(ConversionType type);
  void beginOnOpenExport(const std::string &progressId, const std::string &fileUrl,
                         ConversionType type);
  static void performOnOpenExport(const std::weak_ptr<DocumentViewController> &controller,
                                  const std::string &fileUrl, const std::string &progressId,
                                  ConversionType type,
                                  const std::shared_ptr<ProgressViewController> &progressVC);
  void showAutomationError(const std::string &text, const std::string &progressId);
  size_t pendingAutomationSteps() const;

  // The question about a changed source file, waiting until a window of
  // the application has the focus.
  void showFileChangedAlert(const std::string &title, const std::string &informative,
                            const std::string &fileUrl, bool deleted);
  // Runs and clears the waiting question (the application became active).
  void runAlertBlock();
  bool hasAlertBlock() const;

  // The window's user events.
  void windowCloseRequested() override;
  bool windowMayClose() const override { return progressCount_ == 0; }
  void modifierFlagsChanged(bool command) override;
  void spaceKeyChanged(bool down) override;
  void commandKeyDown() override;
  void mouseExited() override;
  void mouseDown(const DVEvent &event) override;
  void mouseDragged(double dx, double dy) override;
  void mouseUp() override;
  void zoomActionChosen(const std::string &action) override;
  void zoomTextEntered(const std::string &text) override { setZoomLevelFromText(text); }
  void zoomSliderMoved(int32_t value) override { setZoomLevelFromSlider(value); }
  void pagePopUpChosen(std::optional<size_t> item, const std::string &text) override {
    didSelectPage(item, text);
  }
  void pagePopUpTextEntered(const std::string &text) override { pagePopUpEditingEnded(text); }
  void layoutChosen(const std::string &title) override { didSelectLayout(title); }
  void visibleAreaChanged(bool resized) override;
  void thumbnailBound(size_t item) override;
  void thumbnailStripResized() override {
    if (thumbnailPreviewController_) thumbnailPreviewController_->updateItemSize();
  }
  void thumbnailSelected(size_t item) override;
  void thumbnailActivated(size_t item) override;
  void thumbnailMenuChosen(size_t item, const std::string &action) override;
  std::optional<std::string> thumbnailDragFile(size_t item) override;
  double thumbnailDividerMoved(double proposed) override;
  void thumbnailPositionChosen(const std::string &identifier) override;
  void thumbnailsToggled() override;
  void windowResized() override;
  // The split of preview and strip (made with the window).
  MainSecondaryViewController *mainSecondaryViewController() const { return split_.get(); }

  // State the window shows.
  const std::string &infoText() const { return infoText_; }
  const std::optional<ui::LayoutPopUp> &layoutPopUp() const { return layoutPopUp_; }
  ZoomMode zoomMode() const { return zoomMode_; }
  bool isZooming() const { return isZooming_; }
  uint32_t currentPageNumber() const { return currentPageNumber_; }
  DocumentScrollView *documentScrollView() { return scrollView_.get(); }
  std::shared_ptr<DropDownPromptViewController> dropDownPrompt() const { return prompt_; }

 private:
  explicit DocumentViewController(DocumentWindowServices services);
  MainQueue &queue() const;
  DocumentNotifications &notifications() const;
  AppAnalytics &analytics() const;
  // Records a usage event (and writes it to the UI log).
  void recordEvent(const std::string &key,
                   const std::map<std::string, std::string> &segmentation = {});
  // Runs work on the main queue holding this controller weakly; at once
  // when already on the main thread.
  void onMain(std::function<void(DocumentViewController &)> work);
  void onMainAfter(double seconds, std::function<void(DocumentViewController &)> work);
  void background(std::function<void()> work);
  // The document's window closes (the document with it).
  void closeDocument();
  void recordDocumentOpen();
  // Registers the window's notice panel for its document's file.
  void registerNotices();
  std::string fileURL() const;
  std::shared_ptr<PreviewDriver> driver() const;
  // The animation time of one step.
  double stepDuration(bool animate) const;
  // The level the window shows.
  int32_t shownLevel() const;
  std::optional<size_t> selectedThumbnail() const;
  // The frame of page n's caption, when captions exist.
  std::optional<VKCGRect> captionFrame(uint32_t page) const;
  void showCaptions();
  void refreshZoomMenuStates();

  DocumentWindowServices services_;
  std::shared_ptr<OnboardingViewController> openInOnboarding_;
  std::unique_ptr<ui::OnboardingPageView> openInOnboardingView_;  // goes before its page
  std::weak_ptr<Document> document_;
  std::unique_ptr<ui::DocumentWindow> window_;
  std::unique_ptr<MainSecondaryViewController> split_;  // goes before the window
  std::unique_ptr<DocumentScrollView> scrollView_;
  std::string infoText_;
  std::optional<ui::LayoutPopUp> layoutPopUp_;
  std::map<std::string, std::shared_ptr<ProgressViewController>> progressViewControllers_;
  std::set<std::string> shownSheets_;  // the ids whose sheet is on the window
  int progressCount_ = 0;
  std::atomic<bool> doCancel_{false};
  std::atomic<bool> windowGone_{false};
  bool windowClosed_ = false;
  bool openInScanRunning_ = false;
  std::optional<OpenInStates> openInStates_;
  std::function<void(DocumentViewController &, const OpenInStates &)> openInStatesDone_;
  bool openInStatesScanning_ = false;
  bool openInStatesAgain_ = false;
  uint32_t currentPageNumber_ = 1;
  bool isZooming_ = false;
  ZoomMode zoomMode_ = ZoomMode::fitPage;
  std::optional<uint32_t> scrollingTo_;
  std::vector<int64_t> observers_;  // settings observations
  std::string zoomOptionsText_ = "100%";
  int32_t zoomSliderValue_ = 100;
  std::vector<std::string> pagePopUpItems_;
  std::optional<size_t> pagePopUpSelection_;
  std::string pagePopUpText_;
  std::optional<std::vector<RoundedTextField>> pageCaptions_;
  // The first spread shown while the document is read.
  std::shared_ptr<DSEarlySpread> earlySpread_;
  // The reading's latest progress, waiting for the main loop.
  struct PendingProgress {
    std::mutex mutex;
    std::optional<double> value;
    std::optional<std::string> text;
    bool posted = false;
  };
  std::shared_ptr<PendingProgress> pendingProgress_ = std::make_shared<PendingProgress>();
  // Shows the pending progress on the main thread.
  void showPendingProgress();
  // Destroyed before the window (declared after it).
  std::shared_ptr<ThumbnailPreviewController> thumbnailPreviewController_;
  std::shared_ptr<DropDownPromptViewController> prompt_;
  std::shared_ptr<DSDocumentViewControllerDelegate> relay_;
  std::unique_ptr<DocumentInfoController> documentInfoController_;

  // Exports and automation.
  struct Countdown;
  using AutomationStep = std::function<void()>;
  // Takes the next automation step out and runs it on the automation
  // thread, or on the main queue (after a failed export).
  void runNextAutomationStep(bool onMainQueue);
  void runAutomationStep(std::function<void()> step);
  // The button of an export's sheet: once the post-export actions have
  // begun it only closes the sheet; before, it cancels the conversion. False
  // when no export is running.
  bool cancelExportProgress();
  uint64_t currentExportRun() const;
  // Whether a run started after `run` shows its sheet under the same id.
  bool sheetTakenOver(const std::string &progressId, uint64_t run) const;
  bool applicationIsActive() const;
  // Runs work on the main thread and waits for it (inline there). The wait
  // also ends when the window goes; work may then still run later, so it
  // must own (not borrow) whatever it writes.
  void runOnMainSync(const std::function<void()> &work);
  // Whether a window without a screen may close now (nothing exported or
  // queued), and closes it then.
  void closeWhenLoadedAndIdle();
  void deleteSourceCheck(int remaining, std::function<void(bool)> done);
  void askFileChanged(bool deleted);
  bool loaded_ = false;
  bool documentLoaded_ = false;  // documentDidLoad has run
  std::vector<std::function<void(DocumentViewController &)>> loadedWork_;
  mutable std::mutex exportMutex_;  // the record, the queue and the running flag
  std::optional<ExportAndOpenStruct> exportAndOpenStruct_;
  Queue<AutomationStep> automationQueue_;
  size_t automationCount_ = 0;
  bool exportRunning_ = false;
  uint64_t exportRun_ = 0;  // counts the starts, so that a run's delayed steps spare the next
  std::shared_ptr<DSConversionDelegate> conversionRelay_;
  std::shared_ptr<Countdown> countdown_;
  std::shared_ptr<std::function<void(DocumentViewController &)>> countdownTick_;
  std::function<void()> alertBlock_;
};
