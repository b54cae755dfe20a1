/*
 * Runs the post-processing steps in their required order: masters are numbered before spreads, and
 * spreads before sections, which read the page numbers.
 */
#include "engine/model/postprocess/VKPostProcess.h"

#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"

int32_t VKPostProcessDocument(VKDocumentDataRec *rec) {
  if (rec == nullptr) return 0;
  VKPropagateUsedSwatches(rec);
  VKNumberPages(rec, rec->masterSpreads);
  VKNumberPages(rec, rec->spreads);
  VKApplySections(rec);
  return VKFinishSpreads(rec);
}

namespace vkReader {

int32_t VKDocument::postProcess() { return VKPostProcessDocument(dataRec); }

}  // namespace vkReader
