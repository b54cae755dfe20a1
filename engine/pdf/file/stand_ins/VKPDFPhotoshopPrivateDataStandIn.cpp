/*
 * Does nothing: the call returns without touching the context.
 */
#include "engine/pdf/file/stand_ins/VKPDFPhotoshopPrivateDataStandIn.h"

void VKPDFReadPhotoshopPrivateData(VKPDFContext *) {}
