#pragma once

// One store of settings (a domain): the values written to disk through the
// preferences store, over registered values that live in memory only. A
// key reads its stored value, else its registered value, else nothing.
// Registered values are never written and survive a reset. Another
// process's writes are seen at the next read.
//
// The three stores of the application are the standard one, named by the
// application id, and the suites "<id>.secondary" and "<id>.onboarding";
// each edition has its own.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "app/values/ShellColor.h"
#include "platform/PreferencesStore.h"

using SettingValue = ardix::platform::PreferenceValue;

class UserDefaults {
 public:
  // The stores of the running edition.
  static UserDefaults &standard();
  static UserDefaults &secondary();
  static UserDefaults &onboarding();
  // A store by name; a name that cannot name a store gives the standard one.
  static UserDefaults &suite(const std::string &name);

  explicit UserDefaults(std::string domain);
  UserDefaults(const UserDefaults &) = delete;
  UserDefaults &operator=(const UserDefaults &) = delete;

  const std::string &domain() const { return domain_; }

  // Adds to the registered values (in memory; later entries replace).
  void registerDefaults(const std::map<std::string, SettingValue> &values);
  const std::map<std::string, SettingValue> &registeredValues() const { return registered_; }

  // The stored value, else the registered one.
  std::optional<SettingValue> object(const std::string &key) const;
  std::optional<SettingValue> storedObject(const std::string &key) const;

  // Typed readers. Absent reads as false, 0 or nothing; a number read as a
  // boolean is true when not 0; texts "YES"/"true" (any case) and non-zero
  // numbers read as true; a text holding a number reads as that number.
  bool boolForKey(const std::string &key) const;
  int64_t integerForKey(const std::string &key) const;
  double doubleForKey(const std::string &key) const;
  float floatForKey(const std::string &key) const;
  // A text as it stands; a number as its decimal text; a boolean as "1" or
  // "0".
  std::optional<std::string> stringForKey(const std::string &key) const;

  // Writers; each tells the settings hub about the key. False when the
  // store cannot be written.
  bool set(const std::string &key, const SettingValue &value);
  bool removeObject(const std::string &key);
  // Removes every stored value; registered values stay.
  bool resetStoredValues();

  // Colours are stored as "#RRGGBBAA" texts and read only here: any other
  // value (or none) gives no colour. The stores are JSON files, which hold
  // no archived objects; a colour text keeps the value readable and exact.
  std::optional<ShellColor> colorForKey(const std::string &key) const;
  bool setColor(const std::string &key, const ShellColor &color);

 private:
  std::string domain_;
  mutable std::mutex mutex_;
  std::map<std::string, SettingValue> registered_;
};
