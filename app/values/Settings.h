#pragma once

// The application's settings model: the registered values of the launch
// table, the suite names, the observable properties of the standard store,
// and the start-folder rule of open and save choosers.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "app/values/UserDefaults.h"

namespace Settings {

// The 42 registered values: every DefaultsKey except the five without one
// ("onDocumentOpenExportJson", "prefsRelinkImagesPath",
// "documentViewScrollSpeed", "documentPageNumbering",
// "suppressFileModifiedAlert"), plus "enable_thumbnails".
std::map<std::string, SettingValue> registeredDefaults();
// Registers them in the standard store of the running edition.
void registerLaunchDefaults();

// "<application id>.secondary" and "<application id>.onboarding".
std::string secondarySuiteName();
std::string onboardingSuiteName();

// The bounds of "exportImageResolution", in dots per inch.
constexpr int64_t kMinimumImageResolution = 1;
constexpr int64_t kMaximumImageResolution = 2400;
// "exportImageResolution" within those bounds (72 when nothing usable is
// stored).
int64_t exportImageResolution();

// The observable properties of the standard store.
int64_t loResExtractMode();
void setLoResExtractMode(int64_t mode);
bool onDocOpenExpToAbsolute();
// The stored or registered number as decimal text ("551"); none for a key
// holding neither text nor number.
std::optional<std::string> documentDisplayUnits();
std::optional<std::string> documentPageNumbering();

}  // namespace Settings

// The rule that picks the start folder of open and save choosers.
enum class SaveOpenPathType { lastUsedPath, documentPath, absolutePath };
const char *rawValue(SaveOpenPathType type);
std::optional<SaveOpenPathType> saveOpenPathTypeFromRawValue(const std::string &text);

// The type stored under `key`; none when absent, not text or not one of the
// three raw texts (exact case).
std::optional<SaveOpenPathType> saveOpenPathType(const UserDefaults &defaults,
                                                 const std::string &key);
// Stores the raw text under `key`; none removes the value.
void setSaveOpenPathType(UserDefaults &defaults, std::optional<SaveOpenPathType> type,
                         const std::string &key);

// Stores the folder where a chooser was left ("saveOpenLastUsedPath"); none
// removes it.
void storeLastUsedSaveOpenURL(const std::optional<std::string> &folder);
// "saveOpenAbsolutePath" when the type is "absolutePath", else
// "saveOpenLastUsedPath".
std::optional<std::string> storedSaveOpenURL();
// The start folder of a chooser: the document's folder when one is given
// and the type is documentPath, else the stored folder (none: the chooser's
// own default). A missing type counts as lastUsedPath.
std::optional<std::string> saveOpenStartFolder(std::optional<SaveOpenPathType> type,
                                               const std::optional<std::string> &document,
                                               const std::optional<std::string> &stored);
// The start folder by the settings of the standard store.
std::optional<std::string> applySaveOpenDirectory(const std::optional<std::string> &document);
