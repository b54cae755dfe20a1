#pragma once

// The export sheet of a document window: one pane per export kind in a tab
// view, and below it the pane of what happens after the export. The panes
// are plain state (controls that may be absent, as their layout made them)
// with the logic of the sheet; the GTK widgets only mirror them, so the
// sheet can be driven without a display.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/export/ExportAndOpenStruct.h"
#include "app/preferences/PathSelectionField.h"
#include "app/preferences/PreferencesForm.h"
#include "bridge/conversion/DSConversionOptions.h"
#include "bridge/conversion/outputs/ConversionType.h"

class DocumentViewController;
class ExportViewController;

// The labels of the tabs the sheet keeps, in order.
inline const std::array<std::string, 8> exportTabLabels = {"IDML", "PDF",  "Stories", "TIFF",
                                                           "PNG",  "JPEG", "GIF",     "JSON"};

// The conversion type of a pane title ("Stories" gives RTF, standing for the
// text kinds); none for any other title.
std::optional<ConversionType> conversionTypeForPaneTitle(const std::string &title);
// The text format of an item identifier of the "Stories" pane's pop-up;
// RTF for an identifier it does not know.
ConversionType storiesConversionType(const std::string &identifier);

// The pane of one export kind. Every control may be absent.
class ExportItemViewController {
 public:
  explicit ExportItemViewController(std::string title) : title(std::move(title)) {}

  std::string title;       // the kind: "IDML", "PDF", ..., "Stories"; "" none
  std::string identifier;  // the tab index in decimal, as the layout gives it

  std::optional<prefs::Toggle> pagesAllRadio;
  std::optional<prefs::Toggle> pagesRangeRadio;  // present: so are both range fields
  std::optional<prefs::Toggle> seperateFilesCheckbox;
  std::optional<prefs::Toggle> suppressSubfolderCheckbox;
  std::optional<prefs::Toggle> transparentBackgroundCheckbox;
  // Tag 1: spreads. On the "Stories" pane the text format, by identifier.
  std::optional<prefs::PopUp> pageOrSpreadsPopUp;
  std::vector<int> popUpTags;  // the tag of each pop-up item; absent: 0
  std::optional<prefs::Toggle> loResNoneRadio;
  std::optional<prefs::Toggle> loResMissingRadio;
  std::optional<prefs::Toggle> loResAllRadio;
  std::optional<prefs::Toggle> linkToLoResCheckbox;
  // The image kinds' resolution in dots per inch ("exportImageResolution").
  std::optional<int64_t> resolutionField;

  // The layouts of the sheet's kinds: every pane but "Stories" has the
  // page radios, the pages-or-spreads pop-up and the two exclusive boxes;
  // TIFF, PNG and GIF add the transparent box, the four image kinds the
  // resolution, IDML the low-resolution options; "Stories" has only its
  // format pop-up.
  static std::shared_ptr<ExportItemViewController> makeStandardPane(const std::string &title);

  std::optional<int32_t> pageCount() const { return pageCount_; }
  int32_t rangeFrom() const { return rangeFrom_; }
  int32_t rangeTo() const { return rangeTo_; }
  // The sheet sets the page count each time the pane is shown; a new count
  // fills the To field.
  void setPageCount(std::optional<int32_t> count);
  // The range fields' edits. A value is clamped once into
  // [1, max(1, page count)] and so that From never passes To; any change of
  // the value typed switches the range radio on (except the first To that a
  // page count brings).
  void setRangeFrom(int32_t value);
  void setRangeTo(int32_t value);

  // Set-up after the layout: all pages, the stored boxes and pop-up, the
  // low-resolution options.
  void viewDidLoad();
  // Makes this pane the sheet's selected pane and updates the sheet.
  void viewDidAppear(ExportViewController *sheet);
  // Stores the boxes and the pop-up for this kind.
  void viewWillDisappear();

  // Actions of the controls.
  void setLoResOption(prefs::Toggle *chosen);
  // A typed resolution, kept within the bounds of the setting.
  void setResolution(int64_t dotsPerInch);
  void updateSeparateAndSubfolder(const prefs::Toggle *sender);

  std::optional<int64_t> selectedLoResExtractMode() const;
  void loadLoResOptions();
  void updateLinkToLoRes();

  // The settings keys of the boxes and the pop-up; none without a title.
  std::optional<std::string> separateFilesKey() const;
  std::optional<std::string> suppressSubfoldersKey() const;
  std::optional<std::string> transparentBackgroundKey() const;
  std::optional<std::string> popUpKey() const;

  // Whether the selected pop-up item has tag 1.
  bool exportsSpreads() const;

  prefs::Refresh refresh;  // the widgets show the state again

 private:
  std::optional<int32_t> pageCount_;
  int32_t rangeFrom_ = 1;
  int32_t rangeTo_ = -1;  // -1: not yet set by a page count
};

// What happens after the export, bound to settings of the current kind.
class OnExportSettingsViewController {
 public:
  prefs::Toggle openInButton;
  prefs::Toggle openInDefaultButton;
  prefs::Toggle openInPathButton;
  prefs::PathSelectionField openInPathTextField;
  prefs::Toggle suppressDialogsButton;
  prefs::Toggle showInFinderButton;
  prefs::Toggle closeDocumentButton;
  std::optional<ConversionType> conversionType;

  // Binds the controls to the keys of conversionType; nothing without a
  // type or an extension.
  void bindControls();
  // The settings key of a control ("post_export_open_in_" ... + extension);
  // none while unbound.
  std::optional<std::string> key(const std::string &prefix) const;

  // The user's changes, written through to the bound keys.
  void setOpenIn(bool on);
  void chooseOpenInOption(bool absolute);  // true: the application by path
  void setSuppressDialogs(bool on);
  void setShowInFinder(bool on);
  void setCloseDocument(bool on);

  prefs::Refresh refresh;

 private:
  void readBoundValues();
  std::optional<std::string> extension_;
};

class ExportViewController {
 public:
  ExportViewController();

  std::weak_ptr<DocumentViewController> documentVC;
  // The tabs, as the layout made them, before viewDidLoad drops any.
  std::vector<std::shared_ptr<ExportItemViewController>> tabs;
  ExportItemViewController *selectedTabVC = nullptr;
  OnExportSettingsViewController *onExportSettingsVC = nullptr;
  OnExportSettingsViewController postExport;
  size_t selectedTabIndex = 0;

  // A sheet with the standard panes, in the order of the tab labels.
  static std::shared_ptr<ExportViewController> makeStandard(
      std::weak_ptr<DocumentViewController> documentVC);

  // The tab view's set-up: drops the tabs whose label is not kept, selects
  // the remembered tab and shows it.
  void viewDidLoad();
  // The user picks a tab: the old pane disappears, the new one appears.
  void selectTab(size_t index);
  void updateForSelectedTab();
  std::optional<ConversionType> selectedConversionType() const;

  // The options of the selected pane; none without a pane of a known kind.
  std::optional<DSConversionOptions> conversionOptions() const;
  // Fills a record from the controls; false when the "Stories" pane has no
  // format, when nothing should be exported.
  bool fillRecord(ExportAndOpenStruct &record) const;
  // The export button: closes the sheet and hands the record to the window.
  // False (the sheet stays) without a window, a pane or a kind.
  bool exportAction();
  void cancelExport();

  // Closes the sheet; set by whoever shows it.
  std::function<void()> dismiss;
  // The page count of the window's document; none when it cannot be read.
  std::function<std::optional<uint32_t>()> pageCountSource;
};

// A path with a leading "~" expanded to the home folder, made absolute; a
// desktop ID (no "/") as it stands.
std::string expandedApplicationPath(const std::string &path);
