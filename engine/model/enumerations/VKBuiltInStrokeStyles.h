#pragma once

// The stroke styles every document has, by stroke-type id: the stroke-style
// table (VKStrokeStyleTable).

#include <cstdint>

#include "engine/model/VKModelCodes.h"

struct VKBuiltInStrokeStyle {
  const char *name;  // "" ends the table
  int32_t strokeTypeID;
};

extern const VKBuiltInStrokeStyle VKBuiltInStrokeStyles[];
