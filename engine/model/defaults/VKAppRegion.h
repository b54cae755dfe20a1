#pragma once

// The application's region: the classic Mac OS region code of the user's
// locale, and the paper and measurement units that locale prefers.

#include <cstdint>
#include <optional>

constexpr int32_t kVKAppRegionUnset = -1;
constexpr int32_t kVKAppRegionUnitedStates = 0;
constexpr int32_t kVKAppRegionJapan = 14;

// Process-wide; -1 until VKSetUpAppRegionCode (or a test) sets it.
int32_t VKAppRegionCode();
void VKSetAppRegionCode(int32_t regionCode);

// Sets the region code once, when it is still unset: the locale tag of
// LC_ALL, else LANG ("en_GB.UTF-8" gives "en-GB", region 2), through the
// locale-tag table; without a tag, the engine's language type. Safe to call
// from several readers at once.
void VKSetUpAppRegionCode();

struct VKPaperSize {
  double width = 0;
  double height = 0;
};

constexpr VKPaperSize kVKUSLetterPaper = {612, 792};
constexpr VKPaperSize kVKA4Paper = {595.275590551, 841.889763778};

// The paper of pages that give no size of their own: the locale's LC_PAPER
// when that locale is installed (US Letter for 216 x 279 mm, A4 for any other
// size); otherwise US Letter for region 0 and A4 for any other region. Sets
// the region code up first.
VKPaperSize VKAppDefaultPaperSize();

// Whether the locale's LC_MEASUREMENT is metric (true) or US (false);
// nothing when that locale is not installed, and callers keep their
// region-code rule. The system keeps the user's measurement and paper
// choices in locale categories of their own, apart from the interface
// language; where the user set them they say what the user works in, so
// they come before the region that the language implies.
std::optional<bool> VKAppLocaleUsesMetricUnits();
