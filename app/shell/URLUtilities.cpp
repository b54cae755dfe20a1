/*
 * Helpers for output paths, URL queries and page numbers in file names, plus the delayed removal
 * of a previews folder. Output names are made unique by adding "_1", "_2" and so on, either by
 * looking for a free name or by creating the folder itself. The previews removal spans several
 * calls: the caller notes whether the folder exists before the work, passes that note on
 * afterwards, and a queued task later removes the folder if it is still the same one.
 */
#include "app/shell/URLUtilities.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <filesystem>

#include "app/values/MainQueue.h"
#include "platform/FileSystem.h"

namespace {

bool somethingExists(const std::filesystem::path &path) {
  // Looks at the link itself, so a dangling symbolic link still counts as occupying its name.
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() !=
         std::filesystem::file_type::not_found;
}

std::filesystem::path numbered(const std::filesystem::path &original, unsigned long number) {
  // The number goes before the last extension: "/a/x.tar.gz" with 2 becomes "/a/x.tar_2.gz".
  return original.parent_path() /
         (original.stem().string() + "_" + std::to_string(number) + original.extension().string());
}

// Identity of a folder, so that a later removal takes only the same one.
struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

std::optional<FolderIdentity> folderIdentity(const std::string &path) {
  struct stat status {};
  // lstat does not follow links, so a symbolic link to a folder has no identity here and is left
  // alone by the removal code.
  if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
  return FolderIdentity{status.st_dev, status.st_ino};
}

}  // namespace

// Returns the path unchanged when it is free. Nothing is created, so the name is known to be free
// just at the moment of the check.
std::string uniqueFilePath(const std::string &path) {
  const std::filesystem::path original(path);
  if (!somethingExists(original)) return path;
  for (unsigned long number = 1;; ++number) {
    const std::filesystem::path candidate = numbered(original, number);
    if (!somethingExists(candidate)) return candidate.string();
  }
}

std::optional<std::string> createUniqueFolder(const std::string &path) {
  return ardix::platform::CreateUniqueFolder(path);
}

namespace {

// True when the folder holds only what an unfinished conversion leaves and
// no conversion writes into it; its entries are then removed.
bool emptiedLeftOutputFolder(const std::filesystem::path &folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error))) return false;
  std::vector<std::filesystem::path> leftovers;
  for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // Name and type must both match: a regular file or a link called "Extracted Images" counts as
    // foreign content.
    const bool leftFolder =
        (name == "Extracted Images" || name == kLoResPreviewsFolderName) &&
        std::filesystem::is_directory(std::filesystem::symlink_status(entry.path(), error));
    const bool leftFile =
        ((name.size() > 8 && name.ends_with(".partial")) ||
         (name.starts_with(".ardix-") && name.ends_with(".part"))) &&
        std::filesystem::is_regular_file(std::filesystem::symlink_status(entry.path(), error));
    // One foreign entry rejects the whole folder. Entries are collected first and removed after
    // the scan, so a rejected folder loses nothing.
    if (!leftFolder && !leftFile) return false;
    leftovers.push_back(entry.path());
  }
  // An empty folder is not claimed either; createOutputFolder then moves on to the next number.
  if (error || leftovers.empty()) return false;
  // Declared at function level so that the lock object lives until the removals below are done.
  ardix::platform::FolderWriteLock lock;
  if (!ardix::platform::LockFolderForWriting(
          folder.string(), [] { return true; }, &lock))
    return false;
  for (const auto &leftover : leftovers) {
    // A failure gives the folder up, though entries removed before it stay removed.
    if (!ardix::platform::RemoveItem(leftover.string())) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> createOutputFolder(const std::string &path) {
  const std::filesystem::path original(path);
  // The same bound as createUniqueFolder: beyond it the caller reports that
  // no folder could be made.
  for (unsigned long number = 0; number < 100000; ++number) {
    const std::filesystem::path candidate = number == 0 ? original : numbered(original, number);
    // mkdir tests and claims the name in one step, so two processes cannot both create the same
    // folder.
    if (mkdir(candidate.c_str(), 0777) == 0) return candidate.string();
    // Other errors, such as a missing parent or no permission, would meet the next number too, so
    // the search ends.
    if (errno != EEXIST) return std::nullopt;
    // An existing folder holding just leftovers is reused under its own name: "Out" with only
    // "x.partial" in it yields "Out", not "Out_1".
    if (emptiedLeftOutputFolder(candidate)) return candidate.string();
  }
  return std::nullopt;
}

std::optional<std::map<std::string, std::string>> queryParameters(const std::string &url) {
  const std::optional<URLComponents> components = URLComponents::parse(url);
  if (!components) return std::nullopt;
  const std::optional<std::vector<URLQueryItem>> items = components->queryItems();
  if (!items) return std::nullopt;
  std::map<std::string, std::string> parameters;
  for (const URLQueryItem &item : *items) {
    if (item.value) {
      parameters[item.name] = *item.value;
    } else {
      // The last item of a name decides, so one without a value also removes the value an earlier
      // item set.
      parameters.erase(item.name);
    }
  }
  return parameters;
}

// Unlike queryParameters, returns the first match, and the value is not percent-decoded here.
std::optional<std::string> queryValue(const std::string &url, const std::string &key) {
  const std::optional<URLComponents> components = URLComponents::parse(url);
  if (!components || !components->query) return std::nullopt;
  const std::string &query = *components->query;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string piece = query.substr(start, end - start);
    start = end + 1;
    // The piece's non-empty parts between "=" signs: exactly a name and a value.
    std::vector<std::string> parts;
    size_t partStart = 0;
    while (partStart <= piece.size()) {
      size_t equals = piece.find('=', partStart);
      if (equals == std::string::npos) equals = piece.size();
      if (equals > partStart) parts.push_back(piece.substr(partStart, equals - partStart));
      partStart = equals + 1;
    }
    // Empty parts were skipped above, so "k=" has one part and "k=a=b" three, and neither matches.
    // For "k=&k=2" the search goes on and returns "2".
    if (parts.size() == 2 && parts[0] == key) return parts[1];
  }
  return std::nullopt;
}

std::optional<std::string> settingQueryItems(const std::string &url,
                                             const std::vector<URLQueryItem> &items) {
  std::optional<URLComponents> components = URLComponents::parse(url);
  if (!components) return std::nullopt;
  std::vector<URLQueryItem> all = components->queryItems().value_or(std::vector<URLQueryItem>{});
  // Appends without replacing: an existing item of the same name stays in front of the new one.
  all.insert(all.end(), items.begin(), items.end());
  components->setQueryItems(all);
  return components->string();
}

std::string fileURL(const std::string &path, bool resolvingAlias) {
  if (!resolvingAlias) return path;
  std::error_code error;
  // Tests just the last component for being a link, but canonical then resolves links in the whole
  // path. A dangling link makes canonical fail, and the path is returned as given.
  if (!std::filesystem::is_symlink(path, error) || error) return path;
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  if (error) return path;
  return resolved.string();
}

std::optional<int64_t> pageNumberFromFileName(const std::string &path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t marker = name.find("_pg");
  // The marker must occur exactly once in the name; folder names were cut off above and do not
  // count.
  if (marker == std::string::npos || name.find("_pg", marker + 3) != std::string::npos) {
    return std::nullopt;
  }
  const std::string rest = name.substr(marker + 3);
  // Skips dots after the marker, then reads up to the next dot: "book_pg12.idml" and
  // "book_pg.12.idml" both give 12.
  const size_t start = rest.find_first_not_of('.');
  if (start == std::string::npos) return std::nullopt;
  const size_t dot = rest.find('.', start);
  const std::string digits =
      rest.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
  const char *begin = digits.data();
  const char *end = digits.data() + digits.size();
  // from_chars accepts a minus sign but not a plus sign, so the plus is stepped over by hand.
  if (begin != end && *begin == '+') ++begin;
  int64_t number = 0;
  const auto result = std::from_chars(begin, end, number);
  // Rejects a lone "+", a number too large for 64 bits, and trailing characters as in "12a".
  if (begin == end || result.ec != std::errc() || result.ptr != end) return std::nullopt;
  if (begin != digits.data() && number < 0) return std::nullopt;  // "+-3"
  return number;
}

// Must be called before the work that may create the folder, or the folder will look as if it had
// been there already and will be kept.
LoResPreviewsBefore noteLoResPreviewsFolder(const std::string &folder) {
  return {somethingExists(std::filesystem::path(folder) / kLoResPreviewsFolderName)};
}

void scheduleLoResFolderRemoval(const std::string &folder, LoResPreviewsBefore before,
                                MainQueue &queue) {
  if (before.existed) return;
  const std::string previews = (std::filesystem::path(folder) / kLoResPreviewsFolderName).string();
  // The identity is taken now, not when the task runs, so that the task can recognise a folder
  // replaced during the delay.
  const std::optional<FolderIdentity> made = folderIdentity(previews);
  if (!made) return;
  // The captures are copies because the task runs after this function has returned.
  queue.postAfter(5.0, [folder, previews, made] {
    const std::optional<FolderIdentity> current = folderIdentity(previews);
    if (!current || current->device != made->device || current->inode != made->inode) return;
    removeLoResPreviewsFolder(folder);
  });
}

void scheduleLoResFolderRemoval(const std::string &folder, LoResPreviewsBefore before) {
  scheduleLoResFolderRemoval(folder, before, MainQueue::shared());
}

void removeLoResPreviewsFolder(const std::string &folder) {
  const std::string previews = (std::filesystem::path(folder) / kLoResPreviewsFolderName).string();
  // Leaves a link or a plain file of that name in place.
  if (!folderIdentity(previews)) return;
  std::error_code ignored;
  // The error_code overload reports failure without throwing, so a folder that cannot be removed
  // is silently left.
  std::filesystem::remove_all(previews, ignored);
}
