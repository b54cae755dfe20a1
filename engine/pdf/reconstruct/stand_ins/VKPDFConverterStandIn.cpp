/*
 * Adds no shadow and leaves frame and object as they are.
 */
#include "engine/pdf/reconstruct/stand_ins/VKPDFConverterStandIn.h"

void VKPDFMakeDropShadow(VKPDFContext *, VKPageItem *, VKPDFPageObject *) {}
