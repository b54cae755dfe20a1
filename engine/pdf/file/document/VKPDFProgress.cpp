#include "engine/pdf/file/document/VKPDFProgress.h"

#include "engine/pdf/file/document/VKPDFContext.h"

int32_t VKPDFProgressTick(VKPDFContext *context) {
  if (--context->progressCountdown <= 0) context->progressCountdown = context->progressReload;
  return context->cancelFlag;
}

void VKPDFAdvanceProgress(VKPDFContext *context, int64_t units) { context->progressUnits += units; }

int32_t VKPDFCancelRequested(VKPDFContext *context) { return context->cancelFlag; }

void VKPDFResetProgress(VKPDFContext *context) { context->cancelFlag = 0; }
