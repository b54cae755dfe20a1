#pragma once

// Named values kept for the current user in the preferences store, under one
// domain. Integers are stored as decimal text.
//
// One instance serves the whole process (VKSharedPreferences). It holds no
// mutable state: every read leaves its text in a scratch string of the
// caller's, so reads from several threads never share a buffer.

#include <cstdint>
#include <string>

#include "engine/foundation/containers/VKObject.h"

class VKString;

// The domain the engine's settings were kept under before they moved to the
// application id: the build-setting name that was never replaced by its
// value.
constexpr const char *kVKFormerPreferencesDomain = "PRODUCT_BUNDLE_IDENTIFIER";

// The most UTF-16 units and UTF-8 bytes a read keeps of a stored value.
constexpr int64_t kVKPreferencesMaxUnits = 1023;
constexpr int64_t kVKPreferencesMaxBytes = 1024;

class VKPreferences : public VKObject {
 public:
  // Reads the store afresh for domain (UTF-8), having first copied into it
  // once the values stored under kVKFormerPreferencesDomain that it lacks.
  explicit VKPreferences(const char *domain);

  // The stored text read as a decimal number and cut toward zero (kept within
  // the int32 range); defaultValue when the key is not stored. Text that is
  // not a number reads as 0.
  int32_t getInt(const char *key, int32_t defaultValue) const;
  // The same without the cut.
  double getDouble(const char *key, double defaultValue) const;
  // When the key is stored, its text, left in scratch and valid while scratch
  // is unchanged; otherwise defaultValue itself.
  const char *getString(const char *key, const char *defaultValue, VKString *scratch) const;

  // Stores the UTF-8 value as text under key.
  void setString(const char *key, const char *value) const;
  // Stores the decimal text of value ("-" first when negative); the
  // store's integer setter (setIntValue).
  void setInt(const char *key, int32_t value) const;

  // When key is stored, puts its text into scratch and answers true: at most
  // kVKPreferencesMaxUnits UTF-16 units of it (never half a surrogate pair),
  // as UTF-8 of at most kVKPreferencesMaxBytes bytes (whole characters only),
  // with "?" for a unit that has no UTF-8 form.
  bool readValue(const char *key, VKString *scratch) const;

 protected:
  ~VKPreferences() override = default;

 private:
  std::string domain_;
};

// The process-wide instance, null until the first VKSharedPreferencesForDomain.
VKPreferences *VKSharedPreferences();
// The process-wide instance, made for domain when there is none yet; a later
// call's domain is ignored. Never destroyed. Safe to call from several threads.
VKPreferences *VKSharedPreferencesForDomain(const char *domain);
