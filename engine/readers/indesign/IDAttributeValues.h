#pragma once

// Composite attribute values that only InDesign attribute lists carry.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"

// A custom glyph: the glyph's name and its number in the font.
class IDCustomGlyph : public VKObject {
 public:
  VKRef<VKString> name;
  int32_t glyph = 0;

 protected:
  ~IDCustomGlyph() override = default;
};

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
