#include "app/export/ConversionViewController.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/export/Interruption.h"
#include "app/export/VelkConversionController.h"
#include "app/open_in/OpenInWorker.h"
#include "app/shell/Alerts.h"
#include "app/shell/VelkAppTool.h"
#include "app/start/HelpActions.h"
#include "app/ui/UILog.h"
#include "app/values/AppAnalytics.h"
#include "app/values/AppIdentity.h"
#include "app/values/ConversionTypeNames.h"
#include "app/values/DocumentTypeNames.h"
#include "app/values/MainQueue.h"
#include "bridge/VelkErrorType.h"
#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"
#include "bridge/facade/DSFileRecognition.h"
#include "engine/export/VKImageEncodingAhead.h"
#include "platform/Sanitizers.h"
#include "platform/UTF8.h"
#include "platform/dispatch/MainQueue.h"

namespace {

namespace fs = std::filesystem;

// Address-sanitised runs let every document go, so that leaks show.
constexpr bool kReleaseEveryDocument = ardix::platform::kAddressSanitized;

// Keeps a finished conversion, and so its document, reachable until the
// process ends, once the pictures still being encoded ahead for it are done.
void leaveToExit(VKRef<DSConversionController> conversion) {
  VKWaitForImageFilesAhead();
  // Its window goes before the process ends.
  conversion->setConversionDelegate(nullptr);
  static auto *left = new std::vector<VKRef<DSConversionController>>();
  left->push_back(std::move(conversion));
}

// Progress is shown in steps of this many percent on the terminal, so a
// long reading does not flood it.
constexpr int32_t kProgressStep = 10;
// A window closes itself this long after a cancel or a run without failures.
constexpr double kCloseDelaySeconds = 5.0;
constexpr double kRetryOpenDelaySeconds = 0.1;

// Windows stay alive here until they close; main thread only.
std::vector<std::shared_ptr<ConversionViewController>> gOpenWindows;
std::atomic<int64_t> gOpenConversionWindowCount{0};
std::atomic<int64_t> gUnfinishedWindowConversions{0};
std::mutex gTerminateMutex;
std::function<void()> gTerminate;

// Work running on workers (conversions, opens of their results), so that
// the application can wait for it to end before the process goes: statics
// the engine shares between conversions are gone once exit begins.
std::mutex gWorkMutex;
std::condition_variable gWorkEnded;
int64_t gRunningWork = 0;

// The work, counted from now until the last copy of it is gone, run or not.
std::function<void()> countedWork(std::function<void()> work) {
  struct Token {
    Token() {
      std::lock_guard lock(gWorkMutex);
      ++gRunningWork;
    }
    Token(const Token &) = delete;
    Token &operator=(const Token &) = delete;
    ~Token() {
      std::lock_guard lock(gWorkMutex);
      --gRunningWork;
      gWorkEnded.notify_all();
    }
  };
  return [token = std::make_shared<Token>(), work = std::move(work)] { work(); };
}

// Names placed into texts keep their words together.
std::string withNoBreakSpaces(const std::string &name) {
  std::string result;
  for (char c : name) result += c == ' ' ? std::string("\u00A0") : std::string(1, c);
  return result;
}

std::string extensionOf(ConversionType type) {
  const char *extension = ConversionTypeExtension(type);
  return extension != nullptr ? extension : "";
}

bool isReadable(const std::string &path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), R_OK) == 0;
}

// The type a sibling edition converts for this one: none when this edition
// opens the source itself or no edition's row lists it.
uint32_t handOffTypeFor(const std::string &source) {
  const DSFileRecognition recognition(source);
  if (recognition.firstOf(openableDocumentTypes())) return 0;
  const std::optional<DSDocumentTypeVersion> handed =
      recognition.firstWhere(&VelkConversionController::someEditionOpens);
  return handed ? handed->documentType : 0;
}

// The view of a window whose screen is gone (the application is ending).
class DetachedWindow : public ui::ConversionWindow {
 public:
  explicit DetachedWindow(ui::WindowId id) : id_(std::move(id)) {}
  ui::WindowId id() const override { return id_; }
  void setTitle(const std::string &) override {}
  void setStatus(const std::string &) override {}
  void setProgress(double) override {}
  void setButtonTitle(const std::string &) override {}
  void show() override {}
  bool isShown() const override { return false; }
  void close() override {}

 private:
  ui::WindowId id_;
};

}  // namespace

void ConversionViewController::closeAllWindows() {
  std::vector<std::shared_ptr<ConversionViewController>> windows;
  windows.swap(gOpenWindows);
  for (const auto &window : windows) {
    // A conversion still running stops: nobody is left to see its result.
    if (window->current_) {
      window->doCancel_.store(true);
      VKRef<DSConversionController> controller = window->current_;
      controller->cancelConversion();
    }
    window->closed_ = true;
    window->view_->close();
    window->countOut();
    // Work still on its way finds a view without a screen.
    window->view_ = std::make_unique<DetachedWindow>(window->view_->id());
  }
}

bool ConversionViewController::waitForRunningWork(std::chrono::milliseconds timeout) {
  std::unique_lock lock(gWorkMutex);
  return gWorkEnded.wait_for(lock, timeout, [] { return gRunningWork == 0; });
}

void ConversionViewController::setTerminate(std::function<void()> terminate) {
  std::lock_guard lock(gTerminateMutex);
  gTerminate = std::move(terminate);
}

int64_t ConversionViewController::unfinishedWindowConversionCount() {
  return gUnfinishedWindowConversions.load();
}

int64_t ConversionViewController::openConversionWindowCount() {
  return gOpenConversionWindowCount.load();
}

ConversionViewController::ConversionViewController() = default;

ConversionViewController::ConversionViewController(std::ostream &out,
                                                   const std::atomic<bool> *cancelRequest)
    : out_(&out), cancelRequest_(cancelRequest) {}

ConversionViewController::~ConversionViewController() {
  // Handed-off conversions outlive the window in the hand-off list: they
  // must not call a delegate that is gone.
  if (current_) current_->setConversionDelegate(nullptr);
  for (auto node = queue_.list.first(); node; node = node->next) {
    node->value->setConversionDelegate(nullptr);
  }
}

MainQueue &ConversionViewController::queue() const {
  return services_.queue != nullptr ? *services_.queue : MainQueue::shared();
}

bool ConversionViewController::hopToMain(std::function<void(ConversionViewController &)> work) {
  if (ardix::platform::MainQueue::isMainThread()) return false;
  auto self = shared_from_this();
  queue().post([self, work = std::move(work)] { work(*self); });
  return true;
}

std::string ConversionViewController::destinationBesideSource(const std::string &source,
                                                              ConversionType type) {
  const fs::path sourcePath(source);
  const DSWriterDescriptor *writer = DSWriterFor(type);
  if (writer == nullptr) return {};
  const std::string base = sourcePath.stem().string();
  const std::string folder =
      uniqueFilePath((sourcePath.parent_path() / writer->folderName(base)).string());
  if (type == ConversionTypePDF) return folder;
  return (fs::path(folder) / writer->fileName(base)).string();
}

// The rendering.

void ConversionViewController::updateWindowTitle(const char *layoutName) {
  std::string title = "Convert - " + fs::path(sourcePath_).filename().string();
  if (layoutName != nullptr) title += std::string(" [") + layoutName + "]";
  if (!isWindow()) {
    title_ = title;
    *out_ << title << "\n";
    return;
  }
  std::string name = layoutName != nullptr ? std::string(layoutName) : std::string();
  const bool named = layoutName != nullptr;
  if (hopToMain([name, named](ConversionViewController &window) {
        window.updateWindowTitle(named ? name.c_str() : nullptr);
      })) {
    return;
  }
  title_ = title;
  view_->setTitle(title);
}

void ConversionViewController::setStatus(const std::string &text) {
  if (text == status_) return;
  status_ = text;
  if (isWindow()) {
    view_->setStatus(text);
  } else {
    *out_ << "  " << text << "\n";
  }
}

void ConversionViewController::setProgress(double percent) {
  progress_ = percent;
  if (isWindow()) view_->setProgress(percent);
}

void ConversionViewController::setButtonTitle(const std::string &title) {
  buttonTitle_ = title;
  if (isWindow()) view_->setButtonTitle(title);
}

void ConversionViewController::reveal(const std::string &path) { ui::current().reveal(path); }

void ConversionViewController::showAlert(const ui::Alert &alert,
                                         std::function<void(int64_t)> done) {
  if (!view_->isShown() && reporter_->enabled()) {
    // Nobody sees a window that reports to a caller: the alert is logged.
    ui::log("alert", {{"message", alert.message},
                      {"informative", alert.informative},
                      {"buttons", alert.buttons},
                      {"window", view_->id()},
                      {"unanswered", true}});
    return;
  }
  ui::current().beginSheet(alert, view_->id(), [done](ui::AlertAnswer answer) {
    if (done) done(answer.response);
  });
}

// The terminal road.

void ConversionViewController::presentConversion(const std::string &source,
                                                 const std::optional<std::string> &destination,
                                                 ConversionType type, DSConversionOptions options) {
  sourcePath_ = source;
  conversionType_ = type;
  updateWindowTitle(nullptr);
  options.set("AllLayouts", int64_t{1});
  setStatus("Preparing\u2026");

  if (ConversionTypeExtension(type) == nullptr) {
    conversionFinishedWithError(kDSStatusUnsupportedExportType, type);
    return;
  }
  exportedPath_ = destination ? *destination : destinationBesideSource(source, type);
  if (!destination) {
    // Claim the folder beside the source at once, so that a conversion
    // running in parallel cannot pick the same name.
    const fs::path named =
        type == ConversionTypePDF ? fs::path(exportedPath_) : fs::path(exportedPath_).parent_path();
    const std::optional<std::string> folder = createOutputFolder(named.string());
    if (!folder) {
      *out_ << "  Unable to create the folder " << named.string() << "\n";
      conversionFinishedWithError(kDSStatusCannotCreate, type);
      return;
    }
    createdFolder_ = *folder;
    Interruption::addPartialOutput(createdFolder_);
    exportedPath_ =
        type == ConversionTypePDF
            ? *folder
            : (fs::path(*folder) / DSWriterFor(type)->fileName(fs::path(source).stem().string()))
                  .string();
  }
  current_ = VKRef<DSConversionController>::adopt(
      new DSConversionController(source, exportedPath_, type, std::move(options), this));

  if (!isReadable(source)) {
    *out_ << "  Unable to Read File: " << source << "\n";
    conversionFinishedWithError(kDSStatusCannotRead, type);
    return;
  }
  runQueue();
}

void ConversionViewController::runQueue() {
  // A conversion's callbacks come while it runs, so it is disposed of and
  // released only here, after its run returned.
  while (current_) {
    current_->prepareConversion();
    if (leaveLastDocumentToExit_ && !kReleaseEveryDocument && queue_.isEmpty()) {
      leaveToExit(std::move(current_));
      break;
    }
    current_->dispose();
    current_ = VKRef<DSConversionController>();
    if (queue_.isEmpty()) break;
    current_ = *queue_.dequeue();
  }
}

// The window.

std::shared_ptr<ConversionViewController> ConversionViewController::presentConversion(
    const std::string &source, const std::optional<std::string> &destination, ConversionType type,
    DSConversionOptions options, std::shared_ptr<OpenInWorker> worker,
    const std::optional<std::string> &statusUpdatesURL, Services services) {
  ++gOpenConversionWindowCount;
  std::shared_ptr<ConversionViewController> window(new ConversionViewController());
  window->services_ = std::move(services);
  window->openInWorker_ = std::move(worker);
  window->sourcePath_ = source;
  window->conversionType_ = type;
  window->reporter_ = std::make_unique<StatusReporter>(statusUpdatesURL, window->queue().now(),
                                                       window->services_.transport);
  std::weak_ptr<ConversionViewController> weak = window;
  auto clicked = [weak] {
    if (auto strong = weak.lock()) strong->buttonClicked();
  };
  window->view_ = window->services_.makeWindow ? window->services_.makeWindow(clicked)
                                               : ui::current().makeConversionWindow(clicked);
  window->setStatus("Preparing\u2026");
  window->setProgress(0);
  window->setButtonTitle("Cancel");
  window->updateWindowTitle(nullptr);
  options.set("AllLayouts", int64_t{1});
  if (auto close = options.integer("closeOnCompletion")) window->closeOnCompletion_ = *close != 0;
  gOpenWindows.push_back(window);
  // A window that reports to a caller does its work without appearing.
  if (!window->reporter_->enabled()) window->view_->show();
  window->startConversion(destination, type, std::move(options));
  return window;
}

void ConversionViewController::startConversion(const std::optional<std::string> &destination,
                                               ConversionType type, DSConversionOptions options) {
  const std::string extension = extensionOf(type);
  if (extension.empty()) {
    conversionFinishedWithError(kDSStatusUnsupportedExportType, type);
    return;
  }
  if (destination) {
    exportedPath_ = *destination;
    // An existing file of another kind is never replaced by the output.
    std::error_code error;
    if (fs::exists(exportedPath_, error) && !fs::is_directory(exportedPath_, error)) {
      std::string existing = fs::path(exportedPath_).extension().string();
      if (!existing.empty()) existing = existing.substr(1);
      if (ardix::platform::ASCIILowerCase(existing) != extension) {
        ui::log("log", {{"text", std::string("The destination is a file of another kind")},
                        {"path", exportedPath_}});
        conversionFinishedWithError(kDSStatusCannotCreate, type);
        return;
      }
    }
  } else {
    const std::string beside = destinationBesideSource(sourcePath_, type);
    const fs::path named =
        type == ConversionTypePDF ? fs::path(beside) : fs::path(beside).parent_path();
    const std::optional<std::string> folder = createOutputFolder(named.string());
    if (!folder) {
      conversionFinishedWithError(kDSStatusCannotCreate, type);
      return;
    }
    createdFolder_ = *folder;
    Interruption::addPartialOutput(createdFolder_);
    exportedPath_ =
        type == ConversionTypePDF
            ? *folder
            : (fs::path(*folder) / (fs::path(sourcePath_).stem().string() + "." + extension))
                  .string();
  }
  loResBefore_ = noteLoResPreviewsFolder(fs::path(exportedPath_).parent_path().string());

  handOffType_ = isReadable(sourcePath_) ? handOffTypeFor(sourcePath_) : 0;
  if (handOffType_ != 0) {
    current_ = VKRef<DSConversionController>::adopt(
        new VelkConversionController(sourcePath_, exportedPath_, type, std::move(options), this));
    current_->setDocumentType(handOffType_);
  } else {
    current_ = VKRef<DSConversionController>::adopt(
        new DSConversionController(sourcePath_, exportedPath_, type, std::move(options), this));
  }

  if (!isReadable(sourcePath_)) {
    ui::Alert alert;
    alert.style = ui::AlertStyle::informational;
    alert.message = "Unable to Read File";
    alert.informative =
        formatText("Check the file's permissions to make sure that %@ has permission to read %@",
                   {AppIdentity::productName(), sourcePath_});
    alert.buttons = {"Continue"};
    alert.helpAnchor = "sysPrefsSecurityFileFolder";
    showAlert(alert, nullptr);
    conversionFinishedWithError(kDSStatusCannotRead, type);
    return;
  }
  runCurrent();
}

void ConversionViewController::runCurrent() {
  VKRef<DSConversionController> controller = current_;
  auto self = shared_from_this();
  std::function<void()> work = countedWork([self, controller] { controller->prepareConversion(); });
  if (services_.runConversion) {
    services_.runConversion(std::move(work));
  } else {
    std::thread(std::move(work)).detach();
  }
}

// The driver's callbacks.

void ConversionViewController::conversionProgressUpdate(uint32_t percent, const char *text) {
  const auto shown = static_cast<int32_t>(percent > 100 ? 100 : percent);
  if (isWindow()) {
    const std::optional<std::string> copy =
        text != nullptr ? std::optional<std::string>(text) : std::nullopt;
    if (hopToMain([percent, copy](ConversionViewController &window) {
          window.conversionProgressUpdate(percent, copy ? copy->c_str() : nullptr);
        })) {
      return;
    }
    setProgress(shown);
    if (text != nullptr) setStatus(text);
    if (reporter_->takeUpdateSlot(queue().now())) {
      sendStatusUpdate("update", text != nullptr ? text : "");
    }
    return;
  }
  if (text != nullptr) setStatus(text);
  if (shown == 0 || shown == 100 || shown >= shownPercent_ + kProgressStep ||
      shown < shownPercent_) {
    if (shown != shownPercent_) *out_ << "  [" << shown << "%]\n";
    shownPercent_ = shown;
  }
}

void ConversionViewController::conversionProgressUpdateText(const char *text) {
  if (text == nullptr) return;
  if (isWindow()) {
    const std::string copy = text;
    if (hopToMain([copy](ConversionViewController &window) {
          window.conversionProgressUpdateText(copy.c_str());
        })) {
      return;
    }
    setStatus(text);
    if (reporter_->takeUpdateSlot(queue().now())) sendStatusUpdate("update", text);
    return;
  }
  setStatus(text);
}

void ConversionViewController::conversionFinished(const char *destinationPath,
                                                  ConversionType type) {
  const std::string written = destinationPath != nullptr ? destinationPath : "";
  if (isWindow()) {
    if (hopToMain([written, type](ConversionViewController &window) {
          window.conversionFinished(written.c_str(), type);
        })) {
      return;
    }
    const VKRef<DSConversionController> noted = current_;
    uint32_t documentType = current_ ? current_->documentType() : 0;
    AppAnalytics::shared().recordEvent(
        "document_export",
        {{"export_type", extensionOf(type)},
         {"mode", "convert_only"},
         {"document_type", DocumentType::fileExtension(documentType).value_or("")}});
    ++successCount_;
    keepDestinationFolder();
    setProgress(100);
    writtenPaths_.push_back(written);
    ui::log("conversionWindow", {{"window", view_->id()}, {"written", written}});
    openExportedFile(written);
    sendStatusUpdate("success", "");
    if (current_.get() == noted.get()) current_ = VKRef<DSConversionController>();
    return;
  }
  ++successCount_;
  keepDestinationFolder();
  conversionProgressUpdate(100, nullptr);
  writtenPaths_.push_back(written);
  *out_ << "  Written: " << written << "\n";
  processNextConversion();
}

void ConversionViewController::conversionFinishedWithError(int64_t status, ConversionType type) {
  if (isWindow()) {
    if (hopToMain([status, type](ConversionViewController &window) {
          window.conversionFinishedWithError(status, type);
        })) {
      return;
    }
    const VKRef<DSConversionController> noted = current_;
    const std::string title = VelkErrorTitle(status);
    std::cerr << "Conversion Finished With Error: " << title << "\n";
    if (const auto reason = noted ? noted->failureText() : std::nullopt) {
      ui::Alert alert;
      alert.style = ui::AlertStyle::informational;
      alert.message = "Unable to Open File";
      alert.informative = *reason;
      alert.buttons = {"OK"};
      showAlert(alert, nullptr);
    }
    ui::log("conversionWindow", {{"window", view_->id()}, {"error", status}, {"title", title}});
    AppAnalytics::shared().recordEvent(
        "document_export_fail",
        {{"export_type", extensionOf(type)}, {"mode", "convert_only"}, {"error", title}});
    ++failedCount_;
    ++gUnfinishedWindowConversions;
    setProgress(0);
    removeEmptyDestinationFolder();
    keepDestinationFolder();
    processNextConversion();
    sendStatusUpdate("error", title);
    if (current_.get() == noted.get()) current_ = VKRef<DSConversionController>();
    return;
  }
  // One write, so that the line stays whole beside other conversions'.
  std::cerr << (std::string("Conversion Finished With Error: ") + VelkErrorTitle(status) + "\n");
  *out_ << "  Conversion Finished With Error: " << VelkErrorTitle(status) << " (" << status
        << ")\n";
  if (const auto reason = current_ ? current_->failureText() : std::nullopt) {
    *out_ << "  " << *reason << "\n";
  }
  if (status == kDSStatusEncryptionError) {
    // The window asks for the password; this road cannot.
    *out_ << "  The document needs a password: open it in the window (" << AppIdentity::urlScheme()
          << " --gui " << sourcePath_ << ") to give it.\n";
  }
  ++failedCount_;
  shownPercent_ = 0;
  removeEmptyDestinationFolder();
  keepDestinationFolder();
  processNextConversion();
}

void ConversionViewController::conversionCanceled(ConversionType type) {
  if (isWindow()) {
    if (hopToMain([type](ConversionViewController &window) { window.conversionCanceled(type); })) {
      return;
    }
    queue_.list.removeAll();
    canceled_ = true;
    ++gUnfinishedWindowConversions;
    setProgress(0);
    setStatus("Conversion Canceled!");
    setButtonTitle("Close");
    removeEmptyDestinationFolder();
    closeAfterDelay();
    sendStatusUpdate("cancel", "");
    current_ = VKRef<DSConversionController>();
    // Counted out here too, so that "closeOnCompletion" cannot wait for a
    // window that was cancelled.
    countOut();
    return;
  }
  queue_.list.removeAll();
  canceled_ = true;
  shownPercent_ = 0;
  setStatus("Conversion Canceled!");
  removeEmptyDestinationFolder();
}

bool ConversionViewController::shouldCancel() {
  if (isWindow()) return doCancel_.load();
  return cancelRequest_ != nullptr && cancelRequest_->load();
}

bool ConversionViewController::queueAdditionalConversion(DSConversionController *controller) {
  if (controller == nullptr) return false;
  queue_.enqueue(VKRef<DSConversionController>::retain(controller));
  return true;
}

void ConversionViewController::setLayoutName(const char *name) {
  if (name != nullptr) updateWindowTitle(name);
}

void ConversionViewController::keepDestinationFolder() {
  if (!createdFolder_.empty()) Interruption::forgetPartialOutput(createdFolder_);
}

void ConversionViewController::removeEmptyDestinationFolder() {
  if (createdFolder_.empty()) return;
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(createdFolder_, error))) return;
  if (successCount_ == 0) {
    // The folder this window made holds only what its failed or cancelled
    // conversions wrote (pictures of a package that was not finished).
    fs::remove_all(createdFolder_, error);
  } else if (fs::is_empty(createdFolder_, error)) {
    fs::remove(createdFolder_, error);
  }
}

void ConversionViewController::processNextConversion() {
  if (isWindow()) setProgress(100);
  if (!queue_.isEmpty()) {
    setStatus("Processing\u2026");
  } else if (successCount_ > 0 && failedCount_ > 0) {
    setStatus("Successfully Converted: " + std::to_string(successCount_) +
              "\nFailed to Convert: " + std::to_string(failedCount_));
  } else if (failedCount_ > 0) {
    setStatus("Conversion Failed!");
  } else {
    setStatus("Conversion Finished!");
  }
  if (!isWindow()) return;

  if (current_) current_->dispose();
  if (!queue_.isEmpty()) {
    current_ = *queue_.dequeue();
    runCurrent();
    return;
  }
  setButtonTitle("Close");
  if (failedCount_ == 0) closeAfterDelay();
  // The written result is shown when nobody else takes it: the last path a
  // conversion reported written rather than the destination the window
  // chose, because that destination may name nothing on disk (a failed
  // first layout writes no file, and a run that failed throughout has had
  // its empty folder removed), and the file manager cannot show a missing
  // item. A run without any result shows nothing.
  if (!openInWorker_ && !reporter_->enabled() && !writtenPaths_.empty()) {
    reveal(writtenPaths_.back());
  }
  // A window on screen counts out when it closes (5 s after a run without
  // failures, or when the user closes one that shows failures), so that an
  // application told to end with its conversions leaves the result on
  // screen until then.
  if (!view_->isShown()) countOut();
}

void ConversionViewController::countOut() {
  if (countedOut_) return;
  countedOut_ = true;
  const int64_t left = --gOpenConversionWindowCount;
  if (!closeOnCompletion_ || left != 0) return;
  // Another window still on screen (a document the user has open) keeps the
  // application running; this one, still showing a cancelled conversion,
  // does not.
  if (ui::current().hasOtherWindowsOnScreen(view_->id())) return;
  std::function<void()> terminate;
  {
    std::lock_guard lock(gTerminateMutex);
    terminate = gTerminate;
  }
  ui::log("conversionWindow", {{"window", view_->id()}, {"terminate", true}});
  if (terminate) terminate();
}

void ConversionViewController::closeAfterDelay() {
  std::weak_ptr<ConversionViewController> weak = shared_from_this();
  queue().postAfter(kCloseDelaySeconds, [weak] {
    if (auto window = weak.lock()) window->close();
  });
}

void ConversionViewController::close() {
  if (closed_) return;
  auto self = shared_from_this();  // the registry may hold the last reference
  closed_ = true;
  view_->close();
  countOut();
  // Released from the main queue, never inside the button's own signal.
  queue().post([self] {
    gOpenWindows.erase(std::remove(gOpenWindows.begin(), gOpenWindows.end(), self),
                       gOpenWindows.end());
  });
}

void ConversionViewController::buttonClicked() {
  if (current_) {
    setStatus("Canceling\u2026");
    doCancel_.store(true);
    VKRef<DSConversionController> controller = current_;
    controller->cancelConversion();
    return;
  }
  close();
}

// Status reports.

StatusReport ConversionViewController::reportFields() const {
  StatusReport report;
  report.destinationPath = exportedPath_;
  if (current_) {
    report.documentType = current_->documentType();
    report.pageCount = current_->pageCount();
  }
  return report;
}

void ConversionViewController::sendStatusUpdate(const std::string &status,
                                                const std::string &text) {
  if (!reporter_ || !reporter_->enabled() || exportedPath_.empty()) return;
  // The PUT names the document's type and pages: only while a conversion
  // is current.
  if (reporter_->statusURL()->find("method=put") != std::string::npos && !current_) return;
  StatusReport report = reportFields();
  report.status = status;
  report.text = text;
  reporter_->send(report);
}

// Opening the result in another application.

void ConversionViewController::openExportedFile(const std::string &path) {
  if (!openInWorker_) {
    processNextConversion();
    return;
  }
  const std::string versionName = withNoBreakSpaces(
      openInWorker_->version ? openInWorker_->version->displayName() : openInWorker_->appName());
  setStatus(formatText("Opening in %@\u2026", {versionName}));
  setProgress(96);
  openInWorker_->suppressDialogs = false;
  auto self = shared_from_this();
  std::shared_ptr<OpenInWorker> worker = openInWorker_;
  std::function<void()> work = countedWork([self, worker, path, versionName] {
    const bool opened = worker->open(path);
    self->queue().post([self, path, versionName, opened] {
      if (opened) {
        self->setStatus(formatText("Opened in %@\u2026", {versionName}));
        if (self->loResBefore_) {
          scheduleLoResFolderRemoval(fs::path(path).parent_path().string(), *self->loResBefore_,
                                     self->queue());
        }
        self->processNextConversion();
        return;
      }
      self->setStatus(formatText("Failed to Open in %@\u2026", {versionName}));
      if (!self->view_->isShown()) {
        ui::log("alert", {{"message", formatText("Failed to Open in %@\u2026", {versionName})},
                          {"window", self->view_->id()},
                          {"unanswered", true}});
        self->reveal(path);
        self->processNextConversion();
        return;
      }
      const std::string upperType =
          ConversionTypeNames::localizedName(self->conversionType_).value_or("");
      const std::string appName = self->openInWorker_->appName();
      ui::Alert alert;
      alert.style = ui::AlertStyle::warning;
      alert.message = formatText("Failed to Open in %@\u2026", {versionName});
      alert.informative = formatText(
          "Check %@ for any dialogs or error messages. Close them before trying to open the file "
          "again.\n\nIf %@ is busy, your document may be large and complex and can take several "
          "minutes or even hours to open. Dismiss this dialog and continue to let %@ attempt to "
          "fully open the file.\n\nIf all else fails, you can try to open the %@ file manually. "
          "Click Reveal in File Manager to view the %@ file.",
          {appName, appName, appName, upperType, upperType});
      alert.helpAnchor = "manualImpScrFailedToOpenFile";
      alert.buttons = {"Try to Open Again", formatText("Reveal %@ in File Manager", {versionName}),
                       "Contact Norvane Support\u2026", "Dismiss"};
      // "Try to Open Again" is the default button; Escape dismisses.
      alert.keyEquivalents = {"", "s", "c", ui::kEscapeKey};
      std::weak_ptr<ConversionViewController> weak = self;
      self->showAlert(alert, [weak, path](int64_t response) {
        auto window = weak.lock();
        if (!window) return;
        if (response == ui::kFirstButton) {
          window->queue().postAfter(kRetryOpenDelaySeconds, [weak, path] {
            if (auto again = weak.lock()) again->openExportedFile(path);
          });
        } else if (response == ui::kSecondButton) {
          window->reveal(path);
          window->processNextConversion();
        } else if (response == ui::kFirstButton + 2) {
          AppSupport::contactSupport(std::string("Import Script Failed to Open File!"));
        }
      });
    });
  });
  if (services_.runConversion) {
    services_.runConversion(std::move(work));
  } else {
    std::thread(std::move(work)).detach();
  }
}
