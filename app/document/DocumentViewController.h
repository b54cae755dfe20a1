#pragma once

// The content controller of a document window: it receives its document's
// preview (the finished page views, the failure, cancel and abort roads and
// the layout question), posts the window's notices and owns the parts that
// do the rest.
//
// Threads: the preview driver's messages arrive on the reading thread; the
// controller moves them to the main queue, holding itself weakly, so that a
// closed window hears nothing more. Everything on screen is touched on the
// main queue only.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/document/DocumentInspectorController.h"
#include "app/document/DocumentNavigationController.h"
#include "app/document/DocumentProgressController.h"
#include "app/document/DocumentScrollView.h"
#include "app/document/DocumentThumbnailsController.h"
#include "app/document/DocumentWindowEvents.h"
#include "app/document/DocumentZoomController.h"
#include "app/document/DropDownPromptViewController.h"
#include "app/export/DocumentAutomationController.h"
#include "app/export/DocumentExportController.h"
#include "app/export/DocumentOpenInController.h"
#include "app/export/DocumentSourceWatch.h"
#include "app/ui/DocumentWindow.h"
#include "bridge/facade/DSDocumentViewControllerDelegate.h"

class AppAnalytics;
class Document;
class DocumentAutomationController;
class DocumentExportController;
class DocumentInspectorController;
class DocumentNavigationController;
class DocumentOpenInController;
class DocumentProgressController;
class DocumentSourceWatch;
class DocumentThumbnailsController;
class DocumentWindowEvents;
class DocumentZoomController;
class MainSecondaryViewController;
class PreviewDriver;
class MainQueue;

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

// The fields a document window declares but never reads or writes (the
// inventory window and view controllers, the preflight and packaging
// controllers, the tab view controller, the highlight view and box, the
// detail view controller and the inventory-preflight split view) are not
// kept: they would hold nothing for the life of the window.
//
// The window's parts each hold one responsibility: the progress sheets,
// zoom, page navigation, the thumbnail strip, the inspector, the exports,
// the on-open automation, the open-in commands, the source file's watch and
// the user events of the window. This controller owns them, the window and
// the preview's road, and gives the parts the window's services.
class DocumentViewController : public std::enable_shared_from_this<DocumentViewController> {
 public:
  // The progress ids of the window's own sheets. The ids are texts, not an
  // enumeration (ProgressId): the export ids ("exportIdml" ...
  // "exportStories") come with each writer's descriptor, so a new output
  // brings its own.
  static constexpr const char *kDocumentProcessing = "documentProcessing";
  // The text of open failures of the export and open-in sides.
  static const std::string &openErrorText();

  static std::shared_ptr<DocumentViewController> create(DocumentWindowServices services = {});
  ~DocumentViewController();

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

  // The parts.
  DocumentProgressController &progress() const { return *progress_; }
  DocumentZoomController &zoom() const { return *zoom_; }
  DocumentNavigationController &navigation() const { return *navigation_; }
  DocumentThumbnailsController &thumbnails() const { return *thumbnails_; }
  DocumentInspectorController &inspector() const { return *inspector_; }
  DocumentExportController &exports() const { return *exports_; }
  DocumentAutomationController &automation() const { return *automation_; }
  DocumentOpenInController &openIn() const { return *openIn_; }
  DocumentSourceWatch &sourceWatch() const { return *sourceWatch_; }
  DocumentWindowEvents &windowEvents() const { return *windowEvents_; }

  // The delegate the preview driver reports to: it holds this controller
  // weakly, so a closed window's driver stops (shouldCancel answers yes).
  std::shared_ptr<DSDocumentViewControllerDelegate> previewDelegate();

  // A notice over the window ("PostedUserNotification" for its file).
  void postNotice(const std::string &message);

  // Messages from the preview while it reads the document. Any thread.
  bool canPreview(uint32_t documentType, double version) const;
  void didClickObject(uint32_t objectID);
  // A long PDF's first spread, shown until the preview finishes.
  void previewFirstSpread(std::shared_ptr<DSEarlySpread> spread);
  void previewFinished();
  void previewFinishedWithError(int64_t status);
  void previewCanceled();
  void previewAborted(uint32_t documentType, FileVersion version);

  // Steps after the preview.
  // Tells the reading's sheet that the preview is ready, then sets the
  // window up after the preview (the one step also known as
  // markPreviewReady).
  void showPreviewReadyNotice();
  // The set-up after the preview (completePreviewSetUp): inspector, first
  // page, zoom mode, then a second later the on-open automation and the
  // reading sheet's removal.
  void documentDidLoad();
  // Runs work once the document has loaded, at once when it has; dropped
  // when the window closes first. Main thread.
  void whenDocumentLoaded(std::function<void(DocumentViewController &)> work);
  void showEstimateNotice();
  void showEventLog(std::function<void()> completion);
  // "Preview Canceled": either answer closes the window; "Convert" converts
  // the file to IDML in a conversion window.
  void promptConvertAfterCanceledPreview();
  void promptPreviewCanceled() { promptConvertAfterCanceledPreview(); }
  // The source file was deleted (true) or written (false).
  void sourceFileChanged(bool deleted);

  // The split of preview and strip (made with the window).
  MainSecondaryViewController *mainSecondaryViewController() const { return split_.get(); }
  // State the window shows.
  const std::string &infoText() const { return infoText_; }
  const std::optional<ui::LayoutPopUp> &layoutPopUp() const { return layoutPopUp_; }
  DocumentScrollView *documentScrollView() { return scrollView_.get(); }

  // The window's services, for its parts.
  const DocumentWindowServices &services() const { return services_; }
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
  // Runs work on the main thread and waits for it (inline there). The wait
  // also ends when the window goes; work may then still run later, so it
  // must own (not borrow) whatever it writes.
  void runOnMainSync(const std::function<void()> &work);
  // The document's window closes (the document with it).
  void closeDocument();
  std::string fileURL() const;
  std::shared_ptr<PreviewDriver> driver() const;

 private:
  explicit DocumentViewController(DocumentWindowServices services);
  void recordDocumentOpen();
  // Registers the window's notice panel for its document's file.
  void registerNotices();

  DocumentWindowServices services_;
  std::weak_ptr<Document> document_;
  // The window holds its events' receiver, which outlives it; the open-in
  // part's onboarding page is taken off the window before the window goes.
  std::unique_ptr<DocumentWindowEvents> windowEvents_;
  std::unique_ptr<DocumentOpenInController> openIn_;
  std::unique_ptr<ui::DocumentWindow> window_;
  // Destroyed before the window (declared after it).
  std::unique_ptr<MainSecondaryViewController> split_;
  std::unique_ptr<DocumentScrollView> scrollView_;
  std::unique_ptr<DocumentProgressController> progress_;
  std::unique_ptr<DocumentZoomController> zoom_;
  std::unique_ptr<DocumentNavigationController> navigation_;
  std::unique_ptr<DocumentThumbnailsController> thumbnails_;
  std::unique_ptr<DocumentInspectorController> inspector_;
  std::unique_ptr<DocumentExportController> exports_;
  std::unique_ptr<DocumentAutomationController> automation_;
  std::unique_ptr<DocumentSourceWatch> sourceWatch_;
  std::string infoText_;
  std::optional<ui::LayoutPopUp> layoutPopUp_;
  std::atomic<bool> windowGone_{false};
  bool windowClosed_ = false;
  std::vector<int64_t> observers_;  // settings observations
  std::shared_ptr<DSDocumentViewControllerDelegate> relay_;
  bool documentLoaded_ = false;  // documentDidLoad has run
  std::vector<std::function<void(DocumentViewController &)>> loadedWork_;
};
