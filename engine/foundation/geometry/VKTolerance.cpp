/*
 * Snaps and rounds coordinates, angles and percentages so that nearly equal values become equal.
 * The angle routine builds on the zero snap, and the whole-number comparison on rounding away from
 * zero.
 */
#include "engine/foundation/geometry/VKTolerance.h"

#include <cmath>
#include <initializer_list>

namespace {

// Angles within this many degrees of 0 count as 0 before normalising.
constexpr double kAngleSnap = 0.01745;

// value rounded half away from zero to a whole number, the way the engine
// truncates after adding or subtracting 0.5.
double roundHalfAwayFromZero(double value) { return std::trunc(value + (value < 0 ? -0.5 : 0.5)); }

}  // namespace

bool VKNearlyEqual(double a, double b, double tolerance) {
  return VKDifferenceWithin(a, b, tolerance);
}

double VKSnapNearZero(double value) { return VKSnapToZero(value, 0.025); }

double VKSnapToZero(double value, double tolerance) {
  return -tolerance <= value && value <= tolerance ? 0 : value;
}

double VKSnapToWhole(double value, double tolerance) {
  // The floor is tried first, so it wins when both neighbours lie within the tolerance.
  const double below = std::floor(value);
  if (std::fabs(below - value) < tolerance) return below;
  const double above = std::ceil(value);
  if (std::fabs(above - value) < tolerance) return above;
  return value;
}

double VKRoundTo3Decimals(double value) {
  // Whole values skip the scaling, which could overflow or lose digits for very large numbers.
  if (value == std::trunc(value)) return value;
  return roundHalfAwayFromZero(1000 * value) / 1000;
}

double VKRoundTo1Decimal(double value) { return roundHalfAwayFromZero(10 * value) / 10; }

double VKRoundAwayFromZero(double value) {
  const double whole = std::trunc(value);
  // NaN fails both comparisons and is returned, which makes VKSameWholeNumber false for it.
  if (value > whole) return whole + 1;
  if (value < whole) return whole - 1;
  return whole;
}

bool VKSameWholeNumber(double a, double b) {
  return VKRoundAwayFromZero(a) == VKRoundAwayFromZero(b);
}

double VKDegreesToRadians(double degrees) { return degrees * 0.017453292519943295; }

double VKNormalizeAngle(double degrees, double tolerance) {
  double angle = std::fmod(VKSnapToZero(degrees, kAngleSnap), 360.0);
  // fmod keeps the sign of its input, so -90 becomes 270 here and the quarters can be matched on a
  // 0 to 360 scale.
  if (angle < 0) angle += 360;
  if (angle >= 360) angle -= 360;
  for (double quarter : {0.0, 90.0, 180.0, 270.0}) {
    if (std::fabs(angle - quarter) < tolerance) {
      angle = quarter;
      break;
    }
  }
  // 270 comes out as -90, while exactly 180 stays.
  return angle > 180 ? angle - 360 : angle;
}

void VKSnapPercent(double *value) {
  if (*value > -0.001 && *value < 0.001) {
    *value = 0;
  } else if (*value > 99.001 && *value < 100.001) {
    *value = 100;
  }
}
