#pragma once

// Per-user preferences kept in one JSON document per domain:
// $XDG_CONFIG_HOME/ardix/<domain>.json ($XDG_CONFIG_HOME defaults to
// ~/.config). The document is one object mapping keys to values.
//
// Every write re-reads the document under an exclusive lock on a companion
// ".lock" file, changes one key and replaces the document atomically
// (temporary file + rename), so writers in several processes never lose each
// other's keys and readers always see a whole document. A write of the value
// the file already holds under that key, written alike, leaves the file as it
// is (no lock, rewrite or flush). Reads come from an
// in-process copy that is reloaded whenever the file on disk has changed.
//
// A file that is not such a document reads as empty; before the next write
// it is renamed aside ("<domain>.json.unreadable", then "-1", "-2", ...) so
// that nothing in it is lost.
//
// All functions are safe to call from several threads at once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ardix::platform {

// A stored value with its JSON type: boolean, whole number, real number or
// text.
using PreferenceValue = std::variant<bool, int64_t, double, std::string>;

// The value stored under `key` in `domain` with its type; whole numbers that
// do not fit 64 bits read as real numbers. No value, a list, an object, null
// or an unreadable store gives nothing.
std::optional<PreferenceValue> CopyPreferenceTypedValue(std::string_view key,
                                                        std::string_view domain);

// Stores `value` under `key` in `domain` with its type and writes the
// document. A real number that is not finite is refused. Returns false when
// the document cannot be written.
bool SetPreferenceTypedValue(std::string_view key, const PreferenceValue &value,
                             std::string_view domain);

// Removes `key` from `domain`; true when the key is absent afterwards.
bool RemovePreferenceValue(std::string_view key, std::string_view domain);

// Removes every key of `domain` (its file); true when none is left.
bool RemovePreferenceDomain(std::string_view domain);

// The value stored under `key` in `domain` as UTF-16 text. A stored string is
// returned as it stands; a number or boolean as its decimal text ("42", "2.5",
// "1" for true, "0" for false). No value, a value of another JSON type, or an
// unreadable store gives nothing.
std::optional<std::u16string> CopyPreferenceValue(std::string_view key, std::string_view domain);

// Stores the UTF-8 text `value` as a string under `key` in `domain` and writes
// the document. Bytes that are not UTF-8 are stored as U+FFFD. Returns false
// when the document cannot be written.
bool SetPreferenceValue(std::string_view key, std::string_view value, std::string_view domain);

// Drops the in-process copy of `domain` so that the next read loads the file.
// Returns false when the domain cannot name a store file.
bool SynchronizePreferences(std::string_view domain);

// While one lives on a thread, the reads of that thread look at each store
// file once, at the first read, and take the copy of that look afterwards
// (writes still update it): the values read together come from one version
// of the file, for one look at the file system rather than one per value.
// Where each domain's file lies is likewise found once, at its first read.
// Scopes nest.
class PreferencesReadTogether {
 public:
  PreferencesReadTogether();
  ~PreferencesReadTogether();
  PreferencesReadTogether(const PreferencesReadTogether &) = delete;
  PreferencesReadTogether &operator=(const PreferencesReadTogether &) = delete;
};

// The file that holds `domain`, or an empty path when no configuration folder
// is known or the domain cannot be a file name (empty, ".", "..", or holding
// "/" or a 0 byte).
std::string PreferencesFilePath(std::string_view domain);

// Takes over the values of a store the program used before under another
// name: copies into `domain` every key of `formerDomain` that `domain` does
// not hold, and then leaves beside the former file a marker
// "<former file>.copied-to-<domain>" so that it is done once per domain (a
// key removed or a store reset later does not come back). The former file is
// never changed. True when nothing is left to copy: no former file, copied
// before, or copied now; false when either store cannot be read or written
// (the next call tries again).
bool ImportPreferenceDomain(std::string_view formerDomain, std::string_view domain);

}  // namespace ardix::platform
