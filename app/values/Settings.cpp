/*
 * Supplies the launch values of the settings store and reads some settings back with their rules
 * applied. registerLaunchDefaults() hands the table from registeredDefaults() to the standard
 * store, so it has to run before readers can rely on those values. The second half picks the
 * folder in which an open or save chooser starts, from a stored path type, two stored paths and
 * the document's folder. No state is kept here; the values live in UserDefaults.
 */
#include "app/values/Settings.h"

#include <algorithm>

#include "app/values/AppIdentity.h"
#include "app/values/DefaultsKey.h"
#include "app/values/ShellColor.h"

namespace Settings {
namespace {

// The sample text of the font previews: capitals, small letters, digits and
// the ASCII punctuation, one line each.
constexpr const char *kPreviewString =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"
    "abcdefghijklmnopqrstuvwxyz\n"
    "0 1 2 3 4 5 6 7 8 9\n"
    "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

constexpr const char *kEmojiPreviewString =
    "\u263A\uFE0F\u2639\uFE0F\u2602\uFE0F\u26BD\uFE0F\u267B\uFE0F\u26C8";

// The parameter type of each helper fixes the kind of value that is stored: text("HTML") is a
// std::string and integer(5) an int64_t before SettingValue is built, so the kind does not hang on
// how a bare literal converts.
SettingValue flag(bool value) { return SettingValue(value); }
SettingValue integer(int64_t value) { return SettingValue(value); }
SettingValue real(double value) { return SettingValue(value); }
SettingValue text(const std::string &value) { return SettingValue(value); }
// A colour is stored as text with the alpha in the last two digits, so white becomes "#FFFFFFFF".
SettingValue color(const ShellColor &value) { return SettingValue(storedColorText(value)); }

}  // namespace

std::map<std::string, SettingValue> registeredDefaults() {
  using K = DefaultsKey;
  const std::pair<DefaultsKey, SettingValue> table[] = {
      {K::onLaunchShowGetStarted, flag(true)},
      {K::onDocumentOpenExportIdml, flag(false)},
      {K::onDocumentOpenExportPdf, flag(false)},
      {K::onDocumentOpenExportTiff, flag(false)},
      {K::onDocumentOpenExportPng, flag(false)},
      {K::onDocumentOpenExportJpeg, flag(false)},
      {K::onDocumentOpenExportGif, flag(false)},
      {K::onDocumentOpenExportStories, flag(false)},
      {K::onDocumentOpenExportStoriesFormat, text("HTML")},
      {K::onDocumentOpenExportToAbsolute, flag(false)},
      {K::onDocumentOpenExportTo, text("")},
      {K::onDocumentOpenExportRename, flag(true)},
      {K::onDocOpenExpSuppressSubfolder, flag(false)},
      {K::onDocOpenPackageSuppressSubfolder, flag(false)},
      {K::onDocumentOpenShowInspector, flag(true)},
      {K::onExportOpen, flag(false)},
      {K::onExportSuppressDialogs, flag(true)},
      {K::onExportOpenIdmlIn, flag(false)},
      {K::onExportOpenIdmlInPath, text("")},
      {K::onExportOpenPdfIn, flag(false)},
      {K::onExportOpenPdfInPath, text("")},
      {K::onExportOpenInFinder, flag(false)},
      {K::onExportCloseDocument, flag(false)},
      {K::onExportCloseDocumentSeconds, integer(5)},
      {K::loResPreviewExtractMode, integer(1)},
      {K::loResPreviewRelink, flag(true)},
      {K::exportImageResolution, integer(72)},
      {K::pageCaptionOpacity, real(0.8)},
      {K::pageCaptionTextColor, color(ShellColor::white())},
      {K::pageCaptionBackgroundColor, color(ShellColor::darkGray())},
      {K::documentDisplayUnits, integer(551)},
      {K::exportTabSelectedIndex, integer(0)},
      {K::documentZoomMode, integer(0)},
      {K::documentPreferTabs, flag(true)},
      {K::docInspectMaxFileNameLength, integer(30)},
      {K::previewString, text(kPreviewString)},
      {K::emojiPreviewString, text(kEmojiPreviewString)},
      {K::previewStringSize, real(16.0)},
      {K::shareAnalyticsData, flag(true)},
      {K::inventoryHighlightColor, color(ShellColor::yellow())},
      {K::inventoryAdvancedScroll, flag(true)},
  };
  std::map<std::string, SettingValue> values;
  for (const auto &[key, value] : table) values.emplace(rawValue(key), value);
  // This key is written out because the rows of the table above take DefaultsKey entries only.
  values.emplace("enable_thumbnails", flag(false));
  return values;
}

void registerLaunchDefaults() { UserDefaults::standard().registerDefaults(registeredDefaults()); }

std::string secondarySuiteName() { return AppIdentity::applicationIdentifier() + ".secondary"; }

std::string onboardingSuiteName() { return AppIdentity::applicationIdentifier() + ".onboarding"; }

int64_t exportImageResolution() {
  const std::string key = rawValue(DefaultsKey::exportImageResolution);
  const int64_t stored = UserDefaults::standard().integerForKey(key);
  // Zero and negative numbers give 72. Larger ones are only clamped, so 300 stays 300 and 5000
  // becomes 2400.
  if (stored <= 0) return 72;
  return std::min(std::max(stored, kMinimumImageResolution), kMaximumImageResolution);
}

int64_t loResExtractMode() {
  // Unlike the resolution, the mode is returned with no bounds applied.
  return UserDefaults::standard().integerForKey(rawValue(DefaultsKey::loResPreviewExtractMode));
}

void setLoResExtractMode(int64_t mode) {
  UserDefaults::standard().set(rawValue(DefaultsKey::loResPreviewExtractMode), SettingValue(mode));
}

bool onDocOpenExpToAbsolute() {
  return UserDefaults::standard().boolForKey(rawValue(DefaultsKey::onDocumentOpenExportToAbsolute));
}

namespace {

// Gives the value under a key as text when it holds text or a number. The kind is tested on the
// stored object, because the string alone would not show what it came from: the integer 551 gives
// "551", a stored true gives none.
std::optional<std::string> textOrNumber(const std::string &key) {
  const std::optional<SettingValue> value = UserDefaults::standard().object(key);
  if (!value || std::holds_alternative<bool>(*value)) return std::nullopt;
  return UserDefaults::standard().stringForKey(key);
}

}  // namespace

std::optional<std::string> documentDisplayUnits() {
  return textOrNumber(rawValue(DefaultsKey::documentDisplayUnits));
}

std::optional<std::string> documentPageNumbering() {
  // The launch table has no row for this key, so unlike the display units it gets no value from
  // there.
  return textOrNumber(rawValue(DefaultsKey::documentPageNumbering));
}

}  // namespace Settings

namespace {

constexpr const char *kPathTypeKey = "saveOpenPathType";
constexpr const char *kAbsolutePathKey = "saveOpenAbsolutePath";
constexpr const char *kLastUsedPathKey = "saveOpenLastUsedPath";

}  // namespace

// These texts are what the store holds, so changing one would leave values already saved
// unrecognised.
const char *rawValue(SaveOpenPathType type) {
  switch (type) {
    case SaveOpenPathType::lastUsedPath:
      return "lastUsedPath";
    case SaveOpenPathType::documentPath:
      return "documentPath";
    case SaveOpenPathType::absolutePath:
      return "absolutePath";
  }
  return "";
}

// Compares against rawValue() so that both directions share one set of texts. A new type must be
// added to this list as well, or its stored text reads back as none.
std::optional<SaveOpenPathType> saveOpenPathTypeFromRawValue(const std::string &text) {
  for (SaveOpenPathType type : {SaveOpenPathType::lastUsedPath, SaveOpenPathType::documentPath,
                                SaveOpenPathType::absolutePath}) {
    if (text == rawValue(type)) return type;
  }
  return std::nullopt;
}

std::optional<SaveOpenPathType> saveOpenPathType(const UserDefaults &defaults,
                                                 const std::string &key) {
  const std::optional<SettingValue> value = defaults.object(key);
  if (!value) return std::nullopt;
  const std::string *text = std::get_if<std::string>(&*value);
  // A number or boolean under the key counts as no type; it is not converted to text.
  if (text == nullptr) return std::nullopt;
  return saveOpenPathTypeFromRawValue(*text);
}

void setSaveOpenPathType(UserDefaults &defaults, std::optional<SaveOpenPathType> type,
                         const std::string &key) {
  if (type) {
    defaults.set(key, SettingValue(std::string(rawValue(*type))));
  } else {
    defaults.removeObject(key);
  }
}

// The folder is recorded whatever the path type is, so it is already there if the type later
// changes to lastUsedPath.
void storeLastUsedSaveOpenURL(const std::optional<std::string> &folder) {
  if (folder) {
    UserDefaults::standard().set(kLastUsedPathKey, SettingValue(*folder));
  } else {
    UserDefaults::standard().removeObject(kLastUsedPathKey);
  }
}

std::optional<std::string> storedSaveOpenURL() {
  const UserDefaults &defaults = UserDefaults::standard();
  // An empty optional equals no enumerator, so a missing or unknown type selects the last used
  // path, as documentPath does.
  const bool absolute = saveOpenPathType(defaults, kPathTypeKey) == SaveOpenPathType::absolutePath;
  return defaults.stringForKey(absolute ? kAbsolutePathKey : kLastUsedPathKey);
}

// With documentPath and "/a" as the document's folder the result is "/a"; without a document it is
// the stored folder, which may itself be none.
std::optional<std::string> saveOpenStartFolder(std::optional<SaveOpenPathType> type,
                                               const std::optional<std::string> &document,
                                               const std::optional<std::string> &stored) {
  if (document && type == SaveOpenPathType::documentPath) return document;
  return stored;
}

// Reads the type from the same key that storedSaveOpenURL() reads for itself. For documentPath
// without a document the result is therefore the last used folder, not the absolute one.
std::optional<std::string> applySaveOpenDirectory(const std::optional<std::string> &document) {
  return saveOpenStartFolder(saveOpenPathType(UserDefaults::standard(), kPathTypeKey), document,
                             storedSaveOpenURL());
}
