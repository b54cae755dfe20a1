/*
 * Drives the preferences window and its panes without a display. A test sets a control's state,
 * calls the pane's action as a widget would, then checks the settings store, the recorded requests
 * or a second pane that reads the same store. The fixture redirects the home and configuration
 * folders to a temporary one, registers the launch defaults and installs a UI that replies from a
 * list of scripted answers. Changes written directly to the store reach a live pane through the
 * main queue, so such tests drain the queue before looking at the pane.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/preferences/OpenInPrefs.h"
#include "app/preferences/PathSelectionField.h"
#include "app/preferences/PreferencePanes.h"
#include "app/preferences/PreferencesWindow.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/URLSchemeManager.h"
#include "app/ui/HeadlessUI.h"
#include "app/ui/UILog.h"
#include "app/values/Settings.h"
#include "app/values/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::ScopedEnvironmentVariable;
using ardix::testing::TemporaryDirectory;
using namespace prefs;
using URLSchemeManager::Origin;

// A headless UI that also keeps the last chooser it was asked for.
class RecordingUI : public ui::HeadlessUI {
 public:
  RecordingUI(std::ostream &errors, std::deque<std::string> answers, ui::Modifiers modifiers)
      : HeadlessUI(errors, std::move(answers), modifiers) {}
  void chooseFiles(const ui::Chooser &chooser,
                   std::function<void(ui::ChooserAnswer)> done) override {
    // Recorded before the base call, because the base may run the completion before it returns.
    last = chooser;
    ++choosers;
    HeadlessUI::chooseFiles(chooser, std::move(done));
  }
  ui::Chooser last;
  int choosers = 0;
};

class PreferencesTest : public ::testing::Test {
 protected:
  PreferencesTest()
      : home_("HOME", folder_.path().string().c_str()),
        config_("XDG_CONFIG_HOME", (folder_.path() / "config").string().c_str()) {}

  // Registers the launch defaults because several tests expect values they never stored, such as
  // "HTML" for the stories format. The log goes into the temporary folder, and the UI starts with
  // no scripted answers.
  void SetUp() override {
    ardix::platform::MainQueue::reset();
    ardix::platform::MainQueue::setMainThread();
    ui::setLogPath((folder_.path() / "ui.log").string());
    Settings::registerLaunchDefaults();
    useAnswers({});
  }
  void TearDown() override {
    // Dropped first, so that its panes are destroyed while the UI and the main queue are still in
    // place, and the next test builds a window of its own.
    PreferencesWindowController::resetShared();
    ui::setCurrent(nullptr);
    ui::setLogPath("");
    ardix::platform::MainQueue::reset();
  }

  // Replaces the current UI, dropping the answers the previous one had left. The returned
  // reference is good while this UI stays current, so read its counters before the next call. All
  // instances write to the same requests_ stream, so text from earlier ones stays there.
  RecordingUI &useAnswers(std::deque<std::string> answers, ui::Modifiers modifiers = {}) {
    auto desktop = std::make_shared<RecordingUI>(requests_, std::move(answers), modifiers);
    ui::setCurrent(desktop);
    return *desktop;
  }

  static UserDefaults &store() { return UserDefaults::standard(); }

  // Declared before the two environment variables because their initializers use its path.
  // Destruction runs in reverse, so the variables go before the folder does.
  TemporaryDirectory folder_;
  ScopedEnvironmentVariable home_;
  ScopedEnvironmentVariable config_;
  std::ostringstream requests_;
};

TEST_F(PreferencesTest, WindowHasOneTabPerPaneAndKeepsItsSelection) {
  EXPECT_EQ(tabFromRawValue("open_in"), Tab::openIn);
  // The match is case-sensitive: the raw value is "general".
  EXPECT_EQ(tabFromRawValue("General"), std::nullopt);
  EXPECT_EQ(tabImageName(Tab::generalEV), "prefs-general");

  PreferencesWindowController &window = PreferencesWindowController::shared();
  std::vector<std::string> identifiers;
  for (const auto &item : window.tabItems()) identifiers.push_back(item.identifier);
  EXPECT_EQ(identifiers,
            (std::vector<std::string>{"general", "automation", "idml", "open_in", "privacy"}));
  EXPECT_EQ(window.indexOfTab(Tab::openIn), 3u);
  EXPECT_EQ(window.indexOfTab(Tab::inventory), std::nullopt);

  window.showWindow(Tab::automation);
  EXPECT_TRUE(window.isShown());
  EXPECT_EQ(window.title(), "Automation");
  // A tab without an item leaves the selection as it was.
  window.showWindow(Tab::report);
  // Index 1 is automation, the tab selected before the request for report.
  EXPECT_EQ(window.selectedIndex(), 1u);
  EXPECT_FALSE(window.windowShouldClose());
  EXPECT_FALSE(window.isShown());
  window.showWindow();
  // Hiding and showing again without a tab keeps index 1.
  EXPECT_EQ(window.selectedIndex(), 1u);
  EXPECT_EQ(&PreferencesWindowController::shared(), &window);
  window.showWindow(Tab::openIn);
  EXPECT_EQ(window.title(), "Open In");
}

TEST_F(PreferencesTest, URLCommandOpensTheWindowOnItsTab) {
  AppDelegate &app = AppDelegate::shared();
  EXPECT_TRUE(URLSchemeManager::processURL("ardix://preferences/idml", Origin::external, app));
  EXPECT_EQ(PreferencesWindowController::shared().title(), "IDML");
  EXPECT_TRUE(URLSchemeManager::processURL("ardix://preferences/privacy", Origin::external, app));
  EXPECT_EQ(PreferencesWindowController::shared().title(), "Privacy");
  // The tab name in the URL must equal the raw value, so the capital G makes the command fail, and
  // the window stays on the privacy pane.
  EXPECT_FALSE(URLSchemeManager::processURL("ardix://preferences/General", Origin::external, app));
  EXPECT_EQ(PreferencesWindowController::shared().title(), "Privacy");
}

TEST_F(PreferencesTest, GeneralPaneReadsAndStoresItsSettings) {
  // 999 belongs to no item of the pop-up. The pane then shows "Document Default" but leaves the
  // stored number alone, so merely opening the pane does not change the setting.
  store().set("documentDisplayUnits", int64_t{999});
  GeneralPrefsViewController pane;
  pane.viewDidLoad();
  EXPECT_EQ(pane.displayUnitsPopUp.items.size(), 10u);
  EXPECT_EQ(pane.displayUnitsPopUp.selectedTitle(), "Document Default");
  EXPECT_EQ(store().integerForKey("documentDisplayUnits"), 999);  // nothing written
  EXPECT_EQ(pane.animationSpeedPopup.selectedTitle(), "Instant");
  EXPECT_EQ(pane.pageNumberingPopUp.selectedIdentifier(), "actual");
  EXPECT_TRUE(pane.finderThumbRowsHidden);
  // The switch's action only tells; it stores nothing.
  pane.enableFinderThumbClicked();
  EXPECT_NE(requests_.str().find(R"("message":"Reboot Required!")"), std::string::npos);
  EXPECT_NE(requests_.str().find("until you reboot your computer."), std::string::npos);

  // Selecting an item stores nothing; the action that follows reads the selection and writes the
  // setting, here 556 for "Millimeters".
  ASSERT_TRUE(pane.displayUnitsPopUp.selectTitle("Millimeters"));
  pane.updateDisplayUnits();
  EXPECT_EQ(store().integerForKey("documentDisplayUnits"), 556);
  ASSERT_TRUE(pane.animationSpeedPopup.selectTitle("Normal"));
  pane.updateAnimationSpeed();
  EXPECT_EQ(store().stringForKey("documentViewScrollSpeed"), "Normal");
  ASSERT_TRUE(pane.pageNumberingPopUp.selectItemWithIdentifier("printed"));
  pane.updatePageNumbering();
  EXPECT_EQ(store().stringForKey("documentPageNumbering"), "printed");
  pane.preferTabsCheckBox.on = true;
  pane.preferTabsClicked();
  EXPECT_TRUE(store().boolForKey("documentPreferTabs"));

  // A second pane has no state in common with the first except the store, so matching controls
  // show that the values were really saved and are read back on load.
  GeneralPrefsViewController again;
  again.viewDidLoad();
  EXPECT_EQ(again.displayUnitsPopUp.selectedTitle(), "Millimeters");
  EXPECT_EQ(again.animationSpeedPopup.selectedTitle(), "Normal");
  EXPECT_EQ(again.pageNumberingPopUp.selectedIdentifier(), "printed");
  EXPECT_TRUE(again.preferTabsCheckBox.on);
}

TEST_F(PreferencesTest, StartFolderRadiosEnableThePathFieldOnlyForAbsolute) {
  GeneralPrefsViewController pane;
  pane.viewDidLoad();
  // With no path type stored by the test, the pane starts on the previously used folder, and the
  // path field is disabled.
  EXPECT_TRUE(pane.previouslyUsedButton.on);
  EXPECT_FALSE(pane.saveOpenPathTextField.isEnabled());
  pane.setDefaultSavePathType(pane.absolutePathButton);
  EXPECT_EQ(store().stringForKey("saveOpenPathType"), "absolutePath");
  EXPECT_TRUE(pane.absolutePathButton.on);
  EXPECT_FALSE(pane.previouslyUsedButton.on);
  EXPECT_TRUE(pane.saveOpenPathTextField.isEnabled());
  Toggle stray;
  // The radios carry the tags 0, 1 and 2, so 7 names no path type and the stored "absolutePath"
  // must survive.
  stray.tag = 7;
  pane.setDefaultSavePathType(stray);
  EXPECT_EQ(store().stringForKey("saveOpenPathType"), "absolutePath");
  pane.setDefaultSavePathType(pane.documentPathButton);
  EXPECT_FALSE(pane.saveOpenPathTextField.isEnabled());
}

TEST_F(PreferencesTest, PageCaptions) {
  struct Case {
    int32_t number;
    std::optional<std::string> printed;
    std::optional<std::string> numbering;
    std::string caption;
  };
  // The second row has no printed number, so page 0 falls back to "Master Page". Below 0 the
  // printed "x" is ignored even in printed mode. In the last row the capital P makes the setting
  // differ from "printed", so the plain number 7 is used.
  const Case cases[] = {
      {0, "A", std::nullopt, "A"}, {0, std::nullopt, std::nullopt, "Master Page"},
      {-1, "x", "printed", "-"},   {7, "iv", "actual", "7"},
      {7, "iv", "printed", "iv"},  {7, std::nullopt, "printed", "7"},
      {7, "iv", "Printed", "7"},
  };
  for (const Case &c : cases) {
    if (c.numbering) {
      store().set("documentPageNumbering", *c.numbering);
    } else {
      // Clears what an earlier row stored, so that the row runs with no stored numbering.
      store().removeObject("documentPageNumbering");
    }
    EXPECT_EQ(pageCaptionText(c.number, c.printed), c.caption) << c.number;
  }
}

TEST_F(PreferencesTest, ResetKeepsTheSecondaryStoreUnlessShiftIsHeld) {
  // The run without Shift must come first: requests_ keeps its text between rounds, so a "Reset
  // Successful!" from a full reset would make the later check for its absence fail.
  for (const bool shift : {false, true}) {
    store().set("documentDisplayUnits", int64_t{556});
    UserDefaults::secondary().set("runCount", int64_t{5});
    useAnswers({R"({"button": "Continue"})"}, {shift, false, false});
    int completions = 0;
    promptResetPreferences("window-1", [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    // The stored 556 is gone, so the read falls through to the registered default.
    EXPECT_EQ(store().integerForKey("documentDisplayUnits"), 551);  // the registered value
    // Asks for the stored object rather than the integer, so a removed value can't be mistaken for
    // a default.
    EXPECT_EQ(UserDefaults::secondary().storedObject("runCount").has_value(), !shift);
    EXPECT_EQ(requests_.str().find("Reset Successful!") != std::string::npos, shift);
    EXPECT_NE(
        requests_.str().find(
            R"("informative":"\"Are you sure you want to Reset the Application Preferences?)"),
        std::string::npos);
  }
  // Cancel removes nothing and still calls the completion (start-up goes on).
  store().set("documentDisplayUnits", int64_t{556});
  // Shift is held here too, so the check covers Cancel even when the reset would have been a full
  // one.
  useAnswers({R"({"button": "Cancel"})"}, {true, false, false});
  int completions = 0;
  promptResetPreferences(std::nullopt, [&] { ++completions; });
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(store().integerForKey("documentDisplayUnits"), 556);
}

TEST_F(PreferencesTest, IDMLPaneFollowsTheExtractMode) {
  IDMLPreferencesViewController pane;
  store().set("loResPreviewExtractMode", int64_t{3});
  pane.viewDidLoad();
  // Mode 3 matches none of the identifiers "0", "1" and "2", so no radio is on. The link check box
  // stays enabled, as it does for mode 1 below, while mode 0 disables it.
  EXPECT_FALSE(pane.loResNoneRadio.on || pane.loResMissingRadio.on || pane.loResAllRadio.on);
  EXPECT_TRUE(pane.linkToLoResCheckbox.enabled);

  store().set("loResPreviewExtractMode", int64_t{0});
  // The store was changed directly, so the pane hears of it through the main queue and is checked
  // after the queue has run.
  ardix::platform::MainQueue::drain();
  EXPECT_TRUE(pane.loResNoneRadio.on);
  EXPECT_FALSE(pane.linkToLoResCheckbox.enabled);

  // Choosing through the pane updates its radios and the check box at once; no drain is needed
  // before the checks.
  pane.chooseLoResPreviews(pane.loResMissingRadio);
  EXPECT_EQ(store().integerForKey("loResPreviewExtractMode"), 1);
  EXPECT_TRUE(pane.loResMissingRadio.on);
  EXPECT_FALSE(pane.loResNoneRadio.on);
  EXPECT_TRUE(pane.linkToLoResCheckbox.enabled);

  // None of these is a complete number that fits: an empty text, letters, a digit with a trailing
  // letter, a lone sign, and a value of about 1e20, above the 64-bit limit of about 9.2e18. Each
  // must leave the stored mode at 1.
  for (const char *identifier : {"", "two", "1x", "+", "99999999999999999999"}) {
    Toggle radio;
    radio.identifier = identifier;
    pane.chooseLoResPreviews(radio);
    EXPECT_EQ(store().integerForKey("loResPreviewExtractMode"), 1) << identifier;
  }
  Toggle signedRadio;
  // A leading plus sign is accepted when digits follow, so this stores 2.
  signedRadio.identifier = "+2";
  pane.chooseLoResPreviews(signedRadio);
  EXPECT_EQ(store().integerForKey("loResPreviewExtractMode"), 2);
}

TEST_F(PreferencesTest, AutomationPaneStoresPathKindAndStoriesFormat) {
  AutomationPreferencesViewController pane;
  pane.viewDidLoad();
  pane.viewWillAppear();
  EXPECT_EQ(pane.storiesExportFormatButton.selectedTitle(), "HTML");  // registered
  EXPECT_TRUE(pane.relativePathButton.on);

  store().set("onDocumentOpenExportStoriesFormat", std::string("html"));
  AutomationPreferencesViewController other;
  // Called without viewDidLoad, so the format list must be usable from this call alone. The stored
  // "html" has to show as "HTML" even though PopUp::selectTitle compares exactly.
  other.viewWillAppear();
  EXPECT_EQ(other.storiesExportFormatButton.selectedTitle(), "HTML");

  ASSERT_TRUE(pane.storiesExportFormatButton.selectTitle("Microsoft Word"));
  pane.chooseStoriesFormat();
  EXPECT_EQ(store().stringForKey("onDocumentOpenExportStoriesFormat"), "Microsoft Word");

  pane.updateExportPathSelection(pane.absolutePathButton);
  EXPECT_TRUE(store().boolForKey("onDocumentOpenExportToAbsolute"));
  EXPECT_TRUE(pane.absolutePathButton.on);
  EXPECT_FALSE(pane.relativePathButton.on);
  pane.updateExportPathSelection(pane.relativePathButton);
  EXPECT_FALSE(store().boolForKey("onDocumentOpenExportToAbsolute"));
  // It has neither the "relative" nor the "absolute" identifier, so the stored choice stays false.
  Toggle unnamed;
  pane.updateExportPathSelection(unnamed);
  EXPECT_FALSE(store().boolForKey("onDocumentOpenExportToAbsolute"));

  // A change made elsewhere reaches the pane.
  store().set("onDocumentOpenExportToAbsolute", true);
  // Delivers the change signal of the write above; the pane's radios follow when it arrives.
  ardix::platform::MainQueue::drain();
  EXPECT_TRUE(pane.absolutePathButton.on);
}

TEST_F(PreferencesTest, AutomationPaneSwitchesTheExportsAndChoosesTheFolder) {
  AutomationPreferencesViewController pane;
  pane.viewDidLoad();
  pane.viewWillAppear();
  // One switch for each setting the on-open automation reads, all off.
  std::vector<std::string> keys;
  for (const auto &entry : pane.exportSwitches) {
    keys.push_back(entry.toggle.identifier);
    EXPECT_FALSE(entry.toggle.on) << entry.toggle.identifier;
  }
  // The order matters as well as the set: the checks below reach PNG by index 3 and JSON by index
  // 6.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"onDocumentOpenExportIdml", "onDocumentOpenExportPdf",
                                      "onDocumentOpenExportTiff", "onDocumentOpenExportPng",
                                      "onDocumentOpenExportJpeg", "onDocumentOpenExportGif",
                                      "onDocumentOpenExportJson", "onDocumentOpenExportStories"}));
  ASSERT_EQ(pane.folderSwitches.size(), 2u);
  EXPECT_FALSE(pane.folderSwitches[0].toggle.on);  // onDocOpenExpSuppressSubfolder
  EXPECT_TRUE(pane.folderSwitches[1].toggle.on);   // onDocumentOpenExportRename, registered

  // A switch stores its state; a later pane shows it.
  auto &png = pane.exportSwitches[3].toggle;
  png.on = true;
  // switchClicked finds the key in the toggle's identifier and stores its state, so the test sets
  // the new state first, as the widget would.
  pane.switchClicked(png);
  EXPECT_TRUE(store().boolForKey("onDocumentOpenExportPng"));
  auto &json = pane.exportSwitches[6].toggle;
  json.on = true;
  pane.switchClicked(json);
  EXPECT_TRUE(store().boolForKey("onDocumentOpenExportJson"));
  pane.folderSwitches[1].toggle.on = false;
  pane.switchClicked(pane.folderSwitches[1].toggle);
  EXPECT_FALSE(store().boolForKey("onDocumentOpenExportRename"));
  // viewDidLoad alone must show the stored state of the switches; index 0 is the IDML export,
  // which was never turned on.
  AutomationPreferencesViewController later;
  later.viewDidLoad();
  EXPECT_TRUE(later.exportSwitches[3].toggle.on);
  EXPECT_TRUE(later.exportSwitches[6].toggle.on);
  EXPECT_FALSE(later.exportSwitches[0].toggle.on);
  EXPECT_FALSE(later.folderSwitches[1].toggle.on);

  // The folder field asks only while results go into the chosen folder; it
  // shows its prompt while the registered empty path is stored.
  EXPECT_EQ(pane.exportFolderField.text(), "Choose a Folder");
  RecordingUI &idle = useAnswers({});
  // Relative placement is in force, so the field is disabled and the click below must not reach
  // the chooser.
  EXPECT_FALSE(pane.exportFolderField.isEnabled());
  pane.exportFolderField.mouseDown();
  EXPECT_EQ(idle.choosers, 0);
  pane.updateExportPathSelection(pane.absolutePathButton);
  EXPECT_TRUE(pane.exportFolderField.isEnabled());
  const fs::path exports = folder_.path() / "Exports";
  fs::create_directories(exports);
  // HOME is the temporary folder, so "~/Exports" expands to the folder created above, and the
  // stored path is the expanded one.
  RecordingUI &chooser = useAnswers({R"({"paths": ["~/Exports"]})"});
  pane.exportFolderField.mouseDown();
  EXPECT_EQ(chooser.choosers, 1);
  EXPECT_TRUE(chooser.last.chooseFolders);
  EXPECT_EQ(store().stringForKey("onDocumentOpenExportTo"), exports.string());
  EXPECT_EQ(pane.exportFolderField.text(), exports.string());
}

TEST_F(PreferencesTest, PathFieldShowsPromptAndStoresTheChosenFolder) {
  const fs::path start = folder_.path() / "start";
  const fs::path chosen = folder_.path() / "chosen";
  fs::create_directories(start);
  fs::create_directories(chosen);

  PathSelectionField field;
  field.prefString = "saveOpenAbsolutePath";
  // With neither a prompt nor a stored path there is nothing to show; the prompt set next takes
  // the place of the empty path.
  EXPECT_EQ(field.text(), "");
  field.promptTitle = "Choose a Folder";
  EXPECT_EQ(field.text(), "Choose a Folder");
  field.promptDirectoryURLString = "~/start";

  // Disabled: a click asks nothing.
  RecordingUI &first = useAnswers({R"({"paths": ["/tmp"]})"});
  field.setEnabled(false);
  // An answer is waiting, so the count below would be 1 if the disabled field asked. The next
  // useAnswers discards that answer.
  field.mouseDown();
  EXPECT_EQ(first.choosers, 0);

  // Cancel keeps the key but remembers the folder.
  store().set("saveOpenAbsolutePath", std::string("/kept"));
  field.setEnabled(true);
  RecordingUI &cancelled = useAnswers({R"({"cancel": true})"});
  field.mouseDown();
  EXPECT_EQ(cancelled.choosers, 1);
  EXPECT_TRUE(cancelled.last.chooseFolders);
  // The chooser opens at the prompt folder with its tilde expanded, not at the stored "/kept".
  EXPECT_EQ(cancelled.last.folder, start.string());
  EXPECT_EQ(store().stringForKey("saveOpenAbsolutePath"), "/kept");
  // The start folder is remembered under its own key even though the user cancelled.
  EXPECT_EQ(store().stringForKey("saveOpenLastUsedPath"), start.string());

  // A chosen path is stored without tilde and made absolute.
  useAnswers({R"({"paths": ["~/chosen/"]})"});
  field.mouseDown();
  // Both the tilde and the trailing slash of "~/chosen/" are gone from the stored path.
  EXPECT_EQ(store().stringForKey("saveOpenAbsolutePath"), chosen.string());
  EXPECT_EQ(field.text(), chosen.string());

  // With a file type: files of that type only.
  field.promptFileType = "pdf";
  RecordingUI &files = useAnswers({R"({"cancel": true})"});
  field.mouseDown();
  EXPECT_FALSE(files.last.chooseFolders);
  // Stops the test here if no filter was given, since calling an empty std::function throws.
  ASSERT_TRUE(files.last.enabled);
  // The extension is compared without regard to case: "PDF" passes for the type "pdf".
  EXPECT_TRUE(files.last.enabled("/x/a.PDF"));
  EXPECT_FALSE(files.last.enabled("/x/a.txt"));

  // A chosen location counts as local when it is a file URL without a foreign host. Other schemes
  // and hosts give no path, and ".." is resolved, so "/a/../b" becomes "/b".
  EXPECT_EQ(localChosenPath("sftp://host/x"), std::nullopt);
  EXPECT_EQ(localChosenPath("file:///a/../b"), "/b");
  EXPECT_EQ(localChosenPath("file://otherhost/b"), std::nullopt);
}

TEST_F(PreferencesTest, OpenInRowStoresTheChosenInstallation) {
  OpenInPreferencesViewController pane;
  pane.viewDidLoad();
  ASSERT_EQ(pane.openInVCs.size(), 1u);
  OpenInViewController &row = *pane.openInVCs[0];
  EXPECT_TRUE(row.displayAsBasic);
  EXPECT_FALSE(row.helpIsHidden);
  EXPECT_TRUE(row.documentVersionRadio.hidden);
  EXPECT_TRUE(row.suppressDialogsButton.hidden);
  // The pane's height is that of its one row plus 20.
  EXPECT_DOUBLE_EQ(pane.height, row.fittingHeight() + 20);

  // The stored choice is checked after this call, which loads the rows' selection each time the
  // pane appears.
  pane.viewWillAppear();
  EXPECT_TRUE(row.systemDefaultRadio.on);
  EXPECT_FALSE(row.specificAppPathField.isEnabled());

  row.chooseOpenIn(row.specificInstallRadio);
  EXPECT_EQ(store().stringForKey("openIn_acrobat"), "specificInstall");
  EXPECT_TRUE(row.specificAppPathField.isEnabled());
  row.chooseOpenIn(row.systemDefaultRadio);
  EXPECT_FALSE(row.specificAppPathField.isEnabled());
  Toggle unnamed;
  // A toggle without an identifier names no choice, so the "systemDefault" stored just before
  // remains.
  row.chooseOpenIn(unnamed);
  EXPECT_EQ(store().stringForKey("openIn_acrobat"), "systemDefault");

  store().set("openIn_acrobat", std::string("bogus"));
  store().set("openInLocation_acrobat", std::string("org.example.Viewer.desktop"));
  // Rereads both keys: the unknown choice "bogus" falls back to the system default radio, while
  // the field still shows the stored application ID.
  row.loadSelection();
  EXPECT_TRUE(row.systemDefaultRadio.on);
  EXPECT_EQ(row.specificAppPathField.text(), "org.example.Viewer.desktop");

  // The field picks an application for PDF and stores its desktop ID.
  row.chooseOpenIn(row.specificInstallRadio);
  useAnswers({R"({"application": "org.gnome.Evince.desktop"})"});
  row.specificAppPathField.mouseDown();
  EXPECT_EQ(store().stringForKey("openInLocation_acrobat"), "org.gnome.Evince.desktop");
}

TEST_F(PreferencesTest, OpenInRowsShowOnlyTheLastHelpButton) {
  OpenInPreferencesViewController pane;
  // Builds rows for three targets directly, in place of the single row that viewDidLoad made in
  // the test above.
  pane.buildOpenInRows({OpenInApp::inDesign, OpenInApp::quarkXPress, OpenInApp::acrobat});
  ASSERT_EQ(pane.openInVCs.size(), 3u);
  EXPECT_TRUE(pane.openInVCs[0]->helpButton.hidden);
  // Zero height as well as hidden, so the button leaves no gap in the row.
  EXPECT_DOUBLE_EQ(pane.openInVCs[0]->helpButtonHeight, 0);
  EXPECT_TRUE(pane.openInVCs[1]->helpButton.hidden);
  EXPECT_FALSE(pane.openInVCs[2]->helpButton.hidden);
  // Each row keeps its settings under keys that end in its own lower-case target name, so rows do
  // not overwrite one another.
  EXPECT_EQ(pane.openInVCs[1]->openInSelectionKey(), "openIn_quarkxpress");
  EXPECT_EQ(pane.openInVCs[0]->suppressDialogsKey(), "suppressDialogs_indesign");
  // A target outside the edition's list has no document-version radio; with
  // nothing stored it selects the system default.
  pane.viewWillAppear();
  EXPECT_TRUE(pane.openInVCs[0]->documentVersionRadio.hidden);
  EXPECT_TRUE(pane.openInVCs[0]->systemDefaultRadio.on);
}

}  // namespace
