#include "engine/pdf/file/document/VKPDFContext.h"

#include "engine/foundation/containers/VKArray.h"
#include "engine/pdf/content/objects/VKPDFExtractedImageCache.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"

void VKPDFContextInit(VKPDFContext *context, FILE *file, const uint8_t *bytes, int64_t length) {
  context->file = bytes ? nullptr : file;
  context->memoryBytes = bytes;
  context->fileLength = length > 0 ? length : 0;
  context->inputPosition = 0;
  context->windowPosition = 0;
  context->windowCount = 0;
  context->cancelFlag = 0;
  context->limits = VKPDFDefaultResourceLimits();
  context->progressCountdown = context->progressReload;
}

void VKPDFContextRelease(VKPDFContext *context) {
  VKReleaseAndNull(&context->encryption.encryptRefs);
  VKReleaseAndNull(&context->infoRefs);
  VKReleaseAndNull(&context->catalogRefs);
  for (VKPDFPage &page : context->pages) VKPDFPageReleaseObjects(&page);
  context->pages.clear();
  VKPDFPageReleaseObjects(&context->rootRecord);
  VKPDFPageReleaseObjects(&context->nodeRecord);
  for (VKData **list : {&context->rootKids, &context->kidsSlot, &context->pageTreeRefs, &context->pageLabels,
                        &context->outlineRefs, &context->namesRefs, &context->destinationRefs, &context->formRefs,
                        &context->markInfoRefs, &context->structureTreeRefs, &context->viewerPreferencesRefs,
                        &context->optionalContentRefs, &context->metadataRefs, &context->outputIntentRefs,
                        &context->jobTicketRefs, &context->enfocusRefs, &context->optionalContentOn,
                        &context->optionalContentOff, &context->colorList,
                        &context->reconstruction.spaceMetricsCache,
                        &context->reconstruction.glyphWidthCache}) {
    VKReleaseAndNull(list);
  }
  VKPDFReleaseTextBlocks(context);
  VKPDFReleaseTextAttributes(context);
  VKReleaseAndNull(&context->reconstruction.bulletStyles);
  VKPDFReleaseResourceCaches(context);
  VKPDFDeleteExtractedImageFiles(&context->extractedImages);
  context->imageFileNames.clear();
  VKReleaseAndNull(&context->referenceStack);
  VKReleaseAndNull(&context->streamStack);
  context->xrefStreams.clear();
  context->xrefSections.clear();
  context->scannedObjects = VKPDFScannedObjects();
  context->objectStreams.clear();
  VKPDFEncryptionClearSecrets(&context->encryption);
}
