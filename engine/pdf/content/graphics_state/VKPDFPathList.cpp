/*
 * Builds the path lists of a page being interpreted, works out their bounds and kinds, and folds
 * the current list into the clip. Points go to the last path of a list and clear its bounds-valid
 * bit; a later bounds query recomputes such paths and then gives the unclassified ones a kind.
 * Kinds are therefore meaningful only after a bounds query, an order the clip step keeps. Lists
 * hold references to shared path objects, and whole lists move between slots without being copied.
 * The functions at the end are plain geometry on rectangles, points and angles and touch no path.
 */
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/model/classes/VKShape.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/file/document/VKPDFPage.h"

namespace {

// Applied to consecutive points as they are added, on the anchor and both handles.
constexpr double kSamePointTolerance = 0.025;
constexpr double kShapeTolerance = 0.1;
// Used only by the clip step, to decide whether the overlap of two bounds is as good as one of
// them.
constexpr double kClipMatchTolerance = 2.0;
constexpr double kPointInRectTolerance = 1.25;
// Most paths drawn are lines and rectangles, by the thousand in a table, and
// the shapes made from them keep their points to the document's end: a path
// makes room for four points first, then for sixteen.
constexpr int64_t kFirstPointCapacity = 4;
constexpr int64_t kPointCapacity = 16;
// Most path lists hold one path, and the shapes made from them keep them to
// the document's end: a list holds its first path in itself, makes room for
// two when a second comes and grows by 16.
constexpr int64_t kPathListCapacity = 2;
constexpr int64_t kPathListGrowStep = 16;

// The capacity is raised to at least 1 because copying an empty list asks for 0.
VKArray *newPathList(int64_t capacity = kPathListCapacity) {
  return new VKArray(std::max<int64_t>(capacity, 1), kPathListGrowStep);
}

VKPath *pathAt(VKArray *list, int64_t index) {
  return static_cast<VKPath *>(list->objectAtIndex(index));
}

// Point storage is created with the first point, so a path just begun has none and counts 0.
int64_t pointCount(const VKPath *path) {
  return path->record.points ? path->record.points->count() : 0;
}

// Needs existing point storage, so callers check the count or the storage first. The pointer leads
// into that storage and is fetched again after an append, which may have moved it.
VKPathPoint *points(const VKPath *path) {
  return reinterpret_cast<VKPathPoint *>(path->record.points->bytes());
}

bool near(double a, double b) { return VKDifferenceWithin(a, b, kShapeTolerance); }

bool anchorAt(const VKPathPoint &point, double x, double y) {
  return near(point.anchor.x, x) && near(point.anchor.y, y);
}

// Compares the anchors with the corners of the path's own bounds, so the bounds must be computed
// first. Both drawing directions and all four starting corners are tried: a path running
// right-bottom, right-top, left-top, left-bottom matches the backward order at start 2.
bool isRectangle(const VKPath *path) {
  const int64_t count = pointCount(path);
  if (count != 4 && count != 5) return false;
  const VKPathPoint *list = points(path);
  for (int64_t index = 0; index < count; ++index) {
    // The low bit of kind marks a curve point; a single one rules the rectangle out even when the
    // anchors sit on the corners.
    if (list[index].kind & 1) return false;
  }
  const VKRect &bounds = path->record.bounds;
  const VKPoint forward[4] = {{bounds.left, bounds.top},
                              {bounds.right, bounds.top},
                              {bounds.right, bounds.bottom},
                              {bounds.left, bounds.bottom}};
  const VKPoint backward[4] = {{bounds.left, bounds.top},
                               {bounds.left, bounds.bottom},
                               {bounds.right, bounds.bottom},
                               {bounds.right, bounds.top}};
  for (const VKPoint *corners : {forward, backward}) {
    for (int start = 0; start < 4; ++start) {
      bool match = true;
      for (int index = 0; index < 4 && match; ++index) {
        const VKPoint &corner = corners[(start + index) % 4];
        match = anchorAt(list[index], corner.x, corner.y);
      }
      if (match) return true;
    }
  }
  return false;
}

// Accepts a start point followed by four curve points that ends where it began. Points 1 and 3
// must have handles level with their anchors, as at the top and bottom of an ellipse, and point 2
// upright handles, as at a side. The path must therefore start at its left or right extreme, and a
// turned ellipse fails.
bool isEllipse(const VKPath *path) {
  if (pointCount(path) != 5) return false;
  const VKPathPoint *list = points(path);
  for (int index = 1; index < 5; ++index) {
    if ((list[index].kind & 1) == 0) return false;
  }
  const auto sameY = [](const VKPathPoint &point) {
    return near(point.leftDirection.y, point.anchor.y) &&
           near(point.anchor.y, point.rightDirection.y);
  };
  const auto sameX = [](const VKPathPoint &point) {
    return near(point.leftDirection.x, point.anchor.x) &&
           near(point.anchor.x, point.rightDirection.x);
  };
  return near(list[0].leftDirection.x, list[4].anchor.x) &&
         near(list[0].leftDirection.y, list[4].anchor.y) &&
         near(list[0].anchor.x, list[4].rightDirection.x) &&
         near(list[0].anchor.y, list[4].rightDirection.y) && sameY(list[1]) && sameX(list[2]) &&
         sameY(list[3]);
}

void widen(VKRect *out, const VKRect &bounds) {
  if (bounds.top < out->top) out->top = bounds.top;
  if (bounds.left < out->left) out->left = bounds.left;
  if (bounds.bottom > out->bottom) out->bottom = bounds.bottom;
  if (bounds.right > out->right) out->right = bounds.right;
}

// Shared worker of the three bounds functions. It refreshes stale bounds even when out is null,
// which is how the update function uses it. A null list leaves out zeroed, also for a union.
void listBounds(VKArray *list, VKRect *out, bool alwaysUnion) {
  if (out != nullptr) VKRectClear(out);
  if (list == nullptr) return;
  bool recomputed = false;
  bool started = false;
  const int64_t count = list->count();
  for (int64_t index = 0; index < count; ++index) {
    VKPath *path = pathAt(list, index);
    // Paths without point storage have no bounds and must not reach the union.
    if (path == nullptr || !path->record.points) continue;
    if ((path->record.flags & kVKPDFPathBoundsValid) == 0) {
      VKPDFComputePathBounds(path);
      recomputed = true;
    }
    if (out == nullptr) continue;
    // A lone path's rectangle is copied unchanged, so a path with one point hands out the empty
    // rectangle.
    if (count == 1 && !alwaysUnion) {
      *out = path->record.bounds;
      continue;
    }
    if (!started) {
      // The empty rectangle has its limits reversed, so the first widen replaces all four sides.
      // Starting from the zeroed rectangle would pull the origin into the union.
      VKRectInitEmpty(out);
      started = true;
    }
    widen(out, path->record.bounds);
  }
  // A union that met no path with points ends as the empty rectangle, while the plain query leaves
  // zeros.
  if (alwaysUnion && out != nullptr && !started) VKRectInitEmpty(out);
  // Classification waits until the loop is done because the rectangle test reads the bounds
  // computed there.
  if (recomputed) VKPDFClassifyPaths(list);
}

// The slot of *to receives the list of *from; *from ends empty.
void takeList(VKArray **to, VKArray **from) {
  // The slot's old reference is dropped before it is overwritten. The moved list changes owner
  // with no retain or release, so the two slots must be different ones.
  VKReleaseAndNull(to);
  *to = std::exchange(*from, nullptr);
}

// These two let a value miss its limit by the shape tolerance: 9.95 still counts as at or above
// 10.
bool withinOrAbove(double value, double limit) {
  return value >= limit || VKDifferenceWithin(value, limit, kShapeTolerance);
}
bool withinOrBelow(double value, double limit) {
  return value <= limit || VKDifferenceWithin(value, limit, kShapeTolerance);
}

}  // namespace

// The context and page are not used, so both may be null.
void VKPDFBeginPath(VKPDFContext *, VKPDFPage *, VKArray **slot) {
  if (*slot == nullptr) *slot = newPathList();
  auto *path = new VKPath();
  path->record.flags = kVKPDFPathOpen;
  (*slot)->addObject(path);
  // The list keeps its own reference, so the one from new is given up here.
  path->release();
}

// All six coordinates must agree, so two points on the same anchor with different handles stay
// distinct.
bool VKPDFPointsNearlyEqual(const VKPathPoint *a, const VKPathPoint *b, double tolerance) {
  return VKDifferenceWithin(a->anchor.x, b->anchor.x, tolerance) &&
         VKDifferenceWithin(a->anchor.y, b->anchor.y, tolerance) &&
         VKDifferenceWithin(a->leftDirection.x, b->leftDirection.x, tolerance) &&
         VKDifferenceWithin(a->leftDirection.y, b->leftDirection.y, tolerance) &&
         VKDifferenceWithin(a->rightDirection.x, b->rightDirection.x, tolerance) &&
         VKDifferenceWithin(a->rightDirection.y, b->rightDirection.y, tolerance);
}

// Stores a copy of the point, after turning a curve record from the operator's order into anchor
// and handles. The caller's record is changed as well, so it must not be sent again as the same
// curve.
void VKPDFAddPathPoint(VKPDFContext *context, VKPDFPage *page, VKArray **slot, VKPathPoint *point,
                       int32_t curve) {
  if (*slot == nullptr || (*slot)->count() == 0) VKPDFBeginPath(context, page, slot);
  VKPath *path = pathAt(*slot, (*slot)->count() - 1);
  if (path == nullptr) return;
  if (!path->record.points) {
    path->record.points = VKRef<VKData>::adopt(
        new VKData(sizeof(VKPathPoint), 0, kFirstPointCapacity, kVKPathPointGrowStep, true));
  }
  const int64_t count = pointCount(path);
  // A curve record is still in the operator's order here, so its second control point, first
  // control point and end are what is compared with the last point's anchor, left and right
  // handle. A curve drawn entirely on a straight last point is dropped; one that leaves it and
  // returns is kept.
  if (count > 0 && VKPDFPointsNearlyEqual(&points(path)[count - 1], point, kSamePointTolerance))
    return;
  // A path longer than a line or a rectangle makes room for a few more
  // points, then grows by the step; when that room cannot be had the append
  // below still tries its step.
  if (count == path->record.points->capacity() && count < kPointCapacity)
    path->record.points->reserve(kPointCapacity);
  // The count was taken before this append, so count - 1 below still means the previous point.
  auto *added = static_cast<VKPathPoint *>(path->record.points->appendElements(1, true));
  if (added == nullptr) return;
  // A curve needs a point to start from; as the first point of a path the record is stored as it
  // came.
  if (count > 0 && curve != 0) {
    path->record.flags |= kVKPDFPathCurveAdded;
    // The three values are saved first because the assignments below overwrite the fields they
    // come from. From a last point (10, 0), a record with anchor (40, 30), left (20, 30) and right
    // (50, 0) gives the last point the right handle (20, 30), and the new point the left handle
    // (40, 30) and the anchor (50, 0).
    const VKPoint secondControl = point->anchor;
    const VKPoint firstControl = point->leftDirection;
    const VKPoint end = point->rightDirection;
    points(path)[count - 1].rightDirection = firstControl;
    point->leftDirection = secondControl;
    point->anchor = end;
    // The outgoing handle rests on the anchor until a following curve moves it.
    point->rightDirection = end;
  }
  *added = *point;
  // The stored bounds no longer cover all points; without this the next query would return them as
  // they were.
  path->record.flags &= static_cast<uint16_t>(~kVKPDFPathBoundsValid);
}

// Clears the open bit of path 0, whichever path is being drawn, and adds no closing point.
void VKPDFCloseFirstPath(VKPDFContext *, VKPDFPage *, VKArray **slot) {
  if (*slot == nullptr) return;
  VKPath *path = pathAt(*slot, 0);
  if (path != nullptr) path->record.flags &= static_cast<uint16_t>(~kVKPDFPathOpen);
}

int32_t VKPDFAddRectPath(VKPDFContext *context, VKPDFPage *page, VKArray **slot,
                         const VKRect *rect) {
  // Refused before the list is touched, so a null slot stays null.
  if (VKRectIsDegenerate(rect, kVKRectDegenerateEitherSide)) return 0;
  VKPDFBeginPath(context, page, slot);
  VKPath *path = pathAt(*slot, (*slot)->count() - 1);
  if (path == nullptr) return 0;
  // The bounds are put in order while the corners below keep the order given; the two swap flags
  // record which sides were exchanged.
  VKRect bounds = *rect;
  uint16_t flags = kVKPDFPathBoundsValid | kVKPDFPathFromRectangle;
  if (bounds.bottom < bounds.top) {
    std::swap(bounds.top, bounds.bottom);
    flags |= kVKPDFPathTopBottomSwapped;
  }
  if (bounds.right < bounds.left) {
    std::swap(bounds.left, bounds.right);
    flags |= kVKPDFPathSidesSwapped;
  }
  // Set directly, so classification, which handles only unclassified paths, leaves it alone.
  path->record.value = kVKPDFPathRectangle;
  const VKPoint corners[4] = {{rect->left, rect->top},
                              {rect->right, rect->top},
                              {rect->right, rect->bottom},
                              {rect->left, rect->bottom}};
  for (const VKPoint &corner : corners) {
    VKPathPoint point;
    point.anchor = point.leftDirection = point.rightDirection = corner;
    VKPDFAddPathPoint(context, page, slot, &point, 0);
  }
  // Bounds and flags come after the points because each append clears the valid bit. Assigning the
  // flags outright also removes the open bit set when the path was begun.
  path->record.bounds = bounds;
  path->record.flags = flags;
  // This is the last corner appended, taken from the rectangle as passed and not from the ordered
  // bounds.
  if (page != nullptr) page->reading->graphicsState.currentPoint = {rect->left, rect->bottom};
  return 1;
}

int32_t VKPDFPathListKind(VKArray *list) {
  if (list == nullptr) return 0;
  if (list->count() > 1) return kVKPDFPathGeneral;
  VKPath *path = pathAt(list, 0);
  // A path with a single point may already be classified as general, but is reported as having no
  // kind.
  if (path == nullptr || pointCount(path) <= 1) return 0;
  return path->record.value;
}

// Also sets the curve marks and clears the open bit of a path that returns to its start. With
// fewer than two points the bounds stay empty and the valid bit stays clear, so the path is looked
// at again on the next query.
void VKPDFComputePathBounds(VKPath *path) {
  if (path == nullptr || (path->record.flags & kVKPDFPathBoundsValid)) return;
  VKRect bounds;
  VKRectInitEmpty(&bounds);
  path->record.bounds = bounds;
  const int64_t count = pointCount(path);
  if (count < 2) return;
  path->record.flags |= kVKPDFPathBoundsValid;
  VKPathPoint *list = points(path);
  for (int64_t index = 0; index < count; ++index) {
    VKPathPoint &point = list[index];
    // A point already marked is tested again only while the path itself has no curve mark.
    if ((point.flag == 0 || (path->record.flags & kVKPDFPathHasCurves) == 0) &&
        VKPathPointIsCurved(&point)) {
      point.flag = 1;
      path->record.flags |= kVKPDFPathHasCurves;
    }
  }
  // Two points are a line and are never taken as closed.
  if (count > 2) {
    const VKPathPoint &first = list[0];
    const VKPathPoint &last = list[count - 1];
    const bool sameAnchor =
        near(last.anchor.x, first.anchor.x) && near(last.anchor.y, first.anchor.y);
    const bool sameHandles = near(last.leftDirection.x, first.leftDirection.x) &&
                             near(last.leftDirection.y, first.leftDirection.y) &&
                             near(last.rightDirection.x, first.rightDirection.x) &&
                             near(last.rightDirection.y, first.rightDirection.y);
    if (sameAnchor || sameHandles) path->record.flags &= static_cast<uint16_t>(~kVKPDFPathOpen);
  }
  // Only anchors widen the bounds. A curve from (0, 0) to (100, 0) with both control points at y
  // 50 gets top and bottom 0.
  for (int64_t index = 0; index < count; ++index) {
    const VKPoint &anchor = list[index].anchor;
    if (anchor.x < bounds.left) bounds.left = anchor.x;
    if (anchor.x > bounds.right) bounds.right = anchor.x;
    if (anchor.y < bounds.top) bounds.top = anchor.y;
    if (anchor.y > bounds.bottom) bounds.bottom = anchor.y;
  }
  path->record.bounds = bounds;
}

// Gives a kind to paths that have points and none yet. The bounds must be current, since the
// rectangle test measures against them.
void VKPDFClassifyPaths(VKArray *list) {
  if (list == nullptr) return;
  for (int64_t index = 0; index < list->count(); ++index) {
    VKPath *path = pathAt(list, index);
    if (path == nullptr || pointCount(path) == 0 || path->record.value != kVKPDFPathUnclassified)
      continue;
    if (isRectangle(path)) {
      path->record.value = kVKPDFPathRectangle;
    } else if (isEllipse(path)) {
      path->record.value = kVKPDFPathEllipse;
    } else {
      path->record.value = kVKPDFPathGeneral;
    }
  }
}

// Works from the points alone, so neither bounds nor kind need be computed before. It is stricter
// than the classification, with 0.01 in place of 0.1, and writes out only on success.
bool VKPDFPathListUprightRectangle(VKArray *list, VKRect *out) {
  const auto nearCorner = [](double a, double b) { return std::fabs(a - b) <= 0.01; };
  if (list == nullptr || list->count() != 1) return false;
  auto *path = static_cast<VKPath *>(list->objectAtIndex(0));
  if (path == nullptr || !path->record.points) return false;
  const int64_t count = pointCount(path);
  if (count != 4 && count != 5) return false;
  const VKPathPoint *corners = points(path);
  // A rectangle lists top, left, bottom, right, hence y before x. Starting from the first corner
  // needs no empty rectangle.
  VKRect bounds{corners[0].anchor.y, corners[0].anchor.x, corners[0].anchor.y, corners[0].anchor.x};
  for (int64_t index = 0; index < count; ++index) {
    if (VKPathPointIsCurved(&corners[index])) return false;
    const VKPoint &p = corners[index].anchor;
    bounds.left = std::min(bounds.left, p.x);
    bounds.right = std::max(bounds.right, p.x);
    bounds.top = std::min(bounds.top, p.y);
    bounds.bottom = std::max(bounds.bottom, p.y);
  }
  // With five points the last must repeat the first; a path that ends elsewhere is no rectangle.
  if (count == 5 && !(nearCorner(corners[4].anchor.x, corners[0].anchor.x) &&
                      nearCorner(corners[4].anchor.y, corners[0].anchor.y)))
    return false;
  for (int64_t index = 0; index < 4; ++index) {
    const VKPoint &p = corners[index].anchor;
    if (!(nearCorner(p.x, bounds.left) || nearCorner(p.x, bounds.right)) ||
        !(nearCorner(p.y, bounds.top) || nearCorner(p.y, bounds.bottom)))
      return false;
    // Neighbouring corners share a side: no diagonal step.
    const VKPoint &q = corners[(index + 1) % 4].anchor;
    // Corners (0, 0), (10, 10), (10, 0), (0, 10) all lie on the bounds, but the first step changes
    // both x and y, so the list is rejected.
    if (!nearCorner(p.x, q.x) && !nearCorner(p.y, q.y)) return false;
  }
  // Points all on one upright or level line pass the corner tests and are turned away here.
  if (VKRectIsDegenerate(&bounds, kVKRectDegenerateEitherSide)) return false;
  *out = bounds;
  return true;
}

void VKPDFPathListBounds(VKArray *list, VKRect *out) { listBounds(list, out, false); }

void VKPDFPathListBoundsUnion(VKArray *list, VKRect *out) { listBounds(list, out, true); }

void VKPDFUpdatePathListBounds(VKArray *list) { listBounds(list, nullptr, false); }

// The paths are shared and not cloned: a point appended through one list shows in the other, while
// a path added to one list does not.
void VKPDFCopyPathList(VKArray **slot) {
  VKArray *old = *slot;
  if (old == nullptr) return;
  auto *copy = newPathList(old->count());
  for (int64_t index = 0; index < old->count(); ++index) {
    VKObject *path = old->objectAtIndex(index);
    if (path != nullptr) copy->addObject(path);
  }
  *slot = copy;
}

// Leaves out paths that hold only a starting point, as nothing is drawn by them.
int32_t VKPDFCountMultiPointPaths(VKArray *list) {
  if (list == nullptr) return 0;
  int32_t count = 0;
  for (int64_t index = 0; index < list->count(); ++index) {
    VKPath *path = pathAt(list, index);
    if (path != nullptr && pointCount(path) > 1) ++count;
  }
  return count;
}

// The current list is used up in every case but one: two partly overlapping rectangles put their
// intersection in the current slot and leave the clip slot null.
void VKPDFCombineClipPath(VKPDFContext *context, VKPDFPage *page) {
  VKArray **current = &page->reading->paths;
  VKArray **clip = &page->reading->graphicsState.clipPaths;
  if (*current == nullptr) return;
  if (*clip == nullptr) {
    takeList(clip, current);
    return;
  }
  // Bounds first: computing stale bounds classifies the paths.
  VKRect clipBounds;
  VKRect currentBounds;
  VKRect common;
  VKPDFPathListBounds(*clip, &clipBounds);
  VKPDFPathListBoundsUnion(*current, &currentBounds);
  const int32_t currentKind = VKPDFPathListKind(*current);
  const int32_t clipKind = VKPDFPathListKind(*clip);
  // Without any overlap the current list simply replaces the clip.
  if (!VKRectIntersect(&currentBounds, &clipBounds, &common)) {
    takeList(clip, current);
    return;
  }
  // An overlap about equal to the clip's bounds means the clip lies inside the current path; one
  // about equal to the current bounds means the reverse.
  const bool matchesClip = VKRectNearlyEqual(&common, &clipBounds, kClipMatchTolerance);
  const bool matchesCurrent = VKRectNearlyEqual(&common, &currentBounds, kClipMatchTolerance);
  if (matchesClip) {
    const bool sameBounds = VKRectNearlyEqual(&clipBounds, &currentBounds, kClipMatchTolerance);
    // The smaller clip stays. Only when both have the same bounds does the current list win, and
    // then only if it is general and the clip is not, as its outline is the more particular one.
    if (!sameBounds || clipKind == kVKPDFPathGeneral || currentKind != kVKPDFPathGeneral) {
      VKReleaseAndNull(current);
    } else {
      takeList(clip, current);
    }
    return;
  }
  if (matchesCurrent) {
    // The current path lies inside the clip and replaces it, except that a current path of a
    // simple kind does not displace a general clip.
    if (currentKind == kVKPDFPathGeneral || clipKind != kVKPDFPathGeneral) {
      takeList(clip, current);
    } else {
      VKReleaseAndNull(current);
    }
    return;
  }
  // Upright rectangles overlap in a rectangle, so here the result is exact: 0 to 50 and 25 to 75
  // on both axes give 25 to 50.
  if (clipKind == kVKPDFPathRectangle && currentKind == kVKPDFPathRectangle) {
    VKReleaseAndNull(clip);
    VKReleaseAndNull(current);
    page->reading->currentObject.bounds = common;
    VKPDFAddRectPath(context, page, current, &common);
    return;
  }
  if (clipKind == kVKPDFPathRectangle) {
    takeList(clip, current);
    return;
  }
  // The clip is not a rectangle and the overlap is partial. The current paths with more than one
  // point become the clip; the new list holds its own references, so releasing the current list
  // leaves them alive.
  auto *kept = newPathList((*current)->count());
  for (int64_t index = 0; index < (*current)->count(); ++index) {
    VKPath *path = pathAt(*current, index);
    if (path != nullptr && pointCount(path) > 1) kept->addObject(path);
  }
  VKReleaseAndNull(clip);
  *clip = kept;
  VKReleaseAndNull(current);
}

bool VKRectsNearlyEqual1(const VKRect *a, const VKRect *b) { return VKRectNearlyEqual(a, b, 1.0); }

bool VKPDFLineInsideRect(const VKRect *line, const VKRect *rect, double tolerance) {
  if (!VKDifferenceWithin(line->top, line->bottom, tolerance)) return false;
  const auto atLeast = [tolerance](double value, double limit) {
    return value >= limit || VKDifferenceWithin(value, limit, tolerance);
  };
  const auto atMost = [tolerance](double value, double limit) {
    return value <= limit || VKDifferenceWithin(value, limit, tolerance);
  };
  return atLeast(line->top, rect->top) && atLeast(line->left, rect->left) &&
         atMost(line->bottom, rect->bottom) && atMost(line->right, rect->right);
}

bool VKPDFPointInRectTolerant(double x, double y, const VKRect *rect) {
  const auto atLeast = [](double value, double limit) {
    return value >= limit || VKDifferenceWithin(value, limit, kPointInRectTolerance);
  };
  const auto atMost = [](double value, double limit) {
    return value <= limit || VKDifferenceWithin(value, limit, kPointInRectTolerance);
  };
  return atLeast(x, rect->left) && atMost(x, rect->right) && atLeast(y, rect->top) &&
         atMost(y, rect->bottom);
}

// The overlap test is exact and counts touching edges. The tolerance only favours b's sides: with
// a.left 0 and b.left -0.05 the result has -0.05, slightly outside a. As out is cleared first, it
// must not be a or b.
bool VKPDFRectIntersectTolerant(const VKRect *a, const VKRect *b, VKRect *out) {
  VKRectClear(out);
  if (b->left > a->right || b->right < a->left || b->top > a->bottom || b->bottom < a->top)
    return false;
  out->top = withinOrAbove(b->top, a->top) ? b->top : a->top;
  out->left = withinOrAbove(b->left, a->left) ? b->left : a->left;
  out->bottom = withinOrBelow(b->bottom, a->bottom) ? b->bottom : a->bottom;
  out->right = withinOrBelow(b->right, a->right) ? b->right : a->right;
  return true;
}

// Rounds to hundredths, brings the angle into 0 to 360, snaps it to a right angle within the
// tolerance and returns it above -180 and up to 180. With tolerance 0.5, 630.2 becomes 270.2, then
// 270, then -90.
double VKPDFSnapAngle(double angle, double tolerance) {
  double snapped = std::round(angle * 100.0) / 100.0;
  snapped = std::fmod(snapped, 360.0);
  // The remainder keeps the sign of the angle, so negative angles need a full turn added before
  // the comparison.
  if (snapped < 0) snapped += 360.0;
  for (double right : {0.0, 90.0, 180.0, 270.0}) {
    if (std::fabs(snapped - right) < tolerance) {
      snapped = right;
      break;
    }
  }
  if (snapped > 180.0) snapped -= 360.0;
  return snapped;
}

void VKPDFSwapRectForRotation(VKRect *rect, int32_t rotation) {
  // The rotation as the page shows it: /Rotate may be any multiple of 90, so
  // 450 or -630 turn the page a quarter as 90 and -270 do.
  const int32_t shown = VKPDFShownRotation(rotation);
  // A half turn keeps the axes, so the box stays as it is. Applying a quarter turn twice restores
  // the box.
  if (shown != 90 && shown != 270) return;
  std::swap(rect->top, rect->left);
  std::swap(rect->bottom, rect->right);
}
