/*
 * Creates the layer for page scans at most once per context. A nonzero ocrLayerId ends the call
 * early, and the id is stored only after a layer exists, so a failed attempt leaves it zero and a
 * later call tries again.
 */
#include "engine/pdf/reconstruct/VKPDFLayers.h"

#include "engine/foundation/VKCString.h"
#include "engine/foundation/VKMultilingualStrings.h"
#include "engine/foundation/VKMultilingualTable.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/pdf/file/document/VKPDFDocument.h"

void VKPDFMakeOCRLayer(VKPDFContext *context, bool onTop) {
  if (context == nullptr || context->owner == nullptr) return;
  VKPDFReconstructionState &state = context->reconstruction;
  if (state.ocrLayerId != 0) return;
  VKDocLayer *layer = onTop ? VKAddDefaultLayer(context->owner) : VKAddLayerToAllSpreads(context->owner);
  if (layer == nullptr) return;
  VKDocLayerRec &record = layer->record;
  state.ocrLayerId = record.Self;
  char name[kVKCStringBufferSize];
  VKLocalizedCString(&kVKLocalizedOCRImages, name);
  record.Name = VKRef<VKString>::adopt(new VKString(name));
  // The second id repeats the record's own id, as settleCurrentLayer also does for the current
  // layer.
  record.secondID = record.Self;
  record.flags |= kVKDocLayerNativeFlag;
}
