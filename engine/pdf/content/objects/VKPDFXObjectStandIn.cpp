#include "engine/pdf/content/objects/VKPDFXObject.h"

// STAND-IN until the XObject records land: the stand-in record owns nothing.
void VKPDFXObjectRelease(VKPDFXObject *) {}
