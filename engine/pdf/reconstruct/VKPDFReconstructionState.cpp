/*
 * Attaches the reconstruction state to a reading context and frees what that state owns. Attaching
 * also stores the release function in the context; it empties the caches and tables, and deletes
 * the state only when asked to destroy it.
 */
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"

#include "engine/foundation/containers/VKArray.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/text/VKPDFFrameStory.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"

namespace {

void releaseReconstructionState(VKPDFContext *context, bool destroy) {
  VKPDFReconstructionState *state = context->reconstruction;
  if (state == nullptr) return;
  VKReleaseAndNull(&state->spaceMetricsCache);
  // The index holds positions in the cache just released, so it has to go with it.
  state->spaceMetricsIndex = VKPDFReconstructionState::SpaceMetricsIndex();
  VKReleaseAndNull(&state->glyphWidthCache);
  VKPDFReleaseTextBlocks(context);
  VKPDFReleaseRunAttributeCache(context);
  VKPDFReleaseTextAttributes(context);
  VKReleaseAndNull(&state->bulletStyles);
  state->pageItemAttributes.clear();
  state->pointLists.clear();
  if (destroy) {
    delete state;
    context->reconstruction = nullptr;
  }
}

}  // namespace

void VKPDFAttachReconstructionState(VKPDFContext *context) {
  VKPDFAttachContentState(context);
  // A repeated call keeps the existing state and its tables.
  if (context->reconstruction != nullptr) return;
  context->reconstruction = new VKPDFReconstructionState();
  context->releaseReconstruction = releaseReconstructionState;
}
