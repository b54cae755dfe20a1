/*
 * Builds and runs the rows in which the user picks what opens an exported result. buildOpenInRows
 * creates one row per target, sets its name and flags, then calls viewDidLoad, which derives the
 * hidden controls, label and help layout from them. loadSelection reads the stored choice when a
 * row appears and chooseOpenIn stores a new one; both end in select, which keeps the radios and
 * the path field in step. The settings keys come from the row's appName, so two rows keep separate
 * settings only while the last words of their names differ.
 */
#include "app/preferences/OpenInPrefs.h"

#include <cctype>
#include <sstream>

#include "app/shell/HelpHandler.h"

#include "app/values/UserDefaults.h"

namespace prefs {

namespace {

// The heights of a row's parts: the label, each radio, the path field and
// the check box.
constexpr double kLabelHeight = 20;
constexpr double kControlHeight = 24;
constexpr double kSpacing = 8;

}  // namespace

const std::vector<OpenInApp> &editionOpenInApps() {
  static const std::vector<OpenInApp> apps = {OpenInApp::acrobat};
  return apps;
}

std::string openInTargetKey(const std::string &appName) {
  // Extraction skips runs of spaces, so trailing blanks do not matter; a name without words gives
  // an empty key.
  std::istringstream words(appName);
  std::string word;
  std::string last;
  while (words >> word) last = word;
  // tolower is undefined for negative values, hence the cast to unsigned char first.
  for (char &c : last) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return last;
}

OpenInViewController::OpenInViewController() {
  documentVersionRadio.identifier = rawValue(OpenInSelection::docVersion);
  systemDefaultRadio.identifier = rawValue(OpenInSelection::systemDefault);
  specificInstallRadio.identifier = rawValue(OpenInSelection::specificInstall);
  specificAppPathField.promptTitle = "Choose an Application";
  // Results open as PDF: the chosen application is one that opens PDF.
  specificAppPathField.applicationContentType = "application/pdf";
}

void OpenInViewController::configureForApp() {
  const auto app = openInAppFromRawValue(appName);
  // For a name that is no known application, visibility and the field's key stay as they were.
  if (!app) return;
  bool inEdition = false;
  for (OpenInApp listed : editionOpenInApps()) inEdition = inEdition || listed == *app;
  // This method hides controls but shows none again, so calling it twice for a row is harmless.
  if (!inEdition) documentVersionRadio.hidden = true;
  // The field reads the stored location itself; pointing it at the key shows it.
  specificAppPathField.prefString = openInLocationKey();
  // loadSelection and fittingHeight read these hidden flags later, so they must be set before
  // either runs.
  if (displayAsBasic) {
    documentVersionRadio.hidden = true;
    suppressDialogsButton.hidden = true;
  }
}

void OpenInViewController::viewDidLoad() {
  configureForApp();
  suppressDialogsButton.identifier = suppressDialogsKey();
  suppressDialogsButton.on = UserDefaults::standard().boolForKey(suppressDialogsKey());
  // PDF results open in the chosen application or the desktop's default for PDF.
  openInLabel = openInAppFromRawValue(appName) == OpenInApp::acrobat
                    ? std::string("Open PDF results in:")
                    : "Open in " + appName + ":";
  layoutHelpButton();
  // configureForApp returns early for an unknown name; setting the key here covers that case too.
  specificAppPathField.prefString = openInLocationKey();
}

void OpenInViewController::layoutHelpButton() {
  helpLink.helpAnchorString = slug(DocumentationTopic::openInPreferences);
  helpButton.hidden = helpIsHidden;
  // Height and gap drop to 0 together, so fittingHeight reserves no room for a hidden button.
  helpButtonHeight = helpIsHidden ? 0 : 25;
  helpButtonTopConstant = helpIsHidden ? 0 : 10;
}

// Updates the controls without writing to the store, so loading a selection does not alter the
// setting.
void OpenInViewController::select(OpenInSelection selection) {
  documentVersionRadio.on = selection == OpenInSelection::docVersion;
  systemDefaultRadio.on = selection == OpenInSelection::systemDefault;
  specificInstallRadio.on = selection == OpenInSelection::specificInstall;
  specificAppPathField.setEnabled(selection == OpenInSelection::specificInstall);
  changed();
}

void OpenInViewController::loadSelection() {
  OpenInSelection selection = OpenInSelection::docVersion;
  if (const auto stored = UserDefaults::standard().storedObject(openInSelectionKey());
      stored && std::holds_alternative<std::string>(*stored)) {
    // A stored text that names no known selection counts as docVersion, just like a missing or
    // non-string value.
    selection = openInSelectionFromRawValue(std::get<std::string>(*stored))
                    .value_or(OpenInSelection::docVersion);
  }
  // A selection whose radio is not shown (basic form, or a target outside
  // the edition's list) reads as the system default.
  if (selection == OpenInSelection::docVersion && (displayAsBasic || documentVersionRadio.hidden)) {
    // Only the display changes; the stored value is left alone.
    selection = OpenInSelection::systemDefault;
  }
  select(selection);
}

void OpenInViewController::chooseOpenIn(const Toggle &sender) {
  const auto selection = openInSelectionFromRawValue(sender.identifier);
  if (!selection) return;
  // Stored before select runs, because select triggers the refresh callback, which may read the
  // setting.
  UserDefaults::standard().set(openInSelectionKey(), std::string(rawValue(*selection)));
  select(*selection);
}

void OpenInViewController::suppressDialogsClicked() {
  UserDefaults::standard().set(suppressDialogsKey(), suppressDialogsButton.on);
}

// A row with two visible radios, no check box and the help button needs 20 + 2 * 32 + 32 + 10 + 25
// = 151.
double OpenInViewController::fittingHeight() const {
  double height = kLabelHeight;
  for (const Toggle *control : {&documentVersionRadio, &systemDefaultRadio, &specificInstallRadio,
                                &suppressDialogsButton}) {
    if (!control->hidden) height += kSpacing + kControlHeight;
  }
  height += kSpacing + kControlHeight;  // the path field
  return height + helpButtonTopConstant + helpButtonHeight;
}

void OpenInPreferencesViewController::viewDidLoad() { buildOpenInRows(); }

void OpenInPreferencesViewController::viewWillAppear() {
  for (auto &row : openInVCs) row->viewWillAppear();
}

void OpenInPreferencesViewController::buildOpenInRows(const std::vector<OpenInApp> &targets) {
  double total = 20;
  // Destroys the earlier rows, so pointers to them must not be kept across a rebuild.
  openInVCs.clear();
  for (size_t index = 0; index < targets.size(); ++index) {
    auto row = std::make_unique<OpenInViewController>();
    row->appName = rawValue(targets[index]);
    row->specificAppPathField.prefString = row->openInLocationKey();
    row->configureForApp();
    // Set after the configureForApp call above; the second call, inside viewDidLoad, is the one
    // that applies the basic form.
    if (targets[index] == OpenInApp::acrobat) row->displayAsBasic = true;
    if (index + 1 < targets.size()) row->helpIsHidden = true;
    row->viewDidLoad();
    // The row gets a copy, so the pane's refresh must be set before the rows are built.
    row->refresh = refresh;
    // Measured after viewDidLoad, which settles the hidden controls and the help button's height.
    total += row->fittingHeight();
    openInVCs.push_back(std::move(row));
  }
  height = total;
}

}  // namespace prefs
