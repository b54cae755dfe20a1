#pragma once

// The open-in pane: one row per target application of the edition. Each row
// stores which installation opens an exported result ("openIn_" + key), the
// chosen application ("openInLocation_" + key) and whether its dialogs are
// suppressed ("suppressDialogs_" + key), the key being the last word of the
// application's name in lower case.

#include <memory>
#include <string>
#include <vector>

#include "app/document/SmallViews.h"
#include "app/open_in/OpenInApp.h"
#include "app/preferences/PreferencePanes.h"
#include "app/values/DefaultsKey.h"

namespace prefs {

// The target applications that get a row, in row order.
const std::vector<OpenInApp> &editionOpenInApps();

// The last word of the name in lower case ("Adobe Acrobat" gives "acrobat").
std::string openInTargetKey(const std::string &appName);

class OpenInViewController {
 public:
  OpenInViewController();

  std::string appName = "ERROR";
  bool displayAsBasic = false;
  bool helpIsHidden = false;

  Toggle documentVersionRadio;  // identifier "docVersion"
  Toggle systemDefaultRadio;    // identifier "systemDefault"
  Toggle specificInstallRadio;  // identifier "specificInstall"
  std::string openInLabel;
  PathSelectionField specificAppPathField;
  Toggle suppressDialogsButton;
  Toggle helpButton;
  // What the help button opens: the manual's open-in topic.
  HelpButton helpLink;
  double helpButtonHeight = 25;
  double helpButtonTopConstant = 10;

  std::string openInSelectionKey() const { return "openIn_" + openInTargetKey(appName); }
  std::string openInLocationKey() const { return "openInLocation_" + openInTargetKey(appName); }
  std::string suppressDialogsKey() const { return "suppressDialogs_" + openInTargetKey(appName); }

  void configureForApp();
  void viewDidLoad();
  void viewWillAppear() { loadSelection(); }
  void layoutHelpButton();
  void loadSelection();
  // The action of the three radios.
  void chooseOpenIn(const Toggle &sender);
  void suppressDialogsClicked();

  // The height the row needs: its controls and the help button.
  double fittingHeight() const;
  Refresh refresh;

 private:
  void select(OpenInSelection selection);
  void changed() const {
    if (refresh) refresh();
  }
};

class OpenInPreferencesViewController : public PreferencesViewController {
 public:
  std::string title() const override { return "Open In"; }
  void viewDidLoad() override;
  void viewWillAppear() override;

  // Builds one row per target, in order; only the last shows its help
  // button. The pane is 20 points taller than its rows.
  void buildOpenInRows(const std::vector<OpenInApp> &targets = editionOpenInApps());

  // The rows in order. The desktop view lays them out from this list, each
  // with the height its fittingHeight gives, so the pane answers no table
  // data-source questions (row count, row view, row height) of its own.
  std::vector<std::unique_ptr<OpenInViewController>> openInVCs;
  double height = 0;
};

}  // namespace prefs
