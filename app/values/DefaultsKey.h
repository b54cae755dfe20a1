#pragma once

// The keys of the application's settings, in table order (the on-open
// automation picks its export keys through it), and the two small
// enumerations stored under settings: the installation that opens an export
// result and the animation speed of document views.

#include <array>
#include <optional>
#include <string>

// clang-format off
#define ARDIX_DEFAULTS_KEYS(KEY) \
  KEY(onLaunchShowGetStarted) \
  KEY(onDocumentOpenExportIdml) \
  KEY(onDocumentOpenExportPdf) \
  KEY(onDocumentOpenExportTiff) \
  KEY(onDocumentOpenExportPng) \
  KEY(onDocumentOpenExportJpeg) \
  KEY(onDocumentOpenExportGif) \
  KEY(onDocumentOpenExportJson) \
  KEY(onDocumentOpenExportStories) \
  KEY(onDocumentOpenExportStoriesFormat) \
  KEY(onDocumentOpenExportToAbsolute) \
  KEY(onDocumentOpenExportTo) \
  KEY(onDocumentOpenExportRename) \
  KEY(onDocOpenExpSuppressSubfolder) \
  KEY(onDocOpenPackageSuppressSubfolder) \
  KEY(onDocumentOpenShowInspector) \
  KEY(onExportOpen) \
  KEY(onExportSuppressDialogs) \
  KEY(onExportOpenIdmlIn) \
  KEY(onExportOpenIdmlInPath) \
  KEY(onExportOpenPdfIn) \
  KEY(onExportOpenPdfInPath) \
  KEY(onExportOpenInFinder) \
  KEY(onExportCloseDocument) \
  KEY(onExportCloseDocumentSeconds) \
  KEY(loResPreviewExtractMode) \
  KEY(loResPreviewRelink) \
  KEY(exportImageResolution) \
  KEY(prefsRelinkImagesPath) \
  KEY(documentViewScrollSpeed) \
  KEY(pageCaptionOpacity) \
  KEY(pageCaptionTextColor) \
  KEY(pageCaptionBackgroundColor) \
  KEY(documentDisplayUnits) \
  KEY(documentPageNumbering) \
  KEY(exportTabSelectedIndex) \
  KEY(documentZoomMode) \
  KEY(documentPreferTabs) \
  KEY(docInspectMaxFileNameLength) \
  KEY(previewString) \
  KEY(emojiPreviewString) \
  KEY(previewStringSize) \
  KEY(shareAnalyticsData) \
  KEY(inventoryHighlightColor) \
  KEY(inventoryAdvancedScroll) \
  KEY(suppressFileModifiedAlert)
// clang-format on

#define ARDIX_DEFAULTS_KEY_CASE(name) name,
enum class DefaultsKey { ARDIX_DEFAULTS_KEYS(ARDIX_DEFAULTS_KEY_CASE) };
#undef ARDIX_DEFAULTS_KEY_CASE

#define ARDIX_DEFAULTS_KEY_ENTRY(name) DefaultsKey::name,
inline constexpr std::array allDefaultsKeys = {ARDIX_DEFAULTS_KEYS(ARDIX_DEFAULTS_KEY_ENTRY)};
#undef ARDIX_DEFAULTS_KEY_ENTRY

// The key text of a case: the case's own name.
const char *rawValue(DefaultsKey key);
std::optional<DefaultsKey> defaultsKeyFromRawValue(const std::string &text);

// Which installation of a target application opens an exported result.
enum class OpenInSelection { docVersion, systemDefault, specificInstall };
const char *rawValue(OpenInSelection selection);
// Exact text equality; none for any other text (read as docVersion).
std::optional<OpenInSelection> openInSelectionFromRawValue(const std::string &text);

// The animation speed of document views, slowest first.
enum class ScrollSpeed { slow, normal, fast, veryFast, instant };
inline constexpr std::array<ScrollSpeed, 5> allScrollSpeeds = {
    ScrollSpeed::slow, ScrollSpeed::normal, ScrollSpeed::fast, ScrollSpeed::veryFast,
    ScrollSpeed::instant};
// "Slow", "Normal", "Fast", "Very Fast", "Instant".
const char *rawValue(ScrollSpeed speed);
std::string localizedName(ScrollSpeed speed);
std::optional<ScrollSpeed> scrollSpeedFromRawValue(const std::string &text);
std::optional<ScrollSpeed> scrollSpeedFromLocalizedName(const std::string &text);
// 2.0, 1.0, 0.5, 0.25, 0.0 seconds.
double duration(ScrollSpeed speed);
// The duration of the stored speed; a missing or unknown value gives 0.
double scrollDuration(const std::optional<std::string> &storedSpeed);
