/*
 * Turns the clipping paths of an image object into a block of two Photoshop image resources: the
 * path itself (2000) and the name of the clipping path (2999). Paths that merely trace the image's
 * frame give no block. The size is worked out in a first pass over the paths and the records are
 * written in a second, so both must count knots in the same way. Each point goes through a mapper
 * that undoes the image's placement and expresses the position as a fraction of the image's size.
 */
#include "engine/pdf/content/objects/VKPDFClippingPathResource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/model/classes/VKShape.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"

namespace {

constexpr double kFrameTolerance = 2.0;
constexpr double kOne = 16777216.0;  // 1.0 in 8.24 fixed point
// These limits are -16 and just under 16 in 8.24 fixed point, so a point may lie well outside the
// image and still be stored.
constexpr int64_t kSmallest = -268435456;
constexpr int64_t kLargest = 268435455;
constexpr double kDefaultFlatness = 0.2;
// The largest flatness the resource's signed 16.16 field holds; a larger
// (hostile) value would overflow the conversion.
constexpr double kMaxFlatness = 32767.0;
constexpr double kDegrees = 3.14159265358979323846 / 180.0;

constexpr uint16_t kSelectorClosedLength = 0;
constexpr uint16_t kSelectorClosedKnot = 1;
constexpr uint16_t kSelectorFillRule = 6;
constexpr uint16_t kSelectorInitialFill = 8;

const VKPathPoint *pointsOf(const VKPath *path, int64_t *count) {
  *count = 0;
  if (path == nullptr || !path->record.points) return nullptr;
  *count = path->record.points->count();
  return reinterpret_cast<const VKPathPoint *>(path->record.points->bytes());
}

bool samePoint(const VKPoint &a, const VKPoint &b) { return a.x == b.x && a.y == b.y; }

// Compares exactly, direction points included. A last point on the same anchor but with other
// directions therefore counts as a knot of its own.
bool sameRecord(const VKPathPoint &a, const VKPathPoint &b) {
  return a.kind == b.kind && samePoint(a.anchor, b.anchor) &&
         samePoint(a.leftDirection, b.leftDirection) &&
         samePoint(a.rightDirection, b.rightDirection);
}

// Knots of a path: its point records, less a last one that repeats the
// first; 0 for a path of one point or none.
int64_t knotCount(const VKPath *path) {
  int64_t count = 0;
  const VKPathPoint *points = pointsOf(path, &count);
  if (count < 2) return 0;
  const int64_t knots = sameRecord(points[count - 1], points[0]) ? count - 1 : count;
  // The knot count is stored in two bytes, so longer paths are cut at 65535. Five points whose
  // last repeats the first give 4.
  return std::min<int64_t>(knots, UINT16_MAX);
}

// Fills from the last byte backwards and drops higher bits that do not fit: 2000 in two bytes
// becomes 07 D0.
void putBigEndian(uint8_t *bytes, uint64_t value, int32_t size) {
  for (int32_t index = size - 1; index >= 0; --index) {
    bytes[index] = static_cast<uint8_t>(value & 0xFF);
    value >>= 8;
  }
}

// Maps page points into the image's square of 8.24 fixed-point units.
class PointMapper {
 public:
  PointMapper(const VKPDFPageObject &object, const VKPDFImageOutput &output)
      : placement_(object.placement) {
    double xResolution = output.xResolution;
    double yResolution = output.yResolution;
    // If either resolution is missing, both fall back to 72, making one pixel one point. At 150
    // per inch, 300 pixels give 144 points.
    if (xResolution == 0 || yResolution == 0) xResolution = yResolution = 72.0;
    width_ = output.width / xResolution * 72.0;
    height_ = output.height / yResolution * 72.0;
    const VKRect &frame = placement_.frame;
    if (placement_.skew != 0) {
      skewFactor_ = std::tan(-placement_.skew * kDegrees);
      // The shear is measured from the frame's middle height, so points at that height do not
      // move.
      middle_ = frame.top + (frame.bottom - frame.top) / 2;
    }
  }

  // Vertical then horizontal, as stored.
  void map(VKPoint point, int32_t *vertical, int32_t *horizontal) const {
    const VKRect &frame = placement_.frame;
    if (placement_.rotation != 0) {
      // Rotation is taken back first, about the frame's centre, and the skew after it; swapping
      // the two would give other positions.
      VKRotatePointAboutRectCenter(&frame, &point, -placement_.rotation, 0);
    }
    if (placement_.skew != 0) point.x += (middle_ - point.y) * skewFactor_;
    // With the top at 100 and a height of 200, y = 150 gives 0.25, stored as 4194304. An image
    // without height or width maps to 0 instead of dividing by zero.
    double v = height_ != 0 ? std::trunc((point.y - frame.top) / height_ * kOne) : 0;
    double h = width_ != 0 ? std::trunc((point.x - frame.left) / width_ * kOne) : 0;
    // Mirroring happens within the unit square, so 0.25 becomes 0.75.
    if ((placement_.flipBits & kVKPDFImageFlipHorizontal) != 0) h = kOne - h;
    if ((placement_.flipBits & kVKPDFImageFlipVertical) != 0) v = kOne - v;
    *vertical = clamp(v);
    *horizontal = clamp(h);
  }

 private:
  static int32_t clamp(double value) {
    // Written as a negated comparison so that a NaN also ends up here and never reaches the
    // integer cast.
    if (!(value >= static_cast<double>(kSmallest))) return static_cast<int32_t>(kSmallest);
    if (value > static_cast<double>(kLargest)) return static_cast<int32_t>(kLargest);
    return static_cast<int32_t>(value);
  }

  // Held by reference, so the page object must outlive the mapper.
  const VKPDFImagePlacement &placement_;
  double width_ = 0;
  double height_ = 0;
  double skewFactor_ = 0;
  double middle_ = 0;
};

void putPoint(uint8_t *bytes, const PointMapper &mapper, const VKPoint &point) {
  int32_t vertical = 0;
  int32_t horizontal = 0;
  mapper.map(point, &vertical, &horizontal);
  putBigEndian(bytes, static_cast<uint32_t>(vertical), 4);
  putBigEndian(bytes + 4, static_cast<uint32_t>(horizontal), 4);
}

// True when the clip is a single rectangle matching the image's frame within the tolerance, and so
// cuts nothing away. For a rectangle it also closes the first path, which can change the object's
// path list.
bool onlyTheFrame(VKPDFPageObject *object) {
  if (VKPDFPathListKind(object->paths) != kVKPDFPathRectangle) return false;
  VKPDFCloseFirstPath(nullptr, nullptr, &object->paths);
  VKRect bounds;
  VKPDFPathListBounds(object->paths, &bounds);
  return VKRectNearlyEqual(&bounds, &object->placement.frame, kFrameTolerance);
}

}  // namespace

// Returns null when there is no image or path, when the clip is just the frame, or when the block
// is too large or cannot be allocated. Otherwise the caller receives the reference created here.
VKData *VKPDFMakeClippingPathResource(VKPDFPageObject *object) {
  if (object->image == nullptr || object->paths == nullptr || onlyTheFrame(object)) return nullptr;
  // Fetched after the frame test, since that test is handed the address of this list.
  VKArray *paths = object->paths;
  // Starts at 2 for the fill-rule and initial-fill records. Each usable path adds one length
  // record plus one per knot, so a single four-knot path makes 7 in all.
  int64_t records = 2;
  for (int64_t index = 0; index < paths->count(); ++index) {
    const int64_t knots = knotCount(static_cast<VKPath *>(paths->objectAtIndex(index)));
    if (knots > 0) records += knots + 1;
  }
  const int64_t dataLength = records * kVKPDFPathRecordBytes;
  // The length is stored in four bytes; the margin keeps the whole block within 32 bits as well.
  if (dataLength > UINT32_MAX - 64) return nullptr;
  // 44 is the 18-byte header before the records plus the 26-byte second resource after them.
  const int64_t length = 44 + dataLength;
  auto *block = new VKData(1, length, 0, 0, true);
  if (block->bytes() == nullptr) {
    block->release();
    return nullptr;
  }
  uint8_t *bytes = block->bytes();
  const VKPDFImageOutput &output = object->image->output;
  const PointMapper mapper(*object, output);

  memcpy(bytes, "8BIM", 4);
  putBigEndian(bytes + 4, 2000, 2);
  memcpy(bytes + 6, "\x06Path 1", 7);
  putBigEndian(bytes + 14, static_cast<uint64_t>(dataLength), 4);
  uint8_t *record = bytes + 18;
  putBigEndian(record, kSelectorFillRule, 2);
  record += kVKPDFPathRecordBytes;
  putBigEndian(record, kSelectorInitialFill, 2);
  record += kVKPDFPathRecordBytes;
  for (int64_t index = 0; index < paths->count(); ++index) {
    const auto *path = static_cast<VKPath *>(paths->objectAtIndex(index));
    const int64_t knots = knotCount(path);
    // Skips exactly the paths that the counting pass left out; any difference would write past the
    // block or leave a gap.
    if (knots == 0) continue;
    int64_t count = 0;
    const VKPathPoint *points = pointsOf(path, &count);
    putBigEndian(record, kSelectorClosedLength, 2);
    putBigEndian(record + 2, static_cast<uint64_t>(knots), 2);
    putBigEndian(record + 6, 1, 2);
    record += kVKPDFPathRecordBytes;
    for (int64_t knot = 0; knot < knots; ++knot) {
      putBigEndian(record, kSelectorClosedKnot, 2);
      // Each record holds the anchor between its two direction points, eight bytes per point.
      putPoint(record + 2, mapper, points[knot].leftDirection);
      putPoint(record + 10, mapper, points[knot].anchor);
      putPoint(record + 18, mapper, points[knot].rightDirection);
      record += kVKPDFPathRecordBytes;
    }
  }
  uint8_t *tail = bytes + 18 + dataLength;
  memcpy(tail, "8BIM", 4);
  putBigEndian(tail + 4, 2999, 2);
  // 13 covers the name with its length byte (7), the flatness (4) and the final number (2). The
  // block has one more byte after them to keep the size even.
  putBigEndian(tail + 8, 13, 4);
  memcpy(tail + 12, "\x06Path 1", 7);
  // Zero stands for unset and takes the default: 0.2 times 65536 is stored as 13107. Negative
  // values become 0.
  const double flatness =
      std::clamp(output.flatness != 0 ? output.flatness : kDefaultFlatness, 0.0, kMaxFlatness);
  putBigEndian(tail + 19, static_cast<uint32_t>(static_cast<int32_t>(flatness * 65536)), 4);
  putBigEndian(tail + 23, 1, 2);
  return block;
}
