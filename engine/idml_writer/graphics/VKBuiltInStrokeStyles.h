#pragma once

// The stroke styles every document has, by stroke-type id.

#include <cstdint>

struct VKBuiltInStrokeStyle {
  const char *name;  // "" ends the table
  int32_t strokeTypeID;
};

extern const VKBuiltInStrokeStyle VKBuiltInStrokeStyles[];

// The stroke-type id of a custom stroke style.
constexpr int32_t kVKCustomStrokeTypeID = 23106;
// The stroke-type id of the solid stroke.
constexpr int32_t kVKSolidStrokeTypeID = 23081;
