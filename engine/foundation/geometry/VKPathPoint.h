#pragma once

#include <cstdint>

#include "engine/foundation/geometry/VKPoint.h"

// One point of a path (the path point record, VKPathPointRec): an anchor
// with its two direction points. Kind 1 or a non-zero flag marks a curve
// point.
struct VKPathPoint {
  int16_t kind = 0;
  int16_t flag = 0;
  VKPoint anchor;
  VKPoint leftDirection;
  VKPoint rightDirection;
};

// True for a point marked as a curve point, or whose direction points differ
// from the anchor once rounded to four decimals.
bool VKPathPointIsCurved(const VKPathPoint *pathPoint);
