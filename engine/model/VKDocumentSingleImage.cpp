// The graphic frame of a one-image document (vkReader::VKDocument::
// addGraphicFrame); the image services build the rest of such a document.

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"

namespace vkReader {

VKPageItem *VKDocument::addGraphicFrame(int32_t width, int32_t height) {
  VKDocumentDataRec *rec = dataRec;
  auto *spread = rec != nullptr ? static_cast<VKSpread *>(rec->currentSpread) : nullptr;
  // Without a current spread and its layer list there is no place for a frame; the caller gets
  // null and the record is unchanged.
  if (spread == nullptr || !spread->record.itemLayers) return nullptr;
  VKSpreadLayer *layer = nullptr;
  VKArray *layers = spread->record.itemLayers.get();
  for (int64_t index = 0; index < layers->count() && layer == nullptr; ++index) {
    auto *candidate = static_cast<VKSpreadLayer *>(layers->objectAtIndex(index));
    if (candidate != nullptr && candidate->record.layerID == rec->ActiveLayer) layer = candidate;
  }
  // layer is still null if no layer has the active id. The half width is passed here, while the
  // bounds below run from 0 to width across.
  VKPageItem *frame = VKAppendRectangleFrame(rec, spread, layer, -(width / 2));
  if (frame == nullptr) return nullptr;
  VKPageItemRec &item = frame->record;

  // The halves are integer divisions: a height of 101 gives a top of -50 and a bottom of 51, so
  // the height stays exact and the middle is half a unit off.
  const double top = -(height / 2);
  item.geometricBounds = VKRect{top, 0, top + height, static_cast<double>(width)};
  item.visibleBounds = item.geometricBounds;

  VKFinishPlainFrame(rec, frame);
  return frame;
}

}  // namespace vkReader
