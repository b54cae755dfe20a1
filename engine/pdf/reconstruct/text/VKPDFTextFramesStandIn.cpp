/*
 * Satisfies the text frame interface without converting anything: both converters report no
 * objects consumed, and both makers hand back null.
 */
#include "engine/pdf/reconstruct/text/VKPDFTextFrames.h"

int32_t VKPDFConvertTextObjects(VKPDFContext *, VKPDFPageObject *) { return 0; }
int32_t VKPDFConvertTextOnPath(VKPDFContext *, VKPDFPageObject *) { return 0; }
VKPageItem *VKPDFNewTextFrame(VKPDFContext *, VKPDFPageObject *) { return nullptr; }
VKPDFTextBlock *VKPDFNewTextBlock(VKPDFContext *, VKPageItem *, VKPDFPageObject *) { return nullptr; }
