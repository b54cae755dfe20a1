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
