/*
 * Two empty functions and one returning 0; none touches the context.
 */
#include "engine/pdf/content/text/VKPDFGlyphPassStandIn.h"

void VKPDFPrepareDefaultFont(VKPDFContext *) {}

int32_t VKPDFAnalyseGlyphs(VKPDFContext *) { return 0; }

void VKPDFBeforePageLoop(VKPDFContext *) {}
