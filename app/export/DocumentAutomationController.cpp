/*
 * Queues one export for each output format that the settings switch on when a document opens, and
 * runs them one at a time. A queued step shows its sheet, waits briefly on the window's queue,
 * prepares the destination on disk, fills an export record and hands it to the export controller's
 * startExport. The queue, its count and the export controller's running flag change under that
 * controller's mutex, so an idle check sees them in agreement. A step that fails before its export
 * has to ask for the next one itself, or the steps behind it stay queued.
 */
#include "app/export/DocumentAutomationController.h"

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

// The pointers are taken from the writer's descriptor without a copy. queueOnOpenExport turns
// progressId into a std::string, so a descriptor that names a setting has to name a progress id
// too.
struct AutomationFormat {
  const char *setting;
  const char *progressId;
};

// The setting that switches the format on and the step's progress id; none
// for the types the automation does not export.
std::optional<AutomationFormat> automationFormat(ConversionType type) {
  const DSWriterDescriptor *writer = DSWriterFor(type);
  // A writer may exist and still take no part in the automation; its null setting is treated like
  // a type without a writer.
  if (writer == nullptr || writer->automationSetting == nullptr) return std::nullopt;
  return AutomationFormat{writer->automationSetting, writer->automationProgressId};
}

bool isStoryType(ConversionType type) {
  const DSWriterDescriptor *writer = DSWriterFor(type);
  return writer != nullptr && writer->storyText;
}

bool existsAt(const std::string &path) {
  std::error_code error;
  // symlink_status looks at the link itself, so a dangling symbolic link counts as existing and
  // its name as taken. The error_code overload keeps a failed lookup from throwing.
  return fs::exists(fs::symlink_status(path, error));
}

ardix::platform::SerialQueue &automationThread() {
  // Built on first use and not deleted, so no static destructor can pull the queue from under a
  // step at exit. Windows without a step runner of their own share it.
  static auto *queue = new ardix::platform::SerialQueue("automationQueue");
  return *queue;
}

// A step's destination: the export URL and whether the output is written
// straight into the folder; or the failure's text.
struct Destination {
  std::string exportUrl;
  bool suppressSubfolder = false;
  // Absent on success. An empty text is a failure that shows no alert; any other text goes to the
  // user.
  std::optional<std::string> failure;
};

// Changes the disk as it goes: it may make a folder or move an old one to the trash, so it is
// called once per step. With /docs/Report.pdf, no chosen folder and a writer folder name of
// "Report Out", the subfolder becomes /docs/Report Out.
Destination automationDestination(const std::string &fileUrl, ConversionType type) {
  UserDefaults &defaults = UserDefaults::standard();
  Destination result;
  // Only the last extension is dropped: /docs/a.b.pdf gives the base a.b.
  const std::string base = fs::path(fileUrl).stem().string();
  std::string folder = fs::path(fileUrl).parent_path().string();
  if (defaults.boolForKey("onDocumentOpenExportToAbsolute")) {
    const std::optional<std::string> chosen = defaults.stringForKey("onDocumentOpenExportTo");
    if (!chosen) {
      result.failure = "No Destination Path provided! Please check the Automation Preferences.";
      return result;
    }
    // Expanded before the check, because the file system functions take a leading tilde as an
    // ordinary name.
    const std::string expanded = FileValidator::expandTilde(*chosen);
    if (expanded.empty() || !existsAt(expanded)) {
      result.failure =
          "The Destination Path does not exist! Please check the Automation Preferences.";
      return result;
    }
    folder = expanded;
  }
  // Asked for even when the subfolder is suppressed, so a type without a folder name is turned
  // away in both modes before anything on disk changes.
  const std::optional<std::string> folderName = DSWriterFolderName(type, base);
  if (!folderName) {
    result.failure = std::string();
    return result;
  }
  std::string exportFolder = folder;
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
      // deleted outright, so that a user's earlier results can be got
      // back; without a trash the step fails.
      if (existsAt(subfolder)) {
        std::string reason;
        if (!ardix::platform::MoveToTrash(subfolder, &reason)) {
          ui::log("log", {{"text", "Could not move " + subfolder + " to the trash: " + reason}});
        }
      }
      // What is on the disk decides, not MoveToTrash's answer. create_directories accepts a folder
      // that is already there, so without this check new output would be mixed with the old.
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
  // IDML gets a full file path, the other types the folder to write into. The unchecked
  // dereference relies on queueOnOpenExport, which lets only types with a writer through.
  result.exportUrl = type == ConversionTypeIDML
                         ? (fs::path(exportFolder) / DSWriterFor(type)->fileName(base)).string()
                         : exportFolder;
  return result;
}

}  // namespace

// Both are kept as plain references, so the owner and the export controller have to outlive this
// object.
DocumentAutomationController::DocumentAutomationController(DocumentViewController &owner,
                                                           DocumentExportController &exports)
    : owner_(owner), exports_(exports) {}

void DocumentAutomationController::markLoaded() {
  // Set before the check, which returns at once while loaded_ is false.
  loaded_ = true;
  closeWhenLoadedAndIdle();
}

size_t DocumentAutomationController::pendingAutomationSteps() const {
  std::lock_guard lock(exports_.mutex());
  // A step that is already running is not counted, since it was taken off the count when it
  // started; during the last step this gives 0.
  return automationCount_;
}

void DocumentAutomationController::runOnOpenAutomation() {
  // All formats are queued before the first step starts, in the order of allCases.
  for (ConversionType type : ConversionTypeNames::allCases) queueOnOpenExport(type);
  bool hasSteps;
  {
    std::lock_guard lock(exports_.mutex());
    hasSteps = automationCount_ > 0;
  }
  if (hasSteps) runNextAutomationStep(false);
}

void DocumentAutomationController::queueOnOpenExport(ConversionType type) {
  const std::optional<AutomationFormat> format = automationFormat(type);
  if (!format) return;
  UserDefaults &defaults = UserDefaults::standard();
  if (isStoryType(type)) {
    // Only the one story format the setting names.
    const std::optional<std::string> named =
        defaults.stringForKey("onDocumentOpenExportStoriesFormat");
    if (!named) return;
    const std::optional<ConversionType> chosen = ConversionTypeNames::fromLocalizedName(*named);
    if (!chosen || *chosen != type) return;
  }
  if (!defaults.boolForKey(format->setting)) return;
  auto owner = owner_.document();
  if (!owner || owner->path().empty()) return;
  // The strong reference keeps the controller alive until the step starts; beginOnOpenExport goes
  // on with a weak one.
  std::shared_ptr<DocumentViewController> self = owner_.shared_from_this();
  const std::string progressId = format->progressId;
  const std::string fileUrl = owner->path();
  // Enqueuing and counting share one lock. A gap between them would let closeWhenLoadedAndIdle
  // read a count of 0 with a step waiting.
  std::lock_guard lock(exports_.mutex());
  automationQueue_.enqueue([self, progressId, fileUrl, type] {
    self->automation().beginOnOpenExport(progressId, fileUrl, type);
  });
  ++automationCount_;
}

void DocumentAutomationController::runAutomationStep(std::function<void()> step) {
  if (owner_.services().runAutomationStep) {
    owner_.services().runAutomationStep(std::move(step));
  } else {
    automationThread().runAsync(std::move(step));
  }
}

void DocumentAutomationController::beginOnOpenExport(const std::string &progressId,
                                                     const std::string &fileUrl,
                                                     ConversionType type) {
  std::shared_ptr<ProgressViewController> sheet = owner_.progress().showProgress(
      progressId, std::string("Executing the Automation Process\u2026"));
  std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
  // Only a weak reference crosses the delay, so for a window that closes in that time
  // performOnOpenExport returns before any folder is touched.
  owner_.queue().postAfter(0.1, [weak, fileUrl, progressId, type, sheet] {
    performOnOpenExport(weak, fileUrl, progressId, type, sheet);
  });
}

void DocumentAutomationController::performOnOpenExport(
    const std::weak_ptr<DocumentViewController> &weak, const std::string &fileUrl,
    const std::string &progressId, ConversionType type,
    const std::shared_ptr<ProgressViewController> &progressVC) {
  auto controller = weak.lock();
  if (!controller || controller->isWindowClosed()) return;
  const Destination destination = automationDestination(fileUrl, type);
  if (destination.failure) {
    // A type without a folder name ends quietly; its sheet goes and the
    // next step runs, as after any step that starts no export.
    if (destination.failure->empty()) {
      controller->progress().removeProgress(progressId);
      controller->automation().runNextAutomationStep(true);
    } else {
      controller->automation().showAutomationError(*destination.failure, progressId);
    }
    return;
  }
  std::optional<ExportAndOpenStruct> record =
      controller->exports().makeExportAndOpenStruct(progressId);
  if (!record) {
    // The builder has told the user why; the steps behind go on.
    controller->progress().removeProgress(progressId);
    controller->automation().runNextAutomationStep(true);
    return;
  }
  UserDefaults &defaults = UserDefaults::standard();
  // startExport shows a sheet only when the record brings none, so handing over the one already up
  // avoids a second.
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
  // The same choice travels twice: as a flag in the record and as 1 or 0 in the options the
  // conversion receives.
  options.set("suppressSubfolder", int64_t{destination.suppressSubfolder ? 1 : 0});
  record->conversionOptions = options;
  record->showInFinder = defaults.boolForKey("onExportOpenInFinder");
  record->closeDocument = defaults.boolForKey("onExportCloseDocument");
  // The choice narrows in steps. A PDF export with onExportOpen and onExportOpenPdfIn both on
  // starts as systemDefault and ends as specificInstall with openInAppURL set; with the second
  // flag off it stays at systemDefault.
  if (defaults.boolForKey("onExportOpen")) {
    record->openInSelection = OpenInSelection::systemDefault;
    record->suppressDialogs = defaults.boolForKey("onExportSuppressDialogs");
    const auto chosenApplication = [&](const char *flag, const char *path) {
      if (!defaults.boolForKey(flag)) return;
      record->openInAppURL = FileValidator::expandTilde(defaults.stringForKey(path).value_or(""));
      record->openInSelection = OpenInSelection::specificInstall;
    };
    if (type == ConversionTypeIDML)
      chosenApplication("onExportOpenIdmlIn", "onExportOpenIdmlInPath");
    if (type == ConversionTypePDF) chosenApplication("onExportOpenPdfIn", "onExportOpenPdfInPath");
  }
  controller->exports().startExport(std::move(*record));
}

void DocumentAutomationController::showAutomationError(const std::string &text,
                                                       const std::string &progressId) {
  std::optional<ui::WindowId> window;
  if (owner_.window() && !owner_.isWindowClosed()) window = owner_.window()->id();
  std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
  showAlert(ui::AlertStyle::warning, "Error Exporting", text, window, std::nullopt, std::nullopt,
            [weak](int64_t) {
              // The steps behind a failed one go on once it is dismissed:
              // left queued they would wait for an export the user may
              // never start, and a window without a screen would never
              // close.
              if (auto controller = weak.lock())
                controller->automation().runNextAutomationStep(true);
            });
  owner_.progress().removeProgress(progressId);
}

void DocumentAutomationController::closeWhenLoadedAndIdle() {
  if (!loaded_ || owner_.isWindowClosed() || !owner_.window() ||
      !owner_.window()->closesWhenLoaded())
    return;
  // The idle state is read after the delay, not before, so an export that starts within the 0.2
  // seconds keeps the window open.
  owner_.onMainAfter(0.2, [](DocumentViewController &controller) {
    if (controller.isWindowClosed()) return;
    {
      std::lock_guard lock(controller.exports().mutex());
      // Read under one lock, because a step goes from queued to running under the same lock and
      // would otherwise be missed between the two reads.
      if (controller.exports().runningLocked() || controller.automation().automationCount_ > 0)
        return;
    }
    controller.closeDocument();
  });
}

// The sheet is left alone once the window is closed, but the next step is taken either way, which
// also lowers the running flag when none is left.
void DocumentAutomationController::continueAutomation(const std::string &progressId) {
  if (!owner_.isWindowClosed()) owner_.progress().removeProgress(progressId);
  runNextAutomationStep(false);
}

// With two steps queued, the first call lowers the count to 1 and runs a step, the second lowers
// it to 0 and runs the other, and the third finds nothing, clears the running flag and lets the
// window close.
void DocumentAutomationController::runNextAutomationStep(bool onMainQueue) {
  std::optional<AutomationStep> step;
  {
    std::lock_guard lock(exports_.mutex());
    step = automationQueue_.dequeue();
    // Lowered only for a step really taken; the count is unsigned and would wrap round below 0.
    if (step) --automationCount_;
    // A taken step counts as running until its export ends or it fails.
    exports_.setRunningLocked(step.has_value());
  }
  if (!step) {
    // This can be called from the post-export worker, so the check on the window goes to the main
    // thread.
    owner_.onMain([](DocumentViewController &controller) {
      controller.automation().closeWhenLoadedAndIdle();
    });
    return;
  }
  if (onMainQueue) {
    owner_.queue().post(std::move(*step));
  } else {
    runAutomationStep(std::move(*step));
  }
}
