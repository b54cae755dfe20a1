/*
 * Recognises the colours of a document and keeps the list of distinct ones in the context's
 * content state. A colour is first classified: by its name if it has one, otherwise by its inks or
 * RGB values, and it may become a standard swatch or a spot library colour. It is then looked up
 * in the list, by name or by value, and either takes over the identity of the listed entry or is
 * appended. The list holds colours at full tint; the strength of a particular use stays in the
 * caller's entry. Classification has to come before the lookup, because it can change the name,
 * model and components that the lookup compares.
 */
#include "engine/pdf/content/colour/VKPDFColorList.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/fonts_colours/colours/VKSpotColorLibraries.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

constexpr int64_t kListCapacity = 16;
constexpr int64_t kListGrowStep = 64;

bool near(double a, double b) { return std::fabs(a - b) <= kVKPDFColorNearTolerance; }
bool withinPercent(double a, double b) { return std::fabs(a - b) <= kVKPDFColorPercentTolerance; }
// Near, or equal where the reference value is 0.
bool nearOrExact(double reference, double value) {
  // A reference channel without ink accepts no trace of ink at all, so a slightly mixed colour is
  // not taken for a pure one.
  return reference == 0 ? value == 0 : near(reference, value);
}

// The localized name comparison takes the long string record, so the entry's short name is widened
// first.
VKUniStr1024 longName(const VKUniStr64 &name) {
  VKUniStr1024 record;
  VKUniStrSetChars(&record, name.units, name.count);
  return record;
}

// The standard name in the user's language, from the localized table that
// the page reconstruction's standard colour names (paper ... registration)
// also come from.
void setStandardName(VKPDFColorEntry *entry, const VKMultilingualTable *table) {
  VKUniStr1024 name;
  VKLocalizedUniStr(table, &name);
  VKUniStr64Copy(&entry->name, &name);
}

// Tint from a 16-bit value: only for a colour at full tint and a value that
// is not 0.
void tintFrom(VKPDFColorEntry *entry, uint16_t value) {
  // A tint already below 1 is kept, since the entry's strength is then known. For 32768 the
  // quotient 0.500008 becomes 0.5.
  if (entry->tint >= 1 && value != 0) entry->tint = VKNormalizeTint(value / 65535.0);
}

// The values of a standard swatch at full strength; a weaker colour is expressed by the tint of
// the entry alone.
struct StandardColour {
  int32_t swatchId;
  int32_t model;
  uint16_t cmyk[4];
  uint16_t rgb[3];
  const VKMultilingualTable *name;
};

// Overwrites the name and both sets of components with those of the full colour. A strength that
// exists only in the old components is lost here, so callers have to move it into the tint first.
// lab and libraryCode are left as they are.
void setStandard(VKPDFColorEntry *entry, const StandardColour &colour) {
  entry->model = colour.model;
  memcpy(entry->cmyk, colour.cmyk, sizeof entry->cmyk);
  memcpy(entry->rgb, colour.rgb, sizeof entry->rgb);
  entry->swatchId = colour.swatchId;
  entry->tint = VKNormalizeTint(entry->tint);
  setStandardName(entry, colour.name);
}

// The whole part of value + 0.5 as a decimal text.
int32_t roundedHalfUp(double value) { return static_cast<int32_t>(std::floor(value + 0.5)); }
// Differs from roundedHalfUp for negative halves: -2.5 gives -3 here and -2 there.
int32_t roundedAwayFromZero(double value) { return static_cast<int32_t>(std::round(value)); }

// The straight-line distance between two Lab colours.
double labDifference(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// The colour is a lighter tint of the entry: the same channels carry ink,
// and the ratios of the inked channels agree. The tint is then the ratio.
bool tintMatch(const VKPDFColorEntry &listed, VKPDFColorEntry *entry) {
  // Stays negative until the first inked channel, as real ratios are above 0. If it is still
  // negative after the loop, neither colour has ink and there is no ratio to take as a tint.
  double first = -1;
  double lowest = 0;
  double highest = 0;
  for (int index = 0; index < 4; ++index) {
    const bool listedInk = listed.cmyk[index] != 0;
    const bool colourInk = entry->cmyk[index] != 0;
    // An ink that only one of the two colours uses makes it a different mixture, whatever the
    // other channels say.
    if (listedInk != colourInk) return false;
    if (!listedInk) continue;
    const double ratio = static_cast<double>(entry->cmyk[index]) / listed.cmyk[index];
    if (first < 0) {
      first = lowest = highest = ratio;
    } else {
      lowest = std::min(lowest, ratio);
      highest = std::max(highest, ratio);
    }
  }
  // A darker colour is not a tint of the entry.
  if (first < 0 || highest - lowest > kVKPDFTintRatioTolerance ||
      highest > 1 + kVKPDFTintRatioTolerance) {
    return false;
  }
  // The ratio replaces any tint the entry had. A listed 0 65535 32768 0 and a colour 0 32768 16384
  // 0 give ratios of about 0.5 in both channels, so the tint is 0.5. A ratio slightly above 1
  // within the tolerance becomes 1.
  entry->tint = VKNormalizeTint(first);
  return true;
}

bool valueMatch(const VKPDFColorEntry &listed, VKPDFColorEntry *entry) {
  // A listed spot colour is found by value only if it is Paper, Black, Cyan, Magenta, Yellow or
  // Registration. Other spot colours can share their components with an unrelated process colour
  // and have to be found by name.
  if ((listed.flags & kVKPDFColorSpotColorant) != 0) {
    const int32_t kind = listed.swatchId;
    if (!(kind == 0 || kind == 1 || (kind >= 5 && kind <= 8))) return false;
  }
  if (listed.model == kVKPDFModelLab) {
    return entry->model == kVKPDFModelLab &&
           labDifference(listed.lab, entry->lab) <= kVKPDFLabDifferenceTolerance;
  }
  if (listed.model == kVKPDFModelCMYK) {
    // Compares the Lab values the listed entry carries, not its inks.
    if (entry->model == kVKPDFModelLab) {
      return labDifference(listed.lab, entry->lab) <= kVKPDFLabDifferenceTolerance;
    }
    bool close = true;
    for (int index = 0; index < 4; ++index)
      close = close && nearOrExact(listed.cmyk[index], entry->cmyk[index]);
    // The direct comparison comes first and leaves the tint alone; only when it fails is the
    // colour tried as a lighter tint, which sets the tint.
    return close || tintMatch(listed, entry);
  }
  // Listed colours of the remaining models are compared by RGB, whatever the model of the entry,
  // and lighter tints are not recognised here.
  for (int index = 0; index < 3; ++index) {
    if (!nearOrExact(listed.rgb[index], entry->rgb[index])) return false;
  }
  return true;
}

// Takes over the identity of the listed colour but not its components or tint, so the entry keeps
// its own strength. The name is skipped when the match was made by name, as both are then equal.
void adopt(const VKPDFColorEntry &listed, VKPDFColorEntry *entry, bool withName) {
  entry->listIndex = listed.listIndex;
  entry->swatchId = listed.swatchId;
  entry->model = listed.model;
  entry->libraryCode = listed.libraryCode;
  if (withName) entry->name = listed.name;
}

void setProcessLibraryCode(VKPDFColorEntry *entry) {
  // A code set by a spot library stays. The code follows the model, so this has to run after the
  // setters, which may change the model; a model other than these three leaves the code 0.
  if (entry->libraryCode != 0) return;
  if (entry->model == kVKPDFModelLab) entry->libraryCode = kVKPDFLibraryProcessLab;
  if (entry->model == kVKPDFModelRGB) entry->libraryCode = kVKPDFLibraryProcessRGB;
  if (entry->model == kVKPDFModelCMYK) entry->libraryCode = kVKPDFLibraryProcessCMYK;
}

// Sorts a colour by which of its four inks are present. The setters replace the inks by those of
// the full swatch, so each branch that needs a tint derives it before calling one. A mixture that
// fits no branch and no target keeps its values.
void classifyInks(VKPDFContext *context, VKPDFColorEntry *entry) {
  const uint16_t c = entry->cmyk[0];
  const uint16_t m = entry->cmyk[1];
  const uint16_t y = entry->cmyk[2];
  const uint16_t k = entry->cmyk[3];
  if (c != 0 && m == 0 && y == 0 && k == 0) {
    tintFrom(entry, c);
    VKPDFSetCyanColor(context, entry);
  } else if (m != 0 && c == 0 && y == 0 && k == 0) {
    tintFrom(entry, m);
    VKPDFSetMagentaColor(context, entry);
  } else if (y != 0 && c == 0 && m == 0 && k == 0) {
    tintFrom(entry, y);
    VKPDFSetYellowColor(context, entry);
  } else if (c == 0 && m == 0 && y == 0 && k != 0) {
    // No tint is taken here because the Black setter reads it from the fourth ink itself.
    VKPDFSetBlackColor(context, entry);
  } else if (c == 65535 && m == 65535 && y == 65535 && k == 0) {
    // Full cyan, magenta and yellow without black count as solid black. The fourth ink is filled
    // because the setter takes the tint from it.
    entry->cmyk[3] = 65535;
    VKPDFSetBlackColor(context, entry);
  } else if (c == 65535 && m == 65535 && y == 65535 && near(k, 65535)) {
    VKPDFSetRegistrationColor(context, entry);
  } else if (c == 0 && m == 0 && y == 0 && k == 0) {
    // Has to come before the test for equal inks: three zeros are equal too, and since 0 gives no
    // tint, an empty colour at full tint would end there as solid black.
    VKPDFSetPaperColor(context, entry);
  } else if (k == 0 && c == m && m == y) {
    // Equal cyan, magenta and yellow are treated as a grey made of black alone. With 32768 in
    // each, the tint becomes 0.5 and the fourth ink 32768.
    tintFrom(entry, c);
    entry->cmyk[3] = static_cast<uint16_t>(entry->tint * 65535 + 0.5);
    VKPDFSetBlackColor(context, entry);
  } else if (VKPDFMatchCyanTarget(context, entry) == 0 &&
             VKPDFMatchMagentaTarget(context, entry) == 0) {
    VKPDFMatchYellowTarget(context, entry);
  }
}

// The tint of a primary from the channel that is not full: (65535 - value)
// / 65535.
void tintFromLightness(VKPDFColorEntry *entry, uint16_t value) {
  if (entry->tint >= 1) entry->tint = VKNormalizeTint((65535 - value) / 65535.0);
}

// Sorts an RGB colour, from the most specific case to the most general. White has to be tested
// before the primaries: it also has red full and the other two equal, and would come out as Red
// with tint 0. A colour that fits no branch keeps its values.
void classifyRGB(VKPDFContext *context, VKPDFColorEntry *entry) {
  const uint16_t r = entry->rgb[0];
  const uint16_t g = entry->rgb[1];
  const uint16_t b = entry->rgb[2];
  if (withinPercent(r, 65535) && withinPercent(g, 65535) && withinPercent(b, 65535)) {
    VKPDFSetPaperColor(context, entry);
  } else if (withinPercent(r, 0) && withinPercent(g, 0) && withinPercent(b, 0)) {
    // The Black setter takes the tint from the fourth ink, so it is set to full first; an older
    // value there would weaken the black.
    entry->cmyk[3] = 65535;
    VKPDFSetBlackColor(context, entry);
  } else if (near(r, 458) && near(g, 41024) && near(b, 50855)) {
    VKPDFSetCyanColor(context, entry);
  } else if (near(r, 61406) && near(g, 1048) && near(b, 32505)) {
    VKPDFSetMagentaColor(context, entry);
  } else if (near(r, 65535) && near(g, 62061) && near(b, 10813)) {
    VKPDFSetYellowColor(context, entry);
  } else if (r == 65535 && near(g, b)) {
    // In a lightened primary the two other channels rise together. With red full and both others
    // at 32768, the tint is 32767 / 65535, rounded to 0.5.
    tintFromLightness(entry, g);
    VKPDFSetRedColor(context, entry);
  } else if (g == 65535 && near(r, b)) {
    tintFromLightness(entry, r);
    VKPDFSetGreenColor(context, entry);
  } else if (b == 65535 && near(r, g)) {
    tintFromLightness(entry, r);
    VKPDFSetBlueColor(context, entry);
  } else if (r == g && g == b) {
    // A neutral grey becomes a tint of Black. A level of 52428 gives (65535 - 52428) / 65535 = 0.2
    // and a fourth ink of 13107; the setter then finds a tint below 1 and keeps it.
    tintFromLightness(entry, r);
    entry->cmyk[3] = static_cast<uint16_t>(entry->tint * 65535 + 0.5);
    VKPDFSetBlackColor(context, entry);
  }
}

// A mixture of cyan, magenta and yellow that stands for a full standard ink; black has to be 0.
struct Target {
  uint16_t cmy[3];
};

// Answers 1 after applying the setter for the first target that fits, otherwise 0 with the entry
// unchanged. No tint is derived: a mixture near a target counts as the full ink, so 45481 9764 0
// becomes cyan 65535 0 0 with the tint it came with.
int32_t matchTargets(VKPDFContext *context, VKPDFColorEntry *entry, const Target *targets,
                     size_t count, void (*setter)(VKPDFContext *, VKPDFColorEntry *)) {
  if (entry->cmyk[3] != 0) return 0;
  for (size_t index = 0; index < count; ++index) {
    bool fits = true;
    for (int channel = 0; channel < 3; ++channel) {
      fits = fits && nearOrExact(targets[index].cmy[channel], entry->cmyk[channel]);
    }
    if (fits) {
      setter(context, entry);
      return 1;
    }
  }
  return 0;
}

}  // namespace

double VKNormalizeTint(double tint) {
  if (tint >= 1) return 1;
  // Every comparison with NaN is false, so without this test it would pass through to the result.
  if (std::isnan(tint)) return 1;
  const double rounded = VKRoundTo3Decimals(tint);
  // Tints that are almost full become full: 0.9962 rounds to 0.996 and gives 1, while 0.9938 gives
  // 0.994. Values below 0 are not limited.
  return rounded >= 0.995 ? 1 : rounded;
}

bool VKPDFIsStandardColorName(const VKPDFColorEntry *entry, int32_t kind) {
  // The kind is used directly as the index, so the order here has to follow the name constants.
  // The range check below keeps the index inside the table.
  static const VKMultilingualTable *const kTables[] = {
      &kVKLocalizedWhite, &kVKLocalizedBlack, &kVKLocalizedRed,     &kVKLocalizedGreen,
      &kVKLocalizedBlue,  &kVKLocalizedCyan,  &kVKLocalizedMagenta, &kVKLocalizedYellow};
  if (kind < 0 || kind > kVKPDFNameYellow) return false;
  const VKUniStr1024 name = longName(entry->name);
  return VKMatchesLocalizedString(&name, kTables[kind]);
}

void VKPDFSetPaperColor(VKPDFContext *, VKPDFColorEntry *entry) {
  setStandard(entry, {kVKPDFSwatchPaper,
                      kVKPDFModelCMYK,
                      {0, 0, 0, 0},
                      {65535, 65535, 65535},
                      &kVKLocalizedPaper});
}

void VKPDFSetBlackColor(VKPDFContext *, VKPDFColorEntry *entry) {
  // Has to come before setStandard, which fills the fourth ink with 65535. A black ink of 32768 at
  // full tint becomes Black with tint 0.5.
  tintFrom(entry, entry->cmyk[3]);
  setStandard(
      entry, {kVKPDFSwatchBlack, kVKPDFModelCMYK, {0, 0, 0, 65535}, {0, 0, 0}, &kVKLocalizedBlack});
}

void VKPDFSetRedColor(VKPDFContext *, VKPDFColorEntry *entry) {
  setStandard(
      entry,
      {kVKPDFSwatchRed, kVKPDFModelRGB, {0, 65535, 65535, 0}, {65535, 0, 0}, &kVKLocalizedRed});
}

void VKPDFSetGreenColor(VKPDFContext *, VKPDFColorEntry *entry) {
  setStandard(
      entry,
      {kVKPDFSwatchGreen, kVKPDFModelRGB, {65535, 0, 65535, 0}, {0, 65535, 0}, &kVKLocalizedGreen});
}

void VKPDFSetBlueColor(VKPDFContext *, VKPDFColorEntry *entry) {
  setStandard(
      entry,
      {kVKPDFSwatchBlue, kVKPDFModelRGB, {65535, 65535, 0, 0}, {0, 0, 65535}, &kVKLocalizedBlue});
}

void VKPDFSetCyanColor(VKPDFContext *, VKPDFColorEntry *entry) {
  setStandard(
      entry,
      {kVKPDFSwatchCyan, kVKPDFModelCMYK, {65535, 0, 0, 0}, {0, 65535, 65535}, &kVKLocalizedCyan});
}

void VKPDFSetMagentaColor(VKPDFContext *, VKPDFColorEntry *entry) {
  setStandard(entry, {kVKPDFSwatchMagenta,
                      kVKPDFModelCMYK,
                      {0, 65535, 0, 0},
                      {65535, 0, 65535},
                      &kVKLocalizedMagenta});
}

void VKPDFSetYellowColor(VKPDFContext *, VKPDFColorEntry *entry) {
  setStandard(entry, {kVKPDFSwatchYellow,
                      kVKPDFModelCMYK,
                      {0, 0, 65535, 0},
                      {65535, 65535, 0},
                      &kVKLocalizedYellow});
}

void VKPDFSetRegistrationColor(VKPDFContext *context, VKPDFColorEntry *entry) {
  // Registration without any strength leaves no ink, so it is treated as Paper.
  if (entry->tint == 0) {
    VKPDFSetPaperColor(context, entry);
    return;
  }
  setStandard(entry, {kVKPDFSwatchRegistration,
                      kVKPDFModelCMYK,
                      {65535, 65535, 65535, 65535},
                      {0, 0, 0},
                      &kVKLocalizedRegistrationBracketed});
  // Set after setStandard, which writes the standard kind. A registration swatch id already known
  // to the content state takes precedence over that kind.
  entry->swatchId = context->content->registrationSwatchId != 0
                        ? context->content->registrationSwatchId
                        : kVKPDFSwatchRegistration;
}

int32_t VKPDFMatchCyanTarget(VKPDFContext *context, VKPDFColorEntry *entry) {
  // The inks of an entry need not be pure to count as cyan. The last row matters for direct calls
  // only, since classifyInks takes a lone cyan ink in an earlier branch.
  static constexpr Target kTargets[] = {
      {{57801, 50396, 0}}, {{45481, 9764, 0}}, {{50396, 12320, 8978}}, {{65535, 0, 0}}};
  return matchTargets(context, entry, kTargets, std::size(kTargets), VKPDFSetCyanColor);
}

int32_t VKPDFMatchMagentaTarget(VKPDFContext *context, VKPDFColorEntry *entry) {
  static constexpr Target kTargets[] = {{{0, 64748, 8716}}, {{0, 65535, 0}}};
  return matchTargets(context, entry, kTargets, std::size(kTargets), VKPDFSetMagentaColor);
}

int32_t VKPDFMatchYellowTarget(VKPDFContext *context, VKPDFColorEntry *entry) {
  static constexpr Target kTargets[] = {{{4128, 0, 63241}}, {{0, 0, 65535}}};
  return matchTargets(context, entry, kTargets, std::size(kTargets), VKPDFSetYellowColor);
}

// The order decides: a tint at or below the paper limit gives Paper even for a named colour, and a
// name outranks the values. An unnamed Lab colour keeps its values and only gets its library code.
// DeviceN colours are judged by their inks, and models not listed here, including an unknown one,
// by their RGB values.
void VKClassifyProcessColor(VKPDFContext *context, VKPDFColorEntry *entry) {
  if (entry->tint <= kVKPDFPaperTint) {
    VKPDFSetPaperColor(context, entry);
  } else if (entry->name.count != 0) {
    VKPDFClassifyNamedColor(context, entry);
    // The named path sets the library code itself.
    return;
  } else if (entry->model == kVKPDFModelLab) {
  } else if (entry->model == kVKPDFModelCMYK || entry->model == kVKPDFModelDeviceN) {
    classifyInks(context, entry);
  } else if (entry->model == kVKPDFModelGray) {
    // For grey the level is read from the fourth ink, so 0 means white.
    if (entry->cmyk[3] == 0) {
      VKPDFSetPaperColor(context, entry);
    } else {
      VKPDFSetBlackColor(context, entry);
    }
  } else {
    classifyRGB(context, entry);
  }
  setProcessLibraryCode(entry);
}

// Compares the name with the localized standard names before asking the spot libraries. The
// setters replace the name by the standard one in the user's language and keep the entry's tint,
// except that Black at full tint also takes a strength from its fourth ink.
void VKPDFClassifyNamedColor(VKPDFContext *context, VKPDFColorEntry *entry) {
  if (VKPDFIsStandardColorName(entry, kVKPDFNameCyan)) {
    VKPDFSetCyanColor(context, entry);
  } else if (VKPDFIsStandardColorName(entry, kVKPDFNameMagenta)) {
    VKPDFSetMagentaColor(context, entry);
  } else if (VKPDFIsStandardColorName(entry, kVKPDFNameYellow)) {
    VKPDFSetYellowColor(context, entry);
  } else if (VKPDFIsStandardColorName(entry, kVKPDFNameBlack)) {
    VKPDFSetBlackColor(context, entry);
  } else if (VKPDFIsStandardColorName(entry, kVKPDFNameWhite)) {
    // "All" is the PDF name for a separation that prints on every plate, which is what
    // Registration stands for.
    VKPDFSetPaperColor(context, entry);
  } else if (VKPDFColorEntryNameIs(entry, "All")) {
    VKPDFSetRegistrationColor(context, entry);
  } else {
    VKPDFApplySpotLibrary(context, entry);
  }
  setProcessLibraryCode(entry);
}

void VKPDFNameColorFromValues(VKPDFContext *, VKPDFColorEntry *entry) {
  // A name that exists is kept, and the flag for a name made from values is then not set.
  if (entry->name.count != 0) return;
  char text[96];
  if (entry->model == kVKPDFModelLab) {
    snprintf(text, sizeof text, "L=%d a=%d b=%d", roundedHalfUp(entry->lab[0]),
             roundedAwayFromZero(entry->lab[1]), roundedAwayFromZero(entry->lab[2]));
  } else if (entry->model == kVKPDFModelRGB) {
    // 65535 / 257 is 255, so the name shows 8-bit levels: 32768 becomes 128. For inks, dividing by
    // 655.35 gives percent, and the same value becomes 50.
    snprintf(text, sizeof text, "R=%d G=%d B=%d", roundedHalfUp(entry->rgb[0] / 257.0),
             roundedHalfUp(entry->rgb[1] / 257.0), roundedHalfUp(entry->rgb[2] / 257.0));
  } else {
    // Any model but Lab and RGB is changed to CMYK here, so that the model agrees with the inks
    // shown in the name.
    entry->model = kVKPDFModelCMYK;
    snprintf(text, sizeof text, "C=%d M=%d Y=%d K=%d", roundedHalfUp(entry->cmyk[0] / 655.35),
             roundedHalfUp(entry->cmyk[1] / 655.35), roundedHalfUp(entry->cmyk[2] / 655.35),
             roundedHalfUp(entry->cmyk[3] / 655.35));
  }
  VKPDFColorEntrySetName(entry, text);
  entry->flags |= kVKPDFColorNameFromValues;
}

void VKPDFApplySpotLibrary(VKPDFContext *, VKPDFColorEntry *entry) {
  char name[kVKCStringBufferSize];
  VKPDFColorEntryNameUTF8(entry, name);
  VKSpotColorMatch match;
  // A name no library knows leaves the entry exactly as it was.
  if (VKSpotColorLibraryName(name, 1, &match, kVKSpotLibraryAny) == 0) return;
  entry->libraryVariant = match.variantFound;
  const int32_t model = static_cast<int32_t>(match.spaceTag);
  // The original values are kept only when the library uses another model, and they have to be
  // saved before the model and components are replaced below.
  if (model != entry->model) {
    entry->sourceModel = entry->model;
    // RGB and CMYK fill only part of the field; Lab, with three doubles, fills all 24 bytes.
    memset(entry->sourceValues, 0, sizeof entry->sourceValues);
    if (entry->model == kVKPDFModelLab) {
      memcpy(entry->sourceValues, entry->lab, sizeof entry->lab);
    } else if (entry->model == kVKPDFModelRGB) {
      memcpy(entry->sourceValues, entry->rgb, sizeof entry->rgb);
    } else {
      memcpy(entry->sourceValues, entry->cmyk, sizeof entry->cmyk);
    }
  }
  // Saved before the canonical name of the library can replace it.
  entry->sourceName = entry->name;
  if (match.canonicalName[0] != 0) VKPDFColorEntrySetName(entry, match.canonicalName);
  entry->libraryCode = match.creatorID;
  entry->model = model;
  snprintf(entry->libraryKey, sizeof entry->libraryKey, "%s", match.colorKey);
  entry->libraryNumber = match.libraryNumber;
  snprintf(entry->libraryText, sizeof entry->libraryText, "%s", match.shortCode);
  entry->libraryTableId = match.libraryVersion;
  const uint16_t *values = match.values;
  if (model == kVKPDFModelLab) {
    // L runs from 0 to 100 over the full 16 bits. For a and b, 0 gives -128 and 32768 gives
    // exactly 0, the neutral point, because the divisor is 65536.
    entry->lab[0] = values[0] / 65535.0 * 100;
    entry->lab[1] = values[1] / 65536.0 * 256 - 128;
    entry->lab[2] = values[2] / 65536.0 * 256 - 128;
    VKLabToRGB16(entry->lab, nullptr, entry->rgb);
    // The inks are derived from RGB, so this has to follow the Lab conversion.
    VKPDFColorEntryCMYKFromRGB(entry);
  } else if (model == kVKPDFModelRGB) {
    memcpy(entry->rgb, values, sizeof entry->rgb);
    VKPDFColorEntryCMYKFromRGB(entry);
  } else {
    memcpy(entry->cmyk, values, sizeof entry->cmyk);
    VKPDFColorEntryRGBFromCMYK(entry);
  }
}

void VKPDFAddDocumentColor(VKPDFContext *context, VKPDFColorEntry *entry) {
  // "None" is the PDF name for a separation that leaves no marks, so it is neither classified nor
  // listed.
  if (VKPDFColorEntryNameIs(entry, "None")) return;
  VKClassifyProcessColor(context, entry);
  const int64_t count = VKPDFColorListCount(context);
  // Read after the classification, which may have given an unnamed colour a standard name.
  const bool named = entry->name.count != 0;
  for (int64_t index = 0; index < count; ++index) {
    const VKPDFColorEntry &listed = *VKPDFColorListEntry(context, index);
    if (named) {
      if (listed.name.count == entry->name.count &&
          memcmp(listed.name.units, entry->name.units, entry->name.count * sizeof(char16_t)) == 0) {
        // Equal names are enough, even if the values differ; the entry keeps its own components.
        adopt(listed, entry, false);
        return;
      }
    } else if (valueMatch(listed, entry)) {
      adopt(listed, entry, true);
      return;
    }
  }
  // Only a colour without a name gets one here, so later colours can find this entry by name as
  // well as by value.
  VKPDFNameColorFromValues(context, entry);
  if (context->content->colorList == nullptr) {
    context->content->colorList =
        new VKData(sizeof(VKPDFColorEntry), 0, kListCapacity, kListGrowStep, true);
  }
  auto *appended =
      static_cast<VKPDFColorEntry *>(context->content->colorList->appendElements(1, false));
  // If the list cannot grow, the entry keeps its classification and name but gets no new index.
  if (appended == nullptr) return;
  // The count from before the append is the index of the new element. It is set before the copy so
  // that the listed colour carries it too.
  entry->listIndex = static_cast<int32_t>(count);
  *appended = *entry;
  // The list keeps the colour at full strength, while the caller's entry keeps its tint.
  appended->tint = 1;
}

// The list is created with the first appended colour; until then the count is 0.
int64_t VKPDFColorListCount(const VKPDFContext *context) {
  return context->content->colorList == nullptr ? 0 : context->content->colorList->count();
}

// Null outside the list, and for any index while there is no list. The pointer leads into the
// list's own storage, so fetch it again after an append instead of keeping it.
const VKPDFColorEntry *VKPDFColorListEntry(const VKPDFContext *context, int64_t index) {
  if (index < 0 || index >= VKPDFColorListCount(context)) return nullptr;
  return reinterpret_cast<const VKPDFColorEntry *>(context->content->colorList->bytes()) + index;
}
