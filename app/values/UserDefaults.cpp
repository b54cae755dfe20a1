/*
 * Reads and writes one domain of settings and converts the values between types. The typed readers
 * fetch through object, which asks the preferences store first and the registered map second, and
 * then convert what they get. The writers go to the preferences store and tell SettingsHub after a
 * success. The named stores are created on first request and kept in one map under storesMutex,
 * while the mutex_ of a store guards its registered values.
 */
#include "app/values/UserDefaults.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "app/values/AppIdentity.h"
#include "app/values/JSONText.h"
#include "app/values/SettingsHub.h"
#include "platform/UTF8.h"

namespace {

// The text must be one finite number to its end: leading blanks are skipped, but "12 " or "12pt"
// gives none. from_chars takes no leading "+", so it is stepped over, and it accepts "inf" and
// "nan", which the finite check turns away.
std::optional<double> numberInText(const std::string &text) {
  const char *begin = text.data();
  const char *end = text.data() + text.size();
  while (begin != end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  if (begin != end && *begin == '+') ++begin;
  double number = 0;
  const auto result = std::from_chars(begin, end, number);
  if (begin == end || result.ec != std::errc() || result.ptr != end || !std::isfinite(number)) {
    return std::nullopt;
  }
  return number;
}

int64_t clampedInteger(double value) {
  if (std::isnan(value)) return 0;
  // The bound is 2^63, one above the largest int64_t; casting a double at or beyond it is
  // undefined, hence ">=". Values inside the range are cut toward zero, 2.9 to 2.
  if (value >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

std::mutex storesMutex;
std::map<std::string, std::unique_ptr<UserDefaults>> stores;

}  // namespace

UserDefaults &UserDefaults::suite(const std::string &name) {
  const std::string domain = ardix::platform::PreferencesFilePath(name).empty()
                                 ? AppIdentity::applicationIdentifier()
                                 : name;
  std::lock_guard lock(storesMutex);
  // Looked up and filled under one lock, so two threads asking first get the same store. The map
  // owns the stores through pointers and drops none, which keeps the returned references valid.
  std::unique_ptr<UserDefaults> &store = stores[domain];
  if (!store) store = std::make_unique<UserDefaults>(domain);
  return *store;
}

UserDefaults &UserDefaults::standard() { return suite(AppIdentity::applicationIdentifier()); }

UserDefaults &UserDefaults::secondary() {
  return suite(AppIdentity::applicationIdentifier() + ".secondary");
}

UserDefaults &UserDefaults::onboarding() {
  return suite(AppIdentity::applicationIdentifier() + ".onboarding");
}

UserDefaults::UserDefaults(std::string domain) : domain_(std::move(domain)) {}

void UserDefaults::registerDefaults(const std::map<std::string, SettingValue> &values) {
  std::lock_guard lock(mutex_);
  for (const auto &[key, value] : values) registered_[key] = value;
}

std::optional<SettingValue> UserDefaults::storedObject(const std::string &key) const {
  return ardix::platform::CopyPreferenceTypedValue(key, domain_);
}

std::optional<SettingValue> UserDefaults::object(const std::string &key) const {
  // A stored value hides the registered one even if a typed reader cannot use it. The lock covers
  // the registered map, and the result is a copy that outlives the lock.
  if (std::optional<SettingValue> stored = storedObject(key)) return stored;
  std::lock_guard lock(mutex_);
  auto found = registered_.find(key);
  if (found == registered_.end()) return std::nullopt;
  return found->second;
}

bool UserDefaults::boolForKey(const std::string &key) const {
  const std::optional<SettingValue> value = object(key);
  if (!value) return false;
  if (const bool *flag = std::get_if<bool>(&*value)) return *flag;
  if (const int64_t *integer = std::get_if<int64_t>(&*value)) return *integer != 0;
  if (const double *real = std::get_if<double>(&*value)) return *real != 0;
  const std::string text = ardix::platform::ASCIILowerCase(std::get<std::string>(*value));
  if (text == "yes" || text == "true") return true;
  const std::optional<double> number = numberInText(text);
  return number && *number != 0;
}

int64_t UserDefaults::integerForKey(const std::string &key) const {
  const std::optional<SettingValue> value = object(key);
  if (!value) return 0;
  if (const bool *flag = std::get_if<bool>(&*value)) return *flag ? 1 : 0;
  if (const int64_t *integer = std::get_if<int64_t>(&*value)) return *integer;
  if (const double *real = std::get_if<double>(&*value)) return clampedInteger(*real);
  const std::string &text = std::get<std::string>(*value);
  int64_t integer = 0;
  // Whole integers are parsed exactly first, because a double would turn 9007199254740993 into
  // 9007199254740992. "12.7" falls through and gives 12, and a text beyond the range is clamped.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), integer);
  if (result.ec == std::errc() && result.ptr == text.data() + text.size()) return integer;
  return clampedInteger(numberInText(text).value_or(0));
}

double UserDefaults::doubleForKey(const std::string &key) const {
  const std::optional<SettingValue> value = object(key);
  if (!value) return 0;
  if (const bool *flag = std::get_if<bool>(&*value)) return *flag ? 1 : 0;
  if (const int64_t *integer = std::get_if<int64_t>(&*value)) return static_cast<double>(*integer);
  if (const double *real = std::get_if<double>(&*value)) return *real;
  return numberInText(std::get<std::string>(*value)).value_or(0);
}

float UserDefaults::floatForKey(const std::string &key) const {
  return static_cast<float>(doubleForKey(key));
}

std::optional<std::string> UserDefaults::stringForKey(const std::string &key) const {
  const std::optional<SettingValue> value = object(key);
  if (!value) return std::nullopt;
  if (const bool *flag = std::get_if<bool>(&*value)) return std::string(*flag ? "1" : "0");
  if (const int64_t *integer = std::get_if<int64_t>(&*value)) return std::to_string(*integer);
  if (const double *real = std::get_if<double>(&*value)) return jsonNumber(*real);
  return std::get<std::string>(*value);
}

bool UserDefaults::set(const std::string &key, const SettingValue &value) {
  const bool written = ardix::platform::SetPreferenceTypedValue(key, value, domain_);
  // Signalled after the write, so a reader acting on the signal finds the new value; a failed
  // write signals nothing.
  if (written) SettingsHub::keyChanged(domain_, key);
  return written;
}

bool UserDefaults::removeObject(const std::string &key) {
  const bool removed = ardix::platform::RemovePreferenceValue(key, domain_);
  if (removed) SettingsHub::keyChanged(domain_, key);
  return removed;
}

bool UserDefaults::resetStoredValues() {
  const bool removed = ardix::platform::RemovePreferenceDomain(domain_);
  if (removed) SettingsHub::allKeysChanged(domain_);
  return removed;
}

std::optional<ShellColor> UserDefaults::colorForKey(const std::string &key) const {
  const std::optional<SettingValue> value = object(key);
  if (!value) return std::nullopt;
  const std::string *text = std::get_if<std::string>(&*value);
  if (text == nullptr) return std::nullopt;
  return colorFromStoredText(*text);
}

bool UserDefaults::setColor(const std::string &key, const ShellColor &color) {
  const std::string text = storedColorText(color);
  // A colour without a text form is refused here, and the value stored before stays.
  if (text == "ERROR") return false;
  return set(key, SettingValue(text));
}
