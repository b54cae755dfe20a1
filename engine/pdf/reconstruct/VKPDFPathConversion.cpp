// Path objects to graphic frames with shapes: the converters of single-path
// (kind 1024) and multi-path (kind 256) page objects, and the shape builder
// that moves PDF paths into spread coordinates.

#include <algorithm>
#include <cmath>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKShape.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFGradient.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/reconstruct/VKPDFDashedStrokes.h"
#include "engine/pdf/reconstruct/VKPDFObjectColors.h"
#include "engine/pdf/reconstruct/VKPDFPageObjectTests.h"
#include "engine/pdf/reconstruct/VKPDFPointLists.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/decorations/VKPDFDropShadow.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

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

// Anchors this close count as one point.
constexpr double kSamePointTolerance = 0.01;
// How far an oval's anchors and handles may stray from those of the ellipse
// of its bounds, as a share of the half axis.
constexpr double kOvalTolerance = 0.02;
// The handle length of a quarter ellipse drawn with one cubic curve, as a
// share of the half axis.
constexpr double kEllipseHandle = 0.5522847498;

bool samePoint(const VKPoint &a, const VKPoint &b) {
  return std::fabs(a.x - b.x) <= kSamePointTolerance && std::fabs(a.y - b.y) <= kSamePointTolerance;
}

// A path whose last anchor repeats its first is closed: the repeated point
// goes, its incoming handle moving to the first point. The changed list is
// shared again when it equals another.
void closeRepeatedEnd(VKPath *path, VKPDFPointListTable *lists) {
  if (!path->record.points) return;
  int64_t count = 0;
  VKPathPoint *points = pointsOf(path, &count);
  if (count < 3 || !samePoint(points[0].anchor, points[count - 1].anchor)) return;
  if (!VKPDFOwnPathPoints(path)) return;
  points = pointsOf(path, &count);
  points[0].leftDirection = points[count - 1].leftDirection;
  points[0].flag = VKPathPointIsCurved(&points[0]) ? 1 : 0;
  path->record.points->removeElements(1, count - 1);
  path->record.flags &= static_cast<uint16_t>(~kVKPathOpen);
  lists->share(path);
}

// True when each path's point list is an outline: three or more anchors
// and, unless the object is filled, closed.
bool isOutline(const VKShape *shape, bool filledObject) {
  const VKArray *paths = shape->record.paths.get();
  if (paths == nullptr || paths->count() == 0) return false;
  bool anyArea = false;
  for (int64_t index = 0; index < paths->count(); ++index) {
    auto *path = static_cast<VKPath *>(paths->objectAtIndex(index));
    int64_t count = 0;
    pointsOf(path, &count);
    if (count == 0) continue;
    if (!filledObject && (path->record.flags & kVKPathOpen) != 0) return false;
    if (count >= 3) anyArea = true;
  }
  return anyArea;
}

bool near(double value, double expected, double scale) {
  return std::fabs(value - expected) <= kOvalTolerance * scale;
}

// One closed path of four curves whose anchors sit at the middles of its
// bounds' sides and whose handles are those of the ellipse in its bounds.
bool isOval(const VKShape *shape) {
  const VKArray *paths = shape->record.paths.get();
  if (paths == nullptr || paths->count() != 1) return false;
  auto *path = static_cast<VKPath *>(paths->objectAtIndex(0));
  int64_t count = 0;
  const VKPathPoint *points = pointsOf(path, &count);
  if (count != 4 || (path->record.flags & kVKPathOpen) != 0) return false;
  const VKRect &bounds = shape->record.bounds;
  const double rx = (bounds.right - bounds.left) / 2;
  const double ry = (bounds.bottom - bounds.top) / 2;
  if (!(rx > 0) || !(ry > 0)) return false;
  const double cx = bounds.left + rx;
  const double cy = bounds.top + ry;
  const double scale = std::max(rx, ry);
  for (int64_t index = 0; index < count; ++index) {
    const VKPathPoint &point = points[index];
    const double ux = (point.anchor.x - cx) / rx;
    const double uy = (point.anchor.y - cy) / ry;
    // On an axis: (±1, 0) or (0, ±1) in units of the half axes.
    const bool onSide = near(std::fabs(ux), 1, 1) && near(uy, 0, 1);
    const bool onTop = near(ux, 0, 1) && near(std::fabs(uy), 1, 1);
    if (!onSide && !onTop) return false;
    // Both handles lie on the tangent, the ellipse's handle length away.
    for (const VKPoint *handle : {&point.leftDirection, &point.rightDirection}) {
      const double hx = handle->x - point.anchor.x;
      const double hy = handle->y - point.anchor.y;
      if (onSide) {
        if (!near(hx, 0, scale) || !near(std::fabs(hy), kEllipseHandle * ry, scale)) return false;
      } else if (!near(hy, 0, scale) || !near(std::fabs(hx), kEllipseHandle * rx, scale)) {
        return false;
      }
    }
  }
  return true;
}

// One closed path of four straight sides along the axes.
bool isUprightRectangle(const VKShape *shape) {
  const VKArray *paths = shape->record.paths.get();
  if (paths == nullptr || paths->count() != 1) return false;
  auto *path = static_cast<VKPath *>(paths->objectAtIndex(0));
  int64_t count = 0;
  const VKPathPoint *points = pointsOf(path, &count);
  if (count != 4 || (path->record.flags & kVKPathOpen) != 0) return false;
  for (int64_t index = 0; index < count; ++index) {
    if (VKPathPointIsCurved(&points[index])) return false;
    const VKPoint &a = points[index].anchor;
    const VKPoint &b = points[(index + 1) % count].anchor;
    if (std::fabs(a.x - b.x) > kSamePointTolerance && std::fabs(a.y - b.y) > kSamePointTolerance)
      return false;
  }
  return true;
}

// Filled or closed outlines are shapes, not lines: a rectangle, an oval or
// a polygon (one item however many paths it has).
void classifyOutline(VKPageItem *frame) {
  VKPageItemRec &item = frame->record;
  VKShape *shape = item.pathShape.get();
  if (isUprightRectangle(shape)) {
    item.itemKind = kVKPageItemFrame;
    item.shapeCode = kVKPageItemShapeRectangle;
    item.itemFlags &= ~kPolygonFlag;
  } else if (isOval(shape)) {
    item.itemKind = kVKPageItemOval;
    item.shapeCode = kVKPageItemShapeOval;
    item.itemFlags |= kPolygonFlag;
  } else {
    item.itemKind = kVKPageItemPolygon;
    item.shapeCode = kVKPageItemShapePolygon;
    item.itemFlags |= kPolygonFlag;
  }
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
  // A plain white shape (Paper or no fill, no visible stroke, no gradient)
  // that covers no earlier page item is hidden paper: a white box over
  // empty paper goes, one over other content stays.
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
  // Before the shape builder moves the paths, which the clip may share.
  noteClippedFrame(frame, object);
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

  // Stroke segments of one dashed or broken line are merged into this
  // object here; the merge consumes its companions in place, so the count
  // of records to skip stays 0 unless it says otherwise.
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
  noteClippedFrame(frame, object);
  // Content kind 0 (a graphic line) and shape kind 1; a filled or closed
  // outline is classified as rectangle, oval or polygon below, so that it
  // is written as the shape it draws rather than as a line.
  frame->record.itemKind = kVKPageItemGraphicLine;
  frame->record.shapeCode = kVKPageItemShapeLine;
  VKShape *shape = buildShapeFromPaths(object->paths, -1, object->objectFlags & kShapeBuilderFlag,
                                       state.horizontalOffset, state.verticalOffset, 0, 0);
  if (shape == nullptr) return 0;
  const bool areaFilled = filled(object) || gradientFilled(object);
  if (shape->record.paths) {
    for (int64_t index = 0; index < shape->record.paths->count(); ++index)
      closeRepeatedEnd(pathAt(shape->record.paths.get(), index), &state.pointLists);
  }
  giveShape(frame, shape, object);
  if (isOutline(shape, areaFilled)) {
    classifyOutline(frame);
    return 0;
  }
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
  object->paint.flags &=
      static_cast<uint16_t>(~(kVKPDFPaintFill | kVKPDFPaintStroke | kVKPDFPaintShading));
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
    // The points move in place: a list shared with other paths is copied.
    VKPathPoint *points = VKPDFOwnPathPoints(path) ? pointsOf(path, &count) : nullptr;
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
      if ((pathRecord.flags & kVKPDFPathCurveAdded) == 0)
        std::swap(point.anchor, point.rightDirection);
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
  // The shape keeps the paths for the rest of the document and their point
  // lists are finished: the room they kept for growing goes back, and a
  // list equal to an earlier one is shared with it.
  VKPDFPointListTable &lists = context_.reconstruction->pointLists;
  for (int64_t pathIndex = 0; pathIndex < pathList->count(); ++pathIndex) {
    VKPath *path = pathAt(pathList, pathIndex);
    if (path == nullptr || !path->record.points) continue;
    path->record.points->shrinkToFit();
    lists.share(path);
  }
  record.paths = VKRef<VKArray>::retain(pathList);
  if (record.pathCount > 1) record.flags |= kVKShapeHasDirectionHandles;
  return shape;
}

}  // namespace vkReader
