/*
 * Keeps a context's step countdown, page-progress units and cancel flag. Ticks only report the
 * flag; the portal is asked separately, and its answer is not stored here.
 */
#include "engine/pdf/file/document/VKPDFProgress.h"

#include "engine/model/VKDocument.h"
#include "engine/model/VKProgressPortal.h"
#include "engine/pdf/file/document/VKPDFContext.h"

int32_t VKPDFProgressTick(VKPDFContext *context) {
  // With a reload of 100, every hundredth tick starts the countdown again.
  if (--context->progressCountdown <= 0) context->progressCountdown = context->progressReload;
  return context->cancelFlag;
}

void VKPDFAdvanceProgress(VKPDFContext *context, int64_t units) { context->progressUnits += units; }

bool VKPDFPortalAsksToCancel(VKPDFContext *context) {
  if (context->owner == nullptr || context->owner->progressPortal == nullptr) return false;
  return context->owner->progressPortal->cancelRequested();
}

int32_t VKPDFCancelRequested(VKPDFContext *context) { return context->cancelFlag; }

void VKPDFResetProgress(VKPDFContext *context) { context->cancelFlag = 0; }
