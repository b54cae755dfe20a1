/*
 * Drives the export sheet without any widgets: the tests build a single pane or a whole sheet,
 * change its controls, and check the control state, the stored settings and the options or record
 * that come out. Settings are the only link between one sheet and the next, so tests of remembered
 * values build a second sheet and read them back. Assigning a control's `on` or `selected` runs no
 * action, so a test calls the matching action itself where the result depends on it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/export/ExportSheet.h"
#include "app/ui/UILog.h"
#include "app/values/Settings.h"
#include "app/values/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "testing/ScopedEnvironment.h"

namespace {

using ardix::testing::ScopedEnvironmentVariable;
using ardix::testing::TemporaryDirectory;

// Points the home and config folders into a temporary folder before SetUp runs, so that stored
// settings and "~" paths resolve there.
class ExportSheetTest : public ::testing::Test {
 protected:
  ExportSheetTest()
      : home_("HOME", folder_.path().string().c_str()),
        config_("XDG_CONFIG_HOME", (folder_.path() / "config").string().c_str()) {}
  void SetUp() override {
    ardix::platform::MainQueue::reset();
    // The sheet is for the main thread only, so the test's thread has to take that role before a
    // pane is used.
    ardix::platform::MainQueue::setMainThread();
    ui::setLogPath((folder_.path() / "ui.log").string());
    // Gives unset keys their launch values, such as the resolution of 72 that a test below starts
    // from.
    Settings::registerLaunchDefaults();
  }

  // A sheet with the standard panes and a document of `pages` pages.
  std::shared_ptr<ExportViewController> sheet(uint32_t pages = 10) {
    // The empty pointer means there is no document window, so exportAction() would return false;
    // the tests call fillRecord() and conversionOptions() instead.
    auto made = ExportViewController::makeStandard({});
    // Must be set before viewDidLoad(), which already shows the remembered tab and with it sets
    // that pane's page count.
    made->pageCountSource = [pages]() -> std::optional<uint32_t> { return pages; };
    made->viewDidLoad();
    return made;
  }
  // The result is valid for selectTab() because the standard sheet keeps its tabs in label order.
  // An unknown title gives 0, the IDML tab, so titles must match the labels exactly.
  static size_t tabIndex(const std::string &title) {
    for (size_t index = 0; index < exportTabLabels.size(); ++index)
      if (exportTabLabels[index] == title) return index;
    return 0;
  }
  // A record with fixed values; the tests look at what fillRecord() then puts into it. The
  // dereference requires that from() knows the version pair.
  static ExportAndOpenStruct record() {
    return ExportAndOpenStruct("export", "/tmp/x.pdf", 7, *VersionEnum::from(7, 1.7));
  }

  // Declared before the two variables because members are built in declaration order and both take
  // their value from this folder's path. Destruction runs in reverse, so the folder outlives them.
  TemporaryDirectory folder_;
  ScopedEnvironmentVariable home_;
  ScopedEnvironmentVariable config_;
};

// The page range of a pane against a ten-page document.
TEST_F(ExportSheetTest, PageRangeIsClampedOnceAndSelectsTheRange) {
  // An empty `from` or `to` leaves that field alone. The order of the edits matters, since each
  // setter clamps against the other end as it stands at that moment; `fromFirst` picks the order.
  struct Case {
    const char *name;
    std::optional<int32_t> from, to;
    int32_t wantFrom, wantTo;
    bool fromFirst = false;
  };
  // The field edited last gives way. In "From above To", To becomes 5 and the later From 7 is
  // lowered to 5; in "To below From", From becomes 4 and the later To 2 is raised to 4.
  const std::vector<Case> cases = {
      {"To above the page count", std::nullopt, 25, 1, 10},
      {"From 0", 0, std::nullopt, 1, 10},
      {"From below 0", -4, std::nullopt, 1, 10},
      {"From above To", 7, 5, 5, 5},
      {"To below From", 4, 2, 4, 4, true},
  };
  for (const Case &test : cases) {
    auto pane = ExportItemViewController::makeStandardPane("PDF");
    pane->viewDidLoad();
    pane->setPageCount(10);
    // The first page count fills To without choosing the range.
    EXPECT_EQ(pane->rangeTo(), 10) << test.name;
    EXPECT_FALSE(pane->pagesRangeRadio->on) << test.name;
    EXPECT_TRUE(pane->pagesAllRadio->on) << test.name;
    if (test.from && test.fromFirst) pane->setRangeFrom(*test.from);
    if (test.to) pane->setRangeTo(*test.to);
    if (test.from && !test.fromFirst) pane->setRangeFrom(*test.from);
    EXPECT_EQ(pane->rangeFrom(), test.wantFrom) << test.name;
    EXPECT_EQ(pane->rangeTo(), test.wantTo) << test.name;
    // The typed value counts, not the clamped one: a From of 0 ends at 1, where it began, and
    // still chooses the range.
    EXPECT_TRUE(pane->pagesRangeRadio->on) << test.name;
    EXPECT_FALSE(pane->pagesAllRadio->on) << test.name;
  }
}

// With no pages the upper bound is max(1, 0) = 1, so From 3 comes down to 1 and To -1 comes up to
// 1. The -1 matters because it is also the mark of a To that is not yet set.
TEST_F(ExportSheetTest, AnEmptyDocumentGivesTheRangeOneToOne) {
  auto pane = ExportItemViewController::makeStandardPane("PNG");
  pane->viewDidLoad();
  pane->setPageCount(0);
  EXPECT_EQ(pane->rangeTo(), 1);
  pane->setRangeFrom(3);
  pane->setRangeTo(-1);
  EXPECT_EQ(pane->rangeFrom(), 1);
  EXPECT_EQ(pane->rangeTo(), 1);
}

TEST_F(ExportSheetTest, SeparateFilesAndNoSubfolderExcludeEachOther) {
  auto pane = ExportItemViewController::makeStandardPane("PDF");
  pane->viewDidLoad();
  pane->seperateFilesCheckbox->on = true;
  pane->updateSeparateAndSubfolder(&*pane->seperateFilesCheckbox);
  // Both boxes are on for a moment here; the one passed as sender stays and the other is cleared.
  pane->suppressSubfolderCheckbox->on = true;
  pane->updateSeparateAndSubfolder(&*pane->suppressSubfolderCheckbox);
  EXPECT_FALSE(pane->seperateFilesCheckbox->on);
  pane->seperateFilesCheckbox->on = true;
  pane->updateSeparateAndSubfolder(&*pane->seperateFilesCheckbox);
  EXPECT_FALSE(pane->suppressSubfolderCheckbox->on);
  // Switching one off leaves the other.
  pane->seperateFilesCheckbox->on = false;
  pane->updateSeparateAndSubfolder(&*pane->seperateFilesCheckbox);
  EXPECT_FALSE(pane->suppressSubfolderCheckbox->on);
  EXPECT_FALSE(pane->seperateFilesCheckbox->on);
}

TEST_F(ExportSheetTest, LoResRadiosDriveTheRelinkBox) {
  // Written before viewDidLoad(), which takes the relink state of an IDML pane from this setting.
  UserDefaults::standard().set("loResPreviewRelink", true);
  auto pane = ExportItemViewController::makeStandardPane("IDML");
  pane->viewDidLoad();
  EXPECT_TRUE(pane->linkToLoResCheckbox->on);
  EXPECT_EQ(pane->selectedLoResExtractMode(), Settings::loResExtractMode());
  pane->setLoResOption(&*pane->loResNoneRadio);
  // Choosing no low-resolution images both clears and disables the relink box. Choosing all of
  // them later enables it again but does not bring the tick back.
  EXPECT_FALSE(pane->linkToLoResCheckbox->on);
  EXPECT_FALSE(pane->linkToLoResCheckbox->enabled);
  EXPECT_EQ(pane->selectedLoResExtractMode(), 0);
  pane->setLoResOption(&*pane->loResAllRadio);
  EXPECT_TRUE(pane->linkToLoResCheckbox->enabled);
  EXPECT_FALSE(pane->linkToLoResCheckbox->on);
  EXPECT_EQ(pane->selectedLoResExtractMode(), 2);

  // Another kind never takes the relink state from the setting.
  ExportItemViewController other("PDF");
  // Added by hand because the standard layout gives this box to IDML alone.
  other.linkToLoResCheckbox = prefs::Toggle{};
  other.viewDidLoad();
  EXPECT_FALSE(other.linkToLoResCheckbox->on);
}

TEST_F(ExportSheetTest, BoxesAreRememberedPerKindAndTheLastTabReopens) {
  {
    // The inner scope ends the first sheet before the second is made, so nothing but the settings
    // can carry the values over.
    auto first = sheet();
    first->selectTab(tabIndex("PNG"));
    // These assignments store nothing by themselves. The values reach the settings when the pane
    // goes away, so a cancelled export still remembers them.
    first->selectedTabVC->transparentBackgroundCheckbox->on = true;
    first->selectedTabVC->pageOrSpreadsPopUp->selected = 1;
    first->cancelExport();
  }
  UserDefaults &defaults = UserDefaults::standard();
  // The pane title is part of the key, which is why the TIFF box further down is still off. The
  // pop-up is stored as its item index, and the item at index 1 is the one for spreads.
  EXPECT_EQ(defaults.integerForKey("export_PNG_transparent_bg"), 1);
  EXPECT_EQ(defaults.integerForKey("export_PNG_popup"), 1);
  EXPECT_EQ(defaults.integerForKey("exportTabSelectedIndex"),
            static_cast<int64_t>(tabIndex("PNG")));

  auto again = sheet();
  ASSERT_NE(again->selectedTabVC, nullptr);
  EXPECT_EQ(again->selectedTabVC->title, "PNG");
  EXPECT_TRUE(again->selectedTabVC->transparentBackgroundCheckbox->on);
  EXPECT_TRUE(again->selectedTabVC->exportsSpreads());
  again->selectTab(tabIndex("TIFF"));
  EXPECT_FALSE(again->selectedTabVC->transparentBackgroundCheckbox->on);
  EXPECT_EQ(again->selectedTabVC->rangeTo(), 10);
}

TEST_F(ExportSheetTest, TabsOutsideTheListAreDropped) {
  ExportViewController made;
  made.pageCountSource = []() -> std::optional<uint32_t> { return 3; };
  for (const char *title : {"Old", "PDF", "EPS", "EPS2", "PNG"})
    made.tabs.push_back(ExportItemViewController::makeStandardPane(title));
  // Labels must match in full, so "EPS2" goes as well as "EPS". The kept tabs close up in their
  // old order: PDF moves from index 1 to 0 and PNG from 4 to 1.
  made.viewDidLoad();
  ASSERT_EQ(made.tabs.size(), 2u);
  EXPECT_EQ(made.tabs[0]->title, "PDF");
  EXPECT_EQ(made.tabs[1]->title, "PNG");
}

TEST_F(ExportSheetTest, ConversionTypesOfTitlesAndStoriesFormats) {
  EXPECT_EQ(conversionTypeForPaneTitle("IDML"), ConversionTypeIDML);
  EXPECT_EQ(conversionTypeForPaneTitle("JSON"), ConversionTypeJSON);
  EXPECT_EQ(conversionTypeForPaneTitle("Stories"), ConversionTypeRTF);
  // Titles are compared with their case, so "pdf" is no kind.
  EXPECT_EQ(conversionTypeForPaneTitle("pdf"), std::nullopt);
  EXPECT_EQ(conversionTypeForPaneTitle(""), std::nullopt);
  EXPECT_EQ(storiesConversionType("HTML"), ConversionTypeHTML);
  EXPECT_EQ(storiesConversionType("UTF16"), ConversionTypeTextUTF16);
  EXPECT_EQ(storiesConversionType("ODT"), ConversionTypeRTF);

  auto made = sheet();
  made->selectTab(tabIndex("Stories"));
  // A reference into the pane, so items added or selected through it are what fillRecord() sees.
  auto &formats = *made->selectedTabVC->pageOrSpreadsPopUp;
  ASSERT_TRUE(formats.selectItemWithIdentifier("HTML"));
  ExportAndOpenStruct html = record();
  ASSERT_TRUE(made->fillRecord(html));
  EXPECT_EQ(html.conversionType, ConversionTypeHTML);
  // An unknown identifier still exports, as RTF, while an item with no identifier at all makes
  // fillRecord() fail.
  formats.add("OpenDocument", "ODT");
  formats.selectItemWithIdentifier("ODT");
  ExportAndOpenStruct unknown = record();
  ASSERT_TRUE(made->fillRecord(unknown));
  EXPECT_EQ(unknown.conversionType, ConversionTypeRTF);
  // An item without an identifier exports nothing.
  formats.add("Nothing");
  formats.selected = formats.items.size() - 1;
  ExportAndOpenStruct none = record();
  EXPECT_FALSE(made->fillRecord(none));
}

TEST_F(ExportSheetTest, OptionsFollowThePaneControls) {
  auto made = sheet(8);
  // All pages: no range keys; a pane without a box writes false.
  made->selectTab(tabIndex("PDF"));
  auto options = made->conversionOptions();
  ASSERT_TRUE(options);
  EXPECT_FALSE(options->contains("rangeFrom"));
  EXPECT_FALSE(options->contains("rangeTo"));
  EXPECT_EQ(options->integer("transparentBackground"), 0);
  EXPECT_EQ(options->integer("exportSpreads"), 0);
  EXPECT_FALSE(options->contains("loResPreviewExtractMode"));

  // The edits switch the range radio on, and that is what brings the range keys into the options.
  // With eight pages, From 2 and then To 4 both pass unclamped.
  made->selectedTabVC->setRangeFrom(2);
  made->selectedTabVC->setRangeTo(4);
  options = made->conversionOptions();
  EXPECT_EQ(options->integer("rangeFrom"), 2);
  EXPECT_EQ(options->integer("rangeTo"), 4);

  // IDML with no low-resolution radio on takes the mode from the settings.
  UserDefaults::standard().set("loResPreviewExtractMode", int64_t{2});
  made->selectTab(tabIndex("IDML"));
  auto *idml = made->selectedTabVC;
  // With all three radios off the pane has no mode of its own to give, so the options fall back to
  // the stored 2.
  idml->loResNoneRadio->on = idml->loResMissingRadio->on = idml->loResAllRadio->on = false;
  idml->linkToLoResCheckbox->on = true;
  options = made->conversionOptions();
  EXPECT_EQ(options->integer("loResPreviewExtractMode"), 2);
  EXPECT_EQ(options->integer("loResPreviewRelink"), 1);
  // Without the box the relink value comes from the setting, so the result goes from 1 to 0.
  idml->linkToLoResCheckbox.reset();
  UserDefaults::standard().set("loResPreviewRelink", false);
  EXPECT_EQ(made->conversionOptions()->integer("loResPreviewRelink"), 0);
  EXPECT_FALSE(made->conversionOptions()->contains("exportImageResolution"));
}

TEST_F(ExportSheetTest, ImageKindsCarryTheStoredResolution) {
  for (const char *title : {"IDML", "PDF", "Stories", "JSON"}) {
    EXPECT_FALSE(ExportItemViewController::makeStandardPane(title)->resolutionField) << title;
  }
  // The registered 72 at first; a typed value is kept within 1 to 2400 and
  // goes into the options of its kind.
  auto made = sheet();
  made->selectTab(tabIndex("PNG"));
  ExportItemViewController *png = made->selectedTabVC;
  ASSERT_TRUE(png->resolutionField);
  EXPECT_EQ(made->conversionOptions()->integer("exportImageResolution"), 72);
  png->setResolution(300);
  EXPECT_EQ(made->conversionOptions()->integer("exportImageResolution"), 300);
  // Out-of-range input is moved to the nearer bound rather than refused: 100000 becomes 2400 and 0
  // becomes 1.
  png->setResolution(100000);
  EXPECT_EQ(*png->resolutionField, 2400);
  png->setResolution(0);
  EXPECT_EQ(*png->resolutionField, 1);
  png->setResolution(150);
  // Shared by the image kinds through the setting, read when a sheet loads.
  made->selectTab(tabIndex("TIFF"));
  EXPECT_EQ(UserDefaults::standard().integerForKey("exportImageResolution"), 150);
  EXPECT_EQ(made->selectedTabVC->resolutionField, 150);
  auto again = sheet();
  for (const char *title : {"TIFF", "PNG", "JPEG", "GIF"}) {
    again->selectTab(tabIndex(title));
    EXPECT_EQ(again->conversionOptions()->integer("exportImageResolution"), 150) << title;
  }
  // A stored value outside the bounds is brought back within them.
  UserDefaults::standard().set("exportImageResolution", int64_t{9000});
  // A pane that has not been through viewDidLoad() has not read the setting, so it shows 72
  // despite the stored 9000. The loaded sheet below reads it and cuts it to 2400.
  EXPECT_EQ(*ExportItemViewController::makeStandardPane("GIF")->resolutionField, 72);
  auto bounded = sheet();
  bounded->selectTab(tabIndex("GIF"));
  EXPECT_EQ(bounded->conversionOptions()->integer("exportImageResolution"), 2400);
}

TEST_F(ExportSheetTest, RecordTakesThePostExportChoices) {
  auto made = sheet();
  made->selectTab(tabIndex("PDF"));
  OnExportSettingsViewController &post = made->postExport;
  // Open off: no selection, whatever the radios show.
  post.chooseOpenInOption(true);
  post.setShowInFinder(true);
  ExportAndOpenStruct off = record();
  ASSERT_TRUE(made->fillRecord(off));
  EXPECT_FALSE(off.openInSelection);
  EXPECT_TRUE(off.showInFinder);
  EXPECT_EQ(off.conversionType, ConversionTypePDF);
  EXPECT_TRUE(off.userInteractive);

  post.setOpenIn(true);
  // The key ends in the lower-case extension of the kind. The "~" expands to HOME, which the
  // fixture points at the temporary folder, hence the expected path.
  UserDefaults::standard().set("post_export_open_in_path_pdf", std::string("~/x"));
  ExportAndOpenStruct byPath = record();
  ASSERT_TRUE(made->fillRecord(byPath));
  EXPECT_EQ(byPath.openInSelection, OpenInSelection::specificInstall);
  EXPECT_EQ(byPath.openInAppURL, (folder_.path() / "x").string());

  post.chooseOpenInOption(false);
  ExportAndOpenStruct byDefault = record();
  ASSERT_TRUE(made->fillRecord(byDefault));
  EXPECT_EQ(byDefault.openInSelection, OpenInSelection::systemDefault);
}

TEST_F(ExportSheetTest, PostExportPaneRebindsPerKind) {
  auto made = sheet();
  made->selectTab(tabIndex("PDF"));
  // One object serves all the tabs and is rebound when the tab changes, so this reference stays
  // good throughout.
  OnExportSettingsViewController &post = made->postExport;
  // A fresh kind: open off, the default-application radio on, all disabled.
  EXPECT_FALSE(post.openInButton.on);
  EXPECT_TRUE(post.openInDefaultButton.on);
  EXPECT_FALSE(post.openInPathButton.on);
  EXPECT_FALSE(post.openInDefaultButton.enabled);
  EXPECT_FALSE(post.openInPathButton.enabled);
  EXPECT_FALSE(post.openInPathTextField.isEnabled());

  post.setOpenIn(true);
  EXPECT_TRUE(post.openInDefaultButton.enabled);
  EXPECT_TRUE(post.openInPathButton.enabled);
  // The change is written through at once, under the PDF key only. PNG therefore shows opening as
  // off, and returning to PDF finds it on again.
  EXPECT_TRUE(UserDefaults::standard().boolForKey("post_export_open_in_pdf"));

  made->selectTab(tabIndex("PNG"));
  EXPECT_FALSE(post.openInButton.on);
  EXPECT_EQ(post.key("post_export_open_in_"), "post_export_open_in_png");
  made->selectTab(tabIndex("PDF"));
  EXPECT_TRUE(post.openInButton.on);

  // "Stories" binds the RTF keys whatever format it shows.
  made->selectTab(tabIndex("Stories"));
  made->selectedTabVC->pageOrSpreadsPopUp->selectItemWithIdentifier("HTML");
  // Called by hand because selecting a pop-up item directly does not update the sheet. The keys
  // stay those of RTF although a record filled now would get the HTML type.
  made->updateForSelectedTab();
  EXPECT_EQ(post.key("post_export_close_document_"), "post_export_close_document_rtf");
  EXPECT_EQ(post.openInPathTextField.prefString, "post_export_open_in_path_rtf");
}

}  // namespace
