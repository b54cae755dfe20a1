#pragma once

// Change signals of the observable settings properties of the standard
// store: "loResExtractMode" ("loResPreviewExtractMode"),
// "onDocOpenExpToAbsolute" ("onDocumentOpenExportToAbsolute"),
// "documentDisplayUnits", "documentPageNumbering" and the glyph editor's
// "glyphEditorZoom", and "openInChoices" for every "openIn_" and
// "openInLocation_" key of the open-in rows. A change made through
// UserDefaults reaches each observer of the property on the main queue.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class MainQueue;

namespace SettingsHub {

using Observer = std::function<void(const std::string &property)>;

// The property bound to a key, or none.
std::optional<std::string> propertyForKey(const std::string &key);

// Calls `observer` on `queue` after every change of `property`. Returns a
// token for stopObserving.
int64_t observe(const std::string &property, Observer observer, MainQueue &queue);
int64_t observe(const std::string &property, Observer observer);
void stopObserving(int64_t token);

// Posts the signal of the key's property, if it has one, to its observers.
void keyChanged(const std::string &domain, const std::string &key);
// Posts the signals of all the properties (after a reset of `domain`).
void allKeysChanged(const std::string &domain);

}  // namespace SettingsHub
