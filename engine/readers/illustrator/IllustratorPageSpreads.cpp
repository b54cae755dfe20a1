#include "engine/readers/illustrator/IllustratorPageSpreads.h"

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/postprocess/VKPostProcess.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace {

constexpr uint32_t kSkipSpreadsOption = 1u << 3;
constexpr int64_t kItemBufferCapacity = 2048;
constexpr int64_t kItemBufferGrowStep = 2048;

// The context's current layer id, or 0.
int32_t contextLayerID(const VKPDFContext *context) {
  const VKPDFReconstructionState *state = context->reconstruction;
  return state != nullptr ? state->currentLayerId : 0;
}

// The layer stored under the context's layer id, or under the document's
// active layer when the context has none; null when there is no such layer.
// A document without an active layer takes its first layer rather than
// none, or the pages' items would have no layer to stand on.
VKDocLayer *VKPDFContextLayer(const VKPDFContext *context, const VKDocumentDataRec *rec) {
  if (rec->layers == nullptr) return nullptr;
  const int32_t contextLayer = contextLayerID(context);
  const int32_t id = contextLayer != 0 ? contextLayer : VKActiveLayerID(rec);
  return dynamic_cast<VKDocLayer *>(rec->layers->objectForKey(id));
}

// The context's layer becomes both the context's current layer and the
// document's active layer, so that every spread's items go on it.
void settleContextLayer(VKPDFContext *context, VKDocumentDataRec *rec) {
  VKPDFReconstructionState *state = context->reconstruction;
  if (contextLayerID(context) != 0 && rec->ActiveLayer != 0) return;
  VKDocLayer *layer = VKPDFContextLayer(context, rec);
  if (layer == nullptr) return;
  layer->record.secondID = layer->record.Self;
  if (state != nullptr) state->currentLayerId = layer->record.Self;
  rec->ActiveLayer = layer->record.Self;
}

}  // namespace

void VKAddSpreadsForPDFPages(vkReader::VKPDFDocument *reader) {
  VKAddSpreadsForPDFPages(reader, [reader](VKPDFPage *page) {
    // The reader's builder answers whether the page has objects to convert;
    // a spread was made when the spread list grew.
    const VKBinaryDict *before = reader->dataRec->spreads;
    const int64_t count = before != nullptr ? before->count() : 0;
    reader->addPageSpread(page);
    const VKBinaryDict *after = reader->dataRec->spreads;
    return after != nullptr && after->count() > count;
  });
}

void VKAddSpreadsForPDFPages(vkReader::VKPDFDocument *reader,
                             const VKPDFPageSpreadBuilder &builder) {
  if (reader == nullptr || reader->dataRec == nullptr || reader->context() == nullptr) return;
  VKPDFContext *context = reader->context();
  if ((context->readingOptions & kSkipSpreadsOption) != 0) return;
  VKDocumentDataRec *rec = reader->dataRec;
  if (rec->layers == nullptr || rec->layers->count() == 0) VKAddDefaultLayer(reader);
  settleContextLayer(context, rec);
  if (rec->masterSpreads == nullptr)
    VKAddMasterSpread(reader,
                      (rec->documentPreference.flags & VKDocumentPreference::kFacingPages) != 0);
  for (VKPDFPage &page : context->pages) {
    if (page.objects == nullptr)
      page.objects =
          new VKData(sizeof(VKPDFPageObject), 0, kItemBufferCapacity, kItemBufferGrowStep, false);
    if (!builder || !builder(&page)) break;
  }
}
