/*
 * Adapts what the platform layer reports to the engine's own forms. The language is looked up anew
 * on each call, while the version sits in one file-wide atomic and has to be recorded before a
 * read gives anything but 0. The text copies cut input to the size of the destination record.
 */
#include "engine/foundation/io/VKSystemEnvironment.h"

#include <atomic>
#include <optional>
#include <string>

#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/foundation/strings/VKUnicode.h"
#include "platform/SystemEnvironment.h"

namespace {

std::atomic<int64_t> osVersion{0};

struct LanguageCode {
  const char *code;
  int32_t languageType;
};

constexpr LanguageCode kLanguageCodes[] = {
    {"en", kVKLanguageEnglish}, {"fr", kVKLanguageFrench}, {"de", kVKLanguageGerman},
    {"it", kVKLanguageItalian}, {"nl", kVKLanguageDutch},  {"sv", kVKLanguageSwedish},
    {"es", kVKLanguageSpanish}, {"da", kVKLanguageDanish}, {"nb", kVKLanguageNorwegian},
};

}  // namespace

int32_t VKSystemLanguageType() {
  std::optional<std::string> language = ardix::platform::PreferredInterfaceLanguage();
  if (!language) return kVKLanguageEnglish;
  for (const LanguageCode &entry : kLanguageCodes) {
    // The match is exact and case-sensitive, so "DE" runs through the whole table and ends as
    // English.
    if (*language == entry.code) return entry.languageType;
  }
  return kVKLanguageEnglish;
}

void VKRecordOSVersion() {
  ardix::platform::OperatingSystemVersion version =
      ardix::platform::CurrentOperatingSystemVersion();
  // Version 14.5 is stored as 14 * 256 + 5 = 3589. Relaxed order is enough because no other data
  // is published with the number.
  osVersion.store(static_cast<int64_t>(version.major) * 256 + version.minor,
                  std::memory_order_relaxed);
}

int64_t VKOSVersion() { return osVersion.load(std::memory_order_relaxed); }

void VKUniStrFromNSString(std::u16string_view text, VKUniStr1024 *destination) {
  VKUniStrSetChars(destination, text.data(), static_cast<int64_t>(text.size()));
}

void VKUniStrFromNSString(std::u16string_view text, VKUniStr64 *destination) {
  int64_t count = static_cast<int64_t>(text.size());
  // At most 63 units are kept, which leaves units[63] for the terminator written below.
  if (count > kVKUniStr64MaxLength) count = VKUTF16CutLength(text.data(), kVKUniStr64MaxLength);
  text.copy(destination->units, static_cast<size_t>(count));
  destination->count = static_cast<uint32_t>(count);
  destination->units[count] = 0;
}
