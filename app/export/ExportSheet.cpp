/*
 * Holds the state and logic of the export sheet: a pane for each kind of output, the settings for
 * what follows the export, and the gathering of both into an export record. Changing the tab saves
 * the old pane to the user defaults, then gives the new one its page count and binds the
 * post-export settings to its type. Exporting saves the pane, dismisses the sheet, fills a record
 * and passes it on to the save panel. Loading comes first, since it selects the pane that the
 * other steps work on.
 */
#include "app/export/ExportSheet.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/shell/FileValidator.h"
#include "app/start/Onboarding.h"
#include "app/ui/UILog.h"
#include "app/values/ConversionTypeNames.h"
#include "app/values/Settings.h"
#include "app/values/UserDefaults.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"

namespace {

constexpr const char *kTabIndexKey = "exportTabSelectedIndex";

// A decimal integer with an optional sign and nothing else.
std::optional<int64_t> parseDecimal(const std::string &text) {
  size_t index = 0;
  if (index < text.size() && (text[index] == '+' || text[index] == '-')) ++index;
  // An empty text or a lone sign is no number. At most 18 digits are taken, which fit in 64 bits,
  // so strtoll cannot overflow.
  if (index == text.size() || text.size() - index > 18) return std::nullopt;
  for (size_t at = index; at < text.size(); ++at) {
    // The cast is needed because isdigit is undefined for negative char values.
    if (!std::isdigit(static_cast<unsigned char>(text[at]))) return std::nullopt;
  }
  return std::strtoll(text.c_str(), nullptr, 10);
}

int64_t stateNumber(const prefs::Toggle &toggle) { return toggle.on ? 1 : 0; }

}  // namespace

std::optional<ConversionType> conversionTypeForPaneTitle(const std::string &title) {
  for (const DSWriterDescriptor &writer : DSWriterDescriptors()) {
    // Writers without a pane of their own have a null title, which must not be compared with a
    // string.
    if (writer.paneTitle != nullptr && title == writer.paneTitle) return writer.type;
  }
  return std::nullopt;
}

// Maps an identifier of the Stories pop-up, such as "UTF8", to the writer that declares it. The
// fallback dereferences its lookup, so a descriptor with the pane title "Stories" has to exist.
ConversionType storiesConversionType(const std::string &identifier) {
  for (const DSWriterDescriptor &writer : DSWriterDescriptors()) {
    if (writer.storiesIdentifier != nullptr && identifier == writer.storiesIdentifier)
      return writer.type;
  }
  // Any other identifier is the pane's own format.
  return *conversionTypeForPaneTitle("Stories");
}

// Makes a typed application path absolute and resolves "." and ".." by text alone: "/opt/a/../b"
// becomes "/opt/b". Text without a slash after the tilde expansion is returned as it is.
std::string expandedApplicationPath(const std::string &path) {
  const std::string expanded = FileValidator::expandTilde(path);
  // A desktop ID names an application by itself.
  if (expanded.find('/') == std::string::npos) return expanded;
  return std::filesystem::path(FileValidator::absolutePath(expanded)).lexically_normal().string();
}

// ---------------------------------------------------------------------------
// The pane of one kind.

std::shared_ptr<ExportItemViewController> ExportItemViewController::makeStandardPane(
    const std::string &title) {
  // The title alone decides which controls a pane has. Those not set here stay empty optionals,
  // and the other methods test for them before use, so a new kind needs no changes there unless it
  // brings a new control.
  auto pane = std::make_shared<ExportItemViewController>(title);
  if (title == "Stories") {
    prefs::PopUp formats;
    formats.add("Plain Text (ASCII)", "TXT");
    formats.add("Unicode UTF-8", "UTF8");
    formats.add("Unicode UTF-16", "UTF16");
    formats.add("Rich Text Format", "RTF");
    formats.add("Microsoft Word", "MSWORD");
    formats.add("HTML", "HTML");
    pane->pageOrSpreadsPopUp = formats;
    // Tag 0 for all six formats keeps exportsSpreads false whichever one is selected.
    pane->popUpTags = {0, 0, 0, 0, 0, 0};
    return pane;
  }
  pane->pagesAllRadio = prefs::Toggle{"pagesAll"};
  pane->pagesRangeRadio = prefs::Toggle{"pagesRange"};
  prefs::PopUp pagesOrSpreads;
  pagesOrSpreads.add("Pages");
  pagesOrSpreads.add("Spreads");
  pane->pageOrSpreadsPopUp = pagesOrSpreads;
  // The tags run parallel to the pop-up's items: "Spreads" at index 1 carries the 1 that
  // exportsSpreads looks for. Adding or moving an item means changing both lists.
  pane->popUpTags = {0, 1};
  pane->seperateFilesCheckbox = prefs::Toggle{"separateFiles"};
  pane->suppressSubfolderCheckbox = prefs::Toggle{"suppressSubfolder"};
  if (title == "TIFF" || title == "PNG" || title == "GIF") {
    pane->transparentBackgroundCheckbox = prefs::Toggle{"transparentBackground"};
  }
  if (title == "TIFF" || title == "PNG" || title == "JPEG" || title == "GIF") {
    // The 72 is a placeholder that viewDidLoad replaces with the user's setting. That the field
    // has a value at all is what marks the pane as having a resolution.
    pane->resolutionField = 72;
  }
  if (title == "IDML") {
    pane->loResNoneRadio = prefs::Toggle{"loResNone"};
    pane->loResMissingRadio = prefs::Toggle{"loResMissing"};
    pane->loResAllRadio = prefs::Toggle{"loResAll"};
    pane->linkToLoResCheckbox = prefs::Toggle{"linkToLoRes"};
  }
  return pane;
}

// The title is part of the key, so the kinds remember their choices separately, for instance under
// "export_PNG_seperate_files". The spelling belongs to the stored key; changing it would lose the
// saved choices.
std::optional<std::string> ExportItemViewController::separateFilesKey() const {
  if (title.empty()) return std::nullopt;
  return "export_" + title + "_seperate_files";
}
std::optional<std::string> ExportItemViewController::suppressSubfoldersKey() const {
  if (title.empty()) return std::nullopt;
  return "export_" + title + "_suppress_subfolders";
}
std::optional<std::string> ExportItemViewController::transparentBackgroundKey() const {
  if (title.empty()) return std::nullopt;
  return "export_" + title + "_transparent_bg";
}
std::optional<std::string> ExportItemViewController::popUpKey() const {
  if (title.empty()) return std::nullopt;
  return "export_" + title + "_popup";
}

void ExportItemViewController::setPageCount(std::optional<int32_t> count) {
  // An unchanged count returns early, so coming back to a tab keeps the range entered there. A new
  // count moves the end of the range to the last page.
  if (count == pageCount_) return;
  pageCount_ = count;
  if (count) setRangeTo(*count);
}

// The range is corrected in the setter itself rather than on a later turn
// of the main loop: the fields show the stored values through refresh, so
// there is no edit of the field's own to let finish first, and the field
// never shows an out-of-range value for a moment.
void ExportItemViewController::setRangeFrom(int32_t value) {
  const int32_t old = rangeFrom_;
  int32_t corrected = std::max<int32_t>(value, 1);
  // With 10 pages and an end of 8, an entered start of 12 is cut to 10 here and to 8 by the next
  // line; 0 was already raised to 1. The inner max keeps the bound at 1 for a document without
  // pages.
  if (pageCount_) corrected = std::min(corrected, std::max<int32_t>(*pageCount_, 1));
  if (rangeTo_ >= 1 && corrected > rangeTo_) corrected = rangeTo_;
  rangeFrom_ = corrected;
  // The entered value is compared, not the corrected one. With a start of 1, typing 0 stores 1
  // again but still counts as choosing a range.
  if (value != old && pagesRangeRadio) {
    pagesRangeRadio->on = true;
    if (pagesAllRadio) pagesAllRadio->on = false;
  }
  // Called even when the stored number did not change, so that a rejected entry in the field is
  // replaced by the stored one.
  if (refresh) refresh();
}

void ExportItemViewController::setRangeTo(int32_t value) {
  const int32_t old = rangeTo_;
  // Clamped once: the bounds never send the value back and forth, even for
  // an empty document.
  int32_t corrected = std::max(value, rangeFrom_);
  // With a start of 3 and 10 pages, an end of 2 becomes 3 and an end of 15 becomes 10.
  if (pageCount_) corrected = std::min(corrected, std::max<int32_t>(*pageCount_, 1));
  corrected = std::max<int32_t>(corrected, 1);
  rangeTo_ = corrected;
  // The page count wins over the start: with a start of 8 and a new count of 5, the end becomes 5
  // and the start follows it down to 5.
  if (rangeFrom_ > rangeTo_) rangeFrom_ = rangeTo_;
  // An old end of -1 leaves the radios alone, so the first page count to replace it does not
  // switch the pane from all pages to a range.
  if (value != old && old != -1 && pagesRangeRadio) {
    pagesRangeRadio->on = true;
    if (pagesAllRadio) pagesAllRadio->on = false;
  }
  if (refresh) refresh();
}

void ExportItemViewController::viewDidLoad() {
  UserDefaults &defaults = UserDefaults::standard();
  if (pagesAllRadio) {
    // The page range is not remembered: loading a pane goes back to all pages, unlike the boxes
    // and the pop-up below.
    pagesAllRadio->on = true;
    if (pagesRangeRadio) pagesRangeRadio->on = false;
  }
  if (seperateFilesCheckbox && separateFilesKey())
    seperateFilesCheckbox->on = defaults.boolForKey(*separateFilesKey());
  if (suppressSubfolderCheckbox && suppressSubfoldersKey())
    suppressSubfolderCheckbox->on = defaults.boolForKey(*suppressSubfoldersKey());
  if (transparentBackgroundCheckbox && transparentBackgroundKey())
    transparentBackgroundCheckbox->on = defaults.boolForKey(*transparentBackgroundKey());
  if (pageOrSpreadsPopUp && !pageOrSpreadsPopUp->items.empty()) {
    const int64_t index = popUpKey() ? defaults.integerForKey(*popUpKey()) : 0;
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. An index past the items selects the first.
    if (index >= 0 && static_cast<uint64_t>(index) < pageOrSpreadsPopUp->items.size()) {
      pageOrSpreadsPopUp->selected = static_cast<size_t>(index);
    } else {
      pageOrSpreadsPopUp->selected = 0;
    }
  }
  if (linkToLoResCheckbox) {
    std::string lower = title;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "idml") linkToLoResCheckbox->on = defaults.boolForKey("loResPreviewRelink");
  }
  if (resolutionField) resolutionField = Settings::exportImageResolution();
  // The order matters: the radios are set from the stored mode, then updateLinkToLoRes reads them.
  // Both follow the reading of the link box, so a stored link is cleared again when the mode is
  // "none".
  loadLoResOptions();
  updateLinkToLoRes();
}

void ExportItemViewController::setResolution(int64_t dotsPerInch) {
  // A pane without a resolution stays without one; setting a value here would make
  // conversionOptions pass it on.
  if (!resolutionField) return;
  resolutionField =
      std::clamp(dotsPerInch, Settings::kMinimumImageResolution, Settings::kMaximumImageResolution);
  if (refresh) refresh();
}

void ExportItemViewController::viewDidAppear(ExportViewController *sheet) {
  // The image kinds share their resolution: another pane may have changed it.
  if (resolutionField) resolutionField = Settings::exportImageResolution();
  if (sheet == nullptr) return;
  // The selection must be set before the update, which works on selectedTabVC.
  sheet->selectedTabVC = this;
  sheet->updateForSelectedTab();
}

// Stores the pane's boxes, resolution and pop-up choice. It runs on a change of tab, on export and
// on cancel, so choices survive a cancelled sheet. The page range and the low-resolution controls
// are not written here.
void ExportItemViewController::viewWillDisappear() {
  UserDefaults &defaults = UserDefaults::standard();
  if (seperateFilesCheckbox && separateFilesKey())
    defaults.set(*separateFilesKey(), stateNumber(*seperateFilesCheckbox));
  if (suppressSubfolderCheckbox && suppressSubfoldersKey())
    defaults.set(*suppressSubfoldersKey(), stateNumber(*suppressSubfolderCheckbox));
  if (transparentBackgroundCheckbox && transparentBackgroundKey())
    defaults.set(*transparentBackgroundKey(), stateNumber(*transparentBackgroundCheckbox));
  // One key serves all image kinds, so a resolution set for PNG also shows up in the TIFF pane.
  if (resolutionField) defaults.set("exportImageResolution", *resolutionField);
  if (pageOrSpreadsPopUp && pageOrSpreadsPopUp->selected && popUpKey())
    defaults.set(*popUpKey(), static_cast<int64_t>(*pageOrSpreadsPopUp->selected));
}

void ExportItemViewController::setLoResOption(prefs::Toggle *chosen) {
  prefs::selectRadio({loResNoneRadio ? &*loResNoneRadio : nullptr,
                      loResMissingRadio ? &*loResMissingRadio : nullptr,
                      loResAllRadio ? &*loResAllRadio : nullptr},
                     chosen);
  // Must follow the radio change, because the link box is derived from the radios.
  updateLinkToLoRes();
  if (refresh) refresh();
}

// Separate files and a suppressed subfolder exclude each other: turning one on clears the other,
// and turning one off changes nothing else. The sender is recognised by its address, so it must be
// this pane's own toggle and not a copy.
void ExportItemViewController::updateSeparateAndSubfolder(const prefs::Toggle *sender) {
  if (sender == nullptr) return;
  if (suppressSubfolderCheckbox && sender == &*suppressSubfolderCheckbox && sender->on &&
      seperateFilesCheckbox) {
    seperateFilesCheckbox->on = false;
  } else if (seperateFilesCheckbox && sender == &*seperateFilesCheckbox && sender->on &&
             suppressSubfolderCheckbox) {
    suppressSubfolderCheckbox->on = false;
  }
  if (refresh) refresh();
}

// The numbers match the stored mode that loadLoResOptions reads. None means that no radio is on,
// and conversionOptions then uses the stored setting.
std::optional<int64_t> ExportItemViewController::selectedLoResExtractMode() const {
  if (loResNoneRadio && loResNoneRadio->on) return 0;
  if (loResMissingRadio && loResMissingRadio->on) return 1;
  if (loResAllRadio && loResAllRadio->on) return 2;
  return std::nullopt;
}

void ExportItemViewController::loadLoResOptions() {
  const int64_t mode = Settings::loResExtractMode();
  if (linkToLoResCheckbox) linkToLoResCheckbox->enabled = mode > 0;
  // A mode outside 0 to 2 chooses no radio. Nothing is switched off here, so the method counts on
  // the radios being off beforehand.
  prefs::Toggle *chosen = nullptr;
  if (mode == 2 && loResAllRadio) chosen = &*loResAllRadio;
  if (mode == 1 && loResMissingRadio) chosen = &*loResMissingRadio;
  if (mode == 0 && loResNoneRadio) chosen = &*loResNoneRadio;
  if (chosen != nullptr) chosen->on = true;
}

void ExportItemViewController::updateLinkToLoRes() {
  if (!linkToLoResCheckbox) return;
  if ((loResAllRadio && loResAllRadio->on) || (loResMissingRadio && loResMissingRadio->on)) {
    linkToLoResCheckbox->enabled = true;
  } else if (loResNoneRadio && loResNoneRadio->on) {
    // The box is cleared as well as disabled, so that conversionOptions passes 0 for the relink
    // option. With no radio on, the box is left as it is.
    linkToLoResCheckbox->on = false;
    linkToLoResCheckbox->enabled = false;
  }
}

bool ExportItemViewController::exportsSpreads() const {
  if (!pageOrSpreadsPopUp || !pageOrSpreadsPopUp->selected) return false;
  const size_t index = *pageOrSpreadsPopUp->selected;
  return index < popUpTags.size() && popUpTags[index] == 1;
}

// ---------------------------------------------------------------------------
// The post-export pane.

std::optional<std::string> OnExportSettingsViewController::key(const std::string &prefix) const {
  // There is no key until bindControls has found a file extension. Until then the setters change
  // their button but store nothing.
  if (!extension_) return std::nullopt;
  return prefix + *extension_;
}

void OnExportSettingsViewController::bindControls() {
  if (!conversionType) return;
  const std::optional<std::string> extension = ConversionTypeNames::fileExtension(*conversionType);
  if (!extension) return;
  extension_ = extension;
  // The extension ends the key, as in "post_export_open_in_path_idml", so each kind of file has
  // its own post-export settings.
  openInPathTextField.prefString = *key("post_export_open_in_path_");
  openInPathTextField.enablePrefString = *key("post_export_open_in_");
  // The application is chosen among those that open the kind's files: on
  // this desktop an application is an entry that declares the content types
  // it opens, so the chooser lists the entries for the kind's type rather
  // than every program on disk.
  static const std::map<std::string, std::string> contentTypes = {
      {"idml", "application/vnd.adobe.indesign-idml-package"},
      {"pdf", "application/pdf"},
      {"tiff", "image/tiff"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"gif", "image/gif"},
      {"json", "application/json"},
      {"rtf", "application/rtf"}};
  auto found = contentTypes.find(*extension);
  openInPathTextField.applicationContentType =
      found != contentTypes.end() ? found->second : std::string("application/octet-stream");
  readBoundValues();
}

// Brings the controls in line with the stored values. One flag drives both application radios, so
// exactly one is on, and both are disabled while opening is off without losing the choice.
void OnExportSettingsViewController::readBoundValues() {
  if (!extension_) return;
  UserDefaults &defaults = UserDefaults::standard();
  const bool openIn = defaults.boolForKey(*key("post_export_open_in_"));
  // Absent reads as false: the default application is chosen.
  const bool absolute = defaults.boolForKey(*key("post_export_open_in_absolute_"));
  openInButton.on = openIn;
  openInDefaultButton.on = !absolute;
  openInDefaultButton.enabled = openIn;
  openInPathButton.on = absolute;
  openInPathButton.enabled = openIn;
  openInPathTextField.setEnabled(openIn);
  suppressDialogsButton.on = defaults.boolForKey(*key("post_export_suppress_dialogs_"));
  showInFinderButton.on = defaults.boolForKey(*key("post_export_show_in_finder_"));
  closeDocumentButton.on = defaults.boolForKey(*key("post_export_close_document_"));
  if (refresh) refresh();
}

void OnExportSettingsViewController::setOpenIn(bool on) {
  openInButton.on = on;
  if (auto name = key("post_export_open_in_")) UserDefaults::standard().set(*name, on);
  // Reading back updates the enabled state of the controls that depend on this button. The setters
  // for dialogs, Finder and closing skip this because no other control depends on theirs.
  readBoundValues();
}

void OnExportSettingsViewController::chooseOpenInOption(bool absolute) {
  openInPathButton.on = absolute;
  openInDefaultButton.on = !absolute;
  if (auto name = key("post_export_open_in_absolute_"))
    UserDefaults::standard().set(*name, absolute);
  readBoundValues();
}

void OnExportSettingsViewController::setSuppressDialogs(bool on) {
  suppressDialogsButton.on = on;
  if (auto name = key("post_export_suppress_dialogs_")) UserDefaults::standard().set(*name, on);
}

void OnExportSettingsViewController::setShowInFinder(bool on) {
  showInFinderButton.on = on;
  if (auto name = key("post_export_show_in_finder_")) UserDefaults::standard().set(*name, on);
}

void OnExportSettingsViewController::setCloseDocument(bool on) {
  closeDocumentButton.on = on;
  if (auto name = key("post_export_close_document_")) UserDefaults::standard().set(*name, on);
}

// ---------------------------------------------------------------------------
// The sheet.

ExportViewController::ExportViewController() { onExportSettingsVC = &postExport; }

std::shared_ptr<ExportViewController> ExportViewController::makeStandard(
    std::weak_ptr<DocumentViewController> documentVC) {
  auto sheet = std::make_shared<ExportViewController>();
  sheet->documentVC = std::move(documentVC);
  for (size_t index = 0; index < exportTabLabels.size(); ++index) {
    auto pane = ExportItemViewController::makeStandardPane(exportTabLabels[index]);
    // The identifier is the tab's index as text; updateForSelectedTab parses it to remember the
    // tab.
    pane->identifier = std::to_string(index);
    sheet->tabs.push_back(pane);
  }
  // The weak capture keeps the sheet from holding the document window alive. It is taken from the
  // sheet because the parameter was moved from above. A missing link on the way to the page count
  // gives none.
  sheet->pageCountSource = [weak = sheet->documentVC]() -> std::optional<uint32_t> {
    auto controller = weak.lock();
    if (!controller) return std::nullopt;
    auto document = controller->document();
    if (!document) return std::nullopt;
    auto driver = document->dsDocumentViewController();
    if (!driver) return std::nullopt;
    return driver->pageCount();
  };
  return sheet;
}

void ExportViewController::viewDidLoad() {
  // Panes with a title outside exportTabLabels are dropped first, because the remembered index is
  // checked against the tabs that remain.
  tabs.erase(std::remove_if(tabs.begin(), tabs.end(),
                            [](const std::shared_ptr<ExportItemViewController> &pane) {
                              return !pane ||
                                     std::find(exportTabLabels.begin(), exportTabLabels.end(),
                                               pane->title) == exportTabLabels.end();
                            }),
             tabs.end());
  for (auto &pane : tabs) pane->viewDidLoad();
  const int64_t remembered = UserDefaults::standard().integerForKey(kTabIndexKey);
  // A remembered index that no tab has shows the first tab.
  const size_t index = remembered >= 0 && static_cast<uint64_t>(remembered) < tabs.size()
                           ? static_cast<size_t>(remembered)
                           : 0;
  if (!tabs.empty()) {
    selectedTabIndex = index;
    tabs[index]->viewDidAppear(this);
  }
}

void ExportViewController::selectTab(size_t index) {
  // Choosing the current tab again does nothing, so it is neither saved nor loaded anew.
  if (index >= tabs.size() || tabs[index].get() == selectedTabVC) return;
  // The old pane saves before the new one appears: image panes share their resolution through the
  // defaults, and the new one would otherwise read the value from before the edit.
  if (selectedTabVC != nullptr) selectedTabVC->viewWillDisappear();
  selectedTabIndex = index;
  tabs[index]->viewDidAppear(this);
}

void ExportViewController::updateForSelectedTab() {
  if (selectedTabVC == nullptr || onExportSettingsVC == nullptr || !pageCountSource) return;
  const std::optional<uint32_t> count = pageCountSource();
  // Without a page count the rest is skipped as well: the post-export pane is not bound again and
  // the remembered tab stays.
  if (!count) return;
  // The count is capped before the cast, since a larger unsigned value would not fit the signed
  // parameter.
  selectedTabVC->setPageCount(
      static_cast<int32_t>(std::min<uint32_t>(*count, static_cast<uint32_t>(INT32_MAX))));
  // The type has to be set before bindControls, which derives the extension and all keys from it.
  onExportSettingsVC->conversionType = selectedConversionType();
  onExportSettingsVC->bindControls();
  if (auto index = parseDecimal(selectedTabVC->identifier))
    UserDefaults::standard().set(kTabIndexKey, *index);
}

std::optional<ConversionType> ExportViewController::selectedConversionType() const {
  if (selectedTabVC == nullptr) return std::nullopt;
  return conversionTypeForPaneTitle(selectedTabVC->title);
}

// Collects the options from the controls as they stand, without saving anything. The two range
// keys are set only when the range radio is on, while the four flags after them are set for every
// type, with 0 for a control the pane lacks.
std::optional<DSConversionOptions> ExportViewController::conversionOptions() const {
  const std::optional<ConversionType> type = selectedConversionType();
  if (!type) return std::nullopt;
  const ExportItemViewController &pane = *selectedTabVC;
  DSConversionOptions options;
  if (pane.pagesRangeRadio && pane.pagesRangeRadio->on) {
    options.set("rangeFrom", static_cast<int64_t>(pane.rangeFrom()));
    options.set("rangeTo", static_cast<int64_t>(pane.rangeTo()));
  }
  auto flag = [](const std::optional<prefs::Toggle> &toggle) -> int64_t {
    return toggle && toggle->on ? 1 : 0;
  };
  options.set("exportSpreads", static_cast<int64_t>(pane.exportsSpreads() ? 1 : 0));
  options.set("separateFiles", flag(pane.seperateFilesCheckbox));
  options.set("suppressSubfolder", flag(pane.suppressSubfolderCheckbox));
  options.set("transparentBackground", flag(pane.transparentBackgroundCheckbox));
  // The image kinds also pass the resolution their pane shows (the
  // application's "exportImageResolution" setting): without it the exporter
  // would use its own value rather than the one the user set.
  if (pane.resolutionField) options.set("exportImageResolution", *pane.resolutionField);
  if (*type == ConversionTypeIDML) {
    const std::optional<int64_t> mode = pane.selectedLoResExtractMode();
    options.set("loResPreviewExtractMode",
                mode ? *mode : UserDefaults::standard().integerForKey("loResPreviewExtractMode"));
    options.set("loResPreviewRelink",
                pane.linkToLoResCheckbox
                    ? flag(pane.linkToLoResCheckbox)
                    : UserDefaults::standard().integerForKey("loResPreviewRelink"));
  }
  return options;
}

bool ExportViewController::fillRecord(ExportAndOpenStruct &record) const {
  std::optional<ConversionType> type = selectedConversionType();
  std::optional<DSConversionOptions> options = conversionOptions();
  // Both ways to fail come before the first write, so a false result leaves the record untouched.
  if (!type || !options) return false;
  // For the Stories pane the pop-up decides the final format: "UTF8" replaces RTF by the type of
  // that writer. The options were already built from the pane's own type.
  if (*type == ConversionTypeRTF) {
    const auto &popUp = selectedTabVC->pageOrSpreadsPopUp;
    const std::optional<std::string> format = popUp ? popUp->selectedIdentifier() : std::nullopt;
    if (!format) return false;
    type = storiesConversionType(*format);
  }
  record.suppressSubfolder =
      selectedTabVC->suppressSubfolderCheckbox && selectedTabVC->suppressSubfolderCheckbox->on;
  record.conversionOptions = std::move(options);
  // Any earlier selection is cleared, so with the open-in button off the record asks for no
  // application.
  record.openInSelection.reset();
  if (onExportSettingsVC != nullptr) {
    const OnExportSettingsViewController &post = *onExportSettingsVC;
    if (post.openInButton.on) {
      if (post.openInDefaultButton.on) {
        record.openInSelection = OpenInSelection::systemDefault;
      } else {
        record.openInSelection = OpenInSelection::specificInstall;
        record.openInAppURL = expandedApplicationPath(post.openInPathTextField.text());
      }
    }
    record.suppressDialogs = post.suppressDialogsButton.on;
    record.showInFinder = post.showInFinderButton.on;
    record.closeDocument = post.closeDocumentButton.on;
  }
  record.conversionType = type;
  record.userInteractive = true;
  return true;
}

// False means that nothing happened because the window, pane or type was missing. Once the sheet
// is dismissed the answer is true, even when no record could be made and no export starts.
bool ExportViewController::exportAction() {
  auto controller = documentVC.lock();
  if (!controller || selectedTabVC == nullptr || !selectedConversionType()) return false;
  if (selectedTabVC != nullptr) selectedTabVC->viewWillDisappear();
  if (dismiss) dismiss();
  std::optional<ConversionType> type = selectedConversionType();
  // The format is resolved here as well as in fillRecord, because the progress id is built from
  // the final type and is needed to make the record.
  if (*type == ConversionTypeRTF) {
    const auto &popUp = selectedTabVC->pageOrSpreadsPopUp;
    if (!popUp || !popUp->selectedIdentifier()) return true;
    type = storiesConversionType(*popUp->selectedIdentifier());
  }
  // A type without a localized name gives the plain id "export".
  const std::string progressId =
      "export" + ConversionTypeNames::localizedName(*type).value_or(std::string());
  std::optional<ExportAndOpenStruct> record =
      controller->exports().makeExportAndOpenStruct(progressId);
  if (!record) return true;
  if (!fillRecord(*record)) return true;
  controller->exports().exportWithSavePanel(std::move(*record));
  return true;
}

void ExportViewController::cancelExport() {
  if (selectedTabVC != nullptr) selectedTabVC->viewWillDisappear();
  if (dismiss) dismiss();
}
