#pragma once

// A point of the engine's plane, in PostScript points unless a caller says
// otherwise.
struct VKPoint {
  double x = 0;
  double y = 0;
};

// Sets both coordinates to 0. The foundation's service; today's callers
// clear points by assigning a value-initialised VKPoint.
void VKPointClear(VKPoint *point);
