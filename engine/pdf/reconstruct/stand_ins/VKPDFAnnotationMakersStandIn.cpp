/*
 * Leaves page and document unchanged; no argument is ever looked at.
 */
#include "engine/pdf/reconstruct/stand_ins/VKPDFAnnotationMakersStandIn.h"

void VKPDFMakeHyperlink(VKPDFContext *, VKPDFPage *, VKPDFAnnotation *) {}

void VKPDFMakeComment(VKPDFContext *, VKPDFPage *, VKPDFAnnotation *) {}
