/*
 * Answers each list label call with a fixed result: no label, no text with zero width, and no
 * break to keep.
 */
#include "engine/pdf/reconstruct/text/VKPDFListLabels.h"

int32_t VKPDFDetectListLabel(VKPDFContext *, VKPDFPageObject *, VKPDFTextLine *) { return -1; }
int32_t VKPDFCollectRunText(VKPDFContext *, const VKPDFPageObject *, VKUniStr1024 *, double *width) {
  if (width != nullptr) *width = 0;
  return 0;
}
int32_t VKPDFParseListLabel(VKPDFContext *, VKPDFListLabel *) { return -1; }
int32_t VKPDFKeepLineBreak(const VKPDFTextLine *, const VKPDFTextChar *, bool) { return 0; }
