#include "engine/pdf/reconstruct/VKPDFPageConversionStandIn.h"

#include "engine/pdf/file/document/VKPDFDocument.h"

void VKPDFDetectTables(VKPDFContext *, VKPDFPage *) {}

int32_t VKPDFMergeImageTiles(VKPDFContext *, VKPDFPageObject *, VKPDFImageExtraction *) {
  return 0;
}

void VKPDFApplyLineDecorations(VKPDFContext *, VKPDFPage *) {}

void VKPDFRaiseTextFrames(VKPDFContext *, VKPDFPage *) {}

void VKPDFConvertPageAnnotations(VKPDFContext *, VKPDFPage *) {}

void VKPDFMakeSections(VKPDFContext *) {}

namespace vkReader {

int32_t VKPDFDocument::convertImageObject(VKPDFPageObject *) { return 0; }

int32_t VKPDFDocument::convertTableObject(VKPDFPageObject *) { return 0; }

}  // namespace vkReader
