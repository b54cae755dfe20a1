#pragma once

// What the reading context keeps for PDF fonts across a document: the
// default font of PDF text, the family made for invisible OCR text and the
// counters that name fonts without a name.

#include <cstdint>

#include "engine/foundation/VKObject.h"
#include "engine/foundation/VKString.h"

// Font kinds counted for naming (0 to 27).
constexpr int32_t kVKPDFFontKindCount = 28;

struct VKPDFFontState {
  int32_t defaultFontID = 0;  // document font family id; 0 = not chosen
  VKRef<VKString> defaultFontName;
  double defaultFontSize = 12.0;
  int32_t defaultFontUsed = 0;  // a space width had no font and took the default
  int32_t arialUnicodeFamilyID = 0;
  int32_t unnamedFontCounts[kVKPDFFontKindCount] = {};
};
