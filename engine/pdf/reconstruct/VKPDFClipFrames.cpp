// Clip frames: path frames drawn under an upright rectangular clip that cuts
// into them go into a frame of the clip's shape at the end of the page, the
// way a layout program holds artwork pasted into a frame (and the way such a
// program writes that artwork to PDF: the frame becomes the clip).

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/reconstruct/VKPDFPageObjectTests.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace {

constexpr int64_t kChildItemsGrowStep = 4;

}  // namespace

namespace vkReader {

void VKPDFDocument::noteClippedFrame(VKPageItem *frame, const VKPDFPageObject *object) {
  if (frame == nullptr || object == nullptr) return;
  const VKRect clip = object->clipRectangle;
  if (VKRectIsDegenerate(&clip, kVKRectDegenerateEitherSide)) return;
  if (VKPDFRectCoversPage(&context_, &clip) || VKRectsNearlyEqual1(&clip, &object->bounds)) return;
  VKRect common;
  if (!VKPDFRectIntersectTolerant(&clip, &object->bounds, &common)) return;
  clippedFrames_.push_back({frame->record.Self, clip});
}

void VKPDFDocument::wrapClippedFrames() {
  std::vector<ClippedFrame> noted;
  noted.swap(clippedFrames_);
  if (noted.empty() || dataRec == nullptr || dataRec->currentSpread == nullptr) return;
  auto *spread = static_cast<VKSpread *>(dataRec->currentSpread);
  VKArray *layers = spread->record.itemLayers.get();
  if (layers == nullptr) return;
  std::unordered_map<int32_t, VKRect> clipOf;
  for (const ClippedFrame &entry : noted) clipOf.emplace(entry.self, entry.clip);
  const auto clipAt = [&clipOf](VKArray *items, int64_t index) -> const VKRect * {
    auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
    if (item == nullptr || item->record.childItems) return nullptr;
    const auto found = clipOf.find(item->record.Self);
    return found == clipOf.end() ? nullptr : &found->second;
  };
  const VKPDFReconstructionState &state = *context_.reconstruction;

  for (int64_t layerIndex = 0; layerIndex < layers->count(); ++layerIndex) {
    auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    if (layer == nullptr || !layer->record.items) continue;
    VKArray *items = layer->record.items.get();
    for (int64_t index = 0; index < items->count(); ++index) {
      const VKRect *clip = clipAt(items, index);
      if (clip == nullptr) continue;
      int64_t end = index + 1;
      while (end < items->count()) {
        const VKRect *next = clipAt(items, end);
        if (next == nullptr || !VKRectsNearlyEqual1(next, clip)) break;
        ++end;
      }

      // The holder, made like any frame (it lands at the end of the layer),
      // then given the clip's rectangle in spread coordinates and the
      // identity transform, so that the frames it holds keep theirs.
      VKPDFPageObject holderObject{};
      holderObject.kind = kVKPDFObjectRectangle;
      holderObject.bounds = *clip;
      holderObject.layerId = layer->record.layerID;
      VKPageItem *holder = createFrameForObject(&holderObject, true);
      if (holder == nullptr) return;
      VKPageItemRec &record = holder->record;
      const double leftEdge = record.ItemTransform.tx;
      record.ItemTransform = VKMatrix{};
      VKArray *paths = nullptr;
      VKPDFAddRectPath(&context_, context_.currentPage, &paths, clip);
      VKShape *shape = buildShapeFromPaths(paths, -1, 0, state.horizontalOffset + leftEdge,
                                           state.verticalOffset, 0, 0);
      if (paths != nullptr) paths->release();
      if (shape != nullptr) {
        record.pathShape = VKRef<VKShape>::adopt(shape);
        record.geometricBounds = shape->record.bounds;
        record.PathBoundingBox = shape->record.bounds;
      }
      record.itemKind = kVKPageItemFrame;
      record.shapeCode = kVKPageItemShapeRectangle;

      // The holder takes the run's place; the run becomes its content.
      VKArray *layerItems = items;
      holder->retain();
      layerItems->removeObjectAtIndex(layerItems->count() - 1);
      // The list holds these frames for the rest of the document: room for
      // exactly them, growing in small steps should anything add more.
      record.childItems = VKRef<VKArray>::adopt(new VKArray(end - index, kChildItemsGrowStep));
      for (int64_t at = index; at < end; ++at) {
        auto *held = static_cast<VKPageItem *>(layerItems->objectAtIndex(index));
        held->record.parentItem = holder;
        record.childItems->addObject(held);
        layerItems->removeObjectAtIndex(index);
      }
      layerItems->insertObjectAtIndex(holder, index);
      holder->release();
    }
  }
}

}  // namespace vkReader
