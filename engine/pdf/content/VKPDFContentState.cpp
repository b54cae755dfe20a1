/*
 * Creates and tears down the content interpreter's state that hangs on a PDF reading context.
 * Attaching also installs the release and continue callbacks, so the context can reach this layer
 * through function pointers.
 */
#include "engine/pdf/content/VKPDFContentState.h"

#include "engine/foundation/containers/VKArray.h"
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"
#include "engine/pdf/content/interactive/VKPDFInteractiveRecords.h"
#include "engine/pdf/content/interpreter/VKPDFReadPage.h"
#include "engine/pdf/content/objects/VKPDFExtractedImageCache.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/content/text/VKPDFDocumentFonts.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

// With destroy false the tables are emptied but the state stays attached, and the image name
// counter keeps its value, so later names go on from there.
void releaseContentState(VKPDFContext *context, bool destroy) {
  VKPDFContentState *state = context->content;
  if (state == nullptr) return;
  for (VKPDFPage &page : context->pages) VKPDFPageReleaseObjects(&page);
  VKPDFPageReleaseObjects(&context->rootRecord);
  VKPDFPageReleaseObjects(&context->nodeRecord);
  VKPDFReleaseInteractiveState(context);
  VKReleaseAndNull(&state->colorList);
  state->iccProfiles.clear();
  state->indexedLookups.clear();
  // The fonts' platform objects go when the document ends, before the
  // records that hold them.
  VKPDFReleasePlatformFonts(context);
  VKPDFReleaseResourceCaches(context);
  VKPDFDeleteExtractedImageFiles(&state->extractedImages);
  state->imageFileNames.clear();
  state->imageNameNumbers.clear();
  if (destroy) {
    delete state;
    // Clearing the pointer makes a second release return early and lets a new state be attached.
    context->content = nullptr;
  }
}

}  // namespace

void VKPDFAttachContentState(VKPDFContext *context) {
  // A second call must not replace the state, or the first one would leak.
  if (context->content != nullptr) return;
  context->content = new VKPDFContentState();
  context->releaseContent = releaseContentState;
  context->continueContentStreams = VKPDFContinueContentStreams;
}
