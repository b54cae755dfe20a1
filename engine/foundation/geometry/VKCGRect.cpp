/*
 * Computes on origin-and-size rectangles by turning them into edges: the intersection does so
 * directly, while the union goes through VKRect and back.
 */
#include "engine/foundation/geometry/VKCGRect.h"

#include <algorithm>

void VKCGRectClear(VKCGRect *rect) { *rect = VKCGRect{}; }

bool VKCGRectHasZeroSize(const VKCGRect *rect) { return rect->width == 0 && rect->height == 0; }

bool VKCGRectIntersection(const VKCGRect *a, const VKCGRect *b, VKCGRect *out) {
  const double lowX = std::max(a->x, b->x);
  const double lowY = std::max(a->y, b->y);
  const double highX = std::min(a->x + a->width, b->x + b->width);
  const double highY = std::min(a->y + a->height, b->y + b->height);
  // Strict comparison means that rectangles which merely touch do not intersect: spans 0 to 10 and
  // 10 to 20 give 10 for both low and high.
  if (!(lowX < highX && lowY < highY)) return false;
  if (out != nullptr) *out = VKCGRect{lowX, lowY, highX - lowX, highY - lowY};
  return true;
}

void VKCGRectUnion(const VKCGRect *a, const VKCGRect *b, VKCGRect *out) {
  VKRect first;
  VKRect second;
  VKCGRectToRect(a, &first);
  VKCGRectToRect(b, &second);
  VKRect both;
  VKRectUnion(&first, &second, &both);
  VKRectToCGRect(&both, out);
}

// VKRect lists its edges as top, left, bottom, right, so y comes first: x 1, y 2, width 3, height
// 4 becomes 2, 1, 6, 4.
void VKCGRectToRect(const VKCGRect *rect, VKRect *out) {
  *out = VKRect{rect->y, rect->x, rect->y + rect->height, rect->x + rect->width};
}

void VKRectToCGRect(const VKRect *rect, VKCGRect *out) {
  *out = VKCGRect{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
}
