// Path packets: the outlines of frames, shapes and lines and the clipping
// paths of graphics, as lists of sub-paths of Bézier points.

#include <algorithm>

#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKShape.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPathReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

namespace {

// Turns a packet of counted sub-paths into a VKShape whose points are already mapped by a
// transform. readGraphicPath picks the packet of an object and hands its data to readPathGeometry,
// which reads one sub-path after another, maps the points as they are read and gathers bounds from
// the points into the path and from the path into the shape. All-zero shape bounds serve as the
// sign that nothing usable was read, and the caller then gets null.
constexpr int32_t kMostPoints = 0x20000;
constexpr int64_t kPairBytes = 16;

// Both coordinates are copied first because each result needs the old x and y. With a = 0, b = 1,
// c = -1, d = 0 and no offset, (3, 4) becomes (-4, 3).
void mapPoint(const VKMatrix *matrix, VKPoint *point) {
  const double x = point->x;
  const double y = point->y;
  point->x = matrix->a * x + matrix->c * y + matrix->tx;
  point->y = matrix->b * x + matrix->d * y + matrix->ty;
}

void readMappedPoint(VKData *data, const VKMatrix *matrix, VKPoint *point) {
  point->x = data->readDouble();
  point->y = data->readDouble();
  mapPoint(matrix, point);
}

bool boundsAreZero(const VKRect &rect) {
  return rect.top == 0 && rect.left == 0 && rect.bottom == 0 && rect.right == 0;
}

}  // namespace

VKShape *IDPathReader::readPathGeometry(VKData *data, VKMatrix *matrix) {
  if (data == nullptr) return nullptr;
  VKMatrix identity;
  if (matrix == nullptr) {
    matrix = &identity;
  } else if (matrix->a == 0 && matrix->b == 0 && matrix->c == 0 && matrix->d == 0) {
    // A matrix with no scale or rotation part would collapse the outline to one point, so it is
    // reset, and this happens in the caller's own matrix.
    VKMatrixSetIdentity(matrix);
  }
  const int32_t pathCount = parts::readCount(data);
  if (pathCount <= 0) return nullptr;
  auto shape = VKRef<VKShape>::adopt(new VKShape());
  VKShapeRec &record = shape->record;
  const auto remaining = [&] { return data->length() - data->position(); };
  record.paths = VKRef<VKArray>::adopt(new VKArray(std::clamp<int64_t>(pathCount, 1, 64), 8));

  for (int32_t index = 0; index < pathCount; ++index) {
    if (data->isAtEnd()) {
      // Clearing the bounds makes the zero test after the loop drop the whole shape, earlier
      // sub-paths included.
      VKRectClear(&record.bounds);
      break;
    }
    const int32_t points = parts::readCount(data);
    if (points < 1 || points > kMostPoints) {
      VKRectClear(&record.bounds);
      break;
    }
    if (points == 1) {
      const auto kind = static_cast<int32_t>(data->readUInt32());
      // A lone point makes no path, yet its bytes must be passed to reach the next count: 48 for
      // kinds 0 and 1, 16 for kind 2, then the 16-bit word that ends a sub-path.
      data->skip(kind == 0 || kind == 1 ? 3 * kPairBytes : kind == 2 ? kPairBytes : 0);
      data->skip(2);
      continue;
    }
    auto *path = new VKPath();
    record.paths->addObject(path);
    path->release();
    ++record.pathCount;
    VKPathRec &pathRecord = path->record;
    // A point with coordinates takes at least 20 bytes, so 200 remaining bytes ask for room for 10
    // points even when the count claims 1000.
    pathRecord.points = VKRef<VKData>::adopt(new VKData(
        sizeof(VKPathPoint), 0, std::clamp<int64_t>(remaining() / (4 + kPairBytes), 1, points),
        kVKPathPointGrowStep, true));
    bool ended = false;
    for (int32_t position = 0; position < points; ++position) {
      if (remaining() < 4) {
        ended = true;
        break;
      }
      VKPathPoint point;
      const auto kind = static_cast<int32_t>(data->readUInt32());
      if (kind == 0 || kind == 1) {
        if (remaining() < 3 * kPairBytes) {
          ended = true;
          break;
        }
        point.kind = static_cast<int16_t>(kind);
        readMappedPoint(data, matrix, &point.leftDirection);
        readMappedPoint(data, matrix, &point.anchor);
        readMappedPoint(data, matrix, &point.rightDirection);
      } else if (kind == 2) {
        if (remaining() < kPairBytes) {
          ended = true;
          break;
        }
        point.kind = 2;
        readMappedPoint(data, matrix, &point.anchor);
        point.leftDirection = point.anchor;
        point.rightDirection = point.anchor;
      }
      point.flag = VKPathPointIsCurved(&point) ? 1 : 0;
      if (point.flag != 0) {
        pathRecord.flags |= kVKPathHasDirectionHandles;
        record.flags |= kVKShapeHasDirectionHandles;
      }
      VKRect &bounds = pathRecord.bounds;
      if (position == 0) {
        // Only the mapped anchors count towards the bounds; direction handles do not widen them.
        bounds = {point.anchor.y, point.anchor.x, point.anchor.y, point.anchor.x};
      } else {
        bounds.top = std::min(bounds.top, point.anchor.y);
        bounds.left = std::min(bounds.left, point.anchor.x);
        bounds.bottom = std::max(bounds.bottom, point.anchor.y);
        bounds.right = std::max(bounds.right, point.anchor.x);
      }
      auto *slot = static_cast<VKPathPoint *>(pathRecord.points->appendElements(1, true));
      if (slot != nullptr) *slot = point;
    }
    if (ended) {
      // A sub-path cut off by the end of the data is taken out again, while the complete ones
      // before it stay.
      record.paths->removeObject(path);
      --record.pathCount;
      break;
    }
    if (data->readUInt16() & 1) {
      pathRecord.flags |= kVKPathOpen;
      record.flags |= kVKShapeHasOpenPath;
    }
    // Zero bounds mean that no path has been counted yet, so the first one is copied; merging it
    // would pull the rectangle to the origin.
    if (boundsAreZero(record.bounds)) {
      record.bounds = pathRecord.bounds;
    } else {
      record.bounds.top = std::min(record.bounds.top, pathRecord.bounds.top);
      record.bounds.left = std::min(record.bounds.left, pathRecord.bounds.left);
      record.bounds.bottom = std::max(record.bounds.bottom, pathRecord.bounds.bottom);
      record.bounds.right = std::max(record.bounds.right, pathRecord.bounds.right);
    }
  }
  if (boundsAreZero(record.bounds)) return nullptr;
  return shape.detach();
}

VKShape *IDPathReader::readGraphicPath(IDMarkerPacket *object, VKMatrix *pageTransform) {
  IDPacket *packet = InDesignFileMgr::packetOfObject(object, tag::kPathGeometry);
  bool usable = objects_.hasPacketData(packet) && packet->data->length() >= 5;
  if (usable) {
    // A leading count of zero also sends the search to the alternative packet. The rewind lets
    // readPathGeometry read that count again.
    usable = packet->data->readUInt32() != 0;
    packet->data->seek(0);
  }
  if (!usable) {
    packet = InDesignFileMgr::packetOfObject(object, tag::kPathGeometryAlternative);
    if (!objects_.hasPacketData(packet)) return nullptr;
  }
  return readPathGeometry(packet->data.get(), pageTransform);
}

}  // namespace vkReader
