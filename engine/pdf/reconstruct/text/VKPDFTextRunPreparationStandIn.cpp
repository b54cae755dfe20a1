/*
 * Leaves every text run as it was and measures no glyph.
 */
#include "engine/pdf/reconstruct/text/VKPDFTextRunPreparation.h"

void VKPDFPrepareTextRuns(VKPDFContext *, VKPDFPage *) {}
double VKPDFMeasureGlyphWidth(VKPDFContext *, const VKPDFTextRecord *, uint16_t, uint16_t) { return 0; }
