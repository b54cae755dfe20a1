// Stand-ins for shadings and patterns until they are read: sh finds no
// shading and no pattern cell runs.

#include "engine/pdf/content/interpreter/VKPDFColourOperators.h"

int32_t VKPDFSelectShading(VKPDFContext *, VKPDFPage *) { return 0; }

void VKPDFMergeShading(VKPDFContext *, VKPDFPage *, VKPDFPageObject *) {}

void *VKPDFTakeCurrentShading(VKPDFContext *, VKPDFPage *) { return nullptr; }

int32_t VKPDFRunPatternCell(VKPDFContext *, VKPDFPage *, int32_t) { return 0; }
