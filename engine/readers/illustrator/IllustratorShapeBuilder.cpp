/*
 * Turns a list of painted paths into one shape record. buildShape drives the work: it has
 * measurePaths fill in bounds and open or closed flags, after which classifyPaths compares the
 * points with those bounds to mark rectangles and ellipses. Only then are the points moved and
 * their kinds rewritten, because classification reads the kinds as the art reader set them.
 * Results are kept in each path's record, where the measured flag and the nonzero path kind stop a
 * second pass from repeating the work.
 */
#include "engine/readers/illustrator/IllustratorShapeBuilder.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/model/classes/VKShape.h"

namespace {

// Largest difference at which two coordinates count as equal. It is applied to x and y separately,
// so (10, 20) and (10.05, 19.95) are the same point.
constexpr double kTolerance = 0.1;
// Starting value for bounds. The low sides start at it and the high sides at its negative, so the
// first anchor measured replaces all four.
constexpr double kUnset = 2147483647.0;

// Path kinds.
constexpr int32_t kKindUnclassified = 0;
constexpr int32_t kKindGeneral = 1;
constexpr int32_t kKindRectangle = 2;
constexpr int32_t kKindEllipse = 3;

// Path flags.
constexpr uint16_t kPathOpen = 1u << 0;
constexpr uint16_t kPathMeasured = 1u << 1;
constexpr uint16_t kPathCurved = 1u << 3;

// Shape flags.
constexpr uint8_t kShapeOpen = 1u << 0;
constexpr uint8_t kShapeCurved = 1u << 1;

// Point kinds: as the art reader builds them (bit 0 marks a curve point),
// and as the shape gives them to the model.
constexpr int16_t kPointFirst = 2;
constexpr int16_t kPointCurve = 1;
constexpr int16_t kPointOther = 0;

bool near(double a, double b) { return VKDifferenceWithin(a, b, kTolerance); }
bool nearPoint(const VKPoint &a, const VKPoint &b) { return near(a.x, b.x) && near(a.y, b.y); }

bool sameDirections(const VKPathPoint &a, const VKPathPoint &b) {
  return nearPoint(a.leftDirection, b.leftDirection) &&
         nearPoint(a.rightDirection, b.rightDirection);
}

bool isCurvePoint(const VKPathPoint &point) { return (point.kind & 1) != 0; }

// Gives the path's points for reading or changing in place. A path without point data gives null
// and a count of 0, so a loop up to the count needs no null check of its own.
VKPathPoint *pointsOf(VKPath *path, int64_t *count) {
  VKData *points = path->record.points.get();
  *count = points != nullptr ? points->count() : 0;
  return points != nullptr ? reinterpret_cast<VKPathPoint *>(points->bytes()) : nullptr;
}

// Compares the first four anchors with the corners of the bounds, going round either way and from
// any start. With corners (0,0), (10,0), (10,5), (0,5), the anchors (10,5), (0,5), (0,0), (10,0)
// match orderA at start 2. The caller must pass at least four points.
bool isRectangle(const VKPathPoint *points, const VKRect &bounds) {
  const VKPoint orderA[4] = {{bounds.left, bounds.top},
                             {bounds.right, bounds.top},
                             {bounds.right, bounds.bottom},
                             {bounds.left, bounds.bottom}};
  const VKPoint orderB[4] = {{bounds.left, bounds.top},
                             {bounds.left, bounds.bottom},
                             {bounds.right, bounds.bottom},
                             {bounds.right, bounds.top}};
  for (const VKPoint *corners : {orderA, orderB}) {
    for (int start = 0; start < 4; ++start) {
      bool all = true;
      for (int index = 0; index < 4 && all; ++index)
        all = nearPoint(points[index].anchor, corners[(start + index) % 4]);
      if (all) return true;
    }
  }
  return false;
}

// Needs exactly the five-point layout the caller checks for. The first and last points must share
// a join and a handle, points 1 and 3 must have level handles, and point 2 upright ones, as at the
// extremes of an ellipse whose axes are not turned.
bool isEllipse(const VKPathPoint *points) {
  for (int index = 1; index <= 4; ++index) {
    if (!isCurvePoint(points[index])) return false;
  }
  if (!nearPoint(points[0].leftDirection, points[4].anchor) ||
      !nearPoint(points[0].anchor, points[4].rightDirection))
    return false;
  for (int index : {1, 3}) {
    const VKPathPoint &point = points[index];
    if (!near(point.leftDirection.y, point.anchor.y) ||
        !near(point.anchor.y, point.rightDirection.y))
      return false;
  }
  const VKPathPoint &middle = points[2];
  return near(middle.leftDirection.x, middle.anchor.x) &&
         near(middle.anchor.x, middle.rightDirection.x);
}

}  // namespace

namespace vkReader {

void IllustratorShapeBuilder::resetPathBounds(VKRect *rect) {
  rect->top = kUnset;
  rect->left = kUnset;
  rect->bottom = -kUnset;
  rect->right = -kUnset;
}

void IllustratorShapeBuilder::measurePath(VKPath *path) {
  VKPathRec &record = path->record;
  resetPathBounds(&record.bounds);
  int64_t count = 0;
  const VKPathPoint *points = pointsOf(path, &count);
  // With fewer than two points the path keeps its unset bounds and is not marked measured, which
  // buildShape relies on to leave it out.
  if (points == nullptr || count < 2) return;
  // Open is assumed first and cleared at the last point if that point meets the first one, by
  // anchor or by both directions.
  record.flags |= kPathMeasured | kPathOpen;
  for (int64_t index = 0; index < count; ++index) {
    const VKPathPoint &point = points[index];
    if (index == count - 1) {
      record.flags |= kPathCurved;
      if (nearPoint(point.anchor, points[0].anchor) || sameDirections(point, points[0]))
        record.flags &= ~kPathOpen;
    }
    if (point.anchor.x < record.bounds.left) record.bounds.left = point.anchor.x;
    if (point.anchor.x > record.bounds.right) record.bounds.right = point.anchor.x;
    if (point.anchor.y < record.bounds.top) record.bounds.top = point.anchor.y;
    if (point.anchor.y > record.bounds.bottom) record.bounds.bottom = point.anchor.y;
  }
}

void IllustratorShapeBuilder::classifyPaths(VKArray *paths) {
  if (paths == nullptr) return;
  for (int64_t index = 0; index < paths->count(); ++index) {
    auto *path = static_cast<VKPath *>(paths->objectAtIndex(index));
    if (path == nullptr || !path->record.points || path->record.value != kKindUnclassified)
      continue;
    // Marking the path general before any test means that it is classified once, whatever the
    // outcome.
    path->record.value = kKindGeneral;
    int64_t count = 0;
    const VKPathPoint *points = pointsOf(path, &count);
    if (count == 4 || count == 5) {
      bool straight = true;
      for (int64_t point = 0; point < count && straight; ++point)
        straight = !isCurvePoint(points[point]);
      if (straight && isRectangle(points, path->record.bounds)) {
        path->record.value = kKindRectangle;
        continue;
      }
    }
    if (count == 5 && isEllipse(points)) path->record.value = kKindEllipse;
  }
}

void IllustratorShapeBuilder::measurePaths(VKArray *paths) {
  if (paths == nullptr) return;
  for (int64_t index = 0; index < paths->count(); ++index) {
    auto *path = static_cast<VKPath *>(paths->objectAtIndex(index));
    if (path == nullptr || !path->record.points || path->record.points->count() == 0) continue;
    if ((path->record.flags & kPathMeasured) == 0) measurePath(path);
  }
  // Classification comes last because the rectangle test reads the bounds measured above.
  classifyPaths(paths);
}

VKShape *IllustratorShapeBuilder::buildShape(VKArray *paths, double dx, double dy) {
  if (paths == nullptr || paths->count() == 0) return nullptr;
  measurePaths(paths);
  auto shape = VKRef<VKShape>::adopt(new VKShape());
  VKShapeRec &record = shape->record;
  bool open = false;
  for (int64_t index = 0; index < paths->count(); ++index) {
    auto *path = static_cast<VKPath *>(paths->objectAtIndex(index));
    if (path == nullptr || !path->record.points) continue;
    VKPathRec &pathRecord = path->record;
    ++record.pathCount;
    if ((pathRecord.flags & kPathOpen) != 0) record.flags |= kShapeOpen;
    if ((pathRecord.flags & kPathCurved) != 0) record.flags |= kShapeCurved;
    VKRect &bounds = pathRecord.bounds;
    // A path of one point keeps its unset bounds: it adds nothing to the
    // shape's (its inverted sides would make them meaningless).
    const bool measured = (pathRecord.flags & kPathMeasured) != 0;
    if (measured) {
      // The bounds move together with the points below. The measured flag stays set, so a later
      // pass would not measure them again.
      bounds.top += dy;
      bounds.bottom += dy;
      bounds.left += dx;
      bounds.right += dx;
    }
    if (!measured) {
    } else if (VKRectIsZero(&record.bounds)) {
      // A zero rectangle stands for no bounds yet. The first measured path is copied, since
      // merging with zero would stretch the shape to the origin.
      record.bounds = bounds;
    } else {
      if (bounds.top < record.bounds.top) record.bounds.top = bounds.top;
      if (bounds.left < record.bounds.left) record.bounds.left = bounds.left;
      if (bounds.bottom > record.bounds.bottom) record.bounds.bottom = bounds.bottom;
      if (bounds.right > record.bounds.right) record.bounds.right = bounds.right;
    }
    int64_t count = 0;
    VKPathPoint *points = pointsOf(path, &count);
    for (int64_t point = 0; point < count; ++point) {
      VKPathPoint &each = points[point];
      for (VKPoint *at : {&each.anchor, &each.leftDirection, &each.rightDirection}) {
        at->x += dx;
        at->y += dy;
      }
      // The model kinds replace the reader's here, so an incoming kind of 7 becomes 1, and a first
      // point of any other kind than 1, 3 or 7 becomes 2.
      const bool curveKind = each.kind == 1 || each.kind == 3 || each.kind == 7;
      each.kind = curveKind ? kPointCurve : (point == 0 ? kPointFirst : kPointOther);
      const bool curved = VKPathPointIsCurved(&each);
      each.flag = curved ? 1 : 0;
      if (curved) {
        pathRecord.flags |= kPathCurved;
        record.flags |= kShapeCurved;
      }
      if (point == count - 1) {
        // Both end points have been moved by now, so they compare like for like. A path of one
        // point is compared with itself and counts as closed.
        if (!nearPoint(each.anchor, points[0].anchor) && !sameDirections(each, points[0]))
          open = true;
        pathRecord.flags &= ~kPathOpen;
      }
    }
  }
  // On this way out the list has not been adopted and stays the caller's, but its points have
  // already been moved.
  if (VKRectIsZero(&record.bounds)) return nullptr;
  // The open flag follows the end points compared in the loop, not the path flags gathered before.
  // One open path makes the whole shape open.
  record.flags = static_cast<uint8_t>((record.flags & ~kShapeOpen) | (open ? kShapeOpen : 0));
  if (record.pathCount > 1) record.flags |= kShapeCurved;
  // The caller's reference passes to the shape.
  record.paths = VKRef<VKArray>::adopt(paths);
  return shape.detach();
}

}  // namespace vkReader
