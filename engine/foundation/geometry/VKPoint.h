#pragma once

// A point of the engine's plane, in PostScript points unless a caller says
// otherwise.
struct VKPoint {
  double x = 0;
  double y = 0;
};

void VKPointClear(VKPoint *point);
