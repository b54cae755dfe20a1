#pragma once

// Rectangle helpers of the shape code: {x, y, width, height}.

struct MSP_Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// x += dx, y += dy, width -= 2 dx, height -= 2 dy.
void MSP_RectInset(MSP_Rect *rectangle, int dx, int dy);
// 1 when x ≤ px < x + width and y ≤ py < y + height, else 0.
int MSP_RectContains(const MSP_Rect &rectangle, double px, double py);
// The other rectangle widened to hold this one (each axis only when this
// one has extent there); this one when the other is empty (0 by 0).
void MSP_RectUnion(const MSP_Rect &rectangle, const MSP_Rect &other, MSP_Rect *result);
// The library's system colour: 0xFF0000 for every index.
int MSP_SystemColor(int index);
