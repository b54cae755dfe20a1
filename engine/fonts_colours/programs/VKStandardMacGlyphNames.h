#pragma once

// The standard Macintosh glyph order that 'post' tables index into.

#include <cstdint>

struct VKStandardMacGlyph {
  const char *name;
  uint16_t unicode;
};

constexpr int32_t kVKStandardMacGlyphCount = 258;
extern const VKStandardMacGlyph kVKStandardMacGlyphs[kVKStandardMacGlyphCount];
