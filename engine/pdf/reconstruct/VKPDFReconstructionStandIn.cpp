#include "engine/pdf/reconstruct/VKPDFReconstructionStandIn.h"

void VKPDFConvertPage(VKPDFContext *, VKPDFPage *) {}

int32_t VKPDFSetUpDocument(VKPDFContext *) { return 0; }

int32_t VKPDFPageRangeHook() { return 0; }

int32_t VKMatchStandardPageSize(double, double) { return 0; }
