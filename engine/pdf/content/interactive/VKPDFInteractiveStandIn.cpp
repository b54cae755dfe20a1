/*
 * Empty bodies: these three calls read nothing and change neither context nor page.
 */
#include "engine/pdf/content/interactive/VKPDFInteractiveStandIn.h"

void VKPDFReadAnnotation(VKPDFContext *, VKPDFObjectRef *, VKPDFPage *) {}

void VKPDFReadOutlinesAndNames(VKPDFContext *) {}

void VKPDFReadAcroForms(VKPDFContext *) {}
