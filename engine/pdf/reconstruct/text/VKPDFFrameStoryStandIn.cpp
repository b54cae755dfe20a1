/*
 * Builds no story and returns 0, yet still releases the text handed over.
 */
#include "engine/foundation/VKData.h"
#include "engine/pdf/reconstruct/text/VKPDFFrameStory.h"

int32_t VKPDFBuildFrameStory(VKPDFContext *, VKPageItem *) { return 0; }
void VKPDFBuildStoryRuns(VKPDFContext *, VKPageItem *, VKData *text) { VKReleaseAndNull(&text); }
