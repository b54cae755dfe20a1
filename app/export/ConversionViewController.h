#pragma once

// The conversion window: converts one source file without opening it in a
// document window, showing its title ("Convert - NAME [Layout]"), a status
// line, a progress bar and a Cancel/Close button, and runs the further
// conversions the driver queues (one per extra layout of a multi-layout
// project).
//
// Two renderings share the handling:
// - the terminal road (`-convertToIDML` without `--gui`) writes the window's
//   texts as lines and runs the conversions on the calling thread;
// - the window (presentConversion's class-level form) runs each conversion
//   on a worker thread; its callbacks hop to the main queue. At the end it
//   opens the result in another application when given a worker, reports
//   every stage to a status URL when given one (and then stays hidden),
//   reveals the result otherwise, closes itself 5 seconds after a cancel or
//   a run without failures, and quits the application after the last
//   window when asked to ("closeOnCompletion").
//
// A source whose recognised type this edition does not open but a
// sibling's row lists is handed to that sibling (VelkConversionController).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/export/StatusUpdates.h"
#include "app/shell/URLUtilities.h"
#include "app/ui/UI.h"
#include "app/values/LinkedList.h"
#include "bridge/conversion/DSConversionDelegate.h"
#include "bridge/conversion/DSConversionOptions.h"
#include "bridge/conversion/outputs/ConversionType.h"
#include "engine/foundation/containers/VKObject.h"

class DSConversionController;
class MainQueue;
class OpenInWorker;

// What a conversion window asks of its surroundings; tests replace parts of it.
struct ConversionWindowServices {
  MainQueue *queue = nullptr;  // the shared main queue when null
  StatusReporter::Transport transport = StatusReporter::desktopTransport();
  // Makes the window's view (the current UI's when null).
  std::function<std::unique_ptr<ui::ConversionWindow>(std::function<void()>)> makeWindow;
  // Runs a conversion off the main thread (a thread of its own when null).
  std::function<void(std::function<void()>)> runConversion;
};

class ConversionViewController : public DSConversionDelegate,
                                 public std::enable_shared_from_this<ConversionViewController> {
 public:
  using Services = ConversionWindowServices;
  // Quits the application ("closeOnCompletion"); set by the desktop runner.
  static void setTerminate(std::function<void()> terminate);
  // Closes every window and detaches it from its screen (the application
  // is ending). Main thread.
  static void closeAllWindows();
  // Waits up to timeout for the conversions and opens still running on
  // workers to end; true when none is left. The application waits after
  // closeAllWindows, so that none outlives what it uses at exit.
  static bool waitForRunningWork(std::chrono::milliseconds timeout);
  // Windows whose conversions have not all ended.
  static int64_t openConversionWindowCount();
  // Conversions in windows that failed or were cancelled, in this process.
  static int64_t unfinishedWindowConversionCount();

  // The window: converts source to destination (beside the source when
  // none), opens the result with the worker, reports to the status URL.
  // Main thread. The window keeps itself alive until it has closed.
  static std::shared_ptr<ConversionViewController> presentConversion(
      const std::string &source, const std::optional<std::string> &destination, ConversionType type,
      DSConversionOptions options, std::shared_ptr<OpenInWorker> worker,
      const std::optional<std::string> &statusUpdatesURL, Services services = {});

  // The terminal road: out receives the window's lines; cancelRequest (may
  // be null) is read whenever the work asks whether to stop.
  ConversionViewController(std::ostream &out, const std::atomic<bool> *cancelRequest);
  ~ConversionViewController() override;
  // The terminal road, for the last document before the process ends: its
  // model is left for the system to reclaim at exit instead of being
  // released object by object (its files are all written and closed by
  // then). Builds with the address sanitizer release it as usual.
  void leaveLastDocumentToExit() { leaveLastDocumentToExit_ = true; }

  // The terminal road: converts source and every conversion queued
  // meanwhile; returns when all ended.
  void presentConversion(const std::string &source, const std::optional<std::string> &destination,
                         ConversionType type, DSConversionOptions options);

  void conversionProgressUpdate(uint32_t percent, const char *text) override;
  void conversionProgressUpdateText(const char *text) override;
  void conversionFinished(const char *destinationPath, ConversionType type) override;
  void conversionFinishedWithError(int64_t status, ConversionType type) override;
  void conversionCanceled(ConversionType type) override;
  bool shouldCancel() override;
  bool queueAdditionalConversion(DSConversionController *controller) override;
  void setLayoutName(const char *name) override;
  // 0, or the type of a source handed to a sibling edition.
  uint32_t getDocumentType() override { return handOffType_; }

  // The button's action: cancels the running conversion, else closes.
  void buttonClicked();
  // Opens a result with the worker (then moves on), or offers the
  // failed-open alert.
  void openExportedFile(const std::string &path);

  int64_t successCount() const { return successCount_; }
  int64_t failedCount() const { return failedCount_; }
  bool wasCanceled() const { return canceled_; }
  bool isClosed() const { return closed_; }
  const std::string &statusText() const { return status_; }
  const std::string &title() const { return title_; }
  const std::string &buttonTitle() const { return buttonTitle_; }
  double progress() const { return progress_; }
  // The destination of the conversion the window started.
  const std::string &exportedPath() const { return exportedPath_; }
  // The files written by the conversions that finished.
  const std::deque<std::string> &writtenPaths() const { return writtenPaths_; }

  // The destination beside source: "<folder>/<base>_<extension>" made
  // unique, plus "/<base>.<extension>" for every type but PDF.
  static std::string destinationBesideSource(const std::string &source, ConversionType type);

 private:
  ConversionViewController();

  bool isWindow() const { return view_ != nullptr; }
  MainQueue &queue() const;
  // Runs the work on the main queue when called elsewhere (the window);
  // true when it was handed over.
  bool hopToMain(std::function<void(ConversionViewController &)> work);
  void startConversion(const std::optional<std::string> &destination, ConversionType type,
                       DSConversionOptions options);
  void runCurrent();
  void updateWindowTitle(const char *layoutName);
  void setStatus(const std::string &text);
  void setProgress(double percent);
  void setButtonTitle(const std::string &title);
  void processNextConversion();
  void runQueue();
  // Removes the folder this window made: with everything in it when none of
  // its conversions finished, else only when empty.
  void removeEmptyDestinationFolder();
  // The conversion ended (finished or failed): its folder is no partial
  // output to remove on an interruption.
  void keepDestinationFolder();
  void closeAfterDelay();
  void close();
  void countOut();
  void sendStatusUpdate(const std::string &status, const std::string &text);
  StatusReport reportFields() const;
  void showAlert(const ui::Alert &alert, std::function<void(int64_t)> done);
  void reveal(const std::string &path);

  // The terminal rendering.
  std::ostream *out_ = nullptr;
  const std::atomic<bool> *cancelRequest_ = nullptr;
  // The window rendering.
  std::unique_ptr<ui::ConversionWindow> view_;
  Services services_;
  std::shared_ptr<OpenInWorker> openInWorker_;
  // Reports to the caller's status URL (statusUpdatesScheme); none without
  // one.
  std::unique_ptr<StatusReporter> reporter_;
  std::atomic<bool> doCancel_{false};
  bool closeOnCompletion_ = false;
  bool countedOut_ = false;
  bool closed_ = false;
  std::optional<LoResPreviewsBefore> loResBefore_;

  Queue<VKRef<DSConversionController>> queue_;  // dsConversionControllerQueue
  VKRef<DSConversionController> current_;       // currentDsConversionController
  bool leaveLastDocumentToExit_ = false;
  ConversionType conversionType_ = ConversionTypeIDML;
  uint32_t handOffType_ = 0;
  int64_t successCount_ = 0;
  int64_t failedCount_ = 0;
  bool canceled_ = false;
  // sourceURL and exportedURL, as paths (file URLs are paths here).
  std::string sourcePath_;
  std::string exportedPath_;
  std::string createdFolder_;  // made for this conversion's output
  std::string status_;
  std::string title_;
  std::string buttonTitle_;
  double progress_ = 0;
  int32_t shownPercent_ = -1;
  std::deque<std::string> writtenPaths_;
};
