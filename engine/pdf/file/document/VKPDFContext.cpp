/*
 * Sets up and tears down the reading state of one PDF, and orders changes of the owner's model
 * around a thread that may be writing from it. A release frees the tables but keeps the attached
 * states; the destructor then destroys those through the same two hooks, so a hook must expect a
 * second call. Reconstruction goes before content both times. Code that looks at the model waits
 * first, while a change may be queued instead.
 */
#include "engine/pdf/file/document/VKPDFContext.h"

#include <utility>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentError.h"

void VKPDFContextInit(VKPDFContext *context, FILE *file, const uint8_t *bytes, int64_t length) {
  // Bytes in memory win when both inputs are given, and the file is then dropped.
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

VKPDFContext::~VKPDFContext() {
  if (releaseReconstruction != nullptr) releaseReconstruction(this, true);
  if (releaseContent != nullptr) releaseContent(this, true);
}

void VKPDFContextRelease(VKPDFContext *context) {
  VKReleaseAndNull(&context->encryption.encryptRefs);
  VKReleaseAndNull(&context->infoRefs);
  VKReleaseAndNull(&context->catalogRefs);
  // The layers above first release what they made for the document; the
  // page records' lists are the content layer's too.
  if (context->releaseReconstruction != nullptr) context->releaseReconstruction(context, false);
  if (context->releaseContent != nullptr) context->releaseContent(context, false);
  context->pages.clear();
  // Addresses of the fields, so that each pointer itself ends up null. An owned VKData list added
  // to the context needs a place here too.
  for (VKData **list :
       {&context->rootKids, &context->kidsSlot, &context->pageTreeRefs, &context->pageLabels,
        &context->outlineRefs, &context->namesRefs, &context->destinationRefs, &context->formRefs,
        &context->markInfoRefs, &context->structureTreeRefs, &context->viewerPreferencesRefs,
        &context->optionalContentRefs, &context->metadataRefs, &context->outputIntentRefs,
        &context->jobTicketRefs, &context->enfocusRefs, &context->optionalContentOn,
        &context->optionalContentOff}) {
    VKReleaseAndNull(list);
  }
  VKReleaseAndNull(&context->referenceStack);
  VKReleaseAndNull(&context->streamStack);
  context->xrefStreams.clear();
  context->xrefSections.clear();
  context->scannedObjects = VKPDFScannedObjects();
  context->objectStreams.clear();
  context->keptStreams.reset();
  VKPDFEncryptionClearSecrets(&context->encryption);
}

void VKPDFAwaitModel(const VKPDFContext *context) {
  if (context != nullptr && context->awaitModel) context->awaitModel();
}

void VKPDFChangeModel(VKPDFContext *context, std::function<void()> change) {
  // Queued changes run later, so what the function captures must still be valid then. On the other
  // path the wait comes first, which lets changes already owed be made before this one.
  if (context->modelInUse && !context->modelChangeAwaits) {
    context->modelChangesOwed.push_back(std::move(change));
    return;
  }
  VKPDFAwaitModel(context);
  change();
}

void VKPDFAddReadError(VKPDFContext *context, int32_t level, int32_t errorID) {
  if (context->owner == nullptr) return;
  vkReader::VKDocument *owner = context->owner;
  // Captures the owner and the numbers by value, since it may run after this call has returned.
  VKPDFChangeModel(context, [owner, level, errorID] {
    VKAddDocumentError(owner, vkReader::kVKDocumentErrorRead, level, errorID, nullptr);
  });
}

VKDocumentDataRec *VKPDFOwnerData(const VKPDFContext *context) {
  VKPDFAwaitModel(context);
  return context != nullptr && context->owner != nullptr ? context->owner->dataRec : nullptr;
}
