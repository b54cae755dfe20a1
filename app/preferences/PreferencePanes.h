#pragma once

// The panes of the preferences window: general, automation, IDML and
// privacy (the open-in pane is in OpenInPrefs.h). Each pane reads and
// writes the standard settings store through its controls; the IDML and
// automation panes follow the change signals of their settings.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/preferences/PathSelectionField.h"
#include "app/preferences/PreferencesForm.h"
#include "app/ui/UI.h"

namespace prefs {

// Base of every pane: its title (the window's title while it is shown).
class PreferencesViewController {
 public:
  virtual ~PreferencesViewController() = default;
  virtual std::string title() const = 0;
  // Called once, before the pane is first shown.
  virtual void viewDidLoad() {}
  // Called each time the pane is about to be shown.
  virtual void viewWillAppear() {}
  // Set by the widgets: the pane's state changed.
  Refresh refresh;

 protected:
  void changed() const {
    if (refresh) refresh();
  }
};

class GeneralPrefsViewController : public PreferencesViewController {
 public:
  GeneralPrefsViewController();
  std::string title() const override { return "General"; }
  void viewDidLoad() override;

  PopUp displayUnitsPopUp;
  PopUp pageNumberingPopUp;  // items "actual" and "printed"
  PopUp animationSpeedPopup;
  Toggle preferTabsCheckBox;
  Toggle previouslyUsedButton, documentPathButton, absolutePathButton;  // tags 0, 1, 2
  PathSelectionField saveOpenPathTextField;                             // "saveOpenAbsolutePath"
  // The file-manager thumbnail rows (the switch, its detail and the scroll
  // mode) are hidden when the pane loads, so no control reaches the switch's
  // action; the desktop has no such thumbnails.
  bool finderThumbRowsHidden = true;

  // Actions: the selected item or the toggle's new state is already set.
  void updateDisplayUnits();
  void updatePageNumbering();
  void updateAnimationSpeed();
  void preferTabsClicked();
  // The thumbnail switch: says that the change shows after a restart, and
  // stores nothing itself.
  void enableFinderThumbClicked();
  void setDefaultSavePathType(const Toggle &sender);
  // The reset prompt; `window` names the window it is a sheet of.
  void resetPreferences(const std::optional<ui::WindowId> &window = std::nullopt);

  void loadDisplayUnits();
  void loadPageNumbering();
  void loadAnimationSpeeds();
  void loadPreferTabs();
  void loadSavePathType();
};

class IDMLPreferencesViewController : public PreferencesViewController {
 public:
  IDMLPreferencesViewController();
  ~IDMLPreferencesViewController() override;
  std::string title() const override { return "IDML"; }
  void viewDidLoad() override;
  void viewWillAppear() override { updateLoResControls(); }

  Toggle loResNoneRadio, loResMissingRadio, loResAllRadio;  // identifiers "0", "1", "2"
  Toggle linkToLoResCheckbox;                               // "loResPreviewRelink"

  void chooseLoResPreviews(const Toggle &sender);
  void linkToLoResClicked();
  void updateLoResControls();

 private:
  std::optional<int64_t> observer_;
};

class AutomationPreferencesViewController : public PreferencesViewController {
 public:
  AutomationPreferencesViewController();
  ~AutomationPreferencesViewController() override;
  std::string title() const override { return "Automation"; }
  void viewDidLoad() override;
  void viewWillAppear() override;

  // A check box bound to a boolean setting: its identifier is the key.
  struct Switch {
    std::string title;  // "_" before its mnemonic
    Toggle toggle;
  };

  Toggle relativePathButton;  // identifier "relative"
  Toggle absolutePathButton;  // identifier "absolute"
  // The folder of "onDocumentOpenExportTo", enabled while results go there.
  PathSelectionField exportFolderField;
  PopUp storiesExportFormatButton;
  // One switch per on-open export, in the order the exports run.
  std::vector<Switch> exportSwitches;
  // How the results are placed: subfolders, existing folders kept.
  std::vector<Switch> folderSwitches;

  void updateExportPathSelection(const Toggle &sender);
  void chooseStoriesFormat();
  // Stores a switch's state under its key.
  void switchClicked(const Toggle &sender);
  void updatePathButtons();
  void updateStoriesFormat();
  // Shows the stored state of every switch.
  void updateSwitches();

 private:
  std::optional<int64_t> observer_;
};

// The consent to record usage analytics ("shareAnalyticsData").
class PrivacyPreferencesVC : public PreferencesViewController {
 public:
  std::string title() const override { return "Privacy"; }
  void viewDidLoad() override { viewWillAppear(); }
  void viewWillAppear() override;
  Toggle shareAnalyticsCheckBox;
  void shareAnalyticsClicked();
};

// The caption of a page: "-" below 0; for 0 (a master page) the printed
// number, else "Master Page"; above 0 the printed number when
// "documentPageNumbering" reads "printed" and there is one, else the number.
std::string pageCaptionText(int32_t pageNumber, const std::optional<std::string> &printedNumber);

// Asks whether to reset every preference, as a sheet of `window` or
// modally. Continue removes the stored values of the standard and the
// onboarding stores and calls the completion; Shift held when asked or when
// answered (or `full`) makes the reset full, which also clears the
// secondary store and ends with "Reset Successful!". Cancel removes nothing
// and calls the completion.
void promptResetPreferences(const std::optional<ui::WindowId> &window,
                            std::function<void()> completion, bool full = false);

}  // namespace prefs
