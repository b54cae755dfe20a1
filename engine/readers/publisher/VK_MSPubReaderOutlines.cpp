// Publisher ellipses and shapes drawn by their outline (the preset outlines
// of shape types and the free forms of vertex lists) become the path
// geometry of their page items, so that they are drawn and written as the
// ovals and polygons the document shows rather than as the rectangles of
// their frames.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKShape.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "engine/readers/publisher/model/MSP_VKBox.h"

namespace vkReader {

namespace {

// The distance of a quarter ellipse's handles from its anchors, as a share
// of the radius.
constexpr double kOvalHandle = 0.5522847498;
// Paths and points of one outline, at most: a hostile vertex list cannot
// make the model hold more.
constexpr int64_t kMostPaths = 4096;
constexpr int64_t kMostPoints = 1 << 20;

// Where a point of the box's outline lands in the item's bounds.
struct FrameMap {
  double x0 = 0, y0 = 0, sx = 1, sy = 1, left = 0, top = 0;
  VKPoint operator()(VKPoint p) const {
    return VKPoint{left + (p.x - x0) * sx, top + (p.y - y0) * sy};
  }
};

VKRef<VKPath> makePath(std::vector<VKPathPoint> points, bool open) {
  auto path = VKRef<VKPath>::adopt(new VKPath());
  VKPathRec &record = path->record;
  const auto count = static_cast<int64_t>(points.size());
  bool curved = false;
  double top = points[0].anchor.y, left = points[0].anchor.x;
  double bottom = top, right = left;
  for (size_t index = 0; index < points.size(); ++index) {
    VKPathPoint &point = points[index];
    point.kind = index == 0 ? 2 : 1;
    if (VKPathPointIsCurved(&point)) {
      point.flag = 1;
      curved = true;
    }
    top = std::min(top, point.anchor.y), bottom = std::max(bottom, point.anchor.y);
    left = std::min(left, point.anchor.x), right = std::max(right, point.anchor.x);
  }
  record.points = VKRef<VKData>::adopt(
      new VKData(sizeof(VKPathPoint), count, count, kVKPathPointGrowStep, true));
  if (record.points->bytes() == nullptr) return {};
  std::memcpy(record.points->bytes(), points.data(), points.size() * sizeof(VKPathPoint));
  record.bounds = VKRect{top, left, bottom, right};
  if (curved) record.flags |= kVKPathHasDirectionHandles;
  if (open) record.flags |= kVKPathOpen;
  return path;
}

// The path points of an outline path: each segment's end is an anchor,
// its second control point the anchor's incoming direction and its first
// the outgoing direction of the anchor before. A closed path that comes
// back to its first point ends there.
std::vector<VKPathPoint> pathPoints(const MSP_VKBezierPath &path, const FrameMap &map) {
  std::vector<VKPathPoint> points;
  const int64_t count = std::min(path.segmentCount(), kMostPoints);
  for (int64_t index = 0; index < count; ++index) {
    const MSP_PathSegment &segment = path.segmentAt(index);
    const VKPoint anchor = map(segment.points[2]);
    if (!points.empty()) points.back().rightDirection = map(segment.points[0]);
    VKPathPoint point;
    point.anchor = anchor;
    point.leftDirection = index == 0 ? anchor : map(segment.points[1]);
    point.rightDirection = anchor;
    points.push_back(point);
  }
  if (path.isClosed() && points.size() > 1) {
    const VKPathPoint &last = points.back();
    const VKPathPoint &first = points.front();
    if (std::fabs(last.anchor.x - first.anchor.x) < 1e-9 &&
        std::fabs(last.anchor.y - first.anchor.y) < 1e-9) {
      points.front().leftDirection = last.leftDirection;
      points.pop_back();
    }
  }
  return points;
}

}  // namespace

void VK_MSPubReader::convertOutline(MSP_VKBox *box, VKPageItemRec *item) {
  if (box == nullptr || item == nullptr) return;
  const double *frame = box->frame();
  const VKRect &bounds = item->geometricBounds;
  if (!(frame[2] > 0) || !(frame[3] > 0) || bounds.right <= bounds.left ||
      bounds.bottom <= bounds.top)
    return;
  FrameMap map;
  map.left = bounds.left;
  map.top = bounds.top;

  auto shape = VKRef<VKShape>::adopt(new VKShape());
  VKShapeRec &record = shape->record;
  record.paths = VKRef<VKArray>::adopt(new VKArray());
  if (box->shapeKind() == MSP_VKBox::kEllipse) {
    const double rx = (bounds.right - bounds.left) / 2, ry = (bounds.bottom - bounds.top) / 2;
    const double cx = bounds.left + rx, cy = bounds.top + ry;
    const double kx = kOvalHandle * rx, ky = kOvalHandle * ry;
    std::vector<VKPathPoint> points = {
        {2, 1, {cx, bounds.bottom}, {cx - kx, bounds.bottom}, {cx + kx, bounds.bottom}},
        {1, 1, {bounds.right, cy}, {bounds.right, cy + ky}, {bounds.right, cy - ky}},
        {1, 1, {cx, bounds.top}, {cx + kx, bounds.top}, {cx - kx, bounds.top}},
        {1, 1, {bounds.left, cy}, {bounds.left, cy - ky}, {bounds.left, cy + ky}},
    };
    if (VKRef<VKPath> path = makePath(std::move(points), false))
      record.paths->addObject(path.get());
    record.flags |= kVKShapeHasDirectionHandles | kVKShapeEllipse;
    item->shapeCode = kVKPageItemShapeOval;
  } else {
    const MSP_VKShape *outline = box->outline();
    if (outline == nullptr || outline->pathCount() == 0) return;
    // The outline's extent fills the frame: preset outlines are drawn in
    // the frame, free forms at their own origin scaled to its size.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (int64_t p = 0; p < std::min<int64_t>(outline->pathCount(), kMostPaths); ++p) {
      const MSP_VKBezierPath *path = outline->pathAt(p);
      for (int64_t s = 0; path != nullptr && s < std::min(path->segmentCount(), kMostPoints); ++s) {
        for (const VKPoint &point : path->segmentAt(s).points) {
          minX = first ? point.x : std::min(minX, point.x);
          minY = first ? point.y : std::min(minY, point.y);
          maxX = first ? point.x : std::max(maxX, point.x);
          maxY = first ? point.y : std::max(maxY, point.y);
          first = false;
        }
      }
    }
    if (first || !std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) ||
        !std::isfinite(maxY))
      return;
    map.x0 = minX;
    map.y0 = minY;
    if (maxX > minX) map.sx = (bounds.right - bounds.left) / (maxX - minX);
    if (maxY > minY) map.sy = (bounds.bottom - bounds.top) / (maxY - minY);
    for (int64_t p = 0; p < std::min<int64_t>(outline->pathCount(), kMostPaths); ++p) {
      const MSP_VKBezierPath *path = outline->pathAt(p);
      if (path == nullptr) continue;
      std::vector<VKPathPoint> points = pathPoints(*path, map);
      if (points.size() < 2) continue;
      const bool open = !path->isClosed();
      VKRef<VKPath> made = makePath(std::move(points), open);
      if (!made) continue;
      if (open) record.flags |= kVKShapeHasOpenPath;
      if ((made->record.flags & kVKPathHasDirectionHandles) != 0)
        record.flags |= kVKShapeHasDirectionHandles;
      record.paths->addObject(made.get());
    }
    item->shapeCode = kVKPageItemShapePolygon;
  }
  record.pathCount = static_cast<int32_t>(record.paths->count());
  if (record.pathCount == 0) return;
  record.bounds = bounds;
  item->pathShape = shape;
  item->itemFlags |= kVKPageItemPolygonOrOval;
}

}  // namespace vkReader
