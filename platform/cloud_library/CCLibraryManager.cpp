/*
 * Answers a link in two stages: idsOfLink cuts the library and element ids out of the text, then
 * libraryWithId supplies the decoded library, which is asked for the element's file or name. A
 * library is looked for in the manager's own map first and searched for on disk only on a miss.
 * One mutex covers the folder and log settings shared by the process, another covers each
 * manager's map. The two are not held together, and neither is held while a manifest is read.
 */
#include "platform/cloud_library/CCLibraryManager.h"

#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace ardix::platform {

namespace {

constexpr std::string_view kCloudAssetPrefix = "cclibraries:cloud-asset://";
constexpr std::string_view kLibraryAssets = "/assets/adobe-libraries/";
constexpr std::string_view kAccountSuffix = "_AdobeID";
constexpr const char *kLibrariesFolder =
    "~/Library/Application Support/Adobe/Creative Cloud Libraries/LIBS";

std::mutex gSettingsMutex;
std::optional<std::filesystem::path> gFolder;
std::function<void(const std::string &)> gLogSink;

// HOME wins over the password database, and an empty HOME counts as unset. The result is empty
// when neither source has a folder.
std::string homeFolder() {
  if (const char *home = std::getenv("HOME"); home != nullptr && home[0] != 0) return home;
  if (const passwd *entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return {};
}

// The text with a leading "~" replaced by the home folder.
std::string expandTilde(const std::string &text) {
  if (text.empty() || text[0] != '~') return text;
  return homeFolder() + text.substr(1);
}

void logLine(const std::string &line) {
  std::function<void(const std::string &)> sink;
  {
    // The sink is copied under the lock and called after its release, so a sink may itself use the
    // settings functions without a deadlock.
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    sink = gLogSink;
  }
  if (sink) {
    sink(line);
  } else {
    // The line is data, never a format.
    ::syslog(LOG_ERR, "%s", line.c_str());
  }
}

// The pieces of the text between separators, empty ones dropped.
std::vector<std::string_view> pieces(std::string_view text, char separator) {
  std::vector<std::string_view> result;
  size_t start = 0;
  // The bound includes text.size() so that a trailing separator ends cleanly. For "a//b/" the
  // pieces are "a" and "b": the last start is 5, the size of the text, where find gives npos and
  // the empty rest is dropped.
  while (start <= text.size()) {
    const size_t end = text.find(separator, start);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    if (stop > start) result.push_back(text.substr(start, stop - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return result;
}

// The library and element ids of a cloud-library link.
std::optional<std::pair<CCUUID, CCUUID>> idsOfLink(std::string_view text) {
  if (!CCLibraryManager::isCCPath(text)) return std::nullopt;
  const std::vector<std::string_view> parts = pieces(text, '/');
  if (parts.empty()) return std::nullopt;
  const std::string_view asset = parts.back();
  const std::vector<std::string_view> bySemicolon = pieces(asset, ';');
  const std::vector<std::string_view> byEquals = pieces(asset, '=');
  // The last piece may consist of separators alone, such as ";", and then splits into nothing;
  // front() and back() need at least one piece.
  if (bySemicolon.empty() || byEquals.empty()) return std::nullopt;
  std::optional<CCUUID> library = CCUUID::parse(bySemicolon.front());
  std::optional<CCUUID> element = CCUUID::parse(byEquals.back());
  if (!library || !element) return std::nullopt;
  return std::make_pair(*library, *element);
}

// Only a regular file counts as a manifest: a folder of that name would
// fail to read and hide a manifest under "collaborated", and a FIFO or a
// device would block the read.
bool existsAt(const std::filesystem::path &path) {
  std::error_code error;
  // With the error code a missing or unreachable path gives false instead of an exception.
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::filesystem::path CCLibrariesFolderURL() {
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  // The home folder is looked up here once, so a later change of HOME has no effect on the stored
  // folder.
  if (!gFolder) gFolder = std::filesystem::path(expandTilde(kLibrariesFolder));
  return *gFolder;
}

void CCSetLibrariesFolderURL(const std::filesystem::path &folder) {
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  gFolder = folder;
}

void CCSetLibraryLogSink(std::function<void(const std::string &line)> sink) {
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  gLogSink = std::move(sink);
}

CCLibraryManager::CCLibraryManager() = default;

CCLibraryManager::CCLibraryManager(std::filesystem::path folder) : folder_(std::move(folder)) {}

CCLibraryManager &CCLibraryManager::shared() {
  static std::once_flag once;
  static CCLibraryManager *manager = nullptr;
  // The manager is not deleted, so no destructor runs for it at process exit.
  std::call_once(once, [] { manager = new CCLibraryManager(); });
  return *manager;
}

bool CCLibraryManager::isCCPath(std::string_view text) {
  // substr shortens itself to the text, so a text shorter than the prefix simply compares unequal.
  return text.substr(0, kCloudAssetPrefix.size()) == kCloudAssetPrefix &&
         text.find(kLibraryAssets) != std::string_view::npos;
}

std::optional<std::filesystem::path> CCLibraryManager::imageURLFromPath(std::string_view text) {
  const auto ids = idsOfLink(text);
  if (!ids) return std::nullopt;
  return imageURLInLibraryId(ids->first, ids->second);
}

std::optional<std::string> CCLibraryManager::imageNameFromPath(std::string_view text) {
  const auto ids = idsOfLink(text);
  if (!ids) return std::nullopt;
  return imageNameInLibraryId(ids->first, ids->second);
}

std::optional<std::filesystem::path> CCLibraryManager::imageURLInLibraryId(const CCUUID &library,
                                                                           const CCUUID &element) {
  const std::shared_ptr<CCLibraryStruct> found = libraryWithId(library);
  if (!found) return std::nullopt;
  return found->imageURLForImageId(element);
}

std::optional<std::string> CCLibraryManager::imageNameInLibraryId(const CCUUID &library,
                                                                  const CCUUID &element) {
  const std::shared_ptr<CCLibraryStruct> found = libraryWithId(library);
  if (!found) return std::nullopt;
  return found->imageNameForImageId(element);
}

// A manager without a folder of its own asks for the setting on each miss, so a changed setting
// applies to libraries not read yet.
std::shared_ptr<CCLibraryStruct> CCLibraryManager::libraryWithId(const CCUUID &library) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto known = libraries_.find(library);
    if (known != libraries_.end()) return known->second;
  }
  // Read without the guard: two threads missing the same library may both
  // read it, and the first record stored stays.
  const std::filesystem::path folder = folder_ ? *folder_ : CCLibrariesFolderURL();
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return nullptr;
  // Stepped with an error code: a listing that fails half way ends the
  // search (the library is then not found) rather than throwing.
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::filesystem::directory_entry &entry = *entries;
    const std::string name = entry.path().filename().string();
    // The size test comes first because the subtraction would wrap around on a shorter name. A
    // plain file with the suffix passes here and drops out at existsAt.
    if (name.size() < kAccountSuffix.size() ||
        name.compare(name.size() - kAccountSuffix.size(), kAccountSuffix.size(), kAccountSuffix) !=
            0)
      continue;
    std::filesystem::path candidate = manifestURL(entry.path() / "creative_cloud", library);
    if (!existsAt(candidate)) {
      candidate = manifestURL(entry.path() / "collaborated", library);
      if (!existsAt(candidate)) continue;
    }
    std::string problem;
    std::shared_ptr<CCLibraryStruct> read =
        CCLibraryStruct::libraryFromManifest(candidate, &problem);
    if (!read) {
      logLine("Problem reading CC Library " + candidate.string() + ": " + problem);
      // A manifest that fails to decode does not end the search, as another account may hold a
      // readable one.
      continue;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // emplace leaves an existing entry alone, so a thread that comes second returns the record
    // stored first and drops its own.
    return libraries_.emplace(library, read).first->second;
  }
  return nullptr;
}

std::filesystem::path CCLibraryManager::manifestURL(const std::filesystem::path &folder,
                                                    const CCUUID &library) {
  return folder / "dcx" / library.text() / "manifest";
}

}  // namespace ardix::platform
