/*
 * Defines the run appending functions without effects, so the line, block and run passed in stay
 * as they were.
 */
#include "engine/pdf/reconstruct/text/VKPDFRunAppending.h"

void VKPDFAppendTextRun(VKPDFContext *, VKPageItem *, VKPDFPageObject *, VKPDFTextLine *) {}
double VKPDFAnalyzeRunSpacing(VKPDFContext *, VKPageItem *, VKPDFPageObject *, VKPDFTextLine *,
                              int32_t, double) {
  return 0;
}
// Callers read 0 as no character at or after the index.
uint16_t VKPDFRunCharAt(VKPDFContext *, const VKPDFPageObject *, int32_t) { return 0; }
void VKPDFDetectDropCap(VKPDFContext *, VKPDFPageObject *, VKPDFTextLine *, VKPoint) {}
