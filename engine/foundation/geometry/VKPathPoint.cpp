/*
 * Decides whether a path point counts as curved, from its marks first and its direction points
 * otherwise.
 */
#include "engine/foundation/geometry/VKPathPoint.h"

#include <cmath>

namespace {

// Rounds to four decimals the way path points are compared.
double roundedCoordinate(double value) { return std::trunc(value * 10000 + 0.5) / 10000; }

bool differsFrom(const VKPoint &direction, const VKPoint &anchor) {
  // Rounding both sides hides tiny differences: 1.00001 and 1 match, 1.0002 and 1 do not.
  return roundedCoordinate(direction.x) != roundedCoordinate(anchor.x) ||
         roundedCoordinate(direction.y) != roundedCoordinate(anchor.y);
}

}  // namespace

bool VKPathPointIsCurved(const VKPathPoint *pathPoint) {
  if (pathPoint->kind == 1 || pathPoint->flag != 0) return true;
  return differsFrom(pathPoint->leftDirection, pathPoint->anchor) ||
         differsFrom(pathPoint->rightDirection, pathPoint->anchor);
}
