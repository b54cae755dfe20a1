#pragma once

// One font's glyphs as the glyph editor shows them: the font's name and id
// and, per glyph without a usable character, its code and the character
// proposed or chosen for it (0 when none).

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"

struct VKGlyphPair {
  uint16_t code;
  uint16_t character;
};

class FontAndGlyphPairs : public VKObject {
 public:
  VKRef<VKString> fontName;
  uint32_t fontID = 0;
  std::vector<VKGlyphPair> pairs;

 protected:
  ~FontAndGlyphPairs() override = default;
};
