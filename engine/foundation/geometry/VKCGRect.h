#pragma once

#include "engine/foundation/geometry/VKRect.h"

// The drawing layer's rectangle: an origin and a size.
struct VKCGRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// Sets every field to 0. This and the next are the foundation's services;
// today's callers clear rectangles by assigning a value-initialised one and
// test sizes through the rectangles' own comparisons.
void VKCGRectClear(VKCGRect *rect);
// True when width and height are both 0.
bool VKCGRectHasZeroSize(const VKCGRect *rect);
// The common part; true when it has a positive width and height, and then out
// (when not null) receives it. False leaves out untouched.
bool VKCGRectIntersection(const VKCGRect *a, const VKCGRect *b, VKCGRect *out);
void VKCGRectUnion(const VKCGRect *a, const VKCGRect *b, VKCGRect *out);
void VKCGRectToRect(const VKCGRect *rect, VKRect *out);
void VKRectToCGRect(const VKRect *rect, VKCGRect *out);
