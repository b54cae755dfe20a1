#pragma once

// Composite attribute values that only InDesign attribute lists carry.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"

// The six values of a table gradient, in stored order.
class IDTableGradient : public VKObject {
 public:
  double values[6] = {};

 protected:
  ~IDTableGradient() override = default;
};

// The extra record of a font style: a byte and three 16.16 numbers.
struct IDFontStyleExtra {
  uint8_t flag = 0;
  double values[3] = {};
};
