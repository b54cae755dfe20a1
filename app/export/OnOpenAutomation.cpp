// The on-open automation of a document window: once the document has been
// read, one export per output format that the automation settings switch
// on, strictly one after another. Each step starts on the automation queue,
// shows its own progress sheet, prepares its destination folder on the main
// thread and starts through the window's common start; the end of each
// export (finished, failed or cancelled), or a step that fails before its
// export, starts the next.

#include <filesystem>

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/shell/Alerts.h"
#include "app/shell/FileValidator.h"
#include "app/shell/URLUtilities.h"
#include "app/ui/UILog.h"
#include "app/values/ConversionTypeNames.h"
#include "app/values/MainQueue.h"
#include "app/values/UserDefaults.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/launch/DesktopLaunch.h"

namespace fs = std::filesystem;

namespace {

struct AutomationFormat {
  const char *setting;
  const char *progressId;
};

// The setting that switches the format on and the step's progress id; none
// for the types the automation does not export.
std::optional<AutomationFormat> automationFormat(ConversionType type) {
  // A type without a writer, or whose writer names no setting, gives no format, and
  // queueOnOpenExport then passes it over.
  const DSWriterDescriptor *writer = DSWriterFor(type);
  if (writer == nullptr || writer->automationSetting == nullptr) return std::nullopt;
  return AutomationFormat{writer->automationSetting, writer->automationProgressId};
}

bool isStoryType(ConversionType type) {
  const DSWriterDescriptor *writer = DSWriterFor(type);
  return writer != nullptr && writer->storyText;
}

// Looks at the entry itself without following a link, so a link whose target is gone still counts
// as existing and is not silently built over.
bool existsAt(const std::string &path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// One serial queue shared by the document windows; it is never destroyed, so no destructor runs on
// it while the process ends.
ardix::platform::SerialQueue &automationThread() {
  static auto *queue = new ardix::platform::SerialQueue("automationQueue");
  return *queue;
}

// A step's destination: the export URL and whether the output is written
// straight into the folder; or the failure's text.
struct Destination {
  std::string exportUrl;
  bool suppressSubfolder = false;
  std::optional<std::string> failure;
};

// Works out where a step writes, and changes the disk on the way: unless the subfolder is
// suppressed, the export folder exists when this returns without a failure. It starts from the
// document's own folder, which the absolute destination replaces when that setting is on. A
// failure with text is meant for the user, an empty one skips the step quietly.
Destination automationDestination(const std::string &fileUrl, ConversionType type) {
  UserDefaults &defaults = UserDefaults::standard();
  Destination result;
  // Only the last extension goes: /docs/Report.v2.indd gives the base "Report.v2" and the folder
  // /docs.
  const std::string base = fs::path(fileUrl).stem().string();
  std::string folder = fs::path(fileUrl).parent_path().string();
  if (defaults.boolForKey("onDocumentOpenExportToAbsolute")) {
    const std::optional<std::string> chosen = defaults.stringForKey("onDocumentOpenExportTo");
    if (!chosen) {
      result.failure = "No Destination Path provided! Please check the Automation Preferences.";
      return result;
    }
    const std::string expanded = FileValidator::expandTilde(*chosen);
    if (expanded.empty() || !existsAt(expanded)) {
      result.failure =
          "The Destination Path does not exist! Please check the Automation Preferences.";
      return result;
    }
    folder = expanded;
  }
  const std::optional<std::string> folderName = DSWriterFolderName(type, base);
  if (!folderName) {
    // An empty text is still a failure, unlike an unset one: performOnOpenExport goes on to the
    // next step without an alert.
    result.failure = std::string();
    return result;
  }
  std::string exportFolder = folder;
  // When suppressed, the output goes straight into the folder, and nothing there is renamed,
  // trashed or created here.
  result.suppressSubfolder = defaults.boolForKey("onDocOpenExpSuppressSubfolder");
  if (!result.suppressSubfolder) {
    std::string subfolder = (fs::path(folder) / *folderName).string();
    if (defaults.boolForKey("onDocumentOpenExportRename")) {
      // A new name beside the one that exists; made at once, so that no
      // other export takes it meanwhile.
      const std::optional<std::string> made = createUniqueFolder(subfolder);
      if (!made) {
        result.failure = formatText(
            "An error occurred while attempting to create the Export folder: %@!", {subfolder});
        return result;
      }
      subfolder = *made;
    } else {
      // The folder there goes to the trash with its contents, never
      // deleted outright; without a trash the step fails.
      if (existsAt(subfolder)) {
        std::string reason;
        if (!ardix::platform::MoveToTrash(subfolder, &reason)) {
          ui::log("log", {{"text", "Could not move " + subfolder + " to the trash: " + reason}});
        }
      }
      // Asks the disk again instead of relying on the result of the move. Without this stop,
      // create_directories would accept the folder still there without an error, and the export
      // would write among its old contents.
      if (existsAt(subfolder)) {
        result.failure = "Could not Overwrite existing folder!";
        return result;
      }
      std::error_code error;
      fs::create_directories(subfolder, error);
      if (error || !fs::is_directory(subfolder)) {
        result.failure = formatText(
            "An error occurred while attempting to create the Export folder: %@!", {subfolder});
        return result;
      }
    }
    exportFolder = subfolder;
  }
  // IDML is addressed by the path of its file, the other types by the folder. For IDML the writer
  // supplies the file name from the same base.
  result.exportUrl = type == ConversionTypeIDML
                         ? (fs::path(exportFolder) / DSWriterFor(type)->fileName(base)).string()
                         : exportFolder;
  return result;
}

}  // namespace

size_t DocumentViewController::pendingAutomationSteps() const {
  std::lock_guard lock(exportMutex_);
  return automationCount_;
}

// Queues the steps of all formats first, in the order of allCases, and then starts just one; the
// others follow as each step ends. The count is read in its own scope, so the mutex is free again
// before the first step starts. That start passes false, while the calls made after a step pass
// true.
void DocumentViewController::runOnOpenAutomation() {
  for (ConversionType type : ConversionTypeNames::allCases) queueOnOpenExport(type);
  bool hasSteps;
  {
    std::lock_guard lock(exportMutex_);
    hasSteps = automationCount_ > 0;
  }
  if (hasSteps) runNextAutomationStep(false);
}

// Adds one step when the format's setting is on and the document has a path. The settings that
// switch formats on are read here, while those for the destination and for opening the result are
// read when the step runs.
void DocumentViewController::queueOnOpenExport(ConversionType type) {
  const std::optional<AutomationFormat> format = automationFormat(type);
  if (!format) return;
  UserDefaults &defaults = UserDefaults::standard();
  if (isStoryType(type)) {
    // Only the one story format the setting names.
    const std::optional<std::string> named =
        defaults.stringForKey("onDocumentOpenExportStoriesFormat");
    if (!named) return;
    // A name that matches no type leaves this empty, and then no story format is queued.
    const std::optional<ConversionType> chosen = ConversionTypeNames::fromLocalizedName(*named);
    if (!chosen || *chosen != type) return;
  }
  if (!defaults.boolForKey(format->setting)) return;
  auto owner = document();
  if (!owner || owner->path().empty()) return;
  // The queued step holds the controller strongly along with copies of the path and id, so it
  // needs nothing from this call's stack. Once the step has begun, the later hops hold the
  // controller weakly.
  std::shared_ptr<DocumentViewController> self = shared_from_this();
  const std::string progressId = format->progressId;
  const std::string fileUrl = owner->path();
  // The queue and its count change under one lock, so that a reader of the count never sees a step
  // queued but not yet counted.
  std::lock_guard lock(exportMutex_);
  automationQueue_.enqueue(
      [self, progressId, fileUrl, type] { self->beginOnOpenExport(progressId, fileUrl, type); });
  ++automationCount_;
}

// A runner set in services_ takes the place of the automation queue. The step is moved into
// whichever one runs it.
void DocumentViewController::runAutomationStep(std::function<void()> step) {
  if (services_.runAutomationStep) {
    services_.runAutomationStep(std::move(step));
  } else {
    automationThread().runAsync(std::move(step));
  }
}

// Shows the progress sheet and leaves the rest to a call 0.1 s later, so the folder work does not
// run inside the showing of the sheet. The sheet travels along in the closure to become part of
// the export record.
void DocumentViewController::beginOnOpenExport(const std::string &progressId,
                                               const std::string &fileUrl, ConversionType type) {
  std::shared_ptr<ProgressViewController> sheet =
      showProgress(progressId, std::string("Executing the Automation Process\u2026"));
  std::weak_ptr<DocumentViewController> weak = weak_from_this();
  queue().postAfter(0.1, [weak, fileUrl, progressId, type, sheet] {
    performOnOpenExport(weak, fileUrl, progressId, type, sheet);
  });
}

// Prepares the destination and the export record, then hands over to startExport. While the window
// is open, each way out has to keep the chain going: through runNextAutomationStep, the dismissal
// of an alert or the start of the export. A new early return that does none of these would leave
// the remaining steps waiting.
void DocumentViewController::performOnOpenExport(
    const std::weak_ptr<DocumentViewController> &weak, const std::string &fileUrl,
    const std::string &progressId, ConversionType type,
    const std::shared_ptr<ProgressViewController> &progressVC) {
  auto controller = weak.lock();
  // The window can close during the delay before this call; the remaining steps are then not
  // started from here.
  if (!controller || controller->windowClosed_) return;
  const Destination destination = automationDestination(fileUrl, type);
  if (destination.failure) {
    if (destination.failure->empty()) {
      controller->removeProgress(progressId);
      controller->runNextAutomationStep(true);
    } else {
      controller->showAutomationError(*destination.failure, progressId);
    }
    return;
  }
  // Without a record the step is passed over like one with an empty failure: the sheet goes and
  // the next step starts, with no alert.
  std::optional<ExportAndOpenStruct> record = controller->makeExportAndOpenStruct(progressId);
  if (!record) {
    controller->removeProgress(progressId);
    controller->runNextAutomationStep(true);
    return;
  }
  UserDefaults &defaults = UserDefaults::standard();
  record->progressVC = progressVC;
  record->conversionType = type;
  record->userInteractive = false;
  record->exportUrl = destination.exportUrl;
  record->suppressSubfolder = destination.suppressSubfolder;
  DSConversionOptions options;
  if (type == ConversionTypeIDML) {
    options.set("loResPreviewExtractMode", defaults.integerForKey("loResPreviewExtractMode"));
    options.set("loResPreviewRelink", defaults.integerForKey("loResPreviewRelink"));
  }
  // The flag goes both into the record and, as the number 1 or 0, into the conversion options; the
  // two must agree on where the output lies.
  options.set("suppressSubfolder", int64_t{destination.suppressSubfolder ? 1 : 0});
  record->conversionOptions = options;
  record->showInFinder = defaults.boolForKey("onExportOpenInFinder");
  record->closeDocument = defaults.boolForKey("onExportCloseDocument");
  // The choice of application and the suppression of dialogs count only when opening is switched
  // on; otherwise the record keeps its own defaults for both.
  if (defaults.boolForKey("onExportOpen")) {
    record->openInSelection = OpenInSelection::systemDefault;
    record->suppressDialogs = defaults.boolForKey("onExportSuppressDialogs");
    // Overrides the system default set above when the format's own flag is on. A PDF with
    // onExportOpenPdfIn off stays with the default application; with it on, the stored path is
    // expanded and used.
    const auto chosenApplication = [&](const char *flag, const char *path) {
      if (!defaults.boolForKey(flag)) return;
      record->openInAppURL = FileValidator::expandTilde(defaults.stringForKey(path).value_or(""));
      record->openInSelection = OpenInSelection::specificInstall;
    };
    if (type == ConversionTypeIDML)
      chosenApplication("onExportOpenIdmlIn", "onExportOpenIdmlInPath");
    if (type == ConversionTypePDF) chosenApplication("onExportOpenPdfIn", "onExportOpenPdfInPath");
  }
  controller->startExport(std::move(*record));
}

// Reports a failed step and holds the chain until the user answers; whichever button is chosen,
// the next step starts. The alert is attached to the window only while that is open, and the
// callback holds the controller weakly, as it may be gone by then.
void DocumentViewController::showAutomationError(const std::string &text,
                                                 const std::string &progressId) {
  std::optional<ui::WindowId> window;
  if (window_ && !windowClosed_) window = window_->id();
  std::weak_ptr<DocumentViewController> weak = weak_from_this();
  showAlert(ui::AlertStyle::warning, "Error Exporting", text, window, std::nullopt, std::nullopt,
            [weak](int64_t) {
              // The steps behind a failed one go on once it is dismissed.
              if (auto controller = weak.lock()) controller->runNextAutomationStep(true);
            });
  removeProgress(progressId);
}

// Closes a window marked to close after loading, provided that nothing is exporting or queued. The
// state is tested again 0.2 s later, since an export may have started or the window may have
// closed meanwhile.
void DocumentViewController::closeWhenLoadedAndIdle() {
  if (!loaded_ || windowClosed_ || !window_ || !window_->closesWhenLoaded()) return;
  onMainAfter(0.2, [](DocumentViewController &controller) {
    if (controller.windowClosed_) return;
    {
      // The lock ends with this block, so closeDocument runs without holding the mutex.
      std::lock_guard lock(controller.exportMutex_);
      if (controller.exportRunning_ || controller.automationCount_ > 0) return;
    }
    controller.closeDocument();
  });
}
