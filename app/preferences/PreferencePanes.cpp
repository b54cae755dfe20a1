/*
 * Fills the general, IDML, automation and privacy panes from the settings store and writes the
 * user's changes back as they are made. Load and update methods copy stored values into the
 * controls, using a default or leaving the control as it is when a value is not recognised; click
 * handlers go the other way, often finding the setting through the identifier or tag the
 * constructor gave the control. The IDML and automation panes also watch the settings hub, with
 * observers that must end before the pane does. Page captions and the reset prompt are free
 * functions at the end.
 */
#include "app/preferences/PreferencePanes.h"

#include <charconv>
#include <memory>

#include "app/shell/Alerts.h"
#include "app/ui/UILog.h"
#include "app/values/ConversionTypeNames.h"
#include "app/values/DefaultsKey.h"
#include "app/values/DisplayUnits.h"
#include "app/values/Settings.h"
#include "app/values/SettingsHub.h"
#include "app/values/UserDefaults.h"

namespace prefs {

namespace {

// These names are the keys of stored settings; renaming one would leave the values users already
// have unread.
constexpr const char *kUnitsKey = "documentDisplayUnits";
constexpr const char *kNumberingKey = "documentPageNumbering";
constexpr const char *kSpeedKey = "documentViewScrollSpeed";
constexpr const char *kPreferTabsKey = "documentPreferTabs";
constexpr const char *kPathTypeKey = "saveOpenPathType";
constexpr const char *kAbsolutePathKey = "saveOpenAbsolutePath";
constexpr const char *kExtractModeKey = "loResPreviewExtractMode";
constexpr const char *kRelinkKey = "loResPreviewRelink";
constexpr const char *kToAbsoluteKey = "onDocumentOpenExportToAbsolute";
constexpr const char *kStoriesFormatKey = "onDocumentOpenExportStoriesFormat";
constexpr const char *kExportFolderKey = "onDocumentOpenExportTo";

UserDefaults &store() { return UserDefaults::standard(); }

// A decimal integer: an optional sign, then digits, within 64 bits.
std::optional<int64_t> decimalInteger(const std::string &text) {
  if (text.empty()) return std::nullopt;
  // A sign alone, such as "+", has no digits after it and gives none.
  size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (start == text.size()) return std::nullopt;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  int64_t value = 0;
  // from_chars accepts a leading minus but not a plus, so "+12" is parsed from its second
  // character and "-12" from its first.
  const char *first = text.data() + (text[0] == '+' ? 1 : 0);
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  // Digits that do not fit 64 bits, such as 9223372036854775808, end here as an error rather than
  // a wrapped value.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// General pane.

GeneralPrefsViewController::GeneralPrefsViewController() {
  // The second argument is the identifier, which is what gets stored; the title is only shown.
  pageNumberingPopUp.add("Actual", "actual");
  pageNumberingPopUp.add("Printed", "printed");
  preferTabsCheckBox.identifier = kPreferTabsKey;
  // The tags 0 to 2 index the type and button arrays in setDefaultSavePathType, so both orders
  // must stay the same.
  previouslyUsedButton = {"lastUsedPath", 0};
  documentPathButton = {"documentPath", 1};
  absolutePathButton = {"absolutePath", 2};
  saveOpenPathTextField.prefString = kAbsolutePathKey;
  saveOpenPathTextField.promptTitle = "Choose a Folder";
}

void GeneralPrefsViewController::viewDidLoad() {
  loadDisplayUnits();
  loadPageNumbering();
  loadAnimationSpeeds();
  finderThumbRowsHidden = true;
  loadPreferTabs();
  // Runs last because it signals the change, when the other controls are already filled.
  loadSavePathType();
}

void GeneralPrefsViewController::loadDisplayUnits() {
  displayUnitsPopUp.removeAll();
  for (DisplayUnits unit : DisplayUnitsValues::allCases) {
    // Items carry only a title, so selecting one and reading it back in updateDisplayUnits both go
    // through the display name.
    displayUnitsPopUp.add(DisplayUnitsValues::displayName(static_cast<uint32_t>(unit)));
  }
  const int64_t stored = store().integerForKey(kUnitsKey);
  uint32_t unit = static_cast<uint32_t>(DisplayUnits::documentDefault);
  // The range is tested before narrowing: 4294967297 would otherwise become 1 and could pass for a
  // real unit. A value that is no listed unit leaves documentDefault.
  if (stored >= 0 && stored <= UINT32_MAX &&
      DisplayUnitsValues::allCasesIndex(static_cast<uint32_t>(stored))) {
    unit = static_cast<uint32_t>(stored);
  }
  displayUnitsPopUp.selectTitle(DisplayUnitsValues::displayName(unit));
}

void GeneralPrefsViewController::loadPageNumbering() {
  const auto text = store().stringForKey(kNumberingKey);
  // A missing value or a text other than "printed" selects "actual".
  pageNumberingPopUp.selectItemWithIdentifier(text == "printed" ? "printed" : "actual");
}

void GeneralPrefsViewController::loadAnimationSpeeds() {
  animationSpeedPopup.removeAll();
  for (ScrollSpeed speed : allScrollSpeeds) animationSpeedPopup.add(localizedName(speed));
  ScrollSpeed speed = ScrollSpeed::instant;
  if (const auto text = store().stringForKey(kSpeedKey)) {
    // An unknown stored speed falls back to instant, as a missing one does.
    speed = scrollSpeedFromRawValue(*text).value_or(ScrollSpeed::instant);
  }
  animationSpeedPopup.selectTitle(localizedName(speed));
}

void GeneralPrefsViewController::loadPreferTabs() {
  preferTabsCheckBox.on = store().boolForKey(kPreferTabsKey);
}

void GeneralPrefsViewController::loadSavePathType() {
  // Without a usable stored type the last used path applies.
  const auto type =
      saveOpenPathType(store(), kPathTypeKey).value_or(SaveOpenPathType::lastUsedPath);
  Toggle *chosen = type == SaveOpenPathType::absolutePath   ? &absolutePathButton
                   : type == SaveOpenPathType::documentPath ? &documentPathButton
                                                            : &previouslyUsedButton;
  selectRadio({&previouslyUsedButton, &documentPathButton, &absolutePathButton}, chosen);
  // The folder field takes clicks only while the absolute path is chosen.
  saveOpenPathTextField.setEnabled(type == SaveOpenPathType::absolutePath);
  changed();
}

void GeneralPrefsViewController::updateDisplayUnits() {
  const auto title = displayUnitsPopUp.selectedTitle();
  if (!title) return;
  if (const auto unit = DisplayUnitsValues::fromDisplayName(*title)) {
    // Going through uint32_t keeps the stored number non-negative, which loadDisplayUnits
    // requires.
    store().set(kUnitsKey, static_cast<int64_t>(static_cast<uint32_t>(*unit)));
  }
}

void GeneralPrefsViewController::updatePageNumbering() {
  const auto identifier = pageNumberingPopUp.selectedIdentifier();
  // With nothing selected the optional equals neither text, so it is dereferenced only when it
  // holds a value.
  if (identifier == "actual" || identifier == "printed") store().set(kNumberingKey, *identifier);
}

void GeneralPrefsViewController::updateAnimationSpeed() {
  const auto title = animationSpeedPopup.selectedTitle();
  if (!title) return;
  if (const auto speed = scrollSpeedFromLocalizedName(*title)) {
    // Stores the raw value, not the localized title, so the setting survives a change of language.
    store().set(kSpeedKey, std::string(rawValue(*speed)));
  }
}

// Only informs the user; no setting is written here.
void GeneralPrefsViewController::enableFinderThumbClicked() {
  showAlert(ui::AlertStyle::informational, "Reboot Required!",
            "The Finder caches the Thumbnail Previews so you may not see the effects of changing "
            "this Preference until you reboot your computer.");
}

void GeneralPrefsViewController::preferTabsClicked() {
  // The check box must already show its new state, since that state is what gets stored.
  store().set(kPreferTabsKey, preferTabsCheckBox.on);
}

void GeneralPrefsViewController::setDefaultSavePathType(const Toggle &sender) {
  static constexpr SaveOpenPathType kTypes[] = {SaveOpenPathType::lastUsedPath,
                                                SaveOpenPathType::documentPath,
                                                SaveOpenPathType::absolutePath};
  // The tag indexes both arrays below, so a toggle with another tag is ignored.
  if (sender.tag < 0 || sender.tag > 2) return;
  setSaveOpenPathType(store(), kTypes[sender.tag], kPathTypeKey);
  Toggle *buttons[] = {&previouslyUsedButton, &documentPathButton, &absolutePathButton};
  selectRadio({buttons[0], buttons[1], buttons[2]}, buttons[sender.tag]);
  saveOpenPathTextField.setEnabled(sender.tag == 2);
  changed();
}

void GeneralPrefsViewController::resetPreferences(const std::optional<ui::WindowId> &window) {
  // The callback uses this pane, so the pane must still exist when the prompt is answered. It runs
  // after a cancel as well.
  promptResetPreferences(window, [this] { loadSavePathType(); });
}

// IDML pane.

IDMLPreferencesViewController::IDMLPreferencesViewController() {
  // Each identifier is the stored mode in decimal; chooseLoResPreviews parses it and
  // updateLoResControls uses the mode as an index into the radios.
  loResNoneRadio.identifier = "0";
  loResMissingRadio.identifier = "1";
  loResAllRadio.identifier = "2";
  linkToLoResCheckbox.identifier = kRelinkKey;
}

IDMLPreferencesViewController::~IDMLPreferencesViewController() {
  // The observer calls back into this object, so it must not outlive it.
  if (observer_) SettingsHub::stopObserving(*observer_);
}

void IDMLPreferencesViewController::viewDidLoad() {
  // Loading again replaces the observer instead of adding a second one.
  if (observer_) SettingsHub::stopObserving(*observer_);
  observer_ = SettingsHub::observe("loResExtractMode",
                                   [this](const std::string &) { updateLoResControls(); });
  updateLoResControls();
}

void IDMLPreferencesViewController::chooseLoResPreviews(const Toggle &sender) {
  const auto mode = decimalInteger(sender.identifier);
  if (!mode) return;
  store().set(kExtractModeKey, *mode);
  // The change signal arrives on the main queue; show the choice at once.
  updateLoResControls();
}

void IDMLPreferencesViewController::linkToLoResClicked() {
  store().set(kRelinkKey, linkToLoResCheckbox.on);
}

void IDMLPreferencesViewController::updateLoResControls() {
  const int64_t mode = store().integerForKey(kExtractModeKey);
  // Relinking is offered only when previews are extracted at all, that is for a mode above 0.
  linkToLoResCheckbox.enabled = mode > 0;
  linkToLoResCheckbox.on = store().boolForKey(kRelinkKey);
  Toggle *radios[] = {&loResNoneRadio, &loResMissingRadio, &loResAllRadio};
  // A mode outside 0 to 2 has no radio; the radios then keep their state, and the array is not
  // read out of bounds.
  if (mode >= 0 && mode <= 2) selectRadio({radios[0], radios[1], radios[2]}, radios[mode]);
  changed();
}

// Automation pane.

AutomationPreferencesViewController::AutomationPreferencesViewController() {
  relativePathButton.identifier = "relative";
  absolutePathButton.identifier = "absolute";
  exportFolderField.prefString = kExportFolderKey;
  // The field reads this boolean from the store whenever asked, so choosing relative or absolute
  // needs no setEnabled call.
  exportFolderField.enablePrefString = kToAbsoluteKey;
  exportFolderField.promptTitle = "Choose a Folder";
  exportFolderField.promptMessage = "Results of the automation are written into this folder.";
  // Titles with the mnemonic after "_".
  const std::pair<const char *, const char *> exports[] = {
      {"onDocumentOpenExportIdml", "_IDML package"},
      {"onDocumentOpenExportPdf", "P_DF"},
      {"onDocumentOpenExportTiff", "_TIFF pages"},
      {"onDocumentOpenExportPng", "P_NG pages"},
      {"onDocumentOpenExportJpeg", "_JPEG pages"},
      {"onDocumentOpenExportGif", "_GIF pages"},
      {"onDocumentOpenExportJson", "J_SON"},
      {"onDocumentOpenExportStories", "St_ories, as:"}};
  // Each toggle's identifier is its settings key, which lets switchClicked and updateSwitches
  // serve every switch; a new export needs only a table entry here.
  for (const auto &[key, title] : exports) exportSwitches.push_back({title, Toggle{key}});
  folderSwitches.push_back({"Write into the folder itself, without a _subfolder",
                            Toggle{"onDocOpenExpSuppressSubfolder"}});
  folderSwitches.push_back({"_Keep an existing subfolder and write into a new one",
                            Toggle{"onDocumentOpenExportRename"}});
  for (ConversionType type : ConversionTypeNames::allCases) {
    // Depends on the numeric order of the enum: a type numbered below ConversionTypeTextASCII gets
    // no menu item.
    if (type < ConversionTypeTextASCII) continue;  // story text formats only
    if (const auto name = ConversionTypeNames::localizedName(type)) {
      storiesExportFormatButton.add(*name);
    }
  }
}

AutomationPreferencesViewController::~AutomationPreferencesViewController() {
  if (observer_) SettingsHub::stopObserving(*observer_);
}

void AutomationPreferencesViewController::viewDidLoad() {
  if (observer_) SettingsHub::stopObserving(*observer_);
  observer_ = SettingsHub::observe("onDocOpenExpToAbsolute",
                                   [this](const std::string &) { updatePathButtons(); });
  updatePathButtons();
  updateSwitches();
}

void AutomationPreferencesViewController::viewWillAppear() {
  updatePathButtons();
  // The stories format is loaded here and not in viewDidLoad, so the pane must receive this call
  // before it is shown.
  updateStoriesFormat();
  updateSwitches();
}

void AutomationPreferencesViewController::switchClicked(const Toggle &sender) {
  // Without an identifier there is no key to store under.
  if (sender.identifier.empty()) return;
  store().set(sender.identifier, sender.on);
}

void AutomationPreferencesViewController::updateSwitches() {
  // Loops over pointers to the two groups, so the entries themselves are changed and not copies.
  for (auto *group : {&exportSwitches, &folderSwitches}) {
    for (Switch &entry : *group) entry.toggle.on = store().boolForKey(entry.toggle.identifier);
  }
  changed();
}

void AutomationPreferencesViewController::updateExportPathSelection(const Toggle &sender) {
  if (sender.identifier.empty()) return;
  // An identifier other than "absolute" stores false, which means relative.
  store().set(kToAbsoluteKey, sender.identifier == "absolute");
  // Called directly so the radios follow the click without waiting for the observer.
  updatePathButtons();
}

void AutomationPreferencesViewController::chooseStoriesFormat() {
  const auto title = storiesExportFormatButton.selectedTitle();
  if (!title) return;
  const auto type = ConversionTypeNames::fromLocalizedName(*title);
  if (!type) return;
  // The title is turned into a type and back, so the stored text is a name that
  // updateStoriesFormat can look up again.
  if (const auto name = ConversionTypeNames::localizedName(*type)) {
    store().set(kStoriesFormatKey, *name);
  }
}

void AutomationPreferencesViewController::updatePathButtons() {
  const auto value = store().object(kToAbsoluteKey);
  // Until a boolean has been stored, both radios keep the state they have.
  if (!value || !std::holds_alternative<bool>(*value)) return;
  const bool absolute = std::get<bool>(*value);
  relativePathButton.on = !absolute;
  absolutePathButton.on = absolute;
  changed();
}

void AutomationPreferencesViewController::updateStoriesFormat() {
  const auto text = store().stringForKey(kStoriesFormatKey);
  if (!text) return;
  const auto type = ConversionTypeNames::fromLocalizedName(*text);
  // A text that names no known format leaves the menu's selection unchanged.
  if (!type) return;
  if (const auto name = ConversionTypeNames::localizedName(*type)) {
    storiesExportFormatButton.selectTitle(*name);
    changed();
  }
}

// Privacy pane.

void PrivacyPreferencesVC::viewWillAppear() {
  // Read on each appearance, so a change made elsewhere in the meantime shows up.
  shareAnalyticsCheckBox.on = store().boolForKey("shareAnalyticsData");
  changed();
}

void PrivacyPreferencesVC::shareAnalyticsClicked() {
  store().set("shareAnalyticsData", shareAnalyticsCheckBox.on);
}

// Captions and reset.

std::string pageCaptionText(int32_t pageNumber, const std::optional<std::string> &printedNumber) {
  // With numbering set to "printed", page 3 printed as "iii" gives "iii"; otherwise it gives "3".
  // Page -1 gives "-".
  if (pageNumber < 0) return "-";
  // Page 0 shows its printed number whatever the numbering setting says.
  if (pageNumber == 0) return printedNumber ? *printedNumber : "Master Page";
  if (printedNumber && store().stringForKey(kNumberingKey) == "printed") return *printedNumber;
  return std::to_string(pageNumber);
}

void promptResetPreferences(const std::optional<ui::WindowId> &window,
                            std::function<void()> completion, bool full) {
  ui::UI &desktop = ui::current();
  // Shift is sampled before the prompt and again at the answer; holding it at either moment makes
  // the reset full.
  const bool shiftBefore = desktop.modifiers().shift;
  ui::Alert prompt;
  prompt.style = ui::AlertStyle::warning;
  prompt.message = "Reset Preferences";
  // The text is its translation key, which begins with a double quote.
  prompt.informative =
      "\"Are you sure you want to Reset the Application Preferences?\nThis cannot be undone!";
  prompt.buttons = {"Continue", "Cancel"};
  // Captures copies, because a sheet may be answered after this function has returned.
  auto answered = [window, completion, full, shiftBefore](ui::AlertAnswer answer) {
    if (answer.response != ui::kFirstButton) {
      // Also runs after a cancel, so a completion must not take its call as proof that a reset
      // happened.
      if (completion) completion();
      return;
    }
    const bool isFull = full || shiftBefore || ui::current().modifiers().shift;
    UserDefaults::standard().resetStoredValues();
    UserDefaults::onboarding().resetStoredValues();
    ui::log("action", {{"call", std::string("resetPreferences")}, {"full", isFull}});
    // Runs once the standard and onboarding stores are reset, but before a full reset reaches the
    // secondary store and shows its message.
    if (completion) completion();
    if (!isFull) return;
    UserDefaults::secondary().resetStoredValues();
    showAlert(ui::AlertStyle::warning, "Reset Successful!",
              "A full Reset of the Application Preferences has been completed!", window);
  };
  // With a window the answer arrives through the sheet's callback; without one, runAlert returns
  // it and the same handler is called directly.
  if (window && !window->empty()) {
    desktop.beginSheet(prompt, *window, answered);
  } else {
    answered(desktop.runAlert(prompt));
  }
}

}  // namespace prefs
