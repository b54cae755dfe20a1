// Threads: the conversion runs on a worker and reports there. Its progress
// only touches the sheets (whose setters are safe from any thread); the
// finished conversion's post-export actions run on a worker too, since
// opening a result in another application waits for the launch, and hop to
// the main thread for the sheet registry, reveals and alerts. Errors and
// cancels are handled on the main thread.

#include "app/export/DocumentExportController.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/export/ExportSheet.h"
#include "app/open_in/OpenInSystemDefaultWorker.h"
#include "app/open_in/OpenInUserDefinedWorker.h"
#include "app/open_in/OpenInWorker.h"
#include "app/shell/Alerts.h"
#include "app/shell/FileValidator.h"
#include "app/shell/URLUtilities.h"
#include "app/start/Onboarding.h"
#include "app/ui/UI.h"
#include "app/ui/UILog.h"
#include "app/values/AppAnalytics.h"
#include "app/values/ConversionTypeNames.h"
#include "app/values/DocumentTypeNames.h"
#include "app/values/MainQueue.h"
#include "app/values/Settings.h"
#include "app/values/UserDefaults.h"
#include "bridge/VelkErrorType.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"
#include "platform/dispatch/MainQueue.h"

namespace fs = std::filesystem;

namespace {

// A string and not a char, since the character takes two bytes in UTF-8.
constexpr const char *kNoBreakSpace = "\u00a0";

// What the conversion driver reports to: the window's controller, held
// weakly, so that a closed window's conversion stops and is heard no more.
class ConversionRelay : public DSConversionDelegate {
 public:
  explicit ConversionRelay(std::weak_ptr<DocumentViewController> controller)
      : controller_(std::move(controller)) {}
  void conversionProgressUpdate(uint32_t percent, const char *text) override {
    // The reference is locked for the length of the call, so the controller cannot be destroyed
    // halfway through it; a report that comes after its end does nothing.
    if (auto target = controller_.lock()) target->exports().conversionProgressUpdate(percent, text);
  }
  void conversionProgressUpdateText(const char *text) override {
    if (auto target = controller_.lock()) target->exports().conversionProgressUpdateText(text);
  }
  bool shouldCancel() override {
    auto target = controller_.lock();
    // A controller that is gone counts as a cancel, so the conversion does not go on for nobody.
    // It is tested first because the other two checks use it.
    return !target || target->progress().shouldCancel() || target->isWindowClosed();
  }
  void conversionFinished(const char *destinationPath, ConversionType type) override {
    std::optional<std::string> url;
    // A null path is kept apart from an empty one: it stands for a conversion without a result, on
    // which runPostExportActions stops early.
    if (destinationPath != nullptr) url = destinationPath;
    if (auto target = controller_.lock()) target->exports().conversionFinished(url, type);
  }
  void conversionFinishedWithError(int64_t status, ConversionType type) override {
    if (auto target = controller_.lock())
      target->exports().conversionFinishedWithError(status, type);
  }
  void conversionCanceled(ConversionType type) override {
    if (auto target = controller_.lock()) target->exports().conversionCanceled(type);
  }
  // The window runs one conversion at a time.
  bool queueAdditionalConversion(DSConversionController *) override { return false; }
  void setLayoutName(const char *) override {}
  uint32_t getDocumentType() override {
    auto target = controller_.lock();
    // 0 is also what the export controller answers when there is no document or driver.
    return target ? target->exports().getDocumentType() : 0;
  }

 private:
  std::weak_ptr<DocumentViewController> controller_;
};

// Application and version names in sheet and alert texts keep together.
std::string noBreak(const std::string &text) {
  std::string out;
  // Going byte by byte is enough, since in UTF-8 the byte of a space does not occur inside a
  // longer character. A name of three words comes out with two no-break spaces.
  for (char c : text) {
    if (c == ' ') {
      out += kNoBreakSpace;
    } else {
      out += c;
    }
  }
  return out;
}

// Rounds to one decimal: 20 gives 20.0 and 19.56 gives 19.6.
std::string decimalText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

// Empty both without a type and for a type with no known extension, so callers have one case to
// test.
std::string extensionOf(const std::optional<ConversionType> &type) {
  if (!type) return "";
  return ConversionTypeNames::fileExtension(static_cast<uint32_t>(*type)).value_or("");
}

// Drops the folder together with the last extension: /docs/Report.pdf gives Report.
std::string withoutExtension(const std::string &path) { return fs::path(path).stem().string(); }

std::string folderOf(const std::string &path) { return fs::path(path).parent_path().string(); }

bool existsAt(const std::string &path) {
  std::error_code error;
  // The link itself is examined and not its target, so a dangling symbolic link counts as present;
  // a failed lookup does not throw.
  return fs::exists(fs::symlink_status(path, error));
}

// The list is the same one the on-open automation walks through.
bool isAcceptedSaveType(ConversionType type) {
  for (ConversionType accepted : ConversionTypeNames::allCases) {
    if (accepted == type) return true;
  }
  return false;
}

}  // namespace

// The countdown of the close after export.
struct DocumentExportController::Countdown {
  int64_t seconds = 0;  // the count it started from
  double start = 0;     // when, on the window's queue's clock
  // Whole seconds still to go, lowered by one at each tick however late the tick runs.
  int64_t remaining = 0;
  // Set when the sheet is answered or the count reaches 0; a tick that is still waiting then does
  // nothing.
  bool ended = false;
  // Empty until beginControlledSheet has returned, which is why the tick tests it before use.
  std::shared_ptr<ui::SheetControl> control;
};

// The record.

std::optional<ExportAndOpenStruct> DocumentExportController::buildExportAndOpenStruct(
    const std::string &progressId) {
  auto owner = owner_.document();
  // No document, no path or no driver gives an empty result without an alert. The user hears only
  // of an ExportError, which makeExportAndOpenStruct catches.
  if (!owner || owner->path().empty()) return std::nullopt;
  std::shared_ptr<PreviewDriver> driver = owner->dsDocumentViewController();
  if (!driver) return std::nullopt;
  return makeExportRecord(progressId, owner->path(), driver->getDocumentType(),
                          driver->documentVersion());
}

std::optional<ExportAndOpenStruct> DocumentExportController::makeExportAndOpenStruct(
    const std::string &progressId) {
  // Callers have one failure to handle, an empty result: an ExportError is shown to the user
  // first, any other standard exception ends without an alert.
  try {
    return buildExportAndOpenStruct(progressId);
  } catch (const ExportError &error) {
    const std::optional<ui::WindowId> window =
        owner_.window() ? std::optional<ui::WindowId>(owner_.window()->id()) : std::nullopt;
    if (error.kind == ExportError::Kind::unknownDocumentType) {
      showAlertWithSupportButton("Error Exporting", "Unsupported Document Type!",
                                 std::string("UNSUPPORTED DOCUMENT TYPE"), window);
    } else {
      // The type may have no display name; the alert then leaves the name blank and the support
      // text says ERROR in its place.
      const std::optional<std::string> name = DocumentType::displayName(error.documentType);
      showAlertWithSupportButton(
          "Error Exporting", formatText("Unsupported %@ Document Version!", {name.value_or("")}),
          "UNSUPPORTED DOCUMENT VERSION FOR: " + name.value_or("ERROR"), window);
    }
    return std::nullopt;
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

std::optional<ExportAndOpenStruct> DocumentExportController::exportAndOpenStruct() const {
  // Gives out a copy made under the lock, so a caller on another thread reads one consistent
  // record. Changing the copy leaves the stored record alone, but the progress sheet it points to
  // is shared.
  std::lock_guard lock(mutex_);
  return record_;
}

DocumentExportController::DocumentExportController(DocumentViewController &owner) : owner_(owner) {}

DocumentExportController::~DocumentExportController() = default;

DSConversionDelegate *DocumentExportController::conversionDelegate() {
  std::lock_guard lock(mutex_);
  // Made on first need and not in the constructor, because weak_from_this gives an empty reference
  // while the owner is still being built. Later runs use the same relay, and the raw pointer
  // returned is good for as long as conversionRelay_ holds it.
  if (!conversionRelay_)
    conversionRelay_ = std::make_shared<ConversionRelay>(owner_.weak_from_this());
  return conversionRelay_.get();
}

uint32_t DocumentExportController::getDocumentType() const {
  auto owner = owner_.document();
  std::shared_ptr<PreviewDriver> driver = owner ? owner->dsDocumentViewController() : nullptr;
  return driver ? driver->getDocumentType() : 0;
}

void DocumentExportController::keepExportAndOpenStruct(const ExportAndOpenStruct &record) {
  std::lock_guard lock(mutex_);
  // Replaces the whole record but leaves running_ and run_ as they are, so storing a record does
  // not count as starting an export.
  record_ = record;
}

void DocumentExportController::updateExportAndOpenStruct(
    const std::function<void(ExportAndOpenStruct &)> &change) {
  std::lock_guard lock(mutex_);
  // The callback runs with the lock held, so other threads that want the record wait until it
  // returns. Without a stored record it is not called.
  if (record_) change(*record_);
}

// The starts.

void DocumentExportController::showExportSheet() {
  const std::string windowId = owner_.window() ? owner_.window()->id() : std::string();
  auto sheet = ExportViewController::makeStandard(owner_.weak_from_this());
  sheet->viewDidLoad();
  // Holds the sheet and the window id by value, since the onboarding sheet may run it after this
  // method has returned.
  auto present = [sheet, windowId] {
    if (!ui::current().presentExportSheet(sheet, windowId)) {
      ui::log("exportSheet", {{"window", windowId}});
    }
  };
  // A user's first export sheet comes after the sheet about where exports
  // are saved, a sheet of the same window, so that no two sheets stand over
  // the window at once.
  const bool asked = SavePathPrefsOnboardingVC::presentIfNeeded([&windowId, &present] {
    ui::log("onboardingShown", {{"page", "savePath"}});
    SavePathPrefsOnboardingVC::present(windowId, present);
  });
  // If the onboarding sheet was shown it has been given present to run itself; calling it here too
  // would put up the export sheet twice.
  if (!asked) present();
}

void DocumentExportController::exportDocument() {
  // A progress sheet that is still registered blocks a new export by hand, and the call then does
  // nothing.
  if (owner_.progress().progressCount() > 0) return;
  showExportSheet();
}

void DocumentExportController::exportAsIDML() {
  if (owner_.progress().progressCount() > 0) return;
  // The fixed id ties the export to its sheet. sheetTakenOver compares it to tell whether a later
  // export of the same kind now uses that sheet.
  std::optional<ExportAndOpenStruct> record = makeExportAndOpenStruct("exportIdml");
  if (!record) return;
  record->conversionType = ConversionTypeIDML;
  record->userInteractive = true;
  // An export by hand reveals its result whatever onExportOpenInFinder says; that setting is read
  // for automated exports.
  record->showInFinder = true;
  exportWithSavePanel(std::move(*record));
}

void DocumentExportController::exportAsPDF() {
  if (owner_.progress().progressCount() > 0) return;
  // Takes the same way as exportAsIDML, with an id of its own so that the two kinds do not share a
  // sheet.
  std::optional<ExportAndOpenStruct> record = makeExportAndOpenStruct("exportPdf");
  if (!record) return;
  record->conversionType = ConversionTypePDF;
  record->userInteractive = true;
  record->showInFinder = true;
  exportWithSavePanel(std::move(*record));
}

// The destination chosen: its folder is made unless the record writes the
// output file itself, then the conversion starts.
void DocumentExportController::prepareExportDestination(
    ExportAndOpenStruct record, const std::string &url,
    const std::weak_ptr<DocumentViewController> &weak) {
  if (!record.suppressSubfolder && !existsAt(url)) {
    // The error code is there to keep the call from throwing. Whether the folder could be made is
    // judged below by looking at the disk.
    std::error_code error;
    fs::create_directories(url, error);
  }
  auto controller = weak.lock();
  if (!controller) return;
  // A file chosen as the output itself need not exist yet; its folder must.
  if (!existsAt(record.suppressSubfolder ? folderOf(url) : url)) {
    // The folder could not be made (and is never made with raised
    // privileges): the user is told, and once the alert is answered the
    // automation goes on with its next step.
    const std::string problem = "UNABLE TO EXPORT TO \"" + url + "\"";
    ui::log("log", {{"text", problem}});
    {
      std::lock_guard lock(controller->exports().mutex_);
      // Stored although no conversion starts, so that exportAndOpenStruct answers with the export
      // that failed; running_ and run_ stay as they were.
      controller->exports().record_ = record;
    }
    std::optional<ui::WindowId> window;
    if (controller->window() && !controller->isWindowClosed()) window = controller->window()->id();
    const std::string id = record.progressId;
    showAlertWithSupportButton("Error Exporting",
                               "An error occurred while attempting to Create the Export folder!",
                               problem, window, std::nullopt, [weak, id](int64_t) {
                                 if (auto later = weak.lock())
                                   later->exports().finishCanceledExport(id);
                               });
    return;
  }
  // Shown before the conversion is scheduled, so its reports find a sheet. They reach it through
  // the progress id in the registry, as the sheet is not put into the record here.
  controller->progress().showProgress(record.progressId, std::string("Exporting\u2026"));
  controller->exports().startSavePanelConversion(std::move(record), url);
}

void DocumentExportController::startSavePanelConversion(ExportAndOpenStruct record,
                                                        const std::string &url) {
  // The lambda takes the record by value and is handed the controller when it runs, so nothing in
  // it depends on this call's arguments or on a captured object.
  owner_.onMainAfter(0.1, [record = std::move(record), url](DocumentViewController &controller) {
    auto owner = controller.document();
    if (!record.conversionType || !owner) return;
    {
      // The record, the running flag and the run number change under one lock, so another thread
      // cannot pair the new record with the old run number.
      std::lock_guard lock(controller.exports().mutex_);
      controller.exports().record_ = record;
      controller.exports().running_ = true;
      ++controller.exports().run_;
    }
    // Called for its side effect: it makes conversionRelay_ on the first export, and runConversion
    // is given that pointer below.
    controller.exports().conversionDelegate();
    ui::log("exportStarted", {{"progressId", record.progressId},
                              {"type", extensionOf(record.conversionType)},
                              {"destination", url}});
    owner->runConversion(*record.conversionType, url,
                         record.conversionOptions.value_or(DSConversionOptions()),
                         controller.exports().conversionRelay_);
  });
}

void DocumentExportController::exportWithSavePanel(ExportAndOpenStruct record) {
  auto owner = owner_.document();
  // Checked before the panel opens, so the user is not asked for a place when there is nothing to
  // export.
  if (!record.conversionType || !owner || !owner->dsDocumentViewController() ||
      owner->path().empty()) {
    return;
  }
  const ConversionType type = *record.conversionType;
  if (!isAcceptedSaveType(type)) {
    ui::log("log", {{"text", "Unhandled conversionType: " +
                                 ConversionTypeNames::localizedName(type).value_or("")}});
    return;
  }
  const std::string extension = extensionOf(type);
  ui::Chooser chooser;
  chooser.title = "Export";
  chooser.prompt = "Export";
  // The document's own folder is the suggestion handed to applySaveOpenDirectory; the panel opens
  // in whatever folder that returns.
  chooser.folder = applySaveOpenDirectory(folderOf(owner->path()));
  chooser.multiple = false;
  // A folder is proposed for the output unless the record writes the file
  // itself; its name is taken as it stands.
  if (record.suppressSubfolder) {
    chooser.filters = {
        {ConversionTypeNames::localizedName(type).value_or(extension), {"*." + extension}}};
  }
  const DSWriterDescriptor &writer = *DSWriterFor(type);
  const std::string base = withoutExtension(owner->path());
  const std::string proposed =
      record.suppressSubfolder ? writer.fileName(base) : writer.folderName(base);
  std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
  ui::current().chooseSaveLocation(
      chooser, proposed, [weak, record](const ui::ChooserAnswer &answer) {
        // Done before the answer is looked at, so the folder is stored for a cancelled panel as
        // well.
        storeLastUsedSaveOpenURL(answer.folder);
        if (!answer.ok) return;
        auto controller = weak.lock();
        if (answer.paths.empty() || answer.paths.front().empty()) {
          std::optional<ui::WindowId> window;
          // The alert about the missing place is shown even if the controller has gone; it then
          // has no window to belong to.
          if (controller && controller->window()) window = controller->window()->id();
          showAlert(ui::AlertStyle::warning, "Error Exporting", "You must provide an Export URL!",
                    window);
          return;
        }
        if (!controller) return;
        const std::string url = answer.paths.front();
        // The panel's callback returns first; folders are made and sheets shown in a later turn of
        // the main thread, and not at all if the controller is gone by then.
        controller->onMainAfter(0.1, [record, url](DocumentViewController &later) {
          prepareExportDestination(record, url, later.weak_from_this());
        });
      });
}

void DocumentExportController::startExport(ExportAndOpenStruct record) {
  // A step of the automation brings the sheet it has already shown; only a record without one gets
  // a new sheet.
  if (!record.progressVC) {
    record.progressVC =
        owner_.progress().showProgress(record.progressId, std::string("Preparing\u2026"));
  }
  {
    std::lock_guard lock(mutex_);
    // Copied after progressVC has been filled in, so the callbacks, which read the stored record,
    // can reach the sheet.
    record_ = record;
    running_ = true;
    ++run_;
  }
  auto owner = owner_.document();
  if (!record.conversionType || !owner || !owner->dsDocumentViewController()) {
    owner_.progress().removeProgress(record.progressId);
    {
      // The flag was raised above before the checks. It has to fall again here, as no conversion
      // will report an end, and closeWhenLoadedAndIdle would otherwise take the export for running
      // and leave the window open.
      std::lock_guard lock(mutex_);
      running_ = false;
    }
    owner_.automation().closeWhenLoadedAndIdle();
    return;
  }
  const ConversionType type = *record.conversionType;
  record.progressVC->setProgressText("Preparing to Export\u2026");
  // A starting mark that holds until the conversion sends percentages of its own.
  record.progressVC->setProgressValue(25);
  owner_.onMainAfter(0.1, [type](DocumentViewController &controller) {
    // The record is read again after the delay, so a change made through updateExportAndOpenStruct
    // in the meantime still counts. The type alone is fixed beforehand.
    const std::optional<ExportAndOpenStruct> stored = controller.exports().exportAndOpenStruct();
    if (!stored || !stored->exportUrl) return;
    auto document = controller.document();
    if (!document) return;
    controller.exports().conversionDelegate();
    ui::log("exportStarted", {{"progressId", stored->progressId},
                              {"type", extensionOf(type)},
                              {"destination", *stored->exportUrl}});
    document->runConversion(type, *stored->exportUrl,
                            stored->conversionOptions.value_or(DSConversionOptions()),
                            controller.exports().conversionRelay_);
  });
}

// The conversion's callbacks.

void DocumentExportController::conversionProgressUpdate(uint32_t percent, const char *text) {
  const std::optional<ExportAndOpenStruct> record = exportAndOpenStruct();
  if (!record) return;
  std::optional<std::string> copied;
  // Copied here because the lambda runs later, when the driver's text may be gone. A null text
  // moves the bar and leaves the words on the sheet as they are.
  if (text != nullptr) copied = text;
  const std::string id = record->progressId;
  owner_.onMain([id, percent, copied](DocumentViewController &controller) {
    // Looked up on the main thread at the moment of the update, since the sheet may have been
    // removed after the report was sent.
    auto sheet = controller.progress().progressSheet(id);
    if (!sheet) return;
    sheet->setProgressValue(percent);
    if (copied) sheet->setProgressText(*copied);
  });
}

void DocumentExportController::conversionProgressUpdateText(const char *text) {
  const std::optional<ExportAndOpenStruct> record = exportAndOpenStruct();
  // Without a text there is nothing to change, as this report leaves the bar where it is.
  if (!record || text == nullptr) return;
  const std::string id = record->progressId;
  std::string copied = text;
  owner_.onMain([id, copied](DocumentViewController &controller) {
    if (auto sheet = controller.progress().progressSheet(id)) sheet->setProgressText(copied);
  });
}

void DocumentExportController::conversionFinished(const std::optional<std::string> &url,
                                                  ConversionType type) {
  // The work that follows waits for the main thread and for an application's launch, so a call on
  // the main thread is passed to a worker and starts over there. With a runInBackground service
  // set it goes on where it is and is not passed on again.
  if (ardix::platform::MainQueue::isMainThread() && !owner_.services().runInBackground) {
    std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
    owner_.background([weak, url, type] {
      if (auto controller = weak.lock()) controller->exports().conversionFinished(url, type);
    });
    return;
  }
  std::shared_ptr<ProgressViewController> sheet;
  {
    std::lock_guard lock(mutex_);
    if (!record_) return;
    // The place the conversion reports replaces the one asked for, and a missing one replaces it
    // too.
    record_->exportUrl = url;
    sheet = record_->progressVC;
  }
  // The dereference relies on record_ staying set once it has been stored; the lock was released
  // above because exportAndOpenStruct takes it again.
  ui::log("exportEnded", {{"progressId", exportAndOpenStruct()->progressId},
                          {"outcome", std::string("finished")},
                          {"destination", url.value_or("")}});
  if (sheet) sheet->setProgressText("Export Completed");
  runPostExportActions();
}

void DocumentExportController::conversionFinishedWithError(int64_t status, ConversionType type) {
  if (!ardix::platform::MainQueue::isMainThread()) {
    // Comes back to this same method on the main thread, with the two plain values as the only
    // state carried over.
    owner_.onMain([status, type](DocumentViewController &controller) {
      controller.exports().conversionFinishedWithError(status, type);
    });
    return;
  }
  const std::optional<ExportAndOpenStruct> record = exportAndOpenStruct();
  if (!record) return;
  const std::string title = VelkErrorTitle(status);
  ui::log(
      "exportEnded",
      {{"progressId", record->progressId}, {"outcome", std::string("failed")}, {"error", title}});
  AnalyticsSegmentation segmentation = {{"error", title}};
  // An unknown extension leaves the field out of the event, where an empty value would count as a
  // type of its own.
  if (const std::string extension = extensionOf(record->conversionType); !extension.empty()) {
    segmentation["export_type"] = extension;
  }
  // A failure that arrives with a cancel pending counts as that cancel: it is recorded as one,
  // shows no alert, and the next step follows at once.
  if (owner_.progress().takeCancel()) {
    owner_.recordEvent("document_export_cancel", segmentation);
    finishCanceledExport(record->progressId);
    return;
  }
  owner_.recordEvent("document_export_fail", segmentation);
  // The conversion is over, so there is nothing left to cancel while the alert waits for its
  // answer.
  if (record->progressVC) record->progressVC->setCanCancel(false);
  std::optional<ui::WindowId> window;
  if (owner_.window() && !owner_.isWindowClosed()) window = owner_.window()->id();
  std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
  const std::string id = record->progressId;
  showAlertWithSupportButton(
      "Error Exporting",
      formatText("An error occurred while attempting to Export the Document! [%@]", {title}), title,
      window, std::nullopt, [weak, id](int64_t) {
        // The sheet and the next step wait for the user's answer, so a following export cannot
        // start behind the alert.
        if (auto controller = weak.lock()) controller->exports().finishCanceledExport(id);
      });
}

void DocumentExportController::conversionCanceled(ConversionType) {
  const std::optional<ExportAndOpenStruct> record = exportAndOpenStruct();
  if (!record) return;
  ui::log("exportEnded",
          {{"progressId", record->progressId}, {"outcome", std::string("canceled")}});
  if (record->progressVC) {
    record->progressVC->setProgressValue(0);
    record->progressVC->setProgressText("Canceled");
    record->progressVC->setButtonText("Close");
  }
  // The cancel has been answered: a flag left set would turn the next
  // export's failure into a silent cancel.
  owner_.progress().setDoCancel(false);
  const std::string id = record->progressId;
  // Read before the wait: an export that starts within the next two seconds raises the number, and
  // the comparison afterwards shows it.
  const uint64_t run = currentExportRun();
  owner_.onMain([id, run](DocumentViewController &controller) {
    // The first hop reaches the main thread, the second keeps the word Canceled on the sheet for
    // two seconds before it goes.
    controller.onMainAfter(2.0, [id, run](DocumentViewController &later) {
      if (!later.exports().sheetTakenOver(id, run)) {
        later.automation().continueAutomation(id);
      } else {
        // The sheet now belongs to the newer export and stays, but the queue still has to move on.
        later.automation().runNextAutomationStep(false);
      }
    });
  });
}

uint64_t DocumentExportController::currentExportRun() const {
  std::lock_guard lock(mutex_);
  // Goes up by one whenever an export starts, by the save panel or by startExport, so a remembered
  // number that no longer matches means that another run has begun.
  return run_;
}

bool DocumentExportController::sheetTakenOver(const std::string &progressId, uint64_t run) const {
  std::lock_guard lock(mutex_);
  // Suppose run 4 used the id exportPdf. If run 5 has started under the same id, the sheet is that
  // run's and must stay; if run 5 is exportIdml, the sheet of run 4 may still be removed.
  return run_ != run && record_ && record_->progressId == progressId;
}

// Returns whether there was something to act on. A result past its conversion merely loses its
// sheet, a running conversion is asked to stop, and in the remaining cases the answer is false.
bool DocumentExportController::cancelExportProgress() {
  std::optional<ExportAndOpenStruct> record;
  bool running;
  {
    std::lock_guard lock(mutex_);
    // The record and the flag are read together, so the flag cannot belong to a later export than
    // the record.
    record = record_;
    running = running_;
  }
  if (!record || !owner_.progress().progressSheet(record->progressId)) return false;
  // Set once the post-export actions have begun. Nothing can be cancelled from there on, so the
  // button just closes the sheet.
  if (record->hasOpened) {
    owner_.progress().removeProgress(record->progressId);
    return true;
  }
  if (!running) return false;
  // Raised before the driver is told, so that an error set off by cancelConversion is already
  // taken for a cancel. Without a driver the flag still reaches the conversion, through the
  // relay's shouldCancel.
  owner_.progress().setDoCancel(true);
  if (auto owner = owner_.document()) {
    if (VKRef<DSConversionController> driver = owner->dsConversionController()) {
      driver->cancelConversion();
    }
  }
  return true;
}

// Serves failed exports and destinations that could not be made as well as cancelled ones. The
// next step goes through the window's queue and not the automation thread.
void DocumentExportController::finishCanceledExport(const std::string &progressId) {
  owner_.progress().removeProgress(progressId);
  owner_.automation().runNextAutomationStep(true);
}

// The post-export actions (off the main thread).

void DocumentExportController::runPostExportActions() {
  // Takes a finished export through its last stages: find the sheet, mark the record, reveal the
  // result, open it if asked, then close the sheet and start the next step. When opening fails the
  // method returns early, and the answer to the alert starts the next step instead.
  std::optional<ExportAndOpenStruct> found = exportAndOpenStruct();
  if (!found) return;
  // The box outlives this call: the work may still run after the window
  // has gone and the wait ended.
  auto foundSheet = std::make_shared<std::shared_ptr<ProgressViewController>>();
  const std::string id = found->progressId;
  owner_.runOnMainSync(
      [this, foundSheet, id] { *foundSheet = owner_.progress().progressSheet(id); });
  const std::shared_ptr<ProgressViewController> sheet = *foundSheet;
  if (!sheet) return;
  std::optional<ExportAndOpenStruct> stored;
  {
    std::lock_guard lock(mutex_);
    if (!record_) return;
    // From here on cancelExportProgress closes the sheet instead of stopping a conversion. The
    // copy is made under the same lock, so the rest of the method works on one state even if a new
    // export replaces record_.
    record_->hasOpened = true;
    stored = record_;
  }
  const ExportAndOpenStruct record = *stored;
  if (record.progressVC) record.progressVC->setButtonText("Close");
  // The bar moves by fixed marks from here: 94 when the file is exported, 96 while an application
  // opens it, 98 when that has worked or failed, and 100 at the end.
  sheet->setProgressValue(90);

  std::string path;
  // Without a type nothing was converted, so the record's own file is the one to reveal or open,
  // and no document_export event is sent.
  if (!record.conversionType) {
    path = record.fileUrl;
  } else {
    // A conversion that reported no result ends here; the sheet's button
    // closes it.
    if (!record.exportUrl) return;
    path = *record.exportUrl;
    sheet->setProgressText(formatText("Exported to %@\u2026", {path}));
    sheet->setProgressValue(94);
    owner_.recordEvent("document_export",
                       {{"close_document", record.closeDocument ? "true" : "false"},
                        {"export_type", extensionOf(record.conversionType)},
                        {"mode", record.userInteractive ? "manual" : "automated"},
                        {"show_in_finder", record.showInFinder ? "true" : "false"}});
  }
  const std::string resultPath = FileValidator::expandTilde(path);
  if (record.showInFinder) {
    // Posted without waiting, so the reveal and the opening below may happen in either order.
    owner_.onMain([resultPath](DocumentViewController &) { ui::current().reveal(resultPath); });
  }
  // Shared by the events about opening; the application's version is added only where the record
  // brings its own worker.
  AnalyticsSegmentation segmentation = {
      {"file_version", decimalText(record.documentVersion.version())},
      {"file_type", DocumentType::displayName(record.documentType).value_or("")}};
  std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();

  if (const std::shared_ptr<OpenInWorker> worker = record.openInWorker) {
    // Case A: the record's worker opens the result.
    const std::optional<VersionEnum> version = worker->version;
    // A worker without a version is reported as 0.0.
    segmentation["app_version"] = decimalText(version ? version->version() : 0.0);
    const std::string name = noBreak(version ? version->displayName() : worker->appName());
    sheet->setProgressText(formatText("Opening in %@\u2026", {name}));
    sheet->setProgressValue(96);
    sheet->setButtonText("Close");
    // A worker without a version passes only if it is the system default one, which is told by
    // comparing its name with that of a fresh instance.
    const bool accepted =
        worker->appName() == OpenInSystemDefaultWorker().appName() || version.has_value();
    bool opened = false;
    if (accepted) {
      // Set on the worker beforehand, since open takes nothing but the path.
      worker->suppressDialogs = record.suppressDialogs;
      opened = worker->open(resultPath);
    }
    // Covers a worker that was not accepted as well as one whose open returned false; the user
    // sees the same message for both.
    if (!opened) {
      const std::string message = formatText("No Reply sending the File to %@!", {name});
      sheet->setProgressText(message);
      sheet->setProgressValue(98);
      owner_.recordEvent("open_in_" + worker->targetKey() + "_fail", segmentation);
      // Shows the alert on the main thread. The method then returns without taking the next step,
      // because the alert's answer does that through continueAutomation.
      owner_.runOnMainSync([weak, version, name, resultPath, record] {
        if (auto controller = weak.lock()) {
          controller->exports().showOpenInFailure(version, name, resultPath, record);
        }
      });
      return;
    }
    sheet->setProgressText(formatText("Opened in %@\u2026", {name}));
    sheet->setProgressValue(98);
    owner_.recordEvent("open_in_" + worker->targetKey(), segmentation);
  } else if (record.openInAppURL || record.openInSelection == OpenInSelection::systemDefault) {
    // A path wins over the selection: a record with openInAppURL set counts as chosen by path even
    // if its selection is systemDefault.
    const bool chosenByPath = record.openInAppURL.has_value();
    std::string message;
    bool opened = false;
    std::string openedName;
    std::optional<std::string> application = record.openInAppURL;
    if (!chosenByPath) {
      // Case C: the system's default application for the result.
      message = "No Default Application found to Open the Exported Files!";
      application = OpenInWorker::defaultApplicationURL(resultPath);
    }
    std::shared_ptr<OpenInWorker> worker =
        application ? OpenInWorker::workerForApplicationURL(*application) : nullptr;
    // Without a worker the opening is skipped altogether; for the default application, message
    // already holds the reason.
    bool refused = !worker;
    std::string name;
    if (worker) {
      // An application known by no worker of its own goes by its entry's
      // name.
      std::optional<std::string> entryName;
      if (dynamic_cast<OpenInUserDefinedWorker *>(worker.get()) != nullptr) {
        entryName = OpenInEnvironment::shared()->bundleName(*application);
      }
      // The entry's name comes first, then the version's, then the worker's own.
      name = noBreak(entryName         ? *entryName
                     : worker->version ? worker->version->displayName()
                                       : worker->appName());
      if (chosenByPath && record.conversionType) {
        // Case B: an application chosen by path must open the type.
        message = formatText(
            "%@ cannot Open %@ Files.",
            {name, ConversionTypeNames::localizedName(*record.conversionType).value_or("")});
        // A worker without a version is refused too, as there is nothing to ask about the type. If
        // the application is accepted, the message set above is replaced before it can be shown.
        if (!worker->version || !worker->version->canOpenExport(*record.conversionType)) {
          refused = true;
        }
      }
    }
    if (!refused) {
      sheet->setProgressText(formatText("Opening in %@\u2026", {name}));
      sheet->setProgressValue(96);
      if (chosenByPath) sheet->setButtonText("Close");
      worker->suppressDialogs = record.suppressDialogs;
      opened = worker->open(resultPath);
      // Changes the name for the failure message alone: a user's own application is then named by
      // its path in quotes, which tells apart two of the same name.
      if (chosenByPath && dynamic_cast<OpenInUserDefinedWorker *>(worker.get()) != nullptr) {
        if (const auto url = worker->applicationURLForVersion()) {
          name = noBreak("\"" + *url + "\"");
        }
      }
      // Written before the result is tested, and used only if open returned false.
      message = formatText("No Reply after sending the Exported File to %@!", {name});
      openedName = *application;
    }
    // A refusal leaves opened false, so it ends here together with an application that did not
    // answer.
    if (!opened) {
      sheet->setProgressText(message);
      sheet->setProgressValue(98);
      owner_.recordEvent(chosenByPath ? "open_in_userdefined_fail" : "open_in_default_fail",
                         segmentation);
      owner_.runOnMainSync([weak, message, record] {
        if (auto controller = weak.lock())
          controller->exports().showNoVerificationReply(message, record);
      });
      return;
    }
    if (chosenByPath) {
      // openedName is the application's path and not the display name used while opening.
      sheet->setProgressText(formatText("Opened in %@\u2026", {openedName}));
      owner_.recordEvent("open_in_userdefined", segmentation);
    } else {
      sheet->setProgressText("Exported Files Opening in the Default Application\u2026");
      owner_.recordEvent("open_in_default", segmentation);
    }
    sheet->setProgressValue(98);
  }

  // Reached only when the result was opened or no opening was asked for, since the failures above
  // have returned; after a failed opening the folder stays.
  if (record.deleteLoResFolder) {
    const std::string folder = folderOf(resultPath);
    owner_.onMain([folder](DocumentViewController &controller) {
      scheduleLoResFolderRemoval(folder, LoResPreviewsBefore{}, controller.queue());
    });
  }
  sheet->setProgressText("Export is Complete!");
  sheet->setProgressValue(100);
  sheet->setButtonText("Close");
  const bool close = record.closeDocument;
  // Read before the next step is taken below. Read any later, the number might already be the next
  // run's, and the delayed removal could take away a sheet that run is using.
  const uint64_t run = currentExportRun();
  owner_.onMain([id, close, run](DocumentViewController &controller) {
    controller.onMainAfter(2.0, [id, run](DocumentViewController &later) {
      // A run started meanwhile under the same id keeps its sheet.
      if (!later.exports().sheetTakenOver(id, run)) later.progress().removeProgress(id);
    });
    if (close)
      controller.exports().closeDocumentAfterExport(
          "The Document is set to be Closed after Export");
  });
  // Needed with an empty queue as well, since that call then clears the running flag and lets a
  // window without a screen close.
  owner_.automation().runNextAutomationStep(false);
}

void DocumentExportController::showOpenInFailure(const std::optional<VersionEnum> &version,
                                                 const std::string &name, const std::string &path,
                                                 const ExportAndOpenStruct &record) {
  if (!owner_.window() || owner_.isWindowClosed()) return;
  // With a version the application was there but did not take the file; without one the user is
  // told that it has to be installed.
  const std::string informative =
      version ? formatText("Could not Open %@ in %@.", {path, name})
              : formatText(
                    "Could not find %@. This functionality requires that %@ be installed "
                    "on your System!",
                    {name, name});
  std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
  const std::string id = record.progressId;
  showAlert(ui::AlertStyle::warning, "Error Attempting to Open the Document!", informative,
            owner_.window()->id(), std::nullopt, std::nullopt, [weak, id](int64_t) {
              if (auto controller = weak.lock()) controller->automation().continueAutomation(id);
            });
}

void DocumentExportController::showNoVerificationReply(const std::string &message,
                                                       const ExportAndOpenStruct &record) {
  if (!owner_.window() || owner_.isWindowClosed()) return;
  std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
  const std::string id = record.progressId;
  // The export itself has succeeded, which the title says first; the message repeats what the
  // sheet already shows.
  showAlert(ui::AlertStyle::warning, "Export Complete, but No Verification Reply!", message,
            owner_.window()->id(), std::nullopt, std::nullopt, [weak, id](int64_t) {
              if (auto controller = weak.lock()) controller->automation().continueAutomation(id);
            });
}

// Closing after the export.

void DocumentExportController::closeDocumentAfterExport(const std::string &message) {
  if (!ardix::platform::MainQueue::isMainThread()) {
    owner_.onMain([message](DocumentViewController &controller) {
      controller.exports().closeDocumentAfterExport(message);
    });
    return;
  }
  // Steps that still wait keep the document open. Each later export that asks for closing comes
  // here again, so the last one can close it.
  if (owner_.automation().pendingAutomationSteps() > 0 || owner_.isWindowClosed()) return;
  const int64_t seconds = UserDefaults::standard().integerForKey("onExportCloseDocumentSeconds");
  // Zero or less closes without a countdown. Ticking the sheet's suppression box stores 0, which
  // leads here the next time.
  if (seconds < 1) {
    owner_.closeDocument();
    return;
  }
  if (!owner_.window()) return;
  ui::Alert alert;
  alert.style = ui::AlertStyle::informational;
  alert.message = message;
  alert.informative = "You can change these settings in the Automation Preferences.";
  alert.helpAnchor = "prefsAutomation";
  alert.showsSuppressionButton = true;
  alert.buttons = {"Continue", "Cancel"};
  const auto label = [](int64_t remaining) {
    return "Closing the Document in " + std::to_string(remaining) + " seconds.";
  };
  alert.accessoryText = label(seconds);
  auto countdown = std::make_shared<Countdown>();
  countdown->seconds = seconds;
  countdown->remaining = seconds;
  countdown->start = owner_.queue().now();
  // Stored before the sheet begins, so an answer that comes while beginControlledSheet is still
  // running finds it and can clear it.
  countdown_ = countdown;
  std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
  countdown->control = ui::current().beginControlledSheet(
      alert, owner_.window()->id(), [weak, countdown](const ui::AlertAnswer &answer) {
        countdown->ended = true;
        auto controller = weak.lock();
        // Compared first, so that a late answer from an older sheet does not clear a newer
        // countdown.
        if (controller && controller->exports().countdown_ == countdown)
          controller->exports().countdown_.reset();
        // Continue closes the document at once, any other answer leaves it open. The suppression
        // box is read after this line, so ticking it together with Cancel changes no setting.
        if (answer.response != ui::kFirstButton) return;
        if (answer.suppressed) {
          UserDefaults::standard().set("onExportCloseDocumentSeconds", SettingValue(int64_t{0}));
        }
        if (controller) controller->closeDocument();
      });
  // The sheet may have been answered before the call returned; no tick is needed then.
  if (countdown->ended) return;
  // One tick a second; the label counts down and the document closes at 0.
  // The window keeps the tick; each delayed run finds it through a weak
  // reference, so a window that closed in another way is left alone.
  auto tick = std::make_shared<std::function<void(DocumentViewController &)>>();
  // The tick refers to itself through a weak reference, because a strong one would make it own
  // itself and it would not be freed.
  std::weak_ptr<std::function<void(DocumentViewController &)>> weakTick = tick;
  *tick = [countdown, label, weakTick](DocumentViewController &controller) {
    if (countdown->ended) return;
    --countdown->remaining;
    if (countdown->control) countdown->control->setAccessoryText(label(countdown->remaining));
    if (countdown->remaining > 0) {
      // Due a whole number of seconds after the start, however late this
      // tick ran.
      const double due =
          countdown->start + static_cast<double>(countdown->seconds - countdown->remaining + 1);
      // With 5 seconds started at 100, the first tick lowers remaining to 4 and the next is due at
      // 100 + 5 - 4 + 1 = 102. If this tick ran at 101.3 the wait is 0.7, so delays do not add up;
      // a tick already overdue waits 0.
      controller.onMainAfter(std::max(0.0, due - controller.queue().now()),
                             [weakTick](DocumentViewController &later) {
                               if (auto again = weakTick.lock()) (*again)(later);
                             });
      return;
    }
    // Running out the count has the same effect as Continue, so a ticked box is honoured here too.
    if (countdown->control && countdown->control->suppressionChecked()) {
      UserDefaults::standard().set("onExportCloseDocumentSeconds", SettingValue(int64_t{0}));
    }
    countdown->ended = true;
    if (countdown->control) countdown->control->end();
    if (controller.exports().countdown_ == countdown) controller.exports().countdown_.reset();
    controller.closeDocument();
  };
  // The member is the lasting owner of the tick. Replacing it for a new countdown frees the former
  // one, and delayed runs still pending for that one then find nothing to call.
  countdownTick_ = tick;
  owner_.onMainAfter(1.0, [weakTick](DocumentViewController &later) {
    if (auto again = weakTick.lock()) (*again)(later);
  });
}
