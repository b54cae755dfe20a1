/*
 * Lets the user pick a path or an application and keeps the answer in the settings store. A click
 * goes through mouseDown to choosePath, which opens the application chooser when a content type is
 * set and otherwise the file chooser of chooseLocation. File answers pass through localChosenPath
 * before they are stored. The callbacks hold copies of the key and the refresh function, not the
 * field, so an answer can arrive after the field is gone.
 */
#include "app/preferences/PathSelectionField.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/shell/FileValidator.h"
#include "app/ui/UI.h"
#include "app/values/Settings.h"
#include "app/values/UserDefaults.h"

namespace prefs {

std::optional<std::string> localChosenPath(const std::string &chosen) {
  std::string path = chosen;
  if (path.rfind("file://", 0) == 0) {
    path = path.substr(7);
    // Only the local host: "file:///x" or "file://localhost/x".
    if (path.rfind("localhost/", 0) == 0) path = path.substr(9);
    if (path.empty() || path[0] != '/') return std::nullopt;
  } else if (const size_t colon = path.find("://");
             colon != std::string::npos && path.find('/') > colon) {
    return std::nullopt;  // another scheme: not a local file
  }
  path = FileValidator::expandTilde(path);
  if (path.empty()) return std::nullopt;
  // With an error code, a failure gives no path instead of an exception.
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return std::nullopt;
  // Works on the text alone: links are not resolved and the path need not exist. The loop below
  // keeps a lone "/".
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

void chooseLocation(const std::string &key, const std::vector<std::string> &fileTypes,
                    const std::optional<std::string> &title,
                    const std::optional<std::string> &message,
                    const std::optional<std::string> &startFolder,
                    std::function<void(std::optional<std::string>)> done) {
  ui::Chooser chooser;
  chooser.folder = startFolder ? startFolder : applySaveOpenDirectory(std::nullopt);
  chooser.chooseFolders = fileTypes.empty();
  chooser.multiple = false;
  if (!fileTypes.empty()) {
    std::vector<std::string> patterns;
    for (const std::string &type : fileTypes) patterns.push_back("*." + type);
    chooser.filters.push_back({fileTypes.front(), patterns});
    // Captures the types by copy, since the caller's vector may be gone when the chooser asks.
    chooser.enabled = [fileTypes](const std::string &path) {
      const std::string extension = std::filesystem::path(path).extension().string();
      for (const std::string &type : fileTypes) {
        // The extension includes its dot, so type "pdf" (3) matches ".PDF" (4), compared from
        // index 1 without regard to case.
        if (extension.size() == type.size() + 1) {
          bool same = true;
          for (size_t i = 0; i < type.size(); ++i) {
            same = same && std::tolower(static_cast<unsigned char>(extension[i + 1])) ==
                               std::tolower(static_cast<unsigned char>(type[i]));
          }
          if (same) return true;
        }
      }
      return false;
    };
  } else {
    // Uses the same conversion as the final answer, so a location that could not be stored is not
    // offered.
    chooser.enabled = [](const std::string &path) {
      const auto local = localChosenPath(path);
      return local && std::filesystem::is_directory(*local);
    };
  }
  chooser.title = title.value_or("");
  chooser.message = message.value_or("");
  chooser.prompt = "Choose a Location";
  ui::current().chooseFiles(chooser, [key, done](ui::ChooserAnswer answer) {
    if (answer.folder) storeLastUsedSaveOpenURL(answer.folder);
    std::optional<std::string> chosen;
    if (answer.ok && !answer.paths.empty()) chosen = localChosenPath(answer.paths.front());
    // Stored before done runs, so the callback can already read the new value.
    if (chosen) UserDefaults::standard().set(key, *chosen);
    if (done) done(chosen);
  });
}

std::string PathSelectionField::text() const {
  if (prefString) {
    const auto stored = UserDefaults::standard().stringForKey(*prefString);
    if (stored && !stored->empty()) return *stored;
  }
  return promptTitle.value_or("");
}

bool PathSelectionField::isEnabled() const {
  // When this key is set it decides alone, and setEnabled has no effect.
  if (enablePrefString) return UserDefaults::standard().boolForKey(*enablePrefString);
  return enabled_;
}

void PathSelectionField::mouseDown() {
  if (isEnabled()) choosePath();
}

void PathSelectionField::choosePath() {
  // Checked again because choosePath can be called without mouseDown; without a key there is
  // nowhere to store the answer.
  if (!isEnabled() || !prefString) return;
  const std::string key = *prefString;
  auto refresh = changed;
  if (applicationContentType) {
    ui::current().chooseApplication(*applicationContentType,
                                    [key, refresh](std::optional<std::string> desktopId) {
                                      // A cancelled choice keeps the stored application and
                                      // triggers no refresh.
                                      if (!desktopId || desktopId->empty()) return;
                                      UserDefaults::standard().set(key, *desktopId);
                                      if (refresh) refresh();
                                    });
    return;
  }
  std::vector<std::string> types;
  if (promptFileType) types.push_back(*promptFileType);
  std::optional<std::string> start;
  if (promptDirectoryURLString) start = FileValidator::expandTilde(*promptDirectoryURLString);
  chooseLocation(key, types, promptTitle, promptMessage, start,
                 [refresh](std::optional<std::string> chosen) {
                   if (chosen && refresh) refresh();
                 });
}

}  // namespace prefs
