#pragma once

#include <cstdint>

// A rectangle as top, left, bottom, right. Top is the smaller y of a
// well-formed rectangle; width is right - left, height is bottom - top.
struct VKRect {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
};

// The same sides as 16-bit integers.
struct VKShortRect {
  int16_t top = 0;
  int16_t left = 0;
  int16_t bottom = 0;
  int16_t right = 0;
};

// Modes of VKRectIsDegenerate: a rectangle is degenerate when its width and
// its height (VKRectDegenerateBothSides) or when either of them
// (VKRectDegenerateEitherSide) lies within 1/72 of 0.
constexpr int kVKRectDegenerateBothSides = 256;
constexpr int kVKRectDegenerateEitherSide = 1024;

void VKRectClear(VKRect *rect);
// The start value of unions: top and left 2147483647, bottom and right
// -2147483647 ("unset"). Nothing for null.
void VKRectInitEmpty(VKRect *rect);
bool VKRectIsZero(const VKRect *rect);
// All four 0, or a width and a height that are both 0 or less.
bool VKRectIsEmpty(const VKRect *rect);
bool VKRectEqual(const VKRect *a, const VKRect *b);
bool VKRectNearlyEqual(const VKRect *a, const VKRect *b, double tolerance);
// True when inner's top and bottom lie within the tolerance of each other
// (it is flat) and inner lies inside outer, each side within the tolerance.
bool VKRectFlatWithin(const VKRect *inner, const VKRect *outer, double tolerance);
void VKRectOffset(VKRect *rect, double dx, double dy);
void VKRectUnion(const VKRect *a, const VKRect *b, VKRect *out);
// The common part (touching rectangles share an edge); true when it is not
// empty. Rectangles that do not meet give false and an all-zero out.
bool VKRectIntersection(const VKRect *a, const VKRect *b, VKRect *out);
// Unset and all-zero rectangles are degenerate, and thin ones as the mode
// says.
bool VKRectIsDegenerate(const VKRect *rect, int mode);
// VKRectIntersectWithModes with the either-side mode for both.
bool VKRectIntersect(const VKRect *a, const VKRect *b, VKRect *out);
// The common part of two rectangles, true only when neither rectangle nor the
// result is degenerate under the given modes.
bool VKRectIntersectWithModes(const VKRect *a, int modeA, const VKRect *b, int modeB, VKRect *out);

// Sets every side to 0. The foundation's service; today's callers clear
// short rectangles by assigning a value-initialised one.
void VKShortRectClear(VKShortRect *rect);
// All four 0, or a zero width and a zero height.
bool VKShortRectIsEmpty(const VKShortRect *rect);
void VKShortRectOffset(VKShortRect *rect, int16_t dx, int16_t dy);
bool VKShortRectEqual(const VKShortRect *a, const VKShortRect *b);
bool VKShortRectNearlyEqual(const VKShortRect *a, const VKShortRect *b, int16_t tolerance);
