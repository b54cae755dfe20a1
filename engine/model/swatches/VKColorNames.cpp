/*
 * Builds display names for colours from their numbers and recognises the names of white.
 * Components are scaled to the units of their space, rounded and appended as labelled integers,
 * while tint percentages are cut instead of rounded. All of these numbers pass through
 * truncatedInt32, so no double reaches an integer cast it does not fit. The texts grow by
 * appending, so each writer first sets an empty string.
 */
#include "engine/model/swatches/VKColorNames.h"

#include <cmath>
#include <limits>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKNumberFormat.h"

namespace {

// Truncates toward zero, holding values that do not fit (and NaN, as 0) in
// the int32 range.
int32_t truncatedInt32(double value) {
  // NaN fails both comparisons below and would reach the cast, whose result is then undefined.
  if (std::isnan(value)) return 0;
  // The limits are returned before the cast because converting a double outside the int32 range is
  // undefined.
  if (value <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (value >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

// A tint percentage cut to a whole number. Percentages computed from tints
// (0.29 x 100 is 28.999999999999996) are taken to the whole number they are
// within rounding noise of before cutting.
int32_t truncatedPercent(double percent) {
  constexpr double kRoundingNoise = 1e-9;
  const double nearest = std::round(percent);
  // 28.999999999999996 lies about 4e-15 from 29 and becomes 29; 28.99 lies 0.01 away, keeps its
  // value and is cut to 28.
  return truncatedInt32(std::fabs(percent - nearest) < kRoundingNoise ? nearest : percent);
}

int32_t roundedHalfUp(double value) { return truncatedInt32(value + 0.5); }

// The half is added on the side of the sign before the cut toward zero: -0.5 becomes -1.0 and
// gives -1, while -0.49 becomes -0.99 and gives 0.
int32_t roundedHalfAwayFromZero(double value) {
  return truncatedInt32(value < 0.0 ? value - 0.5 : value + 0.5);
}

// Appends at the terminator, so the destination must already hold a terminated string.
void appendInt(char *destination, int32_t value) {
  char number[kVKNumberTextBufferSize];
  VKFormatInt(value, number);
  VKStrCat(destination, number);
}

void appendLabelledValue(char *destination, const char *label, int32_t value) {
  VKStrCat(destination, label);
  appendInt(destination, value);
}

}  // namespace

void VKColorRecordStandardName(char *destination, int32_t space, const double components[4]) {
  destination[0] = 0;
  if (space == 1) {
    appendLabelledValue(destination, "C=", roundedHalfUp(components[0] * 100.0));
    appendLabelledValue(destination, " M=", roundedHalfUp(components[1] * 100.0));
    appendLabelledValue(destination, " Y=", roundedHalfUp(components[2] * 100.0));
    appendLabelledValue(destination, " K=", roundedHalfUp(components[3] * 100.0));
  } else if (space == 2) {
    // L, a and b are already in the units shown, so unlike the other spaces they are not scaled.
    // Only a and b take the signed rounding.
    appendLabelledValue(destination, "L=", roundedHalfUp(components[0]));
    appendLabelledValue(destination, " a=", roundedHalfAwayFromZero(components[1]));
    appendLabelledValue(destination, " b=", roundedHalfAwayFromZero(components[2]));
  } else {
    appendLabelledValue(destination, "R=", roundedHalfUp(components[0] * 255.0));
    appendLabelledValue(destination, " G=", roundedHalfUp(components[1] * 255.0));
    appendLabelledValue(destination, " B=", roundedHalfUp(components[2] * 255.0));
  }
}

// The base name must not lie inside the destination, which is emptied before the name is read.
void VKTintSwatchName(char *destination, const char *baseName, int32_t baseColorOverride,
                      double tintPercent) {
  const bool bracketed = baseColorOverride == 2 || baseColorOverride == 3;
  destination[0] = 0;
  if (bracketed) VKStrCat(destination, "[");
  VKStrCat(destination, baseName);
  if (bracketed) VKStrCat(destination, "]");
  VKStrCat(destination, " ");
  appendInt(destination, truncatedPercent(tintPercent));
  VKStrCat(destination, "%");
}

void VKTintedColorName(char *destination, const char *name, bool isTint, double tintPercent) {
  if (isTint) {
    // Override 0 keeps the brackets off, whatever the base colour is.
    VKTintSwatchName(destination, name, 0, tintPercent);
  } else {
    VKStrCopyMax(destination, name);
  }
}

bool VKIsWhiteColorName(const char *name) {
  if (name == nullptr) return false;
  static const char *const kWhiteWords[] = {
      "White", "Blanc", "Wei\xA7", "Wei\xC3\x9F", "Bianco", "Wit", "Vit", "Blanco", "Hvid", "Hvit",
  };
  for (const char *word : kWhiteWords) {
    if (VKStrCompare(name, word) == 0) return true;
  }
  return false;
}
