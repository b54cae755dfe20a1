/*
 * Opens a document in a publishing or PDF application, either directly or through an export. A
 * command first scans for installations in the background; the resulting worker then goes to
 * openInApplication, or for one target straight to exportAndOpenInWorker. Direct opening keeps an
 * ExportAndOpenStruct in the export controller, from which chooseVersionAndOpen and openWithWorker
 * read it back, so it must be kept before they run. When the installed version is too old,
 * convertForVersion turns the same record into an export. Preferences stored per target key steer
 * the choice of version, and results return to the main thread through weak references to the view
 * controller.
 */
#include "app/export/DocumentOpenInController.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <utility>

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/document/ProgressViewController.h"
#include "app/export/ExportAndOpenIn.h"
#include "app/export/ExportSheet.h"
#include "app/open_in/ApplicationWorkers.h"
#include "app/open_in/OpenInUserDefinedWorker.h"
#include "app/open_in/OpenInWorker.h"
#include "app/shell/Alerts.h"
#include "app/shell/URLSchemeExport.h"
#include "app/shell/URLUtilities.h"
#include "app/start/Onboarding.h"
#include "app/ui/UI.h"
#include "app/ui/UILog.h"
#include "app/values/AppAnalytics.h"
#include "app/values/AppIdentity.h"
#include "app/values/ConversionTypeNames.h"
#include "app/values/DefaultsKey.h"
#include "app/values/DocumentTypeNames.h"
#include "app/values/UserDefaults.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"
#include "engine/model/VKDocumentTypes.h"

namespace fs = std::filesystem;

namespace {

// Swaps each ASCII space for a no-break space so a name stays on one line inside a message. Going
// byte by byte does not damage UTF-8 text, because the space byte cannot occur inside a multi-byte
// character.
std::string noBreakName(const std::string &text) {
  std::string out;
  for (char c : text) out += c == ' ' ? std::string("\u00a0") : std::string(1, c);
  return out;
}

// One decimal place, so 19 is written as "19.0". snprintf cuts off anything beyond the buffer
// instead of overrunning it.
std::string decimalText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

// The selection stored for the target; none when nothing usable is stored.
std::optional<OpenInSelection> storedSelection(const std::string &key) {
  return openInSelectionFromRawValue(
      UserDefaults::standard().stringForKey("openIn_" + key).value_or(""));
}

// A missing setting is passed on as an empty path, so callers that need a real location have to
// test for emptiness, as openInReachable does.
std::string storedLocation(const std::string &key) {
  return expandedApplicationPath(
      UserDefaults::standard().stringForKey("openInLocation_" + key).value_or(""));
}

// Tells by run-time type whether the worker stands for an application picked by path. Such a
// worker skips the version checks for a specific install and is shown to the user by its path.
bool isChosenApplicationWorker(const OpenInWorker &worker) {
  return dynamic_cast<const OpenInUserDefinedWorker *>(&worker) != nullptr;
}

// The keys here must match those in openInTargetKeys and the open commands. A key that is not
// listed yields nullopt, which makes a command do nothing and a target count as unreachable.
std::optional<ApplicationWorkerKind> kindOfKey(const std::string &key) {
  if (key == "indesign") return ApplicationWorkerKind::inDesign;
  if (key == "quarkxpress") return ApplicationWorkerKind::quarkXPress;
  if (key == "acrobat") return ApplicationWorkerKind::acrobat;
  if (key == "illustrator") return ApplicationWorkerKind::illustrator;
  if (key == "publisher") return ApplicationWorkerKind::affinityPublisher;
  return std::nullopt;
}

}  // namespace

DocumentOpenInController::DocumentOpenInController(DocumentViewController &owner,
                                                   DocumentExportController &exports)
    : owner_(owner), exports_(exports) {}

DocumentOpenInController::~DocumentOpenInController() = default;

void DocumentOpenInController::openInInDesign() { runOpenInCommand("indesign"); }
void DocumentOpenInController::openInQuarkXPress() { runOpenInCommand("quarkxpress"); }
void DocumentOpenInController::openInAcrobat() { runOpenInCommand("acrobat"); }
void DocumentOpenInController::openInIllustrator() { runOpenInCommand("illustrator"); }

// Unlike the other four commands, this one skips openInApplication: the document is always
// exported, and with no type given ExportAndOpenIn::outputType settles the format from the
// worker's version.
void DocumentOpenInController::openInPublisher() {
  scanInstallations(ApplicationWorkerKind::affinityPublisher,
                    [](DocumentViewController &target, std::shared_ptr<OpenInWorker> worker) {
                      target.openIn().exportAndOpenInWorker(std::move(worker), std::nullopt);
                    });
}

// Does the whole reachability check on the calling thread. An absent document is passed as an
// empty path, which rules out the system default for PDF but not an installed version.
// refreshOpenInStates runs the same check in the background for all targets.
bool DocumentOpenInController::openInCommandEnabled(const std::string &targetKey) const {
  auto owner = owner_.document();
  return openInReachable(targetKey, owner ? owner->path() : std::string());
}

// Static and fed only with copied strings, so the background scan can call it without touching the
// controller. An installed version is enough for any known target; only "acrobat" has further ways
// to count as reachable.
bool DocumentOpenInController::openInReachable(const std::string &targetKey,
                                               const std::string &documentPath) {
  const std::optional<ApplicationWorkerKind> kind = kindOfKey(targetKey);
  if (!kind) return false;
  std::shared_ptr<OpenInWorker> worker = makeApplicationWorker(*kind);
  if (!worker->versions.empty()) return true;
  if (*kind != ApplicationWorkerKind::acrobat) return false;
  // The command for PDF applications also reaches the application of the
  // open-in row: the chosen one, or the system's default for PDF.
  const std::optional<OpenInSelection> selection = storedSelection(targetKey);
  if (selection == OpenInSelection::specificInstall) {
    const std::string location = storedLocation(targetKey);
    return !location.empty() && OpenInEnvironment::shared()->canLaunch(location);
  }
  // The system default is looked up through the document's own path, so without a document there
  // is nothing to ask about and the answer is false.
  if (selection == OpenInSelection::systemDefault) {
    return !documentPath.empty() && OpenInWorker::defaultApplicationURL(documentPath).has_value();
  }
  return false;
}

// These keys become the keys of the OpenInStates map, so a target left out here gets no state from
// refreshOpenInStates, even if kindOfKey knows it.
const std::vector<std::string> &DocumentOpenInController::openInTargetKeys() {
  static const std::vector<std::string> keys = {"indesign", "quarkxpress", "acrobat", "illustrator",
                                                "publisher"};
  return keys;
}

// Runs at most one state scan at a time. Calls made during a scan are merged into a single repeat:
// three calls while one is running lead to one further scan, not three. Only the latest callback
// is kept, so an earlier caller's callback is replaced.
void DocumentOpenInController::refreshOpenInStates(
    std::function<void(DocumentViewController &, const OpenInStates &)> done) {
  openInStatesDone_ = std::move(done);
  if (openInStatesScanning_) {
    openInStatesAgain_ = true;
    return;
  }
  openInStatesScanning_ = true;
  auto owner = owner_.document();
  // The path is copied before the work leaves this thread. A repeat scan comes through here again
  // and so picks up the path the document has by then.
  const std::string path = owner ? owner->path() : std::string();
  std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
  // The weak reference lets the window's controller go away during the scan; the result is then
  // dropped.
  owner_.background([weak, path] {
    OpenInStates states;
    for (const std::string &key : openInTargetKeys()) states[key] = openInReachable(key, path);
    auto controller = weak.lock();
    if (!controller) return;
    controller->onMain([states](DocumentViewController &target) {
      // Cleared before the callback and before the repeat below. If it were still set, the repeat
      // would only raise openInStatesAgain_ again and no new scan would start.
      target.openIn().openInStatesScanning_ = false;
      target.openIn().openInStates_ = states;
      // The callback is copied first, so it may itself call refreshOpenInStates and replace the
      // stored one while it is running.
      auto done = target.openIn().openInStatesDone_;
      if (done) done(target, states);
      // exchange reads and clears the request in one step, so one request causes one repeat. The
      // callback has already received the first result and gets the fresh one when the repeat
      // ends.
      if (std::exchange(target.openIn().openInStatesAgain_, false)) {
        target.openIn().refreshOpenInStates(target.openIn().openInStatesDone_);
      }
    });
  });
}

void DocumentOpenInController::runOpenInCommand(const std::string &targetKey) {
  const std::optional<ApplicationWorkerKind> kind = kindOfKey(targetKey);
  if (!kind) return;
  scanInstallations(*kind,
                    [](DocumentViewController &target, std::shared_ptr<OpenInWorker> worker) {
                      target.openIn().openInApplication(std::move(worker));
                    });
}

// Builds the worker in the background and hands it to `then` on the main thread. The request is
// dropped without a message while a progress sheet is up or another scan is running, so `then` may
// never be called.
void DocumentOpenInController::scanInstallations(
    ApplicationWorkerKind kind,
    std::function<void(DocumentViewController &, std::shared_ptr<OpenInWorker>)> then) {
  if (owner_.progress().hasSheets() || scanRunning_) return;
  // The installation scan asks the desktop; it runs off the main thread and
  // the road goes on on the main queue. Whichever comes first, the scan's
  // answer or the time limit, decides; both run on the main thread.
  scanRunning_ = true;
  // Each scan has its own flag, shared by the two closures. A late answer from a timed-out scan
  // therefore finds its own flag set and cannot disturb a scan started afterwards. A plain bool is
  // enough because both closures touch it only on the main thread.
  auto decided = std::make_shared<bool>(false);
  std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
  owner_.onMainAfter(kInstallationScanTimeout, [decided, kind](DocumentViewController &target) {
    if (*decided) return;
    *decided = true;
    // Whichever closure wins must release scanRunning_, and does so before its early returns;
    // otherwise every later command would be refused.
    target.openIn().scanRunning_ = false;
    if (target.isWindowClosed()) return;
    const std::string name = applicationWorkerName(kind);
    ui::log("openInScanTimedOut", {{"application", name}});
    showAlert(ui::AlertStyle::informational, DocumentViewController::openErrorText(),
              formatText("Could not locate %@. This functionality requires that %@ be "
                         "installed on your System",
                         {name, name}),
              target.window() ? std::optional<ui::WindowId>(target.window()->id()) : std::nullopt);
  });
  auto scan = [weak, decided, kind, then = std::move(then)] {
    std::shared_ptr<OpenInWorker> worker = makeApplicationWorker(kind);
    if (auto controller = weak.lock()) {
      controller->onMain([worker, decided, then](DocumentViewController &target) {
        if (*decided) return;
        *decided = true;
        target.openIn().scanRunning_ = false;
        // A sheet may have appeared while the scan was running, so the check made at the start is
        // repeated before going on.
        if (target.progress().hasSheets()) return;
        then(target, worker);
      });
    }
  };
  owner_.background(std::move(scan));
}

// Decides between opening the original file and exporting first. An export follows when the worker
// has no version but the target is reachable, or when its version cannot open this document type.
// Otherwise a record is kept and chooseVersionAndOpen takes over.
void DocumentOpenInController::openInApplication(std::shared_ptr<OpenInWorker> worker) {
  auto owner = owner_.document();
  if (!owner || !worker) return;
  std::shared_ptr<PreviewDriver> driver = owner->dsDocumentViewController();
  if (!driver) return;
  const uint32_t type = driver->getDocumentType();
  // Taken before the worker may be replaced below, so the settings and the record's name still
  // belong to the target the user asked for.
  const std::string key = worker->targetKey();
  // With no stored choice this path prefers the document's own version, whereas
  // exportAndOpenInWorker falls back to the system default.
  const OpenInSelection selection = storedSelection(key).value_or(OpenInSelection::docVersion);
  // The format used if an export is needed: PDF for "acrobat" and "illustrator", IDML for the
  // rest, so "quarkxpress" gets IDML.
  const ConversionType format =
      key == "acrobat" || key == "illustrator" ? ConversionTypePDF : ConversionTypeIDML;
  std::optional<std::string> applicationURL;
  if (selection == OpenInSelection::specificInstall) {
    applicationURL = storedLocation(key);
    worker = OpenInWorker::workerForApplicationURL(*applicationURL);
  }
  if (!worker->version) {
    // Nothing of the target can be reached: refused before anything is
    // exported, since an export no application can then open would only
    // leave files behind and end in the same message later.
    if (!openInCommandEnabled(key)) {
      const std::string name = worker->appName();
      showAlert(
          ui::AlertStyle::informational, DocumentViewController::openErrorText(),
          formatText("Could not locate %@. This functionality requires that %@ be "
                     "installed on your System",
                     {name, name}),
          owner_.window() ? std::optional<ui::WindowId>(owner_.window()->id()) : std::nullopt);
      return;
    }
    exportAndOpenInWorker(worker, format);
    return;
  }
  if (!worker->version->canOpen(type)) {
    exportAndOpenInWorker(worker, format);
    return;
  }
  std::optional<ExportAndOpenStruct> record =
      owner_.exports().makeExportAndOpenStruct("open" + key);
  if (!record) return;
  record->openInWorker = worker;
  record->openInSelection = selection;
  record->userInteractive = true;
  record->openInAppURL = applicationURL;
  record->suppressDialogs = UserDefaults::standard().boolForKey("suppressDialogs_" + key);
  // An empty conversion type marks the record as opening the original file. chooseVersionAndOpen
  // stops when a type is set.
  record->conversionType.reset();
  // The record has to be kept before the next call, which takes no arguments and reads it back
  // from the export controller.
  exports_.keepExportAndOpenStruct(*record);
  chooseVersionAndOpen();
}

// Shows the progress sheet, then picks a version according to the record's selection. Each case
// ends in opening the file, asking the user, starting a conversion or showing an error. It works
// on a copy of the record, so a change that must last goes through updateExportAndOpenStruct.
void DocumentOpenInController::chooseVersionAndOpen() {
  std::optional<ExportAndOpenStruct> current = owner_.exports().exportAndOpenStruct();
  if (!current) return;
  ExportAndOpenStruct record = *current;
  std::shared_ptr<ProgressViewController> sheet =
      owner_.progress().showProgress(record.progressId, std::string("Preparing\u2026"));
  exports_.updateExportAndOpenStruct(
      [&sheet](ExportAndOpenStruct &kept) { kept.progressVC = sheet; });
  record.progressVC = sheet;
  sheet->setProgressText("Setting Up\u2026");
  sheet->setProgressValue(5);
  std::shared_ptr<OpenInWorker> worker = record.openInWorker;
  if (!worker || !record.openInSelection || record.conversionType) return;

  std::string name = worker->appName();
  if (isChosenApplicationWorker(*worker)) {
    if (auto url = worker->applicationURLForVersion()) name = *url;
  }
  sheet->setProgressText(formatText("Checking for %@\u2026", {name}));
  sheet->setProgressValue(10);

  const std::optional<ui::WindowId> windowId =
      owner_.window() ? std::optional<ui::WindowId>(owner_.window()->id()) : std::nullopt;
  std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
  const std::string progressId = record.progressId;
  // Holds only a weak reference and the sheet's id, since it runs when the alert is answered,
  // after this method has returned. Until then the sheet stays on screen behind the message.
  auto removeSheet = [weak, progressId](int64_t) {
    if (auto controller = weak.lock()) controller->progress().removeProgress(progressId);
  };
  // Captures locals by reference, so it may only be called within this method and must not be
  // stored. The removeSheet it passes on owns its data and can outlive the call.
  auto fail = [&](const std::string &message, const std::string &informative) {
    showAlert(ui::AlertStyle::informational, message, informative, windowId, std::nullopt,
              std::nullopt, removeSheet);
  };
  auto openElsewhere = [weak, worker, sheet] {
    if (auto controller = weak.lock()) controller->openIn().openWithWorker(worker, sheet);
  };
  // Moves the open off the calling thread, using the supplied background runner if there is one
  // and a detached thread otherwise. The closure that runs there holds the controller weakly, so
  // the open is skipped if the window's controller has gone.
  auto queueOpen = [this, openElsewhere] {
    if (owner_.services().runInBackground) {
      owner_.services().runInBackground(openElsewhere);
    } else {
      std::thread(openElsewhere).detach();
    }
  };

  // Must come before front() below, which is undefined on an empty list.
  if (worker->versions.empty()) {
    fail(DocumentViewController::openErrorText(),
         formatText("Could not locate %@. This functionality requires that %@ "
                    "be installed on your System",
                    {name, name}));
    return;
  }
  // Takes the first entry as the newest, so the code depends on the worker listing its versions
  // from newest to oldest.
  const VersionEnum newest = worker->versions.front();
  const VersionEnum &documentVersion = record.documentVersion;
  // Joined into format strings below, so this text must not contain a %@ of its own.
  const std::string settingText = std::string("\"") + "Open In Application" + "\"";

  // For example, with versions 18 and 17 installed under docVersion, a document of 17 opens in 17,
  // one of 16 brings up the question about using 18, and one of 19 is converted for 18.
  switch (*record.openInSelection) {
    case OpenInSelection::docVersion: {
      if (worker->hasVersionExactly(documentVersion)) {
        worker->version = documentVersion;
        openWithWorker(worker, sheet);
        return;
      }
      sheet->setProgressText("Checking Document Version\u2026");
      sheet->setProgressValue(15);
      if (worker->hasVersionAtLeast(documentVersion)) {
        // A document not tied to a version opens without a question, and worker->version is left
        // as it was.
        if (documentVersion.isVersionIndependent()) {
          openWithWorker(worker, sheet);
          return;
        }
        showAlert(
            ui::AlertStyle::informational,
            "Document Version differs from the selected Application's Version",
            formatText(
                "The Document was created in %@, but you do not have that Version "
                "installed. If you continue, the document will instead be opened using %@.",
                {noBreakName(documentVersion.displayName()), noBreakName(newest.displayName())}),
            windowId, std::string("Cancel"), std::nullopt,
            [weak, worker, sheet, newest, progressId](int64_t response) {
              auto controller = weak.lock();
              if (!controller) return;
              // The file opens only on the first button and only if that version is still in the
              // worker's list; any other answer removes the sheet.
              if (response == ui::kFirstButton && worker->hasVersionExactly(newest)) {
                worker->version = newest;
                controller->openIn().openWithWorker(worker, sheet);
              } else {
                controller->progress().removeProgress(progressId);
              }
            });
        return;
      }
      sheet->setProgressText(formatText("Checking for a usable %@ Version", {noBreakName(name)}));
      sheet->setProgressValue(20);
      if (convertForVersion(newest)) return;
      fail(DocumentViewController::openErrorText(),
           formatText("Could not locate a usable Version of %@. The Versions found on your "
                      "System cannot Open %@, or cannot be used to Open a converted Version of "
                      "the document.",
                      {noBreakName(name), noBreakName(documentVersion.displayName())}));
      return;
    }
    case OpenInSelection::systemDefault: {
      const std::optional<VersionEnum> chosen = worker->defaultApplicationVersion();
      // The default application's version must also be among the installed versions the worker
      // knows, or the error below is shown.
      if (chosen && worker->hasVersionExactly(*chosen)) {
        worker->version = *chosen;
        queueOpen();
        return;
      }
      // The default application's version is unknown: said, not left stuck.
      fail(DocumentViewController::openErrorText(),
           formatText("Could not tell which Version of %@ opens Documents by default.",
                      {noBreakName(name)}));
      return;
    }
    case OpenInSelection::specificInstall: {
      if (!record.openInAppURL) return;
      const std::string path = *record.openInAppURL;
      // An application chosen by path has no version to compare, so it is started without the
      // checks that follow.
      if (isChosenApplicationWorker(*worker)) {
        queueOpen();
        return;
      }
      const std::optional<VersionEnum> chosen = worker->versionOfApplication(path);
      if (!chosen) {
        fail("Error setting " + settingText,
             formatText("Could not set " + settingText + " to %@.", {path}));
        return;
      }
      // Only a document newer than the chosen install needs converting. A document of 19.0 with
      // 18.0 chosen is converted, while one of 17.0 goes on to be opened directly.
      if (documentVersion.version() > chosen->version()) {
        if (convertForVersion(*chosen)) return;
        fail(DocumentViewController::openErrorText(),
             formatText(
                 "%@ cannot open %@ or cannot be used to open a converted Version of the "
                 "Document.",
                 {noBreakName(chosen->displayName()), noBreakName(documentVersion.displayName())}));
        return;
      }
      if (worker->hasVersionExactly(*chosen)) {
        worker->version = *chosen;
        queueOpen();
        return;
      }
      fail("Error setting " + settingText, formatText("Could not set " + settingText + " to %@.",
                                                      {noBreakName(chosen->displayName())}));
      return;
    }
  }
}

// Exports the document in a format the given version can open. True means an export was started
// and the caller must stop; false means no format fits, or the record or document is gone, and the
// caller shows the error.
bool DocumentOpenInController::convertForVersion(const VersionEnum &version) {
  std::optional<ConversionType> type;
  // The first match wins, so the order of allCases is the order of preference.
  for (ConversionType candidate : ConversionTypeNames::allCases) {
    if (version.canOpenExport(static_cast<int32_t>(candidate))) {
      type = candidate;
      break;
    }
  }
  if (!type) return false;
  std::optional<ExportAndOpenStruct> current = owner_.exports().exportAndOpenStruct();
  auto owner = owner_.document();
  if (!current || !owner) return false;
  // The export works on a copy that keeps the record's progressId and other fields; only the
  // conversion type and the export path are changed.
  ExportAndOpenStruct copy = *current;
  showOpenInOnboarding(copy.documentType);
  copy.conversionType = type;
  std::string base = owner->displayName();
  // Dots become underscores, so "Plan.v2" gives "Plan_v2" and no part of the name can be read as a
  // file extension.
  for (char &c : base) {
    if (c == '.') c = '_';
  }
  // The private export folder, as for the open-in export: a predictable
  // name in the shared temporary folder could be taken by another user.
  const std::optional<std::string> exports = URLSchemeExport::privateCacheFolder("exports");
  const fs::path folder =
      fs::path(exports.value_or(fs::temp_directory_path().string())) / AppIdentity::productName();
  std::error_code error;
  // The error_code overload keeps a failed create from throwing out of this method.
  fs::create_directories(folder, error);
  copy.exportUrl = uniqueFilePath((folder / DSWriterFor(*type)->folderName(base)).string());
  owner_.exports().startExport(std::move(copy));
  return true;
}

// Explains once, per document type, how a version is chosen. Types without a key have no page. The
// work is posted to the main thread, and the page is skipped when its preference is already set.
void DocumentOpenInController::showOpenInOnboarding(uint32_t documentType) {
  std::string key;
  if (documentType == kVKDocumentTypeInDesign) key = "onboarding-completedOpenInId";
  if (documentType == kVKDocumentTypeQuarkXPress) key = "onboarding-completedOpenInQxp";
  if (documentType == kVKDocumentTypePDF) key = "onboarding-completedOpenInAcrobat";
  if (key.empty()) return;
  owner_.onMain([documentType, key](DocumentViewController &controller) {
    if (UserDefaults::standard().boolForKey(key)) return;
    auto page = std::make_shared<OnboardingViewController>();
    page->titleValue = formatText(
        "Open in %@", {DocumentType::applicationName(documentType).value_or(std::string())});
    page->subtitleValue = "Using the best available Version to Open the Document";
    std::string scheme = AppIdentity::productName();
    // Keeps the first word in lower case, so "Some Product" gives "some". A name without a space
    // is kept whole, because find then returns npos.
    scheme = scheme.substr(0, scheme.find(' '));
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    for (char &c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string link = scheme + "://preferences/idml";
    page->descriptionValue = OnboardingViewController::descriptionFromHTML(
        formatText(
            "1) Same application Version as the document<br>\n"
            "2) A newer Version than the document<br>\n"
            "3) An older Version capable of opening an IDML file<br>\n"
            "*You can modify this functionality in the <a href=\"%@\">Application Preferences</a>",
            {link}),
        ui::current().labelColour());
    page->prefKey = key;
    // One page at a time over the window: a new one replaces the last.
    controller.openIn().openInOnboardingView_.reset();
    controller.openIn().openInOnboarding_ = page;
    ui::log("onboardingShown",
            {{"page", key},
             {"title", *page->titleValue},
             {"window", controller.window() ? controller.window()->id() : std::string()}});
    if (!controller.window()) return;
    std::weak_ptr<DocumentViewController> weak = controller.weak_from_this();
    // A raw pointer, used only for comparison. Capturing the shared pointer in the page's own
    // close handler would make the page keep itself alive.
    OnboardingViewController *shown = page.get();
    page->setOnClose([weak, shown, key] {
      auto target = weak.lock();
      // A late close from a replaced page must not take down the view of the page now showing.
      if (!target || target->openIn().openInOnboarding_.get() != shown) return;
      ui::log("onboardingClosed",
              {{"page", key}, {"dontShowAgain", UserDefaults::standard().boolForKey(key)}});
      target->openIn().openInOnboardingView_.reset();
    });
    controller.openIn().openInOnboardingView_ =
        controller.window()->showOnboardingPage(page->content(), *page);
  });
}

// Sends the record's original file to the worker and reports the result in the sheet, in analytics
// and, on failure, in an alert. It may run on the caller's thread or in the background through
// queueOpen, so window work is posted with onMain.
void DocumentOpenInController::openWithWorker(std::shared_ptr<OpenInWorker> worker,
                                              std::shared_ptr<ProgressViewController> sheet) {
  std::optional<ExportAndOpenStruct> current = owner_.exports().exportAndOpenStruct();
  if (!current || !worker || !sheet) return;
  const ExportAndOpenStruct &record = *current;
  // An unknown version is reported to analytics as "0.0".
  const double appVersion = worker->version ? worker->version->version() : 0.0;
  const AnalyticsSegmentation segmentation = {
      {"file_version", decimalText(record.documentVersion.version())},
      {"app_version", decimalText(appVersion)},
      {"file_type", DocumentType::displayName(record.documentType).value_or("")}};
  const std::string path = record.fileUrl;
  const std::string name =
      noBreakName(worker->version ? worker->version->displayName() : worker->appName());
  sheet->setProgressText(formatText("Opening in %@...", {name}));
  sheet->setButtonText("Close");
  const std::string progressId = record.progressId;
  std::weak_ptr<DocumentViewController> weak = owner_.weak_from_this();
  // Marks the record as opened before the attempt, so hasOpened means that an open was tried, not
  // that it worked.
  owner_.onMain([](DocumentViewController &controller) {
    controller.exports().updateExportAndOpenStruct([](ExportAndOpenStruct &kept) {
      kept.hasOpened = true;
      if (kept.progressVC) kept.progressVC->setButtonText("Close");
    });
  });
  // Must be set before open is called, since the worker carries the setting into that call.
  worker->suppressDialogs = record.suppressDialogs;
  const std::string key = worker->targetKey();
  if (worker->open(path)) {
    sheet->setProgressText(formatText("Opened in %@...", {name}));
    sheet->setProgressValue(100);
    owner_.onMain([key, segmentation](DocumentViewController &controller) {
      controller.recordEvent("open_in_" + key, segmentation);
    });
    // The sheet stays for two seconds so the success text can be read. On failure the same delay
    // starts only when the alert is closed.
    owner_.onMainAfter(2.0, [progressId](DocumentViewController &controller) {
      controller.progress().removeProgress(progressId);
    });
    return;
  }
  // A chosen application that is gone is named by its path; else the
  // automation's own message, else the generic text. "Gone" is a copy that
  // cannot be started: a desktop entry may outlive the program it names, and
  // the path is then what the user has to fix, whatever the launch reported.
  std::string failure = worker->errorMessage
                            ? *worker->errorMessage
                            : formatText("No Reply sending %@ to %@!", {path, name});
  if (isChosenApplicationWorker(*worker)) {
    const std::optional<std::string> application = worker->applicationURLForVersion();
    if (application && !OpenInEnvironment::shared()->canLaunch(*application)) {
      failure = "No Application found at the Selected Path: " + *application;
    }
  }
  sheet->setProgressText(failure);
  sheet->setProgressValue(100);
  owner_.onMain([key, segmentation, failure, weak, progressId](DocumentViewController &controller) {
    controller.recordEvent("open_in_" + key + "_fail", segmentation);
    showAlert(
        ui::AlertStyle::warning, DocumentViewController::openErrorText(), failure,
        controller.window() ? std::optional<ui::WindowId>(controller.window()->id()) : std::nullopt,
        std::nullopt, std::string("openInInDesignFailed"), [weak, progressId](int64_t) {
          if (auto target = weak.lock()) {
            target->onMainAfter(2.0, [progressId](DocumentViewController &again) {
              again.progress().removeProgress(progressId);
            });
          }
        });
  });
}

// Exports the document for the worker's target and leaves the opening to the export's own course.
// The record is filled in completely and the folder created before startExport takes it over, so
// an early return starts no export.
void DocumentOpenInController::exportAndOpenInWorker(std::shared_ptr<OpenInWorker> worker,
                                                     std::optional<ConversionType> type) {
  auto owner = owner_.document();
  if (!owner || !worker) return;
  const std::string displayName = owner->displayName();
  if (displayName.empty()) return;
  const std::string key = worker->targetKey();
  std::optional<ExportAndOpenStruct> record =
      owner_.exports().makeExportAndOpenStruct("open" + key);
  if (!record) return;
  record->openInWorker = worker;
  record->userInteractive = true;
  record->deleteLoResFolder = true;

  // The requested type may be empty; the worker's version is passed along so that a format can
  // still be settled.
  const ConversionType chosen = ExportAndOpenIn::outputType(type, worker->version);
  record->conversionType = chosen;

  UserDefaults &defaults = UserDefaults::standard();
  const OpenInSelection selection =
      openInSelectionFromRawValue(defaults.stringForKey("openIn_" + key).value_or(""))
          .value_or(OpenInSelection::systemDefault);
  record->openInSelection = selection;
  if (selection == OpenInSelection::specificInstall) {
    record->openInAppURL =
        expandedApplicationPath(defaults.stringForKey("openInLocation_" + key).value_or(""));
    // For a specific install the record carries the application's path in place of the worker, so
    // code that receives it must cope with an empty openInWorker.
    record->openInWorker.reset();
  }
  record->suppressDialogs = defaults.boolForKey("suppressDialogs_" + key);

  // A PDF source leaves applicationFolder empty and its own parent folder is passed to the
  // planner, so no application folder is created for it.
  const bool sourceIsPDF = owner_.exports().getDocumentType() == kVKDocumentTypePDF;
  std::string applicationFolder;
  if (!sourceIsPDF) {
    // The per-user export folder, one folder per target application. It is
    // the private (0700) cache folder rather than the shared temporary
    // folder, where another user could make the predictable folder first
    // and so receive or replace the export.
    const std::optional<std::string> exports = URLSchemeExport::privateCacheFolder("exports");
    applicationFolder = (fs::path(exports.value_or(fs::temp_directory_path().string())) /
                         AppIdentity::productName())
                            .string();
  }
  const std::optional<ExportAndOpenIn::Destination> planned = ExportAndOpenIn::destination(
      displayName, sourceIsPDF, fs::path(owner->path()).parent_path().string(), applicationFolder,
      chosen);
  std::error_code error;
  if (planned && !applicationFolder.empty()) fs::create_directories(applicationFolder, error);
  // Uses the folder that was actually created, whose name may differ from the planned one. The
  // export path is therefore rebuilt from it below instead of being taken from the plan.
  const std::optional<std::string> made =
      planned ? createUniqueFolder(planned->folder) : std::nullopt;
  if (!made) {
    showAlert(ui::AlertStyle::warning, "Error Exporting",
              "An error occurred while attempting to Create the Export folder: " +
                  (planned ? uniqueFilePath(planned->folder) : displayName),
              owner_.window() ? std::optional<ui::WindowId>(owner_.window()->id()) : std::nullopt);
    return;
  }
  record->exportUrl = ExportAndOpenIn::madeDestination(*made, displayName, chosen).exportUrl;
  owner_.exports().startExport(std::move(*record));
}
