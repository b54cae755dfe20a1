#include "app/shell/URLSchemeExport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/export/VelkConversionController.h"
#include "app/open_in/OpenInApp.h"
#include "app/open_in/OpenInWorker.h"
#include "app/shell/Alerts.h"
#include "app/shell/FileValidator.h"
#include "app/shell/URLSchemeManager.h"
#include "app/shell/URLUtilities.h"
#include "app/shell/VelkAppTool.h"
#include "app/ui/UILog.h"
#include "app/values/AppAnalytics.h"
#include "app/values/ConversionTypeNames.h"
#include "app/values/DocumentTypeNames.h"
#include "app/values/MainQueue.h"
#include "app/values/Settings.h"
#include "app/values/URLComponents.h"
#include "app/values/UserDefaults.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"
#include "bridge/facade/DSFileRecognition.h"
#include "engine/model/VKDocumentTypes.h"
#include "platform/UTF8.h"
#include "platform/launch/DesktopLaunch.h"
#include "platform/net/HTTPClient.h"

namespace URLSchemeExport {

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaximumFileNameBytes = 200;
constexpr int64_t kMaximumLoResPreviewMode = 2;

std::atomic<int> gPendingDownloads{0};
std::atomic<int> gFailedDownloads{0};

std::optional<std::string> decoded(const std::map<std::string, std::string> &parameters,
                                   const std::string &name) {
  const auto found = parameters.find(name);
  if (found == parameters.end()) return std::nullopt;
  return percentDecoded(found->second);
}

std::optional<std::string> raw(const std::map<std::string, std::string> &parameters,
                               const std::string &name) {
  const auto found = parameters.find(name);
  if (found == parameters.end()) return std::nullopt;
  return found->second;
}

// Logs why a URL is refused; false.
bool refuse(const std::string &reason) {
  std::cerr << "URL refused: " << reason << "\n";
  ui::log("log", {{"text", "URL refused: " + reason}});
  return false;
}

// The worker of "app", else of "appURL"; none for neither. False (refused)
// when "appURL" is given but names no installed application: the link asked
// for its result to open there, and converting without opening it would
// report a success the caller did not ask for; the refusal's reason is
// logged instead.
bool chooseWorker(const std::map<std::string, std::string> &parameters,
                  std::shared_ptr<OpenInWorker> &worker) {
  if (const auto name = decoded(parameters, "app")) {
    if (const auto app = openInAppFromAppName(*name)) {
      worker = makeWorker(*app);
      return true;
    }
  }
  const std::optional<std::string> desktopID = decoded(parameters, "appURL");
  if (!desktopID) return true;
  std::string reason;
  const std::optional<std::string> entry = installedApplicationEntry(*desktopID, &reason);
  if (!entry) return refuse(reason);
  worker = OpenInWorker::workerForApplicationURL(*entry);
  return true;
}

// Whether this edition, or a sibling it hands off to, converts the source:
// the first candidate type this edition opens or some edition's row lists.
std::optional<uint32_t> convertibleType(const std::string &source) {
  const DSFileRecognition recognition(source);
  std::optional<DSDocumentTypeVersion> chosen = recognition.firstOf(openableDocumentTypes());
  if (!chosen) chosen = recognition.firstWhere(&VelkConversionController::someEditionOpens);
  if (!chosen) return std::nullopt;
  return chosen->documentType;
}

std::optional<std::string> homeCacheRoot() {
  if (const char *cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
    return std::string(cache);
  }
  if (const char *home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::string(home) + "/.cache";
  }
  return std::nullopt;
}

// This application's folder in the user's cache (made or not).
std::optional<std::string> ownCacheFolder() {
  const std::optional<std::string> root = homeCacheRoot();
  if (!root) return std::nullopt;
  return *root + "/ardix";
}

fs::path resolved(const std::string &path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  return error ? fs::path() : result;
}

// Whether `path` lies strictly below `root` without a hidden step on the way.
bool visiblyBelow(const fs::path &path, const fs::path &root) {
  if (path.empty() || root.empty()) return false;
  const fs::path relative = path.lexically_relative(root);
  if (relative.empty()) return false;
  // Outside the root the first step is "..", the root itself is ".".
  for (const fs::path &step : relative) {
    const std::string name = step.string();
    if (name.empty() || name[0] == '.') return false;
  }
  return true;
}

// The folders a URL's paths may lie in, resolved: the on-open export folder
// of the settings, the home folder, and this application's download and
// export folders. A folder that resolves to "/" would be no limit and is
// left out.
std::vector<fs::path> permittedRoots() {
  std::vector<std::string> roots;
  if (const auto folder = UserDefaults::standard().stringForKey("onDocumentOpenExportTo");
      folder && !folder->empty()) {
    roots.push_back(FileValidator::expandTilde(*folder));
  }
  if (const char *home = std::getenv("HOME"); home != nullptr) roots.emplace_back(home);
  if (const auto own = ownCacheFolder()) {
    roots.push_back(*own + "/downloads");
    roots.push_back(*own + "/exports");
  }
  std::vector<fs::path> result;
  for (const std::string &root : roots) {
    if (root.empty() || root[0] != '/') continue;
    fs::path folder = resolved(root);
    if (!folder.empty() && folder != folder.root_path()) result.push_back(std::move(folder));
  }
  return result;
}

// Makes the folder with mode 0700, or checks that an existing one is a
// folder of this user that nobody else can enter.
bool makePrivateFolder(const std::string &path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (info.st_uid != ::getuid()) return false;
  if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

// Moves without replacing anything at the target.
bool moveWithoutReplacing(const std::string &from, const std::string &to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

void showDownloadFailedAlert(const std::string &downloadURL) {
  showAlert(ui::AlertStyle::informational, "Error Processing Downloaded File!",
            "Could not Process the File from URL " + downloadURL);
}

// The download's completion, on its own thread.
bool handleDownloadedFile(const std::string &url, const std::string &downloadURL, OpenInApp app,
                          const std::string &name, const std::string &source,
                          URLSchemeTarget *target) {
  const std::optional<std::string> folder = privateCacheFolder("downloads");
  if (!folder) {
    ui::log("log", {{"text", std::string("No private folder for downloads")}});
    std::cerr << "Download failed: " << downloadURL << ": no private folder for downloads\n";
    return false;
  }
  // A temporary name of our own in the private folder, then the final one.
  char pattern[] = "/.download-XXXXXX";
  std::string temporary = *folder + pattern;
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) return false;
  ::close(descriptor);
  ::unlink(temporary.c_str());
  const ardix::platform::net::TransferResult result =
      ardix::platform::net::DownloadToFile(downloadURL, temporary);
  if (!result.ok) {
    ::unlink(temporary.c_str());
    ui::log("log", {{"text", "Download failed: " + result.error}});
    // Said on the terminal too: without a display nobody sees an alert.
    std::cerr << "Download failed: " << downloadURL << ": " << result.error << "\n";
    return false;
  }
  std::string extension;
  if (const std::optional<DSDocumentTypeVersion> first = DSFileRecognition(temporary).first()) {
    extension = DocumentType::fileExtension(first->documentType).value_or("");
  }
  std::string stored;
  if (extension.empty()) {
    // Kept under no name: what is no document is never left in the folder.
    ui::log("log",
            {{"text", std::string("The downloaded file is no document")}, {"url", downloadURL}});
    std::cerr << "Download failed: " << downloadURL << ": the downloaded file is no document\n";
  }
  const std::string wanted = *folder + "/" + downloadFileName(name, extension);
  for (int attempt = 0; attempt < 100 && stored.empty() && !extension.empty(); ++attempt) {
    const std::string candidate = uniqueFilePath(wanted);
    if (moveWithoutReplacing(temporary, candidate))
      stored = candidate;
    else if (errno != EEXIST)
      break;
  }
  if (stored.empty()) {
    ::unlink(temporary.c_str());
    MainQueue::shared().post([downloadURL] { showDownloadFailedAlert(downloadURL); });
    return false;
  }
  const std::optional<std::string> exportURL =
      settingQueryItems(url, {{"filepath", stored}, {"app", rawValue(app)}, {"source", source}});
  if (!exportURL) return false;
  ui::log("downloaded", {{"path", stored}, {"bytes", static_cast<int64_t>(result.bytes)}});
  MainQueue::shared().post([exportURL = *exportURL, target] {
    const auto components = URLComponents::parse(exportURL);
    if (!components || !handleExportCommand(exportURL, *components, "downloadandexport", *target)) {
      ++gFailedDownloads;
    }
  });
  return true;
}

}  // namespace

std::optional<ConversionType> conversionTypeForFormat(const std::string &word) {
  return ConversionTypeNames::fromFileExtension(ardix::platform::ASCIILowerCase(word));
}

DSConversionOptions conversionOptions(const std::map<std::string, std::string> &parameters,
                                      ConversionType type) {
  DSConversionOptions options;
  UserDefaults &defaults = UserDefaults::standard();
  if (type == ConversionTypeIDML) {
    std::optional<int32_t> mode;
    if (const auto text = raw(parameters, "loResPreviews"))
      mode = URLSchemeManager::parseProgress(*text);
    // A link's number outside the three extraction modes (0 none, 1, 2)
    // names no mode; it is taken as the nearest one, the choice the export
    // sheet would have offered, rather than silently as the default.
    options.set("loResPreviewExtractMode",
                mode ? std::clamp<int64_t>(*mode, 0, kMaximumLoResPreviewMode)
                     : defaults.integerForKey("loResPreviewExtractMode"));
    const std::optional<std::string> relink = raw(parameters, "relink");
    if (relink == "true" || relink == "false") {
      options.set("loResPreviewRelink", int64_t{*relink == "true" ? 1 : 0});
    } else {
      options.set("loResPreviewRelink", defaults.integerForKey("loResPreviewRelink"));
    }
    if (const auto packaging = raw(parameters, "updatePathsForPackaging");
        packaging && ardix::platform::ASCIILowerCase(*packaging) == "true") {
      options.set("prefsRelinkImagesPath", std::string("Images/"));
    }
  }
  if (const auto text = raw(parameters, "resolution")) {
    // A resolution above the export sheet's highest is held to it, so a link
    // asks for no picture a user could not choose. One below the lowest
    // names no picture at all and is left out: the export keeps its own
    // resolution rather than writing a page of one pixel per inch as though
    // that had been asked for.
    const auto resolution = URLSchemeManager::parseProgress(*text);
    if (resolution && *resolution >= Settings::kMinimumImageResolution) {
      options.set("exportImageResolution",
                  std::min<int64_t>(*resolution, Settings::kMaximumImageResolution));
    }
  }
  const std::optional<std::string> close = raw(parameters, "closeOnCompletion");
  if (close == "true" || close == "false") {
    options.set("closeOnCompletion", int64_t{*close == "true" ? 1 : 0});
  }
  return options;
}

std::optional<std::string> privateCacheFolder(const std::string &name) {
  const std::optional<std::string> root = homeCacheRoot();
  if (!root) return std::nullopt;
  std::error_code error;
  fs::create_directories(*root, error);
  const std::string own = *root + "/ardix";
  if (!makePrivateFolder(own)) return std::nullopt;
  const std::string folder = own + "/" + name;
  if (!makePrivateFolder(folder)) return std::nullopt;
  return folder;
}

std::string sanitisedFileName(const std::string &name) {
  std::string result;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    result += c == '/' || byte < 0x20 || byte == 0x7F ? '_' : c;
  }
  const size_t start = result.find_first_not_of(".-");
  result = start == std::string::npos ? std::string() : result.substr(start);
  if (result.size() > kMaximumFileNameBytes) {
    size_t cut = kMaximumFileNameBytes;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80) --cut;
    result.resize(cut);
  }
  return result.empty() ? std::string("download") : result;
}

std::string downloadFileName(const std::string &name, const std::string &extension) {
  std::string stem = sanitisedFileName(name);
  // The sanitised name never starts with ".", so a dot found ends a stem.
  if (const size_t dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
  return stem + "." + extension;
}

std::optional<std::string> permittedURLPath(const std::string &text, std::string *reason) {
  auto refused = [&](const std::string &why) -> std::optional<std::string> {
    if (reason != nullptr) *reason = "\"" + text + "\" " + why;
    return std::nullopt;
  };
  const std::string expanded = FileValidator::expandTilde(text);
  if (expanded.empty() || expanded[0] != '/') return refused("is not an absolute path");
  for (const fs::path &step : fs::path(expanded)) {
    if (step == "..") return refused("has a \"..\" step");
  }
  const fs::path path = resolved(expanded);
  if (path.empty()) return refused("cannot be resolved");
  for (const fs::path &root : permittedRoots()) {
    if (visiblyBelow(path, root)) return path.string();
  }
  return refused("is not inside the home folder, or lies in a hidden folder");
}

std::optional<std::string> installedApplicationEntry(const std::string &desktopID,
                                                     std::string *reason) {
  auto refused = [&](const std::string &why) -> std::optional<std::string> {
    if (reason != nullptr) *reason = "appURL \"" + desktopID + "\" " + why;
    return std::nullopt;
  };
  if (desktopID.empty() || desktopID.find('/') != std::string::npos || desktopID[0] == '~') {
    return refused("is no desktop ID of an installed application");
  }
  const std::optional<std::string> entry = ardix::platform::DesktopEntryPathForID(desktopID);
  if (!entry) return refused("names no installed application");
  if (const auto own = ownCacheFolder()) {
    const fs::path relative = resolved(*entry).lexically_relative(resolved(*own));
    if (!relative.empty() && *relative.begin() != "..") {
      return refused("lies in this application's cache folder");
    }
  }
  return entry;
}

bool handleExportCommand(const std::string &url, const URLComponents &components,
                         const std::string &command, URLSchemeTarget &target) {
  if (!components.query) return false;
  const auto parameters = URLSchemeManager::parseQueryString(*components.query);
  const std::optional<std::string> filePath = decoded(parameters, "filepath");
  if (!filePath) return false;
  std::string reason;
  const std::optional<std::string> permittedSource = permittedURLPath(*filePath, &reason);
  if (!permittedSource) return refuse("filepath " + reason);
  const std::string &source = *permittedSource;
  const std::optional<std::string> format = raw(parameters, "format");
  if (!format) return false;
  const std::optional<ConversionType> type = conversionTypeForFormat(*format);
  if (!type) return false;
  std::shared_ptr<OpenInWorker> worker;
  if (!chooseWorker(parameters, worker)) return false;
  std::error_code error;
  if (!fs::is_regular_file(source, error)) return refuse("no file at \"" + source + "\"");

  if (command == "openandexport") {
    AppAnalytics::shared().recordEvent("urlscheme_openandexport");
    return target.openAndExport(source, *type, worker);
  }

  ExportRequest request;
  request.source = source;
  request.type = *type;
  request.worker = worker;
  if (const auto destination = decoded(parameters, "destinationPath")) {
    request.destination = permittedURLPath(*destination, &reason);
    if (!request.destination) return refuse("destinationPath " + reason);
  }
  request.statusUpdatesURL = decoded(parameters, "statusUpdatesUrl");
  request.options = conversionOptions(parameters, *type);

  // A source that neither this edition nor a sibling converts is refused.
  const std::optional<uint32_t> documentType = convertibleType(source);
  if (!documentType) return false;
  if (!request.destination) {
    const fs::path sourcePath(source);
    std::optional<std::string> folder;
    if (*documentType == kVKDocumentTypePDF) {
      folder = sourcePath.parent_path().string();
    } else {
      folder = privateCacheFolder("exports");
    }
    if (!folder) return false;
    request.destination = (fs::path(*folder) / sourcePath.stem()).string();
  }
  target.presentConversion(std::move(request));

  if (command == "downloadandexport") {
    AppAnalytics::shared().recordEvent("urlscheme_downloadandexport",
                                       {{"source", queryValue(url, "source").value_or("")},
                                        {"export_enabled", "true"},
                                        {"show_preview", "false"}});
  } else {
    AppAnalytics::shared().recordEvent("urlscheme_export");
  }
  return true;
}

bool handleDownloadAndExportCommand(const std::string &url, const URLComponents &components,
                                    URLSchemeTarget &target) {
  if (!components.query) return false;
  const auto parameters = URLSchemeManager::parseQueryString(*components.query);
  const std::optional<std::string> downloadURL = decoded(parameters, "downloadurl");
  if (!downloadURL || !URLComponents::parse(*downloadURL)) return false;
  // Downloads come over https (plain http only from this machine).
  if (!ardix::platform::net::IsAllowedURL(*downloadURL)) return false;
  const std::optional<std::string> appName = raw(parameters, "thirdpartyapp");
  if (!appName) return false;
  const std::optional<OpenInApp> app = openInAppFromAppName(*appName);
  if (!app) return false;

  std::optional<std::string> name = raw(parameters, "designid");
  std::string source = "Canva";
  if (!name) {
    name = raw(parameters, "docsfilename");
    source = "Google";
  }
  if (!name) {
    // Nothing would name the file, so nothing would export it: it is not
    // downloaded at all, rather than fetched and left unused in the folder.
    ui::log("log", {{"text", std::string("downloadandexport without designid or docsfilename")}});
    return true;
  }
  ++gPendingDownloads;
  URLSchemeTarget *targetPointer = &target;
  std::thread([url, downloadURL = *downloadURL, app = *app, name = *name, source, targetPointer] {
    if (!handleDownloadedFile(url, downloadURL, app, name, source, targetPointer))
      ++gFailedDownloads;
    // Counted down on the main queue, after the export it posted.
    MainQueue::shared().post([] { --gPendingDownloads; });
  }).detach();
  return true;
}

int pendingDownloads() { return gPendingDownloads.load(); }

int failedDownloads() { return gFailedDownloads.load(); }

}  // namespace URLSchemeExport
