/*
 * Leaves the document unchanged: the drop shadow step has an empty body.
 */
#include "engine/pdf/reconstruct/VKPDFConverterStandIn.h"

void VKPDFMakeDropShadow(VKPDFContext *, VKPageItem *, VKPDFPageObject *) {}
