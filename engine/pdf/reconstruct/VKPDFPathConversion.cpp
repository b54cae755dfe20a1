// Path objects to graphic frames with shapes: the converters of single-path
// (kind 1024) and multi-path (kind 256) page objects, and the shape builder
// that moves PDF paths into spread coordinates.

#include <cmath>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKShape.h"
#include "engine/pdf/content/interpreter/VKPDFGradient.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/reconstruct/stand_ins/VKPDFConverterStandIn.h"
#include "engine/pdf/reconstruct/VKPDFDashedStrokes.h"
#include "engine/pdf/reconstruct/VKPDFObjectColors.h"
#include "engine/pdf/reconstruct/VKPDFPageObjectTests.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"

namespace vkReader {

namespace {

// The XObject flag of an OPI form without width or height.
constexpr uint32_t kOPIFormWithoutSize = 1u << 18;
constexpr uint64_t kPolygonFlag = kVKPageItemPolygonOrOval;
constexpr uint32_t kShapeBuilderFlag = 1u << 1;
constexpr double kWhiteBackgroundTolerance = 2;
constexpr int32_t kArtBoxUnion = 4;

bool filled(const VKPDFPageObject *object) { return (object->paint.flags & kVKPDFPaintFill) != 0; }
bool stroked(const VKPDFPageObject *object) {
  return (object->paint.flags & kVKPDFPaintStroke) != 0;
}
bool gradientFilled(const VKPDFPageObject *object) {
  return (object->paint.flags & kVKPDFPaintShading) != 0;
}
bool fromAnnotation(const VKPDFPageObject *object) {
  return (object->objectFlags & kVKPDFObjectFlagAnnotation) != 0;
}
bool visiblyStroked(const VKPDFPageObject *object) {
  return stroked(object) && object->lineWidth != 0;
}

// An unpainted outline just before text that goes into the current text
// frame belongs to the text, not to the page.
bool belongsToText(VKPDFContext *context, VKPDFPageObject *object) {
  const VKPDFTextBlock *block = context->reconstruction->currentTextBlock;
  if (block == nullptr || VKPDFIsTextFrame(context, block->frame) == 0) return false;
  for (int32_t distance = 1; distance <= 2; ++distance) {
    const VKPDFPageObject *next = VKPDFFollowingObject(object, distance);
    if (next != nullptr && next->kind == kVKPDFObjectText) return true;
  }
  return false;
}

bool covers(double inner, double outer, bool beyondIsLess) {
  return (beyondIsLess ? inner <= outer : inner >= outer) ||
         VKDifferenceWithin(inner, outer, kWhiteBackgroundTolerance);
}

// A Paper-filled box that is the page's white background.
bool isWhiteBackground(VKPDFContext *context, const VKPDFPageObject *object) {
  if (!filled(object) || object->paint.fillColorSecondId != context->reconstruction->paperSwatchId)
    return false;
  const VKRect &art = context->boxUnions[kArtBoxUnion];
  const VKRect &bounds = object->bounds;
  if (bounds.left < art.left && VKRectNearlyEqual(&bounds, &art, kWhiteBackgroundTolerance))
    return true;
  return !gradientFilled(object) && covers(bounds.top, art.top, true) &&
         covers(bounds.left, art.left, true) && covers(bounds.bottom, art.bottom, false) &&
         covers(bounds.right, art.right, false);
}

VKPath *pathAt(VKArray *list, int64_t index) {
  return static_cast<VKPath *>(list->objectAtIndex(index));
}

VKPathPoint *pointsOf(VKPath *path, int64_t *count) {
  *count = 0;
  if (path == nullptr || !path->record.points || path->record.points->count() == 0) return nullptr;
  *count = path->record.points->count();
  return reinterpret_cast<VKPathPoint *>(path->record.points->bytes());
}

// The shape becomes the frame's; the frame takes its bounds and the object
// gives up its paths, which the shape now holds.
void giveShape(VKPageItem *frame, VKShape *shape, VKPDFPageObject *object) {
  VKPageItemRec &item = frame->record;
  item.pathShape = VKRef<VKShape>::adopt(shape);
  item.geometricBounds = shape->record.bounds;
  item.PathBoundingBox = shape->record.bounds;
  VKReleaseAndNull(&object->paths);
}

}  // namespace

int32_t VKPDFDocument::convertPathObject(VKPDFPageObject *object) {
  int32_t consumed = 0;
  if (object == nullptr || !passesCommonTests(object, &consumed)) return consumed;
  VKPDFContext *context = &context_;
  if (!filled(object) && !stroked(object) && !gradientFilled(object) && !fromAnnotation(object))
    return 0;
  if (VKRectIsDegenerate(&object->bounds, object->kind)) {
    VKPDFSetCurrentTextFrame(context, nullptr);
    return 0;
  }
  VKPDFResolveObjectColors(context, &object->paint);
  if (VKPDFIsPlainBackgroundRect(context, object) && !VKPDFOverlapsEarlierObject(context, object))
    return 0;
  if (object->paths != nullptr && object->paths->count() > 1) {
    object->kind = kVKPDFObjectPath;
    return convertMultiPathObject(object);
  }
  if (!filled(object) && !gradientFilled(object) && !visiblyStroked(object) &&
      !fromAnnotation(object)) {
    if (belongsToText(context, object)) return 0;
    if (!stroked(object)) return 0;
  }
  if (isWhiteBackground(context, object)) return 0;

  VKPageItem *frame = createFrameForObject(object, true);
  if (frame == nullptr || object->paths == nullptr) return 0;
  const VKPDFReconstructionState &state = *context->reconstruction;
  VKShape *shape = buildShapeFromPaths(object->paths, -1, object->objectFlags & kShapeBuilderFlag,
                                       state.horizontalOffset, state.verticalOffset, 0, 0);
  if (shape == nullptr) return 0;
  const bool curvedOrCompound = (shape->record.flags & kVKShapeHasDirectionHandles) != 0;
  giveShape(frame, shape, object);
  if ((object->objectFlags & kVKPDFObjectFlagRectangle) == 0 || curvedOrCompound)
    frame->record.itemFlags |= kPolygonFlag;
  return 0;
}

int32_t VKPDFDocument::convertMultiPathObject(VKPDFPageObject *object) {
  int32_t consumed = 0;
  if (object == nullptr || !passesCommonTests(object, &consumed)) return consumed;
  VKPDFContext *context = &context_;
  VKPDFReconstructionState &state = *context->reconstruction;
  if (object->paths != nullptr && VKRectIsDegenerate(&object->bounds, object->kind)) {
    VKPDFPathListBoundsUnion(object->paths, &object->bounds);
    if (VKRectIsDegenerate(&object->bounds, object->kind)) {
      VKPDFSetCurrentTextFrame(context, nullptr);
      return 0;
    }
  }
  VKPDFResolveObjectColors(context, &object->paint);
  if (!filled(object) && !gradientFilled(object) && !visiblyStroked(object)) {
    if (belongsToText(context, object)) return 0;
    if (!stroked(object)) return 0;
    const int32_t color = object->paint.strokeColorSecondId;
    if (color > 0 && color != state.paperSwatchId) return 0;
  }

  bool clipped = false;
  if (object->clipPaths != nullptr) {
    VKRect clip;
    VKPDFPathListBounds(object->clipPaths, &clip);
    clipped = !VKRectIsDegenerate(&clip, kVKRectDegenerateEitherSide) &&
              !VKPDFRectCoversPage(context, &clip) && !VKRectsNearlyEqual1(&clip, &object->bounds);
  }

  consumed = VKPDFJoinDashedStrokes(context, object);
  if (consumed != 0 || object->kind == kVKPDFObjectEmpty) return consumed;

  if (object->paths == nullptr) {
    VKPDFSetCurrentTextFrame(context, nullptr);
    return 0;
  }
  if (object->paths->count() == 1) {
    int64_t count = 0;
    const VKPathPoint *points = pointsOf(pathAt(object->paths, 0), &count);
    if (count <= 1) {
      VKPDFSetCurrentTextFrame(context, nullptr);
      return 0;
    }
    if (count == 2 && !clipped && !VKPathPointIsCurved(&points[0]) &&
        !VKPathPointIsCurved(&points[1])) {
      const VKPoint a = points[0].anchor, b = points[1].anchor;
      if (a.x == b.x && a.y == b.y) {
        VKPDFSetCurrentTextFrame(context, nullptr);
        return 0;
      }
      if (a.x + state.horizontalOffset == b.x + state.horizontalOffset &&
          a.y + state.verticalOffset == b.y + state.verticalOffset)
        return 0;
    }
  }

  VKPageItem *frame = createFrameForObject(object, true);
  if (frame == nullptr) return 0;
  frame->record.itemKind = kVKPageItemGraphicLine;
  frame->record.shapeCode = kVKPageItemShapeLine;
  VKShape *shape = buildShapeFromPaths(object->paths, -1, object->objectFlags & kShapeBuilderFlag,
                                       state.horizontalOffset, state.verticalOffset, 0, 0);
  if (shape == nullptr) return 0;
  giveShape(frame, shape, object);
  if ((object->objectFlags & kVKPDFObjectFlagRectangle) == 0)
    frame->record.itemFlags |= kPolygonFlag;
  return 0;
}

bool VKPDFDocument::passesCommonTests(VKPDFPageObject *object, int32_t *result) {
  *result = 0;
  const double width = VKSnapNearZero(object->bounds.right - object->bounds.left);
  const double height = VKSnapNearZero(object->bounds.bottom - object->bounds.top);
  if (width < 1 && height < 1) return false;
  if (VKPDFIsObjectOffPage(&context_, object)) return false;
  if (!VKPDFObjectHasImage(object)) return true;
  if ((object->image->flags & kOPIFormWithoutSize) != 0 && object->clipPaths != nullptr) {
    VKArray *paths = object->paths;
    object->paths = object->clipPaths;
    object->clipPaths = paths;
    VKPDFPathListBoundsUnion(object->paths, &object->bounds);
  }
  object->paint.flags &= static_cast<uint16_t>(~(kVKPDFPaintFill | kVKPDFPaintStroke |
                                                 kVKPDFPaintShading));
  *result = convertImageObject(object);
  return false;
}

VKShape *VKPDFDocument::buildShapeFromPaths(VKArray *pathList, int32_t index, int32_t, double dx,
                                            double dy, double rotation, double skew) {
  if (pathList == nullptr || pathList->count() == 0) return nullptr;
  auto *shape = new VKShape();
  VKShapeRec &record = shape->record;
  const double skewFactor = skew != 0 ? std::tan(VKDegreesToRadians(skew)) : 0;
  for (int64_t pathIndex = 0; pathIndex < pathList->count(); ++pathIndex) {
    if (index != -1 && pathIndex != index) continue;
    VKPath *path = pathAt(pathList, pathIndex);
    int64_t count = 0;
    VKPathPoint *points = pointsOf(path, &count);
    if (points == nullptr) {
      if (index != -1) break;
      continue;
    }
    VKPathRec &pathRecord = path->record;
    ++record.pathCount;
    if ((pathRecord.flags & kVKPDFPathOpen) != 0) record.flags |= kVKShapeHasOpenPath;
    if ((pathRecord.flags & kVKPDFPathHasCurves) != 0) record.flags |= kVKShapeHasDirectionHandles;
    VKRect &bounds = pathRecord.bounds;
    VKRectOffset(&bounds, dx, dy);
    if (VKRectIsZero(&record.bounds)) {
      record.bounds = bounds;
    } else {
      VKRectUnion(&record.bounds, &bounds, &record.bounds);
    }
    if ((pathRecord.flags & kVKPDFPathTopBottomSwapped) != 0) std::swap(bounds.top, bounds.bottom);
    if ((pathRecord.flags & kVKPDFPathSidesSwapped) != 0) std::swap(bounds.left, bounds.right);
    const double centerY = (bounds.top + bounds.bottom) / 2;
    for (int64_t pointIndex = 0; pointIndex < count; ++pointIndex) {
      VKPathPoint &point = points[pointIndex];
      if ((pathRecord.flags & kVKPDFPathCurveAdded) == 0) std::swap(point.anchor, point.rightDirection);
      for (VKPoint *position : {&point.anchor, &point.leftDirection, &point.rightDirection}) {
        position->x += dx;
        position->y += dy;
        if (rotation != 0) VKRotatePointAboutRectCenter(&bounds, position, rotation, 0);
        if (skew != 0) position->x += (centerY - position->y) * skewFactor;
      }
      if (point.kind != 1 && point.kind != 3 && point.kind != 7)
        point.kind = pointIndex == 0 ? 2 : 0;
      else
        point.kind = 1;
      point.flag = VKPathPointIsCurved(&point) ? 1 : 0;
      if (point.flag != 0) {
        pathRecord.flags |= kVKPDFPathHasCurves;
        record.flags |= kVKShapeHasDirectionHandles;
      }
    }
    if (index != -1) break;
  }
  if (VKRectIsZero(&record.bounds)) {
    shape->release();
    return nullptr;
  }
  record.paths = VKRef<VKArray>::retain(pathList);
  if (record.pathCount > 1) record.flags |= kVKShapeHasDirectionHandles;
  return shape;
}

}  // namespace vkReader
