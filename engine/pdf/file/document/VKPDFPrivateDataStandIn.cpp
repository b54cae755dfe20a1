/*
 * Defines VKPDFReadAIPrivateData with an empty body, so a call changes nothing.
 */
#include "engine/pdf/file/document/VKPDFPrivateDataStandIn.h"

void VKPDFReadAIPrivateData(VKPDFContext *, VKPDFObjectRef *, void *) {}
