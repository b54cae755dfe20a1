/*
 * Rounds a picture's scales, angles and offsets in place, so that nearly round or nearly equal
 * values become exactly so.
 */
#include "engine/model/VKNormalizeImageScale.h"

#include <cmath>

#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/model/classes/VKPicBox.h"

namespace {

constexpr double kUnitReach = 0.0005;
constexpr double kEqualReach = 0.005;

// The flag decides the border case: a distance of exactly 0.0005 from 1 snaps the vertical scale
// but not the horizontal one.
void snapUnit(double *scale, bool inclusive) {
  const double distance = std::fabs(*scale - 1);
  if (*scale == 0 || distance < kUnitReach || (inclusive && distance == kUnitReach)) {
    *scale = 1;
  } else if (std::fabs(*scale + 1) < kUnitReach) {
    *scale = -1;
  }
}

// The caller must have snapped first already, because second is snapped here and then compared
// with it: 0.504 beside 0.5 becomes 0.5.
void equalise(double first, double *second) {
  VKSnapPercent(second);
  if (std::fabs(first - *second) <= kEqualReach) *second = first;
}

}  // namespace

void VKNormalizeImageScale(VKPicBoxRec *picture) {
  if (picture == nullptr) return;
  snapUnit(&picture->horizontalScale, false);
  snapUnit(&picture->verticalScale, true);
  VKSnapPercent(&picture->horizontalScale);
  equalise(picture->horizontalScale, &picture->verticalScale);
  VKSnapPercent(&picture->rotation);
  VKSnapPercent(&picture->skew);
  VKSnapPercent(&picture->horizontalOffset);
  equalise(picture->horizontalOffset, &picture->verticalOffset);
}
