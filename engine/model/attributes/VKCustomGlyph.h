#pragma once

// A custom glyph attribute value: the glyph's name and its number in the
// font.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"

class VKCustomGlyph : public VKObject {
 public:
  VKRef<VKString> name;
  int32_t glyph = 0;

 protected:
  ~VKCustomGlyph() override = default;
};
