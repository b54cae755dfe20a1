/*
 * Holds the state of the single preferences window and mirrors it to a view when a factory is
 * installed. Constructing the controller makes and loads a pane for every visible tab. After that,
 * showWindow and selectTab move the selected index and end in paneAppeared, which refreshes the
 * pane, takes over its title and logs the state. The view gets tabs by index, so its tabs must
 * follow the order of the controller's items. The factory must be set before the first showWindow,
 * the one call that consults it.
 */
#include "app/preferences/PreferencesWindow.h"

#include "app/preferences/OpenInPrefs.h"
#include "app/ui/UILog.h"

namespace prefs {

namespace {

// A function-local static is built on first call, so setting the factory does not depend on the
// order in which static objects are initialized.
PreferencesViewFactory &viewFactory() {
  static PreferencesViewFactory factory;
  return factory;
}

std::unique_ptr<PreferencesWindowController> &sharedWindow() {
  static std::unique_ptr<PreferencesWindowController> window;
  return window;
}

// Gives null for inventory, package and report; installTabs skips a null pane, so listing one of
// these in visibleTabs would add no item.
std::unique_ptr<PreferencesViewController> makePane(Tab tab) {
  switch (tab) {
    case Tab::general:
    case Tab::generalEV:
      return std::make_unique<GeneralPrefsViewController>();
    case Tab::automation:
      return std::make_unique<AutomationPreferencesViewController>();
    case Tab::idml:
      return std::make_unique<IDMLPreferencesViewController>();
    case Tab::openIn:
      return std::make_unique<OpenInPreferencesViewController>();
    case Tab::privacy:
      return std::make_unique<PrivacyPreferencesVC>();
    default:
      return nullptr;
  }
}

}  // namespace

const char *rawValue(Tab tab) {
  switch (tab) {
    case Tab::general:
      return "general";
    case Tab::generalEV:
      return "generalEV";
    case Tab::automation:
      return "automation";
    case Tab::idml:
      return "idml";
    case Tab::openIn:
      return "open_in";
    case Tab::privacy:
      return "privacy";
    case Tab::inventory:
      return "inventory";
    case Tab::package:
      return "package";
    case Tab::report:
      return "report";
  }
  return "";
}

std::optional<Tab> tabFromRawValue(const std::string &text) {
  for (Tab tab : kAllTabs) {
    if (text == rawValue(tab)) return tab;
  }
  return std::nullopt;
}

std::string tabImageName(Tab tab) {
  return std::string("prefs-") + rawValue(tab == Tab::generalEV ? Tab::general : tab);
}

const std::vector<Tab> &visibleTabs() {
  // The privacy pane is shown too: it holds the only control of the consent
  // to usage analytics ("shareAnalyticsData"). It comes last so that the
  // other tabs keep their places.
  static const std::vector<Tab> tabs = {Tab::general, Tab::automation, Tab::idml, Tab::openIn,
                                        Tab::privacy};
  return tabs;
}

void setPreferencesViewFactory(PreferencesViewFactory factory) {
  viewFactory() = std::move(factory);
}

PreferencesWindowController &PreferencesWindowController::shared() {
  auto &window = sharedWindow();
  if (!window) window = std::make_unique<PreferencesWindowController>();
  return *window;
}

// References from shared() dangle after this; the next shared() builds a new controller with new
// panes and no view.
void PreferencesWindowController::resetShared() { sharedWindow().reset(); }

PreferencesWindowController::PreferencesWindowController() { installTabs(); }

void PreferencesWindowController::installTabs() {
  for (Tab tab : visibleTabs()) {
    auto pane = makePane(tab);
    if (!pane) continue;
    pane->viewDidLoad();
    items_.push_back({rawValue(tab), tabImageName(tab), std::move(pane)});
  }
  selected_ = 0;
}

std::optional<size_t> PreferencesWindowController::indexOfTab(Tab tab) const {
  for (size_t index = 0; index < items_.size(); ++index) {
    // generalEV finds nothing here although makePane knows it: the general item's identifier is
    // "general", not "generalEV".
    if (items_[index].identifier == rawValue(tab)) return index;
  }
  return std::nullopt;
}

PreferencesViewController *PreferencesWindowController::selectedPane() const {
  return selected_ < items_.size() ? items_[selected_].pane.get() : nullptr;
}

GeneralPrefsViewController *PreferencesWindowController::generalPane() const {
  return pane<GeneralPrefsViewController>(Tab::general);
}

void PreferencesWindowController::showWindow(std::optional<Tab> tab) {
  if (!viewMade_) {
    // Set even when no factory is installed, so a factory set later is not used by this
    // controller.
    viewMade_ = true;
    if (viewFactory()) view_ = viewFactory()(*this);
  }
  if (tab) {
    if (const auto index = indexOfTab(*tab)) selected_ = *index;
  }
  shown_ = true;
  if (view_) {
    view_->selectTab(selected_);
    view_->show();
  }
  paneAppeared();
}

bool PreferencesWindowController::windowShouldClose() {
  // The selection, panes and view stay, so a later showWindow without a tab returns to the same
  // pane.
  shown_ = false;
  if (view_) view_->hide();
  ui::log("preferencesWindow", {{"shown", false}});
  return false;
}

void PreferencesWindowController::selectTab(size_t index) {
  if (index >= items_.size()) return;
  selected_ = index;
  if (view_) view_->selectTab(selected_);
  paneAppeared();
}

void PreferencesWindowController::paneAppeared() {
  PreferencesViewController *pane = selectedPane();
  if (!pane) return;
  pane->viewWillAppear();
  // Runs after viewWillAppear and before the log, so the logged title belongs to the selected
  // pane.
  title_ = pane->title();
  if (view_) view_->setTitle(title_);
  ui::log("preferencesWindow",
          {{"shown", shown_}, {"tab", items_[selected_].identifier}, {"title", title_}});
}

}  // namespace prefs
