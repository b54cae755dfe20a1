/*
 * Checks path building, classification, bounds, clip combination and the geometry helpers on small
 * shapes with known answers. Lists outside a page sit in a holder that releases them, and are
 * built with null context and page. Tests that use a page must start its reading before touching
 * its slots and release its objects at the end. Kinds are read after a bounds update, since that
 * is what classifies the paths.
 */
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/classes/VKShape.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"
#include "engine/pdf/file/document/VKPDFPage.h"

namespace {

// Both handles rest on the anchor, which makes the point a plain corner.
VKPathPoint straight(double x, double y) {
  VKPathPoint point;
  point.anchor = point.leftDirection = point.rightDirection = {x, y};
  return point;
}

// A curve segment as the interpreter hands it over: second control point,
// first control point, end point.
VKPathPoint curveTo(VKPoint first, VKPoint second, VKPoint end) {
  VKPathPoint point;
  // The low bit is what the rectangle and ellipse tests read to tell a curve point from a corner.
  point.kind = 1;
  point.anchor = second;
  point.leftDirection = first;
  point.rightDirection = end;
  return point;
}

VKPath *firstPath(VKArray *list) { return static_cast<VKPath *>(list->objectAtIndex(0)); }

// Starts with a null list, which the first added point or path creates.
struct PathList {
  VKArray *list = nullptr;
  ~PathList() { VKReleaseAndNull(&list); }
  // Appends to the last path of the list, so a second call continues the same path unless a new
  // one is begun between them.
  void lines(const std::vector<VKPoint> &corners) {
    for (const VKPoint &corner : corners) {
      VKPathPoint point = straight(corner.x, corner.y);
      VKPDFAddPathPoint(nullptr, nullptr, &list, &point, 0);
    }
  }
  int32_t kind() {
    // Without this update the path would still be unclassified and the kind would read 0.
    VKPDFUpdatePathListBounds(list);
    return VKPDFPathListKind(list);
  }
};

// Four Bézier arcs of a circle of radius r about (cx, cy), starting at the
// angle given (0 right extreme, 180 left), each point rotated by turn degrees.
void circle(PathList *path, double startDegrees, double turnDegrees) {
  const double r = 50;
  // The handle length that makes a Bézier quarter arc follow a circle closely: 27.615 for radius
  // 50.
  const double k = 0.5523 * r;
  const double cx = 100;
  const double cy = 100;
  const double turn = turnDegrees * M_PI / 180.0;
  const auto at = [&](double x, double y) {
    return VKPoint{cx + x * std::cos(turn) - y * std::sin(turn),
                   cy + x * std::sin(turn) + y * std::cos(turn)};
  };
  // A start at 180 mirrors every point through the centre, so the path begins at (50, 100) instead
  // of (150, 100).
  const double sign = startDegrees == 0 ? 1 : -1;
  path->lines({at(sign * r, 0)});
  // Each row is one arc: first control point, second control point, end. The last arc ends on the
  // starting point, which gives the five points an ellipse needs.
  const double quarter[4][6] = {
      {r, k, k, r, 0, r}, {-k, r, -r, k, -r, 0}, {-r, -k, -k, -r, 0, -r}, {k, -r, r, -k, r, 0}};
  for (const auto &arc : quarter) {
    VKPathPoint point = curveTo(at(sign * arc[0], sign * arc[1]), at(sign * arc[2], sign * arc[3]),
                                at(sign * arc[4], sign * arc[5]));
    VKPDFAddPathPoint(nullptr, nullptr, &path->list, &point, 1);
  }
}

TEST(VKPDFPathList, DropsAPointWithinTheToleranceOfTheLast) {
  PathList path;
  // The third point is 0.01 and 0.02 away from the second, both under 0.025, so it is not stored.
  path.lines({{10, 10}, {50, 10}, {50.01, 10.02}});
  EXPECT_EQ(firstPath(path.list)->record.points->count(), 2);
}

TEST(VKPDFPathList, ClassifiesRectanglesInEitherDirectionFromAnyCorner) {
  const std::vector<VKPoint> corners = {{10, 20}, {110, 20}, {110, 70}, {10, 70}};
  // Two directions, four starting corners, and with or without the repeated first corner: 16
  // sequences.
  for (int reverse = 0; reverse < 2; ++reverse) {
    for (int start = 0; start < 4; ++start) {
      for (int closing = 0; closing < 2; ++closing) {
        std::vector<VKPoint> sequence;
        for (int index = 0; index < 4; ++index) {
          // The added 4 keeps the index from going negative: start 0, index 3 in reverse gives
          // corner 1.
          const int corner = reverse ? (start - index + 4) % 4 : (start + index) % 4;
          sequence.push_back(corners[corner]);
        }
        if (closing) sequence.push_back(sequence.front());
        PathList path;
        path.lines(sequence);
        EXPECT_EQ(path.kind(), kVKPDFPathRectangle) << reverse << start << closing;
      }
    }
  }
}

TEST(VKPDFPathList, ARectangleWithACurvePointIsGeneral) {
  PathList path;
  path.lines({{10, 20}, {110, 20}, {110, 70}});
  // The curve ends at (10, 70), so all four anchors are corners of the bounds and only the curve
  // bit keeps this from being a rectangle.
  VKPathPoint point = curveTo({80, 70}, {40, 70}, {10, 70});
  VKPDFAddPathPoint(nullptr, nullptr, &path.list, &point, 1);
  EXPECT_EQ(path.kind(), kVKPDFPathGeneral);
}

TEST(VKPDFPathList, ClassifiesEllipsesFromEitherExtremeButNotTurned) {
  for (double start : {0.0, 180.0}) {
    PathList path;
    circle(&path, start, 0);
    EXPECT_EQ(path.kind(), kVKPDFPathEllipse) << start;
  }
  PathList turned;
  // Turned by 30 degrees, the handles at the former top and bottom are about 13.8 higher or lower
  // than their anchors, far beyond the 0.1 allowed.
  circle(&turned, 0, 30);
  EXPECT_EQ(turned.kind(), kVKPDFPathGeneral);
}

TEST(VKPDFPathList, RectangleOperatorKeepsThePointOrderAndSwapsTheBounds) {
  PathList path;
  VKPDFPage page;
  VKPDFPageStartReading(&page);
  // Sides are top, left, bottom, right, so top 100 lies below bottom 20 and only that pair is
  // swapped.
  const VKRect flipped = {100, 10, 20, 60};
  EXPECT_EQ(VKPDFAddRectPath(nullptr, &page, &path.list, &flipped), 1);
  VKPath *rect = firstPath(path.list);
  EXPECT_EQ(rect->record.value, kVKPDFPathRectangle);
  EXPECT_TRUE(rect->record.flags & kVKPDFPathTopBottomSwapped);
  EXPECT_FALSE(rect->record.flags & kVKPDFPathSidesSwapped);
  EXPECT_EQ(rect->record.bounds.top, 20);
  EXPECT_EQ(rect->record.bounds.bottom, 100);
  const auto *points = reinterpret_cast<VKPathPoint *>(rect->record.points->bytes());
  // The stored points keep the order given although the bounds were exchanged.
  EXPECT_EQ(points[0].anchor.y, 100);
  EXPECT_EQ(points[2].anchor.y, 20);
  EXPECT_EQ(page.reading->graphicsState.currentPoint.x, 10);
  EXPECT_EQ(page.reading->graphicsState.currentPoint.y, 20);
  // A height of 0.001 is degenerate. Nothing is added, so the rectangle stays the last path and
  // receives the points below.
  const VKRect thin = {0, 0, 0.001, 50};
  EXPECT_EQ(VKPDFAddRectPath(nullptr, &page, &path.list, &thin), 0);
  // Points drawn on from the rectangle's last corner join its path, which
  // grows past its first room and past its second.
  for (int index = 0; index < 20; ++index) {
    VKPathPoint point;
    // The points are 1 apart, well over the same-point tolerance, so all 20 are stored after the
    // four corners.
    point.anchor = point.leftDirection = point.rightDirection = {200.0 + index, 300.0};
    VKPDFAddPathPoint(nullptr, &page, &path.list, &point, 0);
  }
  ASSERT_EQ(rect->record.points->count(), 24);
  // The storage may have moved while growing, so the earlier pointer is not used again.
  points = reinterpret_cast<VKPathPoint *>(rect->record.points->bytes());
  EXPECT_EQ(points[0].anchor.x, 10);
  EXPECT_EQ(points[0].anchor.y, 100);
  EXPECT_EQ(points[3].anchor.x, 10);
  EXPECT_EQ(points[3].anchor.y, 20);
  for (int index = 0; index < 20; ++index) EXPECT_EQ(points[4 + index].anchor.x, 200 + index);
  VKPDFPageReleaseObjects(&page);
}

TEST(VKPDFPathList, OnePointPathHasEmptyBoundsAndNoKind) {
  PathList path;
  path.lines({{5, 5}});
  VKPDFUpdatePathListBounds(path.list);
  // The upper limit an empty rectangle starts from; a single point does not narrow it.
  EXPECT_EQ(firstPath(path.list)->record.bounds.top, 2147483647.0);
  EXPECT_EQ(VKPDFPathListKind(path.list), 0);
}

TEST(VKPDFPathList, ListBoundsOfOnePathEmptyListAndUnion) {
  VKRect bounds;
  VKPDFPathListBounds(nullptr, &bounds);
  EXPECT_TRUE(VKRectIsZero(&bounds));
  PathList path;
  path.lines({{10, 10}, {30, 40}});
  VKPDFPathListBounds(path.list, &bounds);
  EXPECT_EQ(bounds.bottom, 40);
  // Begins a second path, without which the next points would continue the first.
  VKPDFBeginPath(nullptr, nullptr, &path.list);
  path.lines({{-5, 0}, {20, 20}});
  VKPDFPathListBoundsUnion(path.list, &bounds);
  // Left comes from the second path and right, below, from the first, so the union needs both.
  EXPECT_EQ(bounds.left, -5);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.right, 30);
  EXPECT_EQ(VKPDFCountMultiPointPaths(path.list), 2);
  EXPECT_EQ(VKPDFPathListKind(path.list), kVKPDFPathGeneral);
}

// Both rectangles are given as top, left, bottom, right.
struct ClipCase {
  const char *name;
  VKRect clip;
  bool clipIsRectangle;
  VKRect current;
  bool currentIsRectangle;
  // What the clip list holds afterwards: 0 the old clip, 1 the current
  // path list, 2 a rectangle of the intersection, 3 the current path's paths
  // in a new list.
  int result;
};

// A shape that is not to be a rectangle becomes a triangle with the same bounds: 0 to 100 on both
// axes gives (0, 0), (100, 0), (50, 100). The clip step then sees equal bounds with different
// kinds.
void addShape(VKArray **slot, const VKRect &rect, bool rectangle) {
  if (rectangle) {
    VKPDFAddRectPath(nullptr, nullptr, slot, &rect);
    return;
  }
  VKPDFBeginPath(nullptr, nullptr, slot);
  for (VKPoint corner : {VKPoint{rect.left, rect.top}, VKPoint{rect.right, rect.top},
                         VKPoint{(rect.left + rect.right) / 2, rect.bottom}}) {
    VKPathPoint point = straight(corner.x, corner.y);
    VKPDFAddPathPoint(nullptr, nullptr, slot, &point, 0);
  }
}

TEST(VKPDFPathList, CombinesClipPaths) {
  // With both slots filled, the cases reach each outcome of the clip step: no overlap, clip inside
  // current, current inside clip, two rectangles, a rectangle clip and a general clip.
  const ClipCase cases[] = {
      {"no overlap", {0, 0, 10, 10}, true, {50, 50, 60, 60}, true, 1},
      {"current covers the clip", {10, 10, 20, 20}, true, {0, 0, 100, 100}, true, 0},
      {"same bounds, general clip", {0, 0, 100, 100}, false, {0, 0, 100, 100}, false, 0},
      {"same bounds, general current in rectangle clip",
       {0, 0, 100, 100},
       true,
       {0, 0, 100, 100},
       false,
       1},
      {"clip covers the current", {0, 0, 100, 100}, true, {10, 10, 20, 20}, false, 1},
      {"general current inside general clip", {0, 0, 100, 100}, false, {10, 10, 20, 20}, false, 1},
      {"rectangle current inside general clip", {0, 0, 100, 100}, false, {10, 10, 20, 20}, true, 0},
      {"two overlapping rectangles", {0, 0, 50, 50}, true, {25, 25, 75, 75}, true, 2},
      {"rectangle clip, general current overlapping",
       {0, 0, 50, 50},
       true,
       {25, 25, 75, 75},
       false,
       1},
      {"general clip, current overlapping", {0, 0, 50, 50}, false, {25, 25, 75, 75}, true, 3},
  };
  for (const ClipCase &test : cases) {
    VKPDFPage page;
    VKPDFPageStartReading(&page);
    addShape(&page.reading->graphicsState.clipPaths, test.clip, test.clipIsRectangle);
    addShape(&page.reading->paths, test.current, test.currentIsRectangle);
    // The old clip may be released by the step, so afterwards this pointer is only compared and
    // not followed.
    VKArray *oldClip = page.reading->graphicsState.clipPaths;
    VKArray *current = page.reading->paths;
    VKObject *currentPath = current->objectAtIndex(0);
    // An extra reference keeps the path alive when the step releases the current list, so its
    // address stays valid for the comparison below.
    currentPath->retain();
    VKPDFCombineClipPath(nullptr, &page);
    VKArray *clip = page.reading->graphicsState.clipPaths;
    switch (test.result) {
      case 0:
        EXPECT_EQ(clip, oldClip) << test.name;
        EXPECT_EQ(page.reading->paths, nullptr) << test.name;
        break;
      case 1:
        EXPECT_EQ(clip, current) << test.name;
        EXPECT_EQ(page.reading->paths, nullptr) << test.name;
        break;
      case 2: {
        // The intersection arrives in the current slot, not in the clip slot.
        EXPECT_EQ(clip, nullptr) << test.name;
        ASSERT_NE(page.reading->paths, nullptr) << test.name;
        const VKRect expected = {25, 25, 50, 50};
        VKRect bounds;
        VKPDFPathListBounds(page.reading->paths, &bounds);
        EXPECT_TRUE(VKRectEqual(&bounds, &expected)) << test.name;
        EXPECT_TRUE(VKRectEqual(&page.reading->currentObject.bounds, &expected)) << test.name;
        break;
      }
      case 3:
        ASSERT_NE(clip, nullptr) << test.name;
        // The list is a new one, but it holds the very same path object.
        EXPECT_EQ(clip->objectAtIndex(0), currentPath) << test.name;
        EXPECT_EQ(page.reading->paths, nullptr) << test.name;
        break;
    }
    currentPath->release();
    VKPDFPageReleaseObjects(&page);
  }
}

TEST(VKPDFPathList, CopiedListSharesThePaths) {
  PathList path;
  path.lines({{0, 0}, {5, 5}});
  // Copying does not release the old list, so the test releases it by hand while the holder takes
  // care of the copy.
  VKArray *saved = path.list;
  VKPDFCopyPathList(&path.list);
  EXPECT_NE(path.list, saved);
  EXPECT_EQ(path.list->objectAtIndex(0), saved->objectAtIndex(0));
  saved->release();
}

TEST(VKPDFGeometry, SnapsAngles) {
  // Rounding to hundredths gives 360, and the reduction to one turn makes that 0.
  EXPECT_EQ(VKPDFSnapAngle(359.996, 0.5), 0);
  EXPECT_EQ(VKPDFSnapAngle(269.7, 0.5), -90);
  EXPECT_EQ(VKPDFSnapAngle(200, 0.5), -160);
  // A full turn is added first, giving 269.8, which snaps to 270 and is returned as -90.
  EXPECT_EQ(VKPDFSnapAngle(-90.2, 0.5), -90);
  // Exactly 180 is kept; only larger angles are turned negative.
  EXPECT_EQ(VKPDFSnapAngle(180, 0.5), 180);
}

TEST(VKPDFGeometry, TolerantTests) {
  const VKRect rect = {0, 0, 100, 100};
  // Both coordinates are 1 beyond a side, within the 1.25 allowed; 102 below is 2 beyond.
  EXPECT_TRUE(VKPDFPointInRectTolerant(101, -1, &rect));
  EXPECT_FALSE(VKPDFPointInRectTolerant(102, 50, &rect));
  // Top and bottom differ by 0.2, and the ends reach 0.5 and 0.4 past the sides, so a tolerance of
  // 0.5 accepts it.
  const VKRect line = {50, -0.5, 50.2, 100.4};
  EXPECT_TRUE(VKPDFLineInsideRect(&line, &rect, 0.5));
  // Top and bottom are 20 apart, so it fails as not horizontal before its position matters.
  const VKRect slanted = {40, 0, 60, 100};
  EXPECT_FALSE(VKPDFLineInsideRect(&slanted, &rect, 0.5));
  VKRect out;
  // The left side lies 0.05 outside the first rectangle and is still taken over, while bottom 200
  // is cut to 100.
  const VKRect inside = {10.05, -0.05, 200, 50};
  EXPECT_TRUE(VKPDFRectIntersectTolerant(&rect, &inside, &out));
  EXPECT_EQ(out.top, 10.05);
  EXPECT_EQ(out.left, -0.05);
  EXPECT_EQ(out.bottom, 100);
  const VKRect outside = {0, 150, 10, 160};
  EXPECT_FALSE(VKPDFRectIntersectTolerant(&rect, &outside, &out));
  // The same box goes through all four calls: -270 and 450 each count as a quarter turn, so the
  // second swap restores it, while 45 and 540 leave it unchanged.
  VKRect swapped = {1, 2, 3, 4};
  VKPDFSwapRectForRotation(&swapped, -270);
  EXPECT_EQ(swapped.top, 2);
  EXPECT_EQ(swapped.bottom, 4);
  VKPDFSwapRectForRotation(&swapped, 45);
  EXPECT_EQ(swapped.top, 2);
  VKPDFSwapRectForRotation(&swapped, 450);
  EXPECT_EQ(swapped.top, 1);
  VKPDFSwapRectForRotation(&swapped, 540);
  EXPECT_EQ(swapped.top, 1);
}

}  // namespace
