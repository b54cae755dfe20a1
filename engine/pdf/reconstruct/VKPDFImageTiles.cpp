#include "engine/pdf/reconstruct/VKPDFImageTiles.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/images/VKImageFileAhead.h"
#include "engine/model/VKDocument.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFCombineImageTiles.h"
#include "engine/pdf/reconstruct/VKPDFImageFiles.h"

namespace {

// Reading modes in which images are not merged.
constexpr uint32_t kNoMergeModes = (1u << 1) | (1u << 2);
constexpr int32_t kGroupMark = 0x8000;
// A tile is larger than this in both directions, in points.
constexpr double kTileMinimum = 74;
constexpr double kEdgeTolerance = 1.25;
constexpr double kUnionRounding = 0.5;
constexpr int32_t kLargestDropSamples = 2;
constexpr double kMergedResolution = 72;
// Object flags a merged image gives up, and paint flags.
constexpr uint32_t kMergedClearedFlags =
    (1u << 14) | (1u << 15) | (1u << 16) | (1u << 17) | (1u << 20) | (1u << 21) | (1u << 22);
constexpr uint16_t kMergedClearedPaint =
    (1u << 1) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 7) | (1u << 9) | (1u << 10);
constexpr double kMergedMiterLimit = 4;
// VKPDFPathListKind of a list of more than one path.
constexpr int32_t kSeveralPaths = 1;

VKRect boundsOf(const VKPDFPageObject &object) {
  return VKRectIsEmpty(&object.bounds) ? object.placement.secondFrame : object.bounds;
}

bool largeEnough(const VKRect &bounds) {
  return bounds.right - bounds.left > kTileMinimum && bounds.bottom - bounds.top > kTileMinimum;
}

bool isImageKind(int32_t kind) {
  return kind != kVKPDFObjectPageEnd && (kind == kVKPDFObjectImage || (kind & kGroupMark) != 0);
}

// An image object that may be a tile: it has an image of its own drawn
// from the PDF, not a named file, larger than 2 x 2 samples.
bool mayBeTile(const VKPDFPageObject &object) {
  const VKPDFXObject *image = object.image;
  return isImageKind(object.kind) && image != nullptr && image->linkedFile.path.count == 0 &&
         image->width > kLargestDropSamples && image->height > kLargestDropSamples;
}

bool near(double a, double b) { return VKDifferenceWithin(a, b, kEdgeTolerance); }

// Continues the previous tile downwards or to the right.
bool continues(const VKRect &previous, const VKRect &next) {
  const bool below = near(next.left, previous.left) && near(next.right, previous.right) &&
                     near(next.top, previous.bottom);
  const bool beside = near(next.top, previous.top) && near(next.bottom, previous.bottom) &&
                      near(next.left, previous.right);
  return below || beside;
}

void setTileMark(VKPDFPageObject *object, bool on) {
  if (object->image != nullptr) VKPDFXObjectSetFlag(object->image, kVKPDFXObjectImageStrip, on);
}

bool hasTileMark(const VKPDFPageObject &object) {
  return object.kind == kVKPDFObjectImage && object.image != nullptr &&
         (object.image->flags & kVKPDFXObjectImageStrip) != 0;
}

void clearMarks(VKPDFPageObject *first, VKPDFPageObject *end) {
  for (VKPDFPageObject *object = first; object < end; ++object) setTileMark(object, false);
}

// The first object becomes one unpainted, untransformed image over the
// union of the tiles.
void becomePlainImage(VKPDFPageObject *object, const VKRect &bounds) {
  object->bounds = bounds;
  object->placement.frame = bounds;
  object->kind = kVKPDFObjectImage;
  VKReleaseAndNull(&object->paths);
  VKReleaseAndNull(&object->clipPaths);
  object->objectFlags |= kVKPDFObjectFlagRectangle;
  object->objectFlags &= ~kMergedClearedFlags;
  VKPDFPaint &paint = object->paint;
  paint.fillColorId = paint.strokeColorId = -1;
  paint.fillColorSecondId = paint.strokeColorSecondId = -1;
  paint.fillTint = paint.strokeTint = 1.0;
  paint.fillAlpha = paint.strokeAlpha = 1.0;
  paint.flags &= static_cast<uint16_t>(~kMergedClearedPaint);
  object->lineWidth = 0;
  object->lineStyle = kVKPDFLineSolid;
  object->miterLimit = kMergedMiterLimit;
  // Nor does it keep its first tile's rendering intent, blend mode or
  // drop-shadow mark: a shadow drawn for that tile is not the whole image's.
  object->renderingIntent = 0;
  object->blendMode = 0;
  object->shadowStyle = 0;
  VKReleaseAndNull(&object->dashPattern);
  VKPDFImagePlacement &placement = object->placement;
  placement.rotation = placement.skew = placement.shearOffset = 0;
  placement.scaleX = placement.scaleY = 1;
  placement.offsetX = placement.offsetY = 0;
  placement.flipBits = 0;
  placement.xResolution = placement.yResolution = kMergedResolution;
}

}  // namespace

int32_t VKPDFMergeImageTiles(VKPDFContext *context, VKPDFPageObject *object,
                             VKPDFImageOutput *extraction,
                             std::unique_ptr<VKImageBytesFill> *deferredDrawing) {
  if (context == nullptr || object == nullptr || object->image == nullptr ||
      (context->readingMode & kNoMergeModes) != 0)
    return 0;
  VKRect previous = boundsOf(*object);
  if (!largeEnough(previous)) return 0;

  const int32_t firstNumber = object->image->header.objectRef.number;
  bool sameImage = true;
  bool found = false;
  VKPDFPageObject *next = object + 1;
  for (; mayBeTile(*next); ++next) {
    const VKRect bounds = boundsOf(*next);
    if (!largeEnough(bounds) || !continues(previous, bounds)) {
      setTileMark(next, false);
      break;
    }
    setTileMark(next, true);
    found = true;
    if (next->image->header.objectRef.number != firstNumber) sameImage = false;
    previous = bounds;
  }
  if (!found) {
    clearMarks(object, next);
    return 0;
  }
  // Pictures of their own, each drawn through a clip of several shapes,
  // show only what their clips let through (a chart's grid lines cut from a
  // shaded picture): one picture over their union would show all of each.
  if (!sameImage) {
    for (const VKPDFPageObject *tile = object; tile < next; ++tile) {
      if (VKPDFPathListKind(tile->paths) == kSeveralPaths) {
        clearMarks(object, next);
        return 0;
      }
    }
  }

  setTileMark(object, true);
  // Read for a package, the tiles' rows and the combined image are made
  // on the image encoders' threads, ahead of the image's encoding.
  const bool later = deferredDrawing != nullptr && extraction == nullptr &&
                     context->owner != nullptr && context->owner->imageFilesAhead;
  std::vector<std::unique_ptr<VKImageBytesFill>> tileRows;
  VKRect merged = boundsOf(*object);
  for (VKPDFPageObject *tile = object; hasTileMark(*tile); ++tile) {
    VKArray *heldPaths = nullptr;
    if (sameImage) {
      heldPaths = tile->clipPaths;
      tile->clipPaths = nullptr;
    }
    // Strips of one image are drawn from the first one's data alone (the
    // others' goes with the merge): only its rows may wait for the job.
    std::unique_ptr<VKImageBytesFill> rows;
    const bool rowsLater = later && (!sameImage || tile == object);
    VKPDFExtractObjectImage(context, tile, &tile->image->output, rowsLater ? &rows : nullptr);
    if (rows) tileRows.push_back(std::move(rows));
    if (sameImage) tile->clipPaths = heldPaths;
    const VKRect bounds = boundsOf(*tile);
    if (bounds.bottom > merged.bottom) merged.bottom = bounds.bottom + kUnionRounding;
    if (bounds.right > merged.right) merged.right = bounds.right + kUnionRounding;
  }

  VKPDFImageOutput &target = extraction != nullptr ? *extraction : object->image->output;
  int32_t combined = 0;
  if (later)
    combined = VKPDFCombineImageTilesLater(context, object, &target, &tileRows, deferredDrawing);
  // Rows not taken by a job are decoded before the tiles' files are read.
  for (std::unique_ptr<VKImageBytesFill> &rows : tileRows) rows->run();
  tileRows.clear();
  if (combined == 0) combined = VKPDFCombineImageTiles(context, object, &target);
  if (combined == 0) {
    clearMarks(object, next);
    return 0;
  }
  target.flags |= kVKPDFImageOutputJoinedStrips;
  // The absorbed tiles' images live on only in the combined one.
  for (VKPDFPageObject *tile = object + 1; hasTileMark(*tile); ++tile)
    VKReleaseAndNull(&tile->image->output.data);
  becomePlainImage(object, merged);
  return combined - 1;
}
