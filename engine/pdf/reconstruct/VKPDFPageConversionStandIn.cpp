#include "engine/pdf/reconstruct/VKPDFPageConversionStandIn.h"

#include "engine/pdf/file/document/VKPDFDocument.h"

void VKPDFPrepareTextRuns(VKPDFContext *, VKPDFPage *) {}

void VKPDFDetectTables(VKPDFContext *, VKPDFPage *) {}

int32_t VKPDFConvertTextObjects(VKPDFContext *, VKPDFPageObject *) { return 0; }

int32_t VKPDFMergeImageTiles(VKPDFContext *, VKPDFPageObject *, VKPDFImageExtraction *) {
  return 0;
}

void VKPDFEndTextBlock(VKPDFContext *, VKPageItem *) {}

void VKPDFFinishTextBlocks(VKPDFContext *, VKPDFPage *) {}

void VKPDFApplyLineDecorations(VKPDFContext *, VKPDFPage *) {}

void VKPDFRaiseTextFrames(VKPDFContext *, VKPDFPage *) {}

void VKPDFConvertPageAnnotations(VKPDFContext *, VKPDFPage *) {}

void VKPDFReleaseTextBlocks(VKPDFContext *context) {
  context->reconstruction.currentTextBlock = nullptr;
  VKReleaseAndNull(&context->reconstruction.textBlocks);
}

void VKPDFMakeSections(VKPDFContext *) {}

namespace vkReader {

int32_t VKPDFDocument::convertImageObject(VKPDFPageObject *) { return 0; }

int32_t VKPDFDocument::convertTableObject(VKPDFPageObject *) { return 0; }

}  // namespace vkReader
