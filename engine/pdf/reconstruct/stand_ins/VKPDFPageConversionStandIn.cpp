#include "engine/pdf/reconstruct/stand_ins/VKPDFPageConversionStandIn.h"

#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

void VKPDFDetectTables(VKPDFContext *, VKPDFPage *) {}

namespace vkReader {

int32_t VKPDFDocument::convertTableObject(VKPDFPageObject *) { return 0; }

}  // namespace vkReader
