/*
 * Defines both paragraph passes as no-ops: context stays untouched, null included.
 */
#include "engine/pdf/reconstruct/text/VKPDFParagraphs.h"

void VKPDFBuildParagraphs(VKPDFContext *) {}
void VKPDFDetectAlignment(VKPDFContext *) {}
