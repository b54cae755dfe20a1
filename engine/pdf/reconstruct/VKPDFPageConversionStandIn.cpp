/*
 * Gives empty bodies to conversion steps that the page driver calls. The table converter returns
 * zero, so the driver moves on by just one object.
 */
#include "engine/pdf/reconstruct/VKPDFPageConversionStandIn.h"

#include "engine/pdf/file/document/VKPDFDocument.h"

void VKPDFDetectTables(VKPDFContext *, VKPDFPage *) {}

void VKPDFApplyLineDecorations(VKPDFContext *, VKPDFPage *) {}

void VKPDFRaiseTextFrames(VKPDFContext *, VKPDFPage *) {}

void VKPDFConvertPageAnnotations(VKPDFContext *, VKPDFPage *) {}

void VKPDFMakeSections(VKPDFContext *) {}

namespace vkReader {

int32_t VKPDFDocument::convertTableObject(VKPDFPageObject *) { return 0; }

}  // namespace vkReader
