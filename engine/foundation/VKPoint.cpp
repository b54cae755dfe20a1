/*
 * Clears a point by assigning a value-initialized one.
 */
#include "engine/foundation/VKPoint.h"

void VKPointClear(VKPoint *point) { *point = VKPoint{}; }
