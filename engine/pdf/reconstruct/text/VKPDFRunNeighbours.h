#pragma once

// The page objects around a text run in the page's object list: the list is
// the current page's, and a run outside it has no neighbours.

struct VKPDFContext;
struct VKPDFPageObject;

// The object right before the run, or null at the list's start marker.
VKPDFPageObject *VKPDFObjectBeforeRun(VKPDFContext *context, const VKPDFPageObject *run);
// The nearest text run before the run, back to the list's start marker.
VKPDFPageObject *VKPDFTextRunBefore(VKPDFContext *context, const VKPDFPageObject *run);
// The nearest text run after the run, up to the list's end marker.
VKPDFPageObject *VKPDFTextRunAfter(VKPDFContext *context, const VKPDFPageObject *run);
