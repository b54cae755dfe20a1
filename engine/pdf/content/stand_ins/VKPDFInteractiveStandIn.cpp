/*
 * The readers do nothing, so context, reference and page stay unchanged.
 */
#include "engine/pdf/content/stand_ins/VKPDFInteractiveStandIn.h"

void VKPDFReadAnnotation(VKPDFContext *, VKPDFObjectRef *, VKPDFPage *) {}

void VKPDFReadOutlinesAndNames(VKPDFContext *) {}

void VKPDFReadAcroForms(VKPDFContext *) {}
