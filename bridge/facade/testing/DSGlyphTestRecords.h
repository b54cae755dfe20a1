#pragma once

// Glyph records made in code for the glyph editor's tests: a font of the
// given name whose entries are used or not as listed, or the glyph list of
// an installed font. The tests read and change the entries themselves.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/content/glyphs/VKGlyphConversion.h"
#include "platform/text/Font.h"

namespace glyph_test {

inline std::unique_ptr<VKGlyphConversionRec> record(const std::string &name,
                                                    const std::vector<bool> &used) {
  auto made = std::make_unique<VKGlyphConversionRec>();
  made->fontName.count = 0;
  for (char c : name) {
    if (made->fontName.count >= kVKUniStr64MaxLength) break;
    made->fontName.units[made->fontName.count++] = static_cast<unsigned char>(c);
  }
  for (size_t index = 0; index < used.size(); ++index) {
    VKGlyphInfo glyph;
    glyph.glyphID = static_cast<int32_t>(index);
    glyph.code = static_cast<int32_t>(index);
    if (used[index]) glyph.flags |= kVKGlyphUsed;
    made->embedded.glyphs.push_back(glyph);
  }
  made->embedded.glyphCount = static_cast<int32_t>(used.size());
  return made;
}

// The record whose embedded glyphs are the font's (borrowed: the font must
// outlive it); null when the font lists no glyphs.
inline std::unique_ptr<VKGlyphConversionRec> record(const ardix::platform::Font *font) {
  auto made = std::make_unique<VKGlyphConversionRec>();
  made->embedded.font = font;
  if (VKLoadGlyphList(made.get(), &made->embedded) != 1) return nullptr;
  return made;
}

}  // namespace glyph_test
