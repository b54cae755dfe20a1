#pragma once

// The controls of the preferences panes as plain state: the panes' logic
// reads and writes the settings through them, the GTK widgets only mirror
// them, so every pane can be driven without a display.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace prefs {

// A pop-up (drop-down) list: item titles, optional item identifiers.
struct PopUp {
  struct Item {
    std::string title;
    std::string identifier;  // empty: none
  };
  std::vector<Item> items;
  std::optional<size_t> selected;

  void removeAll() {
    items.clear();
    selected.reset();
  }
  void add(const std::string &title, const std::string &identifier = "") {
    items.push_back({title, identifier});
  }
  std::optional<std::string> selectedTitle() const {
    if (!selected || *selected >= items.size()) return std::nullopt;
    return items[*selected].title;
  }
  std::optional<std::string> selectedIdentifier() const {
    if (!selected || *selected >= items.size() || items[*selected].identifier.empty())
      return std::nullopt;
    return items[*selected].identifier;
  }
  bool selectTitle(const std::string &title) {
    for (size_t index = 0; index < items.size(); ++index) {
      if (items[index].title == title) {
        selected = index;
        return true;
      }
    }
    return false;
  }
  // Selects the first item with that identifier; items without one are
  // skipped. Whether one was found.
  bool selectItemWithIdentifier(const std::string &identifier) {
    for (size_t index = 0; index < items.size(); ++index) {
      if (!items[index].identifier.empty() && items[index].identifier == identifier) {
        selected = index;
        return true;
      }
    }
    return false;
  }
};

// A radio button or a check box.
struct Toggle {
  std::string identifier;  // empty: none
  int tag = 0;
  bool on = false;
  bool enabled = true;
  bool hidden = false;
};

// Sets one radio of a group on and the others off.
inline void selectRadio(std::vector<Toggle *> group, const Toggle *chosen) {
  for (Toggle *radio : group) radio->on = radio == chosen;
}

// What a pane tells its widgets: its state changed and should be shown again.
using Refresh = std::function<void()>;

}  // namespace prefs
