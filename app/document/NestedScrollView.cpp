/*
 * Compares the list's visible edges with its content to decide who takes a wheel step; equal
 * horizontal and vertical movement stays with the list.
 */
#include "app/document/NestedScrollView.h"

#include <cmath>

#include "app/values/UserDefaults.h"

namespace NestedScroll {

bool passesToEnclosing(bool advanced, double dx, double dy, const ListState &list) {
  if (!advanced || !(std::fabs(dy) > std::fabs(dx))) return false;
  if (dy > 0) {
    const double top = list.hasHorizontalScroller ? -28.0 : 0.0;
    return list.visibleTop <= top;
  }
  // Content shorter than the view passes too: 0 + 300 >= 200.
  return list.visibleTop + list.visibleHeight >= list.contentHeight;
}

bool passesToEnclosing(double dx, double dy, const ListState &list) {
  return passesToEnclosing(UserDefaults::standard().boolForKey("inventoryAdvancedScroll"), dx, dy,
                           list);
}

}  // namespace NestedScroll
