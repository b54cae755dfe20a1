#pragma once

// The dynamic-target block of spreads and page items: three values and an
// attribute dictionary that the IDML writer writes with the owner's Self.

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"

struct VKDynamicTargetRec {
  int32_t values[3] = {};
  VKRef<VKBinaryDict> attributes;
};
