/*
 * Returns at once and leaves its three arguments untouched.
 */
#include "engine/pdf/file/stand_ins/VKPDFPrivateDataStandIn.h"

void VKPDFReadAIPrivateData(VKPDFContext *, VKPDFObjectRef *, void *) {}
