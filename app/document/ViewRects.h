#pragma once

#include "engine/foundation/geometry/VKCGRect.h"

// Small rectangle operations the document window's zoom and navigation
// share when they compare and combine visible and page rectangles.
namespace view_rects {

inline bool sameRect(const VKCGRect &a, const VKCGRect &b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

inline VKCGRect unionOf(const VKCGRect &a, const VKCGRect &b) {
  VKCGRect both;
  VKCGRectUnion(&a, &b, &both);
  return both;
}

}  // namespace view_rects
