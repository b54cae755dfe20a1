#pragma once

// The space-metrics cache of the reading context: the space widths of a font
// at a size, measured once and shared by every run set in that font.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/content/interpreter/VKPDFTextState.h"

struct VKPDFContext;

// One cache entry; the key is the font id, its name and style word, and the
// size within 0.25.
struct VKPDFSpaceMetricsEntry {
  uint32_t fontID;
  VKUniStr64 fontName;
  uint32_t styleWord;
  VKUniStr64 secondName;
  double fontSize;
  VKPDFSpaceMetrics metrics;
};

// Copies the metrics of the entry matching the font and size into metrics;
// false when there is none.
bool VKPDFLookupSpaceMetrics(VKPDFContext *context, const VKPDFRunFont *font, double fontSize,
                             VKPDFSpaceMetrics *metrics);
// The entries of the context's cache and their count.
VKPDFSpaceMetricsEntry *VKPDFSpaceMetricsEntries(VKPDFContext *context);
int32_t VKPDFSpaceMetricsCount(VKPDFContext *context);
