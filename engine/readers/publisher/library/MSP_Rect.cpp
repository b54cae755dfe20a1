/*
 * Plain arithmetic on rectangles of doubles, each helper working only on its arguments, plus a
 * fixed colour.
 */
#include "engine/readers/publisher/library/MSP_Rect.h"

#include <algorithm>

void MSP_RectInset(MSP_Rect *rectangle, int dx, int dy) {
  if (rectangle == nullptr) return;
  rectangle->x += dx;
  rectangle->y += dy;
  rectangle->width -= 2.0 * dx;
  rectangle->height -= 2.0 * dy;
}

// The right and bottom edges are outside, so a point on the edge shared by two adjoining
// rectangles falls in one only.
int MSP_RectContains(const MSP_Rect &rectangle, double px, double py) {
  return px >= rectangle.x && py >= rectangle.y && px < rectangle.x + rectangle.width &&
                 py < rectangle.y + rectangle.height
             ? 1
             : 0;
}

void MSP_RectUnion(const MSP_Rect &rectangle, const MSP_Rect &other, MSP_Rect *result) {
  if (result == nullptr) return;
  if (other.width == 0 && other.height == 0) {
    *result = rectangle;
    return;
  }
  // Built in a local so that result may be the same object as either input.
  MSP_Rect united = other;
  // An axis without extent adds nothing: {0, 0, 10, 0} with {5, 5, 10, 10} gives {0, 5, 15, 10}.
  if (rectangle.width > 0) {
    const double left = std::min(united.x, rectangle.x);
    const double right = std::max(united.x + united.width, rectangle.x + rectangle.width);
    united.x = left;
    united.width = right - left;
  }
  if (rectangle.height > 0) {
    const double top = std::min(united.y, rectangle.y);
    const double bottom = std::max(united.y + united.height, rectangle.y + rectangle.height);
    united.y = top;
    united.height = bottom - top;
  }
  *result = united;
}

int MSP_SystemColor(int) { return 0xFF0000; }
