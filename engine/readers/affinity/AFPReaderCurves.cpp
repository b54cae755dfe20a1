// The curve data of an entry: its sub-paths of anchors and handles as the
// shape of the item being walked.

#include <algorithm>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/readers/affinity/AFPReader.h"

namespace vkReader {

namespace {

// Caps what a damaged count can ask for: 0x30000 anchors are reached at a count of 589824, and a
// larger count makes the whole read fail.
constexpr int32_t kMostAnchors = 0x30000;
constexpr int64_t kCurveHeader = 5;
constexpr int64_t kSubPathHead = 5;
// Two leading bytes, which are skipped, then x and y as 8-byte doubles.
constexpr int64_t kCoordinateRecord = 18;
// The least that can hold one anchor: 5 of header, 5 of sub-path head, 4 of count and 18 for one
// record.
constexpr int64_t kShortestCurveData = 32;

void growShapeBounds(VKRect *rect, const VKRect &other) {
  rect->top = std::min(rect->top, other.top);
  rect->left = std::min(rect->left, other.left);
  rect->bottom = std::max(rect->bottom, other.bottom);
  rect->right = std::max(rect->right, other.right);
}

}  // namespace

// Expects the current entry to be the Data entry itself. Returns 0 with the shape handed to the
// item, or -1. Data that is too short leaves the item's shape as it was; a later failure leaves it
// null, since the new shape is assigned at the very end.
int32_t AFPReader::readCurveData(AFPItemRecord *item) {
  const Entry *entry = current();
  if (entry == nullptr || entry->size < kShortestCurveData) return -1;
  const int64_t size = entry->size;
  item->shape = VKRef<VKShape>();
  auto shape = VKRef<VKShape>::adopt(new VKShape());
  VKShapeRec &shapeRec = shape->record;
  shapeRec.paths = VKRef<VKArray>::adopt(new VKArray());
  shapeRec.flags |= kVKShapeHasOpenPath;

  auto readRecord = [&](int64_t offset, VKPoint *point) {
    point->x = payloadDouble(*entry, offset + 2);
    point->y = payloadDouble(*entry, offset + 10);
  };
  int64_t position = kCurveHeader;
  while (position < size) {
    uint8_t head[kSubPathHead];
    copyPayload(*entry, position, head, kSubPathHead);
    if (head[2] == 0 && head[3] == 0) break;
    position += kSubPathHead;
    if (position >= size) break;
    const int32_t count = payloadInt32(*entry, position);
    position += 4;
    // The first anchor takes one record and each further one three. Widening to 64 bits before the
    // subtraction keeps the smallest int32 from overflowing.
    const int64_t anchors = (static_cast<int64_t>(count) - 1) / 3 + 1;
    if (anchors < 1 || anchors > kMostAnchors) return -1;

    auto path = VKRef<VKPath>::adopt(new VKPath());
    VKPathRec &pathRec = path->record;
    pathRec.points =
        VKRef<VKData>::adopt(new VKData(sizeof(VKPathPoint), 0, 4, kVKPathPointGrowStep, true));
    pathRec.flags |= kVKPathOpen;
    shapeRec.paths->addObject(path.get());
    ++shapeRec.pathCount;
    VKData *points = pathRec.points.get();
    VKPoint firstAnchor;
    bool boundsSet = false;
    // Appends a point and keeps flags and bounds in step. The bounds cover anchors alone, so a
    // handle may lie outside them.
    auto addPoint = [&](const VKPathPoint &point) {
      auto *slot = static_cast<VKPathPoint *>(points->appendElements(1, true));
      if (slot == nullptr) return;
      *slot = point;
      slot->flag = VKPathPointIsCurved(slot) ? 1 : 0;
      if (slot->flag != 0) {
        pathRec.flags |= kVKPathHasDirectionHandles;
        shapeRec.flags |= kVKShapeHasDirectionHandles;
      }
      const VKPoint &anchor = point.anchor;
      if (!boundsSet) {
        pathRec.bounds = VKRect{anchor.y, anchor.x, anchor.y, anchor.x};
        boundsSet = true;
      } else {
        pathRec.bounds.top = std::min(pathRec.bounds.top, anchor.y);
        pathRec.bounds.left = std::min(pathRec.bounds.left, anchor.x);
        pathRec.bounds.bottom = std::max(pathRec.bounds.bottom, anchor.y);
        pathRec.bounds.right = std::max(pathRec.bounds.right, anchor.x);
      }
    };
    // Also stops when the data runs out, so a path can have fewer points than its count promises.
    for (int64_t index = 0; index < anchors && position < size; ++index) {
      if (index == 0) {
        VKPathPoint point;
        point.kind = 2;
        readRecord(position, &point.anchor);
        position += kCoordinateRecord;
        point.leftDirection = point.rightDirection = point.anchor;
        firstAnchor = point.anchor;
        addPoint(point);
        continue;
      }
      VKPoint a;
      VKPoint b;
      VKPoint c;
      readRecord(position, &a);
      readRecord(position + kCoordinateRecord, &b);
      readRecord(position + 2 * kCoordinateRecord, &c);
      position += 3 * kCoordinateRecord;
      const bool last = index == anchors - 1;
      if (last) c = b;
      if (points->count() > 0) {
        // The first record of a triple is the outgoing handle of the anchor before it, which is
        // already stored and so is patched in place.
        reinterpret_cast<VKPathPoint *>(points->bytes())[points->count() - 1].rightDirection = a;
      }
      VKPathPoint point;
      point.kind = 1;
      point.anchor = c;
      point.leftDirection = b;
      point.rightDirection = a;
      if (last) {
        // A last anchor that falls on the first one would double it, so it is dropped and the open
        // flag stays set. Any other last anchor clears the flag on the path and the shape.
        if (c.x == firstAnchor.x && c.y == firstAnchor.y && b.x == firstAnchor.x &&
            b.y == firstAnchor.y)
          break;
        pathRec.flags &= ~kVKPathOpen;
        shapeRec.flags &= ~kVKShapeHasOpenPath;
      }
      addPoint(point);
    }
    // The second sub-path is marked closed whatever its points say.
    if (shapeRec.pathCount == 2) {
      pathRec.flags &= ~kVKPathOpen;
      shapeRec.flags &= ~kVKShapeHasOpenPath;
    }
    // Zero bounds stand for not set yet; growing from them instead would pull the origin into the
    // box.
    if (VKRectIsZero(&shapeRec.bounds)) {
      shapeRec.bounds = pathRec.bounds;
    } else {
      growShapeBounds(&shapeRec.bounds, pathRec.bounds);
    }
  }
  // No sub-path gave any extent, so the item gets no shape.
  if (VKRectIsZero(&shapeRec.bounds)) return -1;
  item->shape = shape;
  return 0;
}

}  // namespace vkReader
