/*
 * Keeps one region code for the whole process in an atomic and fills it from the locale's tag when
 * it is first needed. The paper query sets the code up itself, but asks the platform's paper size
 * first and uses the region only when there is none. The units query passes the platform's answer
 * on and never looks at the region.
 */
#include "engine/model/defaults/VKAppRegion.h"

#include <atomic>
#include <optional>
#include <string>

#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/model/defaults/VKLocaleRegion.h"
#include "platform/SystemEnvironment.h"

namespace {

std::atomic<int32_t> appRegionCode{kVKAppRegionUnset};

}  // namespace

int32_t VKAppRegionCode() { return appRegionCode.load(std::memory_order_acquire); }

void VKSetAppRegionCode(int32_t regionCode) {
  appRegionCode.store(regionCode, std::memory_order_release);
}

void VKSetUpAppRegionCode() {
  if (VKAppRegionCode() != kVKAppRegionUnset) return;
  const std::optional<std::string> tag = ardix::platform::RegionLocaleTag();
  int32_t regionCode = VKRegionCodeForLocaleTag(nullptr, tag ? tag->c_str() : nullptr);
  // Without a tag the table answers the language type, which may itself be
  // unset; the United States is the region of the untranslated interface.
  if (regionCode == kVKLanguageTypeUnset) regionCode = kVKAppRegionUnitedStates;
  // Stores only if the code is still unset, so a value that another thread stored meanwhile wins
  // and this one is dropped.
  int32_t expected = kVKAppRegionUnset;
  appRegionCode.compare_exchange_strong(expected, regionCode, std::memory_order_acq_rel);
}

VKPaperSize VKAppDefaultPaperSize() {
  VKSetUpAppRegionCode();
  if (const auto paper = ardix::platform::LocalePaperSize()) {
    return paper->width == 216 && paper->height == 279 ? kVKUSLetterPaper : kVKA4Paper;
  }
  return VKAppRegionCode() == kVKAppRegionUnitedStates ? kVKUSLetterPaper : kVKA4Paper;
}

std::optional<bool> VKAppLocaleUsesMetricUnits() {
  return ardix::platform::LocaleUsesMetricUnits();
}
