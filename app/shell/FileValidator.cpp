#include "app/shell/FileValidator.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "app/shell/DocumentRegistry.h"
#include "app/shell/VelkAppTool.h"
#include "app/values/URLComponents.h"
#include "bridge/facade/DSFileRecognition.h"

namespace FileValidator {

std::string expandTilde(const std::string &path) {
  if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) return path;
  const char *home = std::getenv("HOME");
  if (home == nullptr) return path;
  return std::string(home) + path.substr(1);
}

std::string absolutePath(const std::string &path) {
  const std::string expanded = expandTilde(path);
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(expanded, error);
  return error || absolute.empty() ? expanded : absolute.string();
}

bool isOpenable(const std::string &path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return true;
  return DSFileRecognition(expandTilde(path)).firstOf(openableDocumentTypes()).has_value();
}

namespace {

// The items of a "text/uri-list": one URI a line, "#" lines are comments.
std::vector<std::string> uriListItems(const std::string &uriList) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start < uriList.size()) {
    size_t end = uriList.find('\n', start);
    if (end == std::string::npos) end = uriList.size();
    std::string line = uriList.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') items.push_back(line);
    start = end + 1;
  }
  return items;
}

// The local path of a "file:" URI; none for any other.
std::optional<std::string> localPath(const std::string &uri) {
  const auto url = URLComponents::parse(uri);
  if (!url || !url->scheme || *url->scheme != "file") return std::nullopt;
  if (url->authority && !url->authority->empty() && *url->authority != "localhost") {
    return std::nullopt;
  }
  return percentDecoded(url->path);
}

using FolderId = std::pair<dev_t, ino_t>;

// Lists a folder once per hand-over: a link back to a folder already listed
// (a cycle of links, or a second way to the same folder) is skipped.
void collectDocumentFiles(const std::string &path, std::set<FolderId> &visited,
                          std::vector<std::string> &files) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return;
  if (!std::filesystem::is_directory(status)) {
    if (isOpenable(path)) files.push_back(path);
    return;
  }
  const std::string folder = expandTilde(path);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return;
  if (!visited.insert({info.st_dev, info.st_ino}).second) return;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return;
  for (const auto &entry : entries) {
    const std::string entryPath = entry.path().string();
    std::error_code entryError;
    if (!std::filesystem::exists(entryPath, entryError)) continue;
    collectDocumentFiles(entryPath, visited, files);
  }
}

}  // namespace

std::vector<std::string> documentFiles(const std::string &path) {
  std::set<FolderId> visited;
  std::vector<std::string> files;
  collectDocumentFiles(path, visited, files);
  // A document named on its own that this process may not read cannot be
  // recognised; it still goes to the document window, which tells the user
  // that it could not be read.
  const std::string file = expandTilde(path);
  std::error_code error;
  if (files.empty() && std::filesystem::is_regular_file(file, error) &&
      ::access(file.c_str(), R_OK) != 0 && DocumentRegistry::hasEditionExtension(file)) {
    files.push_back(path);
  }
  return files;
}

std::vector<std::string> pathsOfURIList(const std::string &uriList) {
  std::vector<std::string> paths;
  for (const std::string &item : uriListItems(uriList)) {
    if (auto path = localPath(item)) paths.push_back(*path);
  }
  return paths;
}

bool isOpenableDrag(const std::string &uriList) {
  const std::vector<std::string> items = uriListItems(uriList);
  if (items.empty()) return false;
  const std::optional<std::string> path = localPath(items.front());
  return path && isOpenable(*path);
}

}  // namespace FileValidator
