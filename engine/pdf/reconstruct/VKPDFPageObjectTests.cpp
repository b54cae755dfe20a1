/*
 * Answers yes-or-no questions about one page object record, so that the path converters can drop
 * it, treat it as an image or turn it into a frame. Neighbouring records are reached by pointer
 * arithmetic, which relies on the records standing side by side in one array with page start and
 * page end records among them. The tests read the record's bounds, paths and paint along with
 * page-wide state from the context, such as the Paper swatch and the current text block. A null
 * context or object answers false.
 */
#include "engine/pdf/reconstruct/VKPDFPageObjectTests.h"

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/model/classes/VKShape.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFTextBlockFinishing.h"

namespace {

constexpr double kPageEdgeTolerance = 12;

bool multiPointPath(VKPath *path) {
  return path != nullptr && path->record.points.get() != nullptr &&
         path->record.points->count() > 1;
}

}  // namespace

const VKPDFPageObject *VKPDFPreviousObject(const VKPDFPageObject *object, int32_t distance) {
  // The index is the number of records before this one, so index 3 with distance 3 gives the first
  // record and distance 4 gives null.
  if (object == nullptr || distance < 0 || distance > object->index) return nullptr;
  return object - distance;
}

VKPDFPageObject *VKPDFFollowingObject(VKPDFPageObject *object, int32_t distance) {
  if (object == nullptr || distance < 0) return nullptr;
  VKPDFPageObject *record = object;
  for (int32_t step = 0; step < distance; ++step) {
    // Tested before the step, so the end record itself can be returned but never passed: from the
    // record just before it, distance 1 gives the end record and distance 2 gives null.
    if (record->kind == kVKPDFObjectPageEnd) return nullptr;
    ++record;
  }
  return record;
}

bool VKPDFIsObjectOffPage(VKPDFContext *context, VKPDFPageObject *object) {
  if (context == nullptr || object == nullptr) return false;
  // This setting comes first and therefore keeps degenerate objects as well.
  if (context->content->importSettings.keepOffPageObjects != 0) return false;
  if (VKPDFBlockOffPage(context, &object->bounds) ||
      VKRectIsDegenerate(&object->bounds, object->kind))
    return true;
  VKArray *paths = object->paths;
  if (paths == nullptr) return false;
  // The loop below reads each path's stored bounds, so they are brought up to date first.
  VKPDFUpdatePathListBounds(paths);
  for (int64_t index = 0; index < paths->count(); ++index) {
    auto *path = static_cast<VKPath *>(paths->objectAtIndex(index));
    if (!multiPointPath(path)) continue;
    // One path of two or more points on the page is enough to keep the object.
    if (!VKPDFBlockOffPage(context, &path->record.bounds)) return false;
  }
  return true;
}

// The image's own file is told by its path alone, not by flag bit 0 as well:
// that bit is set only when an Illustrator document's record of the image is
// matched (VKPDFMatchPieceInfoImage), late in the image's conversion and after
// this test has been asked, so an OPI image's /F path would never count.
bool VKPDFObjectHasImage(const VKPDFPageObject *object) {
  if (object == nullptr || object->image == nullptr) return false;
  const VKPDFXObject &image = *object->image;
  // Each side is checked separately, so 3 x 3 passes but 2 x 500 does not.
  return image.linkedFile.path.count > 0 && image.width > 2 && image.height > 2;
}

bool VKPDFIsPlainBackgroundRect(VKPDFContext *context, const VKPDFPageObject *object) {
  if (context == nullptr || object == nullptr) return false;
  if ((object->objectFlags & kVKPDFObjectFlagAnnotation) != 0) return false;
  if (object->paths != nullptr && (VKPDFCountMultiPointPaths(object->paths) != 1 ||
                                   VKPDFPathListKind(object->paths) < kVKPDFPathRectangle))
    return false;
  const VKPDFPaint &paint = object->paint;
  if ((paint.flags & kVKPDFPaintFill) != 0 &&
      paint.fillColorSecondId != context->reconstruction->paperSwatchId)
    return false;
  // A stroke of width 0 counts as no stroke here.
  if ((paint.flags & kVKPDFPaintStroke) != 0 && object->lineWidth != 0) return false;
  return (paint.flags & kVKPDFPaintShading) == 0;
}

bool VKPDFOverlapsEarlierObject(VKPDFContext *context, const VKPDFPageObject *object) {
  if (context == nullptr || object == nullptr) return false;
  // Asked before the degenerate test, so an annotation's object answers true whatever its bounds.
  if ((object->objectFlags & kVKPDFObjectFlagAnnotation) != 0) return true;
  if (VKRectIsDegenerate(&object->bounds, object->kind)) return false;
  const VKPDFTextBlock *block = context->reconstruction->currentTextBlock;
  const VKPDFPageObject *blockObject = block != nullptr ? block->firstObject : nullptr;
  // The loop needs no bound of its own: the lookup gives null once the distance exceeds the
  // object's index.
  for (int32_t distance = 1;; ++distance) {
    const VKPDFPageObject *earlier = VKPDFPreviousObject(object, distance);
    if (earlier == nullptr || earlier->kind == kVKPDFObjectPageStart) return false;
    if (earlier->modelObject == nullptr || earlier == blockObject) continue;
    VKRect common;
    if (VKRectIntersectWithModes(&earlier->bounds, earlier->kind, &object->bounds, object->kind,
                                 &common))
      return true;
  }
}

bool VKPDFRectCoversPage(const VKPDFContext *context, const VKRect *rect) {
  if (context == nullptr || rect == nullptr) return false;
  const double width = context->pageWidth;
  const double height = context->pageHeight;
  if (rect->top <= 0 && rect->left <= 0 && rect->bottom >= height && rect->right >= width)
    return true;
  // All four edges must pass the same test: on a 600 x 800 page, edges all 5 points inside pass
  // here, but top -50 with left 5 fails both tests.
  return VKDifferenceWithin(rect->top, 0, kPageEdgeTolerance) &&
         VKDifferenceWithin(rect->left, 0, kPageEdgeTolerance) &&
         VKDifferenceWithin(rect->bottom, height, kPageEdgeTolerance) &&
         VKDifferenceWithin(rect->right, width, kPageEdgeTolerance);
}
