#pragma once

// What the reading context keeps for the glyph analysis: the pass flag, the
// three glyph flags that the analysis and the font glyph service raise, and
// the glyph sets the service collected for the glyph editor.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKObject.h"

struct VKPDFGlyphAnalysisState {
  int32_t analysisPass = 0;  // 1 while the pre-pass interprets pages
  int32_t suggestionOffered = 0;
  int32_t recognisedGlyphFound = 0;
  int32_t unresolvedGlyphFound = 0;
  VKRef<VKArray> glyphSets;  // FontAndGlyphPairs, one per font
};
