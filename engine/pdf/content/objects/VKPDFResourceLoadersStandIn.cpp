/*
 * Gives both loaders empty bodies, so calling them changes nothing.
 */
#include "engine/pdf/content/objects/VKPDFResourceLoadersStandIn.h"

void VKPDFLoadResources(VKPDFContext *, VKPDFResources *) {}

void VKPDFLoadResourceMap(VKPDFContext *, VKPDFResourceMap *, int32_t) {}
