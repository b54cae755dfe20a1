#pragma once

// What the reading context keeps for the glyph analysis: the pass flag and
// the three glyph flags that the analysis and the font glyph service raise.

#include <cstdint>

struct VKPDFGlyphAnalysisState {
  int32_t analysisPass = 0;  // 1 while the pre-pass interprets pages
  int32_t suggestionOffered = 0;
  int32_t recognisedGlyphFound = 0;
  int32_t unresolvedGlyphFound = 0;
};
