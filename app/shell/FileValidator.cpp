#include "app/shell/FileValidator.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/shell/VelkAppTool.h"
#include "bridge/facade/DSDocumentHelper.h"

namespace FileValidator {

std::string expandTilde(const std::string &path) {
  if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) return path;
  const char *home = std::getenv("HOME");
  if (home == nullptr) return path;
  return std::string(home) + path.substr(1);
}

bool isOpenable(const std::string &path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return true;
  const auto candidates = DSDocumentHelper::recognizeDoc(expandTilde(path));
  if (!candidates) return false;
  const std::vector<uint32_t> &openable = openableDocumentTypes();
  return std::any_of(candidates->begin(), candidates->end(), [&](const DSDocumentTypeVersion &candidate) {
    return std::find(openable.begin(), openable.end(), candidate.documentType) != openable.end();
  });
}

std::vector<std::string> documentFiles(const std::string &path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return {};
  if (!std::filesystem::is_directory(status)) {
    if (isOpenable(path)) return {path};
    return {};
  }
  std::vector<std::string> files;
  std::filesystem::directory_iterator entries(expandTilde(path), error);
  if (error) return {};
  for (const auto &entry : entries) {
    const std::string entryPath = entry.path().string();
    std::error_code entryError;
    if (!std::filesystem::exists(entryPath, entryError)) continue;
    if (std::filesystem::is_directory(entryPath, entryError)) {
      const std::vector<std::string> inner = documentFiles(entryPath);
      files.insert(files.end(), inner.begin(), inner.end());
    } else if (isOpenable(entryPath)) {
      files.push_back(entryPath);
    }
  }
  return files;
}

}  // namespace FileValidator
