#include "app/shell/AppDelegate.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <fcntl.h>
#include <malloc.h>

#include "app/document/Document.h"
#include "app/export/ConversionViewController.h"
#include "app/preferences/PreferencesWindow.h"
#include "app/shell/Alerts.h"
#include "app/shell/ConversionBatch.h"
#include "app/shell/DocumentRegistry.h"
#include "app/shell/EditionChoice.h"
#include "app/shell/FileValidator.h"
#include "app/shell/HelpHandler.h"
#include "app/shell/URLUtilities.h"
#include "app/shell/VelkAppTool.h"
#include "app/start/AgreementWindow.h"
#include "app/start/GetStartedWindow.h"
#include "app/start/NotificationManager.h"
#include "app/start/StartUI.h"
#include "app/ui/HeadlessUI.h"
#include "app/ui/UILog.h"
#include "app/values/AppAnalytics.h"
#include "app/values/AppIdentity.h"
#include "app/values/ConversionTypeNames.h"
#include "app/values/DocumentTypeNames.h"
#include "app/values/Settings.h"
#include "app/values/URLComponents.h"
#include "app/values/UserDefaults.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"
#include "bridge/facade/DSFileRecognition.h"
#include "engine/export/VKImageEncodingAhead.h"
#include "platform/UTF8.h"

namespace {

constexpr const char *kConvertArgument = "-convertToIDML";

bool processEndsAfterStart = false;

// Why nothing at `path` is a document this edition opens, in words a user
// can act on: no file, an empty file, a type another edition opens, or a
// file that is damaged or of no type the family opens.
std::string whyNotOpenable(const std::string &path) {
  const std::string productName = AppIdentity::productName();
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return "no file or folder at " + path;
  if (std::filesystem::is_directory(path, error)) {
    return "no document that " + productName + " opens in the folder " + path;
  }
  if (std::filesystem::is_regular_file(path, error) &&
      std::filesystem::file_size(path, error) == 0) {
    return path + " is empty";
  }
  const DSFileRecognition recognition(path);
  for (const DSDocumentTypeVersion &candidate : recognition.candidates()) {
    for (VelkAppTool::App edition : VelkAppTool::kAllApps) {
      const std::vector<uint32_t> types = VelkAppTool::documentTypes(edition);
      if (edition == VelkAppTool::currentApp() ||
          std::find(types.begin(), types.end(), candidate.documentType) == types.end()) {
        continue;
      }
      return path + " is a " + DocumentType::description(candidate.documentType) +
             " document, which opens in " + VelkAppTool::rawValue(edition) + ", not in " +
             productName;
    }
  }
  return path + " is damaged or no document that " + productName + " opens";
}

// The text as a sentence of an alert: a capital first letter and a full
// stop.
std::string sentence(std::string text) {
  if (!text.empty() && std::islower(static_cast<unsigned char>(text[0])))
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text + ".";
}

int convertFiles(const std::vector<std::string> &paths, std::ostream &out, std::ostream &errors,
                 const std::atomic<bool> *cancelRequest) {
  const std::string productName = AppIdentity::productName();
  if (paths.empty()) {
    errors << productName << ": " << kConvertArgument << " needs one or more files or folders\n";
    return 2;
  }
  std::atomic<int64_t> finished{0};
  std::atomic<int64_t> failed{0};
  std::atomic<int64_t> canceled{0};
  // Every file of the request, in its order; arguments that name none are
  // told about first.
  std::vector<std::string> sources;
  for (const std::string &argument : paths) {
    const std::vector<std::string> files = FileValidator::documentFiles(argument);
    if (files.empty()) {
      errors << productName << ": " << whyNotOpenable(argument) << "\n";
      ++failed;
      continue;
    }
    for (const std::string &file : files) {
      // The document's path is made absolute: links into the package's
      // folders are written as file URIs, which need one.
      sources.push_back(FileValidator::absolutePath(file));
    }
  }
  const int workers = ConversionBatch::workerCount(sources.size());
  // The threads that encode pictures while documents are read serve every
  // conversion of the process: one per conversion running.
  if (workers > 1) {
    VKEncodeImageFilesAheadOnAtLeast(workers);
    // Conversions side by side would queue for the arenas one conversion
    // has (main.cpp): two per conversion, never fewer than one conversion's,
    // unless the allocator's own setting decides.
    if (std::getenv("MALLOC_ARENA_MAX") == nullptr) {
      ::mallopt(M_ARENA_MAX, std::max(ConversionBatch::kSingleConversionArenas, 2 * workers));
    }
  }
  std::vector<ConversionBatchJob> jobs;
  jobs.reserve(sources.size());
  for (size_t index = 0; index < sources.size(); ++index) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(sources[index], error);
    ConversionBatchJob job;
    job.size = error ? 0 : static_cast<uint64_t>(size);
    job.memoryBudget = ConversionBatch::memoryBudgetFor(job.size);
    // A process that ends after this request leaves the last document to
    // the exit instead of taking it apart: only when one conversion runs
    // at a time is it known which one is last.
    const bool last = workers == 1 && processEndsAfterStart && index + 1 == sources.size();
    const std::string &source = sources[index];
    job.run = [&, source, last](std::ostream &lines) {
      ConversionViewController window(lines, cancelRequest);
      if (last) window.leaveLastDocumentToExit();
      window.presentConversion(source, std::nullopt, ConversionTypeIDML, DSConversionOptions());
      finished += window.successCount();
      failed += window.failedCount();
      if (window.wasCanceled()) ++canceled;
    };
    jobs.push_back(std::move(job));
  }
  ConversionBatch::run(jobs, workers, workers > 1 ? ConversionBatch::availableMemory() : 0, out,
                       [&](size_t) {
                         if (cancelRequest == nullptr || !cancelRequest->load()) return true;
                         ++canceled;
                         return false;
                       });
  out << "Summary: " << finished << " converted, " << failed << " failed, " << canceled
      << " canceled\n";
  return failed == 0 && canceled == 0 && finished > 0 ? 0 : 1;
}

}  // namespace

void AppDelegate::printUsage(std::ostream &out) {
  const std::string name = AppIdentity::urlScheme();
  out << AppIdentity::productName() << " " << AppIdentity::bundleShortVersion().value_or("")
      << "\n";
  out << "Usage: " << name << " [--edition NAME] " << kConvertArgument << " FILE_OR_FOLDER...\n";
  out << "       " << name << " [--edition NAME] [--gui | --headless] [FILE | URL]...\n";
  out << "       " << name << " [--edition NAME] --reset-preferences [--full]\n";
  out << "       " << name
      << " [--edition NAME] --save-document PATH --file-type TYPE [--open-in-finder]"
         " [--close-document]\n";
  out << "       " << name << " [--edition NAME] --edition-info\n";
  out << "       " << name << " --help | --version\n";
}

namespace {

// A scheme ("belvo:", "file:") at the start of a command-line item.
bool hasScheme(const std::string &text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (size_t index = 1; index < colon; ++index) {
    const char c = text[index];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

// Moves the file without replacing anything at the target; an error text
// when it fails.
std::optional<std::string> moveWithoutReplacing(const std::string &from, const std::string &to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return std::nullopt;
  }
  if (errno != EINVAL && errno != ENOSYS) return std::string(std::strerror(errno));
  // A file system without the exclusive rename: link and unlink.
  if (::link(from.c_str(), to.c_str()) != 0) return std::string(std::strerror(errno));
  if (::unlink(from.c_str()) != 0) {
    const std::string error = std::strerror(errno);
    ::unlink(to.c_str());
    return error;
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::vector<std::string>>> chooserFilters() {
  std::vector<std::string> patterns;
  for (const std::string &extension : DocumentRegistry::editionExtensions()) {
    patterns.push_back("*." + extension);
  }
  return {{AppIdentity::productName() + " documents", patterns}};
}

}  // namespace

LaunchOptions LaunchOptions::parse(const std::vector<std::string> &arguments) {
  LaunchOptions options;
  for (size_t index = 0; index < arguments.size(); ++index) {
    const std::string &argument = arguments[index];
    const bool hasValue = index + 1 < arguments.size();
    if (argument == "--save-document" && hasValue) {
      options.saveDocument = arguments[++index];
    } else if (argument == "--file-type" && hasValue) {
      options.fileType = arguments[++index];
    } else if (argument == "--open-in-finder") {
      options.openInFinder = true;
    } else if (argument == "--close-document") {
      options.closeDocument = true;
    } else if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--gui") {
      options.gui = true;
    } else if (argument == kConvertArgument) {
      options.convertToIDML = true;
    } else if (argument == "--reset-preferences") {
      options.resetPreferences = true;
    } else if (argument == "--full" && options.resetPreferences) {
      options.fullReset = true;
    } else {
      options.items.push_back(argument);
    }
  }
  return options;
}

int AppDelegate::run(const std::vector<std::string> &arguments, std::ostream &out,
                     std::ostream &errors, const std::atomic<bool> *cancelRequest) {
  const auto convert = std::find(arguments.begin(), arguments.end(), kConvertArgument);
  if (convert != arguments.end()) {
    std::vector<std::string> paths;
    for (const std::string &argument : arguments) {
      if (argument != kConvertArgument) paths.push_back(argument);
    }
    return convertFiles(paths, out, errors, cancelRequest);
  }
  printUsage(out);
  return 0;
}

int AppDelegate::start(const std::string &programPath, const std::vector<std::string> &arguments,
                       std::ostream &out, std::ostream &errors,
                       const std::atomic<bool> *cancelRequest, const DesktopRunner &runner) {
  const EditionChoice choice = chooseEdition(programPath, arguments);
  if (!choice.app) {
    errors << "ardix: " << choice.error << "\n";
    return 2;
  }
  VelkAppTool::setCurrentApp(*choice.app);
  Settings::registerLaunchDefaults();
  if (!choice.arguments.empty() && choice.arguments.front() == "--edition-info") {
    out << editionInfoJSON();
    return 0;
  }
  const auto given = [&](std::initializer_list<const char *> options) {
    return std::any_of(
        choice.arguments.begin(), choice.arguments.end(), [&](const std::string &argument) {
          return std::find(options.begin(), options.end(), argument) != options.end();
        });
  };
  if (given({"--help", "-h"})) {
    printUsage(out);
    return 0;
  }
  if (given({"--version"})) {
    out << AppIdentity::productName() << " " << AppIdentity::bundleShortVersion().value_or("")
        << "\n";
    return 0;
  }
  const LaunchOptions options = LaunchOptions::parse(choice.arguments);
  if (options.convertToIDML && !options.gui) {
    return run(choice.arguments, out, errors, cancelRequest);
  }
  if (runner) return runner(options);
  // No desktop: the same controllers, on the headless UI, in this thread.
  if (options.items.empty() && !options.resetPreferences) {
    printUsage(out);
    return 0;
  }
  AppDelegate &delegate = shared();
  delegate.applicationWillFinishLaunching(options);
  delegate.applicationDidFinishLaunching();
  return delegate.handleCommandLine(options);
}

void AppDelegate::setProcessEndsAfterStart(bool ends) { processEndsAfterStart = ends; }

AppDelegate &AppDelegate::shared() {
  static AppDelegate delegate;
  return delegate;
}

void AppDelegate::reset() {
  DocumentController::closeAllDocuments();
  DocumentController::waitForReads(std::chrono::seconds(60));
  agreementRunning_ = false;
  launchRefused_ = false;
  waitingForAgreement_.clear();
  layoutForFileURL_.clear();
  prefs::PreferencesWindowController::resetShared();
  mainMenu_ = {};
  conversionStarter_ = nullptr;
  convertArgument_ = false;
}

void AppDelegate::applicationWillFinishLaunching(const LaunchOptions &options) {
  ui::UI &desktop = ui::current();
  const ui::Modifiers held = desktop.modifiers();
  // Control and Alt are this desktop's Command and Option.
  if (options.resetPreferences || (held.control && held.alt)) {
    promptResetPreferences(options.fullReset);
  }
  Settings::registerLaunchDefaults();
  // The toolkit adds no dictation or character-palette items to the menus,
  // so there is nothing to switch off; URLs from other programs arrive as
  // command-line items of this or a second instance (handleCommandLine).
  ui::setHelpRequestHandler(HelpHandler::alertShowHelp);
  mainMenu_ = MainMenu::defaultMenu();
  MainMenu::adjustMainMenu(mainMenu_, AppIdentity::productName());
}

void AppDelegate::applicationDidFinishLaunching() {
  AppAnalytics::shared();
  agreementRunning_ = true;
  const bool agreed =
      AgreementController::show("hasShownEULAWindow", "EULA", false, std::nullopt, std::nullopt);
  agreementRunning_ = false;
  std::vector<LaunchOptions> waiting = std::move(waitingForAgreement_);
  waitingForAgreement_.clear();
  if (!agreed) {
    launchRefused_ = true;
    ui::log("launchRefused", {{"dropped", static_cast<int64_t>(waiting.size())}});
    start::current().terminate();
    return;
  }
  ui::log("launched", {{"product", AppIdentity::productName()},
                       {"applicationId", AppIdentity::applicationIdentifier()}});
  if (UserDefaults::standard().boolForKey("onLaunchShowGetStarted")) showGetStartedWindow();
  NotificationManager::shared();
  // No script installer window follows: the applications it installs
  // scripts for do not exist on Linux.
  for (const LaunchOptions &options : waiting) handleCommandLine(options);
}

std::string AppDelegate::handleSaveDocumentCommand(const LaunchOptions &options) {
  if (!options.saveDocument) return "false";
  auto document =
      DocumentController::documentForPath(FileValidator::expandTilde(*options.saveDocument));
  if (!document) return "false";
  ScriptArguments arguments;
  if (options.fileType) arguments["FileType"] = *options.fileType;
  if (options.openInFinder) arguments["OpenInFinder"] = true;
  if (options.closeDocument) arguments["CloseDocument"] = true;
  const ScriptValue reply = document->handleSaveScriptCommand(arguments);
  if (const auto *path = std::get_if<std::string>(&reply)) return *path;
  return "false";
}

void AppDelegate::applicationDidBecomeActive() {
  // The questions about changed source files that waited for the user.
  for (const auto &document : DocumentController::documents()) {
    if (auto controller = document->documentViewController())
      controller->sourceWatch().runAlertBlock();
  }
}

int AppDelegate::handleCommandLine(const LaunchOptions &options) {
  if (launchRefused_) return 1;
  if (agreementRunning_) {
    waitingForAgreement_.push_back(options);
    return 0;
  }
  // "-convertToIDML" converts the files of its own request only: a later
  // request, or a file opened from the menus, opens again.
  const bool outerConvert = convertArgument_;
  convertArgument_ = options.convertToIDML;
  bool allAccepted = true;
  for (const std::string &item : options.items) {
    if (!ardix::platform::IsValidUTF8(item)) {
      ui::log("log", {{"text", "Dropped an argument that is not UTF-8"}});
      std::cerr << AppIdentity::urlScheme() << ": dropped an argument that is not UTF-8\n";
      allAccepted = false;
      continue;
    }
    if (!hasScheme(item)) {
      if (!openFile(item)) allAccepted = false;
      continue;
    }
    const std::optional<URLComponents> url = URLComponents::parse(item);
    if (!url) {
      ui::log("log", {{"text", "Dropped an argument that is no URL"}, {"argument", item}});
      std::cerr << AppIdentity::urlScheme() << ": dropped an argument that is no URL: " << item
                << "\n";
      allAccepted = false;
      continue;
    }
    if (url->scheme && ardix::platform::ASCIILowerCase(*url->scheme) == "file") {
      const std::optional<std::string> path = percentDecoded(url->path);
      if (!path || !openFile(*path)) allAccepted = false;
      continue;
    }
    if (!handleGetURLEvent(item)) allAccepted = false;
  }
  convertArgument_ = outerConvert;
  return allAccepted ? 0 : 1;
}

bool AppDelegate::handleGetURLEvent(const std::string &url) {
  const bool accepted =
      URLSchemeManager::processURL(url, URLSchemeManager::Origin::external, *this);
  if (!accepted) {
    std::cerr << "processURL: FAILED\n";
    ui::log("log", {{"text", "processURL: FAILED"}, {"url", url}});
  }
  return accepted;
}

void AppDelegate::openFiles(const std::vector<std::string> &paths) {
  for (const std::string &path : paths) openFile(path);
}

bool AppDelegate::convertAtOnce() { return convertArgument_ || ui::current().modifiers().shift; }

bool AppDelegate::convert(const std::string &path) {
  ui::log("convert", {{"path", path}});
  if (conversionStarter_) {
    conversionStarter_(path);
    return true;
  }
  ConversionViewController window(std::cout, nullptr);
  window.presentConversion(path, std::nullopt, ConversionTypeIDML, DSConversionOptions());
  return window.failedCount() == 0 && !window.wasCanceled();
}

bool AppDelegate::openFile(const std::string &path) {
  const bool atOnce = convertAtOnce();
  const std::vector<std::string> files = FileValidator::documentFiles(path);
  ui::log("action", {{"call", std::string("application:openFile:")},
                     {"path", path},
                     {"documents", static_cast<int64_t>(files.size())}});
  if (files.empty()) {
    // Nothing to open: the user hears why (no file, a file named as one of
    // the edition's documents whose contents are not one, another
    // edition's type, ...), since a file dropped on the application or
    // named on the command line that opens nothing silently looks as if
    // the hand-over had been lost.
    const std::string file = FileValidator::expandTilde(path);
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error) &&
        DocumentRegistry::hasEditionExtension(file)) {
      showAlert(ui::AlertStyle::informational, "Unable to Open File",
                formatText(
                    "The file \u201c%@\u201d couldn\u2019t be opened because it is empty or "
                    "damaged, or is not a document %@ can read.",
                    {std::filesystem::path(file).filename().string(), AppIdentity::productName()}));
    } else {
      showAlert(ui::AlertStyle::informational, "Unable to Open File",
                sentence(whyNotOpenable(file)));
    }
    return false;
  }
  if (files.size() > kConfirmOpeningAbove) {
    bool confirmed = false;
    showAlert(ui::AlertStyle::warning,
              formatText("Open %@ Documents?", {std::to_string(files.size())}),
              formatText("%@ holds %@ documents that %@ opens.",
                         {path, std::to_string(files.size()), AppIdentity::productName()}),
              std::nullopt, std::string("Cancel"), std::nullopt,
              [&confirmed](int64_t response) { confirmed = response == ui::kFirstButton; });
    if (!confirmed) return !files.empty();
  }
  bool converted = true;
  for (const std::string &file : files) {
    const std::string source = FileValidator::expandTilde(file);
    if (atOnce) {
      if (!convert(source)) converted = false;
      continue;
    }
    DocumentRegistry::openDocument(source, [this, file](const std::optional<std::string> &error) {
      if (error) handleFileOpenError(file, *error);
    });
  }
  // A conversion at once that failed answers NO as well: the command line's
  // "-convertToIDML" takes its exit status from this answer, and a failed
  // conversion must not be reported as done.
  return !files.empty() && converted;
}

void AppDelegate::handleFileOpenError(const std::string &path, const std::string &error) {
  const DSFileRecognition recognition(path);
  if (!recognition.probed()) {
    showAlert(ui::AlertStyle::informational, "Unable to Open File", error);
    return;
  }
  const std::optional<DSDocumentTypeVersion> openable =
      recognition.firstOf(openableDocumentTypes());
  const uint32_t type = openable ? openable->documentType : 0;
  const std::optional<std::string> displayName = DocumentType::displayName(type);
  const std::optional<std::string> extension = DocumentType::fileExtension(type);
  if (!displayName || !extension) return;
  const std::filesystem::path file(FileValidator::expandTilde(path));
  std::string current = file.extension().string();
  if (!current.empty()) current = current.substr(1);
  // The extension is already right: renaming cannot help.
  if (ardix::platform::ASCIILowerCase(current) == *extension) {
    showAlert(ui::AlertStyle::informational, "Unable to Open File", error);
    return;
  }
  std::string message;
  std::string informative;
  if (current.empty()) {
    message = "Missing File Extension";
    informative =
        formatText("Would you like to add the %@ file extension so the %@ file can be opened?",
                   {*extension, *displayName});
  } else {
    message = "Invalid File Extension";
    informative = formatText(
        "Would you like to replace the invalid extension %@ with %@ so the %@ file can be opened?",
        {current, *extension, *displayName});
  }
  bool proceed = false;
  showAlert(ui::AlertStyle::warning, message, informative, std::nullopt, std::string("Cancel"),
            std::nullopt, [&proceed](int64_t response) { proceed = response == ui::kFirstButton; });
  if (!proceed) return;
  std::filesystem::path renamed = file;
  renamed.replace_extension(*extension);
  if (const auto failure = moveWithoutReplacing(file.string(), renamed.string())) {
    showAlert(ui::AlertStyle::informational, "Error Renaming File",
              formatText("Could not rename the file %@ to %@. %@",
                         {file.filename().string(), renamed.filename().string(), *failure}));
    return;
  }
  openFiles({renamed.string()});
}

void AppDelegate::openDocument() {
  ui::UI &desktop = ui::current();
  const ui::Modifiers held = desktop.modifiers();
  // Ctrl+Alt stands for Command+Option here, as Ctrl stands for Command in
  // every shortcut on this desktop: with both held a typed path replaces the
  // file chooser.
  if (held.control && held.alt) {
    ui::Alert prompt;
    prompt.style = ui::AlertStyle::warning;
    prompt.message = "Please supply a File Path to open:";
    prompt.buttons = {"Continue", "Cancel"};
    prompt.textFieldWidth = 400;
    const ui::AlertAnswer answer = desktop.runAlert(prompt);
    if (answer.response != ui::kFirstButton) return;
    std::error_code error;
    if (std::filesystem::exists(answer.text, error) && openFile(answer.text)) return;
    showAlertWithSupportButton("Error Opening File",
                               formatText("Unable to Open the File at: %@", {answer.text}));
    return;
  }
  ui::Chooser chooser;
  chooser.folder = applySaveOpenDirectory(std::nullopt);
  chooser.multiple = true;
  chooser.enabled = FileValidator::isOpenable;
  chooser.filters = chooserFilters();
  desktop.chooseFiles(chooser, [this](const ui::ChooserAnswer &answer) {
    if (answer.folder) storeLastUsedSaveOpenURL(answer.folder);
    if (answer.ok) openFiles(answer.paths);
  });
}

void AppDelegate::openAndConvert(const std::string &senderIdentifier) {
  if (senderIdentifier != "convert2IDML") return;
  ui::Chooser chooser;
  chooser.title = "Choose a File to Convert";
  chooser.message = "Choose a supported File to convert to IDML";
  chooser.prompt = "Convert";
  chooser.folder = applySaveOpenDirectory(std::nullopt);
  chooser.multiple = true;
  chooser.enabled = FileValidator::isOpenable;
  chooser.filters = chooserFilters();
  ui::current().chooseFiles(chooser, [this](const ui::ChooserAnswer &answer) {
    if (answer.folder) storeLastUsedSaveOpenURL(answer.folder);
    if (!answer.ok) return;
    // One conversion window each; they are not cascaded by 20 points, since
    // GTK 4 leaves the placing of windows to the display server.
    for (const std::string &path : answer.paths) convert(FileValidator::expandTilde(path));
  });
}

// The export of openAndExport once the window holds the document: beside the
// source, into "NAME_EXT" or the first free "NAME_EXT_N", made now so that
// no other export takes the name; an IDML package is written into it under
// the source's base name.
static void exportBesideSource(DocumentViewController &controller, const std::string &source,
                               ConversionType type, const std::shared_ptr<OpenInWorker> &worker) {
  const std::string progressId =
      "openAndExportAs_" + ConversionTypeNames::localizedName(type).value_or("");
  std::optional<ExportAndOpenStruct> record =
      controller.exports().makeExportAndOpenStruct(progressId);
  if (!record) return;
  record->conversionType = type;
  record->openInWorker = worker;
  const std::filesystem::path file(source);
  const DSWriterDescriptor *writer = DSWriterFor(type);
  if (writer == nullptr) {
    // No folder is made beside the source for a type that names no output.
    ui::log("log",
            {{"text", "Unhandled conversionType: " + std::to_string(static_cast<int>(type))}});
    return;
  }
  const std::string named =
      (file.parent_path() / writer->folderName(file.stem().string())).string();
  const std::optional<std::string> folder = createUniqueFolder(named);
  if (!folder) {
    ui::log("log", {{"text", "UNABLE TO EXPORT TO \"" + named + "\""}});
    return;
  }
  record->exportUrl =
      type == ConversionTypeIDML ? *folder + "/" + writer->fileName(file.stem().string()) : *folder;
  controller.exports().startExport(std::move(*record));
}

bool AppDelegate::openAndExport(const std::string &path, int conversionType) {
  return openAndExport(path, static_cast<ConversionType>(conversionType), nullptr);
}

bool AppDelegate::openAndExport(const std::string &path, ConversionType type,
                                std::shared_ptr<OpenInWorker> worker) {
  const std::string source = FileValidator::expandTilde(path);
  ui::log("action", {{"call", std::string("openAndExport")},
                     {"path", source},
                     {"conversionType", static_cast<int64_t>(type)}});
  // The export starts once the window holds the read document (its type
  // and version are known then), whether it was open already or not; a
  // file that does not open exports nothing.
  DocumentRegistry::openDocument(
      source, [source, type, worker](const std::optional<std::string> &) {
        const std::shared_ptr<Document> document = DocumentController::documentForPath(source);
        const std::shared_ptr<DocumentViewController> controller =
            document ? document->documentViewController() : nullptr;
        if (!controller) return;
        controller->whenDocumentLoaded([source, type, worker](DocumentViewController &loaded) {
          exportBesideSource(loaded, source, type, worker);
        });
      });
  return true;
}

void AppDelegate::presentConversion(ExportRequest request) {
  ui::LogFields fields = {{"source", request.source},
                          {"destination", request.destination.value_or("")},
                          {"type", static_cast<int64_t>(request.type)}};
  for (const char *key : {"loResPreviewExtractMode", "loResPreviewRelink", "exportImageResolution",
                          "closeOnCompletion"}) {
    if (const auto value = request.options.integer(key)) fields.emplace_back(key, *value);
  }
  if (const auto folder = request.options.text("prefsRelinkImagesPath")) {
    fields.emplace_back("prefsRelinkImagesPath", *folder);
  }
  ui::log("presentConversion", fields);
  ConversionViewController::presentConversion(request.source, request.destination, request.type,
                                              std::move(request.options), request.worker,
                                              request.statusUpdatesURL);
}

void AppDelegate::setLayoutForFile(const std::string &path,
                                   const std::optional<std::string> &layoutName) {
  if (layoutName) {
    layoutForFileURL_[path] = *layoutName;
  } else {
    layoutForFileURL_.erase(path);
  }
}

std::optional<std::string> AppDelegate::layoutForFile(const std::string &path) const {
  const auto found = layoutForFileURL_.find(path);
  if (found == layoutForFileURL_.end()) return std::nullopt;
  return found->second;
}

void AppDelegate::showPreferences(const std::optional<std::string> &tab) {
  ui::log("action", {{"call", "showPreferences(" + tab.value_or("") + ")"}});
  std::optional<prefs::Tab> chosen;
  if (tab) chosen = prefs::tabFromRawValue(*tab);
  prefs::PreferencesWindowController::shared().showWindow(chosen);
}

void AppDelegate::showGetStartedWindow() {
  ui::log("action", {{"call", std::string("showGetStartedWindow")}});
  GetStartedViewController::shared().showWindow();
}

void AppDelegate::about() {
  ui::current().showAbout(formatText("About %@", {AppIdentity::productName()}),
                          AppIdentity::bundleShortVersion().value_or(""));
}

void AppDelegate::promptResetPreferences(bool full) {
  // Start-up goes on after the answer, whichever it is.
  prefs::promptResetPreferences(std::nullopt, nullptr, full);
}

namespace URLSchemeManager {

bool processURL(const std::string &url, Origin origin) {
  return processURL(url, origin, AppDelegate::shared());
}

}  // namespace URLSchemeManager
