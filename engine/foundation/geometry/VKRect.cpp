/*
 * Compares, moves, joins and intersects rectangles. Bounds can be gathered by starting from the
 * inverted unset value and taking unions. VKRectIntersection rejects only an empty overlap, while
 * VKRectIntersectWithModes also rejects operands and overlaps that are too thin; both rest on the
 * same meeting test and overlap.
 */
#include "engine/foundation/geometry/VKRect.h"

#include <algorithm>

#include "engine/foundation/geometry/VKTolerance.h"

namespace {

constexpr double kUnset = 2147483647.0;
// Sides within 1/72 of 0 count as zero.
constexpr double kDegenerateTolerance = 0.013888888888888888;

// Exact comparison works because VKRectInitEmpty stores these same constants, which a double holds
// exactly.
bool isUnset(const VKRect *rect) {
  return rect->top == kUnset && rect->left == kUnset && rect->bottom == -kUnset &&
         rect->right == -kUnset;
}

bool meets(const VKRect *a, const VKRect *b) {
  // Strict comparisons let rectangles that merely touch count as meeting.
  return !(b->left > a->right || b->right < a->left || b->top > a->bottom || b->bottom < a->top);
}

// The greater top and left and the lesser bottom and right (b's on ties).
VKRect overlapOf(const VKRect *a, const VKRect *b) {
  return VKRect{a->top > b->top ? a->top : b->top, a->left > b->left ? a->left : b->left,
                a->bottom < b->bottom ? a->bottom : b->bottom,
                a->right < b->right ? a->right : b->right};
}

}  // namespace

void VKRectClear(VKRect *rect) { *rect = VKRect{}; }

void VKRectInitEmpty(VKRect *rect) {
  if (rect == nullptr) return;
  *rect = VKRect{kUnset, kUnset, -kUnset, -kUnset};
}

bool VKRectIsZero(const VKRect *rect) {
  return rect->top == 0 && rect->left == 0 && rect->bottom == 0 && rect->right == 0;
}

bool VKRectIsEmpty(const VKRect *rect) {
  return VKRectIsZero(rect) || (rect->right - rect->left <= 0 && rect->bottom - rect->top <= 0);
}

bool VKRectEqual(const VKRect *a, const VKRect *b) {
  return a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

bool VKRectNearlyEqual(const VKRect *a, const VKRect *b, double tolerance) {
  return VKDifferenceWithin(a->top, b->top, tolerance) &&
         VKDifferenceWithin(a->left, b->left, tolerance) &&
         VKDifferenceWithin(a->bottom, b->bottom, tolerance) &&
         VKDifferenceWithin(a->right, b->right, tolerance);
}

void VKRectOffset(VKRect *rect, double dx, double dy) {
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
}

// The result is built in full before it is stored, so out may be a or b, as in a running union.
void VKRectUnion(const VKRect *a, const VKRect *b, VKRect *out) {
  *out = VKRect{std::min(a->top, b->top), std::min(a->left, b->left),
                std::max(a->bottom, b->bottom), std::max(a->right, b->right)};
}

bool VKRectIntersection(const VKRect *a, const VKRect *b, VKRect *out) {
  if (!meets(a, b)) {
    VKRectClear(out);
    return false;
  }
  *out = overlapOf(a, b);
  return !VKRectIsEmpty(out);
}

bool VKRectIsDegenerate(const VKRect *rect, int mode) {
  // The unset value needs its own test: its width and height are about -4.29e9, so the thinness
  // checks would miss it.
  if (isUnset(rect) || VKRectIsZero(rect)) return true;
  const bool thinWidth = VKDifferenceWithin(rect->right - rect->left, 0, kDegenerateTolerance);
  const bool thinHeight = VKDifferenceWithin(rect->bottom - rect->top, 0, kDegenerateTolerance);
  if (mode == kVKRectDegenerateBothSides) return thinWidth && thinHeight;
  // Every mode other than the both-sides one ends here.
  return thinWidth || thinHeight;
}

bool VKRectIntersect(const VKRect *a, const VKRect *b, VKRect *out) {
  return VKRectIntersectWithModes(a, kVKRectDegenerateEitherSide, b, kVKRectDegenerateEitherSide,
                                  out);
}

bool VKRectIntersectWithModes(const VKRect *a, int modeA, const VKRect *b, int modeB, VKRect *out) {
  // Copies come first because out may be one of the operands and is cleared next.
  const VKRect first = *a;
  const VKRect second = *b;
  VKRectClear(out);
  if (VKRectIsDegenerate(&first, modeA) || VKRectIsDegenerate(&second, modeB)) return false;
  if (!meets(&first, &second)) return false;
  *out = overlapOf(&first, &second);
  // The overlap must pass both modes, so the stricter one decides. A false result here leaves the
  // thin overlap in out, not zeros.
  return !VKRectIsDegenerate(out, modeA) && !VKRectIsDegenerate(out, modeB);
}

void VKShortRectClear(VKShortRect *rect) { *rect = VKShortRect{}; }

bool VKShortRectIsEmpty(const VKShortRect *rect) {
  const bool allZero = rect->top == 0 && rect->left == 0 && rect->bottom == 0 && rect->right == 0;
  // Only exact equality counts, so unlike in VKRectIsEmpty an inverted rectangle is not empty.
  return allZero || (rect->right == rect->left && rect->bottom == rect->top);
}

void VKShortRectOffset(VKShortRect *rect, int16_t dx, int16_t dy) {
  // The sums are formed as int and narrowed back, so the caller must keep them within -32768 to
  // 32767.
  rect->left = static_cast<int16_t>(rect->left + dx);
  rect->right = static_cast<int16_t>(rect->right + dx);
  rect->top = static_cast<int16_t>(rect->top + dy);
  rect->bottom = static_cast<int16_t>(rect->bottom + dy);
}

bool VKShortRectEqual(const VKShortRect *a, const VKShortRect *b) {
  return a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

bool VKShortRectNearlyEqual(const VKShortRect *a, const VKShortRect *b, int16_t tolerance) {
  const double within = tolerance;
  return VKNearlyEqual(a->top, b->top, within) && VKNearlyEqual(a->left, b->left, within) &&
         VKNearlyEqual(a->bottom, b->bottom, within) && VKNearlyEqual(a->right, b->right, within);
}

bool VKRectFlatWithin(const VKRect *inner, const VKRect *outer, double tolerance) {
  // The height is tested in both directions, so a bottom slightly above the top still counts as
  // flat.
  return VKDifferenceWithin(inner->top, inner->bottom, tolerance) &&
         inner->left >= outer->left - tolerance && inner->right <= outer->right + tolerance &&
         inner->top >= outer->top - tolerance && inner->bottom <= outer->bottom + tolerance;
}
