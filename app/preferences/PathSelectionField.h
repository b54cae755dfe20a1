#pragma once

// A field that shows a path stored in the standard settings store and, when
// clicked while enabled, lets the user choose a new one in a chooser. The
// chosen path is stored under the field's key; the field reads the key each
// time it is shown. A field that chooses an application stores the desktop
// ID of the application picked for its content type instead of a path: the
// desktop starts an application through its desktop entry, and a folder or
// program file picked in a file chooser names nothing it could launch with
// the file, so the chooser of installed applications takes the open
// panel's place.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace prefs {

// Runs a chooser for a location: files of the given types when there are
// any, else folders only; starting in `startFolder`, else where open and
// save panels start. The folder the chooser ended in is remembered as last
// used whatever the answer. On OK with a local path, stores that path
// (tilde-free and absolute) under `key` and gives it to `done`; otherwise
// stores nothing and gives none.
void chooseLocation(const std::string &key, const std::vector<std::string> &fileTypes,
                    const std::optional<std::string> &title,
                    const std::optional<std::string> &message,
                    const std::optional<std::string> &startFolder,
                    std::function<void(std::optional<std::string>)> done = nullptr);

// A chosen path made tilde-free and absolute; none for a non-local URI or
// an empty path.
std::optional<std::string> localChosenPath(const std::string &chosen);

// The path selection text field of the preference panes. Named without
// "TextField": on this platform it is no text field of its own but the
// model a pane's path button shows (see PreferencesWindowGtk).
class PathSelectionField {
 public:
  std::optional<std::string> prefString;        // key of the path
  std::optional<std::string> enablePrefString;  // key of a boolean enabling it
  std::optional<std::string> promptFileType;    // extension; none: folders only
  std::optional<std::string> promptTitle;       // also shown while no path is stored
  std::optional<std::string> promptMessage;
  std::optional<std::string> promptDirectoryURLString;  // start folder; "~" expanded
  // When set, a click picks an application for this content type and stores
  // its desktop ID.
  std::optional<std::string> applicationContentType;

  // The stored path, else the prompt title, else "". An empty stored path
  // shows the prompt too (a reset or cleared setting leaves ""): a field
  // that shows nothing gives no hint that clicking it chooses a path.
  std::string text() const;
  bool isEnabled() const;
  void setEnabled(bool enabled) { enabled_ = enabled; }
  // The field is never editable nor selectable.
  bool isEditable() const { return false; }
  bool isSelectable() const { return false; }

  // A click: chooses when enabled, else does nothing.
  void mouseDown();
  void choosePath();

  // Runs after a choice was stored.
  std::function<void()> changed;

 private:
  bool enabled_ = true;
};

}  // namespace prefs
