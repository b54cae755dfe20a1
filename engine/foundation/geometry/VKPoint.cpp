/*
 * Resets a point to the origin through its default member values.
 */
#include "engine/foundation/geometry/VKPoint.h"

void VKPointClear(VKPoint *point) { *point = VKPoint{}; }
