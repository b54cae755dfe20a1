#pragma once

// Progress and cancellation checks of the reading loops.
//
// The page-progress count is advanced by the page conversion only; the page
// loop adds no step of its own per page (VKPDFProgressStep) and the
// interpreter has no progress hook (VKPDFProgressHook), since nothing reads
// that count: the document's progress shows through stepProgress and the
// "Reading Page" texts.

#include <cstdint>

struct VKPDFContext;

// Counts one step; answers the context's cancel flag.
int32_t VKPDFProgressTick(VKPDFContext *context);
// Advances the page-progress count by units.
void VKPDFAdvanceProgress(VKPDFContext *context, int64_t units);
// True when the document's progress portal asks to cancel.
bool VKPDFPortalAsksToCancel(VKPDFContext *context);
// The cancel flag.
int32_t VKPDFCancelRequested(VKPDFContext *context);
// Clears the cancel flag at the start of the page loop.
void VKPDFResetProgress(VKPDFContext *context);
