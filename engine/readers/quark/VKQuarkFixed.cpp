/*
 * Converts stored 16.16 numbers and small style codes into the values the document model uses. The
 * numeric helpers all go through VKQuarkFixedToDouble, so its rounding affects every one of them,
 * and the code mappings fall back to a default instead of failing.
 */
#include "engine/readers/quark/VKQuarkFixed.h"

#include <cmath>

#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/model/VKModelCodes.h"

// For example, 0x3333 is 0.19999 as a fraction; times 10000 plus 0.5 is 2000.47, which truncates
// to 2000 and gives 0.2.
double VKQuarkFixedToDouble(int32_t value) {
  if (value >= -65 && value <= 65) return 0.0;
  if ((value & 0xFFFF) == 0) return static_cast<double>(value >> 16);
  const double raw = static_cast<double>(value) / 65536.0;
  double rounded = value > 0 ? std::trunc(raw * 10000.0 + 0.5) / 10000.0
                             : std::trunc(raw * 10000.0 - 0.5) / 10000.0;
  if (rounded > -0.001 && rounded < 0.001) rounded = 0.0;
  return rounded;
}

double VKQuarkFixedPercentValue(int32_t value) {
  double result = VKQuarkFixedToDouble(value);
  VKSnapPercent(&result);
  return result;
}

double VKQuarkFixedScale(int32_t value, double factor) {
  return VKQuarkFixedToDouble(value) * factor;
}

// Rounding to four decimals happens before the scaling, so 0x5555 becomes 0.3333 and then 33.33.
double VKQuarkFixedToPercent(int32_t value) {
  double result = VKQuarkFixedToDouble(value) * 100.0;
  VKSnapPercent(&result);
  return result;
}

double VKQuarkFixedTimesHalfPercent(int32_t value) { return VKQuarkFixedToDouble(value) * 0.005; }

// For a leading of 0 and an auto value of 0.25, the result is 1.25 with the flag set and 1.2 *
// 0.25 = 0.3 without it.
double VKQuarkLeadingValue(double leading, int32_t autoLeadingValue, int32_t autoLeadingFlag) {
  constexpr int32_t kTwentyPercent = 0x3333;  // 0.2 in 16.16
  if (leading == 0) {
    const double automatic =
        autoLeadingValue == kTwentyPercent ? 0.2 : VKQuarkFixedToDouble(autoLeadingValue);
    if (autoLeadingFlag != 0) return autoLeadingValue == kTwentyPercent ? 1.2 : 1.0 + automatic;
    return 1.2 * automatic;
  }
  // This is an exact floating-point match; a leading that differs in the last digit is returned
  // unchanged.
  if (autoLeadingFlag != 0 && leading == 1.0 + VKQuarkFixedToDouble(autoLeadingValue)) return 1.2;
  return leading;
}

int32_t VKQuarkStrokeTypeForLineStyle(int32_t code, const VKQuarkDashStyle *dashes, int32_t count) {
  switch (code) {
    case 0:
    case -1:
      return kVKSolidStrokeType;
    case 1:
      return kStrokeCannedDashed3x2;
    case 2:
    case 3:
      return kStrokeDashed;
    case 4:
      return kStrokeCannedDotted;
    case 5:
      return 45063;  // ThickThick
    case 6:
      return 45061;  // ThinThick
    case 7:
      return 45062;  // ThickThin
    case 8:
    case 10:
      return 45082;  // Triple_Stroke
    case 9:
      return 45065;  // ThickThinThick
    default:
      break;
  }
  // Reached only by codes outside -1 .. 10, so a list entry cannot override a built-in style. The
  // first entry with a matching styleID decides.
  for (int32_t index = 0; dashes != nullptr && index < count; ++index) {
    if (dashes[index].styleID != code) continue;
    switch (dashes[index].kind) {
      case 0:
      case 2:
        return kStrokeCannedDashed3x2;
      case 1:
      case 3:
        return kStrokeCannedDotted;
      default:
        return kVKSolidStrokeType;
    }
  }
  return kVKSolidStrokeType;
}

uint16_t VKQuarkStrokeTypeForFrameStyle(int32_t code, const VKQuarkDashStyle *dashes,
                                        int32_t count) {
  int32_t style = code & 0xFFFF;
  // Codes from 128 on are shifted down, so 128 .. 133 become 5 .. 10 and 134 becomes 11, which the
  // next line turns into 0, solid. The result is always a built-in code, so dashes is never
  // searched.
  if (style >= 128) style -= 123;
  if (style > 10) style = 0;
  return static_cast<uint16_t>(VKQuarkStrokeTypeForLineStyle(style, dashes, count));
}

int32_t VKQuarkMapRuleCode(int32_t code) {
  // Codes 4, 5, 8 and 9 become 8, 9, 5 and 4; the other codes in range map to themselves.
  static constexpr int32_t kModelModes[16] = {0, 1, 2, 3, 8, 9, 6, 7, 5, 4, 10, 11, 12, 13, 14, 15};
  return code >= 0 && code < 16 ? kModelModes[code] : 0;
}
