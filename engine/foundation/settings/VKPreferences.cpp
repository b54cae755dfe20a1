/*
 * Reads and writes one domain of the preferences store as text. All getters go through readValue,
 * which fetches the UTF-16 value, bounds it and leaves it as UTF-8 in a scratch string; the number
 * getters then parse that text. Integers are written by formatting them and passing the text to
 * setString. The process-wide instance is made once and published through an atomic pointer.
 */
#include "engine/foundation/settings/VKPreferences.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUnicode.h"
#include "platform/PreferencesStore.h"

namespace {

// Atomic because VKSharedPreferences() reads it without passing through the once flag; the release
// store and acquire load make the constructed object visible along with its pointer.
std::atomic<VKPreferences *> sharedPreferences{nullptr};
std::once_flag sharedPreferencesMade;

// A scratch string for one read.
VKRef<VKString> newScratch() { return VKRef<VKString>::adopt(new VKString(int64_t{0}, 64, 64)); }

}  // namespace

// A null domain becomes the empty one. The import comes before the synchronisation, and is left
// out when the former domain is itself the one being opened.
VKPreferences::VKPreferences(const char *domain) : domain_(domain != nullptr ? domain : "") {
  // A store that cannot be taken over now is tried again by the next process.
  if (domain_ != kVKFormerPreferencesDomain) {
    ardix::platform::ImportPreferenceDomain(kVKFormerPreferencesDomain, domain_);
  }
  ardix::platform::SynchronizePreferences(domain_);
}

bool VKPreferences::readValue(const char *key, VKString *scratch) const {
  if (key == nullptr) return false;
  std::optional<std::u16string> value = ardix::platform::CopyPreferenceValue(key, domain_);
  if (!value) return false;

  int64_t unitCount = static_cast<int64_t>(value->size());
  if (unitCount > kVKPreferencesMaxUnits) {
    unitCount = VKUTF16CutLength(value->data(), kVKPreferencesMaxUnits);
  }
  // Not null-terminated, so the text is handed on with its length.
  char text[kVKPreferencesMaxBytes];
  int64_t length = 0;
  for (int64_t index = 0; index < unitCount;) {
    // Moves index past the character it decodes; the loop has no other step.
    uint32_t character = VKDecodeUTF16Char(value->data(), unitCount, &index);
    char bytes[kVKUTF8MaxCharLength + 1];
    int byteCount = VKEncodeUTF8Char(character, bytes);
    if (byteCount == 0) {
      bytes[0] = '?';
      byteCount = 1;
    }
    // Stops before a character that would not fit whole: after 1021 bytes a four-byte character
    // would make 1025. Shorter characters after it are not tried, so the result stays a prefix.
    if (length + byteCount > kVKPreferencesMaxBytes) break;
    for (int byte = 0; byte < byteCount; ++byte) text[length++] = bytes[byte];
  }
  // Reached only for a stored key; a missing one leaves the caller's scratch as it was.
  scratch->clear();
  scratch->appendBytes(text, length);
  return true;
}

int32_t VKPreferences::getInt(const char *key, int32_t defaultValue) const {
  VKRef<VKString> scratch = newScratch();
  if (!readValue(key, scratch.get())) return defaultValue;
  double value = std::trunc(scratch->doubleValue());
  // The limits are applied before the cast, which is undefined for values outside int32. The
  // negated comparison also catches a NaN, which a plain less-than would let through.
  if (!(value >= std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

double VKPreferences::getDouble(const char *key, double defaultValue) const {
  VKRef<VKString> scratch = newScratch();
  if (!readValue(key, scratch.get())) return defaultValue;
  return scratch->doubleValue();
}

const char *VKPreferences::getString(const char *key, const char *defaultValue,
                                     VKString *scratch) const {
  if (!readValue(key, scratch)) return defaultValue;
  return scratch->cString();
}

void VKPreferences::setString(const char *key, const char *value) const {
  if (key == nullptr || value == nullptr) return;
  ardix::platform::SetPreferenceValue(key, value, domain_);
}

void VKPreferences::setInt(const char *key, int32_t value) const {
  char text[kVKNumberTextBufferSize];
  VKFormatInt(value, text);
  setString(key, text);
}

VKPreferences *VKSharedPreferences() { return sharedPreferences.load(std::memory_order_acquire); }

// Callers that arrive while the first is still constructing wait in call_once, so the load
// afterwards finds the pointer set.
VKPreferences *VKSharedPreferencesForDomain(const char *domain) {
  std::call_once(sharedPreferencesMade, [domain] {
    sharedPreferences.store(new VKPreferences(domain), std::memory_order_release);
  });
  return VKSharedPreferences();
}
