#pragma once

// The preferences window: one per process, hidden rather than closed, with
// one tab per pane (general, automation, idml, open_in, privacy). Showing
// it with a tab selects that tab when the window has it; the window's title
// follows the selected pane. The widgets are made by a view that the
// desktop UI installs; without one the window is only logged.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/preferences/PreferencePanes.h"

namespace prefs {

enum class Tab {
  general,
  generalEV,
  automation,
  idml,
  openIn,
  privacy,
  inventory,
  package,
  report
};

inline constexpr Tab kAllTabs[] = {Tab::general,   Tab::generalEV, Tab::automation,
                                   Tab::idml,      Tab::openIn,    Tab::privacy,
                                   Tab::inventory, Tab::package,   Tab::report};

// "general", "generalEV", "automation", "idml", "open_in", "privacy",
// "inventory", "package", "report".
const char *rawValue(Tab tab);
// Exact text equality; none for any other text.
std::optional<Tab> tabFromRawValue(const std::string &text);
// "prefs-" + raw value; "prefs-general" for generalEV.
std::string tabImageName(Tab tab);
// The tabs the window shows, in order.
const std::vector<Tab> &visibleTabs();

class PreferencesWindowController;

// The widgets of the window.
class PreferencesWindowView {
 public:
  virtual ~PreferencesWindowView() = default;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void selectTab(size_t index) = 0;
  virtual void setTitle(const std::string &title) = 0;
};

// Makes the widgets of the window for the controller; set by the desktop UI.
using PreferencesViewFactory =
    std::function<std::unique_ptr<PreferencesWindowView>(PreferencesWindowController &)>;
void setPreferencesViewFactory(PreferencesViewFactory factory);

class PreferencesWindowController {
 public:
  struct TabItem {
    std::string identifier;
    std::string image;
    std::unique_ptr<PreferencesViewController> pane;
  };

  // The one window of the process, made on first use.
  static PreferencesWindowController &shared();
  // Drops the shared window (tests).
  static void resetShared();

  PreferencesWindowController();

  // Shows the window; a tab that has an item becomes the selection.
  void showWindow(std::optional<Tab> tab = std::nullopt);
  // Hides the window and answers false: it is never closed.
  bool windowShouldClose();
  // Called by the view when the user picks a tab.
  void selectTab(size_t index);

  std::optional<size_t> indexOfTab(Tab tab) const;
  const std::vector<TabItem> &tabItems() const { return items_; }
  size_t selectedIndex() const { return selected_; }
  PreferencesViewController *selectedPane() const;
  bool isShown() const { return shown_; }
  const std::string &title() const { return title_; }

  GeneralPrefsViewController *generalPane() const;
  template <typename Pane>
  Pane *pane(Tab tab) const {
    const auto index = indexOfTab(tab);
    return index ? dynamic_cast<Pane *>(items_[*index].pane.get()) : nullptr;
  }

 private:
  void installTabs();
  void paneAppeared();

  std::vector<TabItem> items_;
  size_t selected_ = 0;
  bool shown_ = false;
  std::string title_;
  std::unique_ptr<PreferencesWindowView> view_;
  bool viewMade_ = false;
};

}  // namespace prefs
