#pragma once

// Text-run preparation: before a page's objects are converted, the glyph
// records of every text run become characters with widths in points.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPage;
struct VKPDFTextRecord;

// Prepares every text run of the page; stops early when reading must stop.
void VKPDFPrepareTextRuns(VKPDFContext *context, VKPDFPage *page);
// The width in points of one glyph, or 0 when none can be measured.
double VKPDFMeasureGlyphWidth(VKPDFContext *context, const VKPDFTextRecord *text,
                              uint16_t character, uint16_t glyphCode);
// The width a measured glyph counts with: the measured width, kept within
// 0.0025 points of the natural advance by putting it on the other side of
// the advance when it lies further away.
double VKPDFEffectiveGlyphWidth(double measured, double naturalAdvance);
