// Shape data records of items of format 1024 and later: a list of paths of
// 16.16 points (corner points, or curve points of three pairs each) with
// their bounds. Before 10.0 the record is one data record; from 10.0 it is
// read piece by piece and rebuilt in the older layout first. Offsets and
// counts from the record are checked against its length before use.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKShape.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkShapeReader.h"
#include "engine/readers/quark/VKQuarkFixed.h"

namespace vkReader {

namespace {

constexpr int32_t kMaxPairs = 30 * 1000;
constexpr int64_t kRecordHeader = 20;
constexpr int64_t kPathHeader = 20;
constexpr uint16_t kCurvePoints = 0x20;
constexpr uint16_t kPointBytes = 0x40;

// Host-order fields of the converted records.
int16_t load16(const uint8_t *at) { return static_cast<int16_t>(VKLoadLE16(at)); }
int32_t load32(const uint8_t *at) { return static_cast<int32_t>(VKLoadLE32(at)); }
int64_t padded(int64_t count) { return (count + 3) / 4 * 4; }

}  // namespace

void QuarkShapeReader::swapShapeData(uint8_t *record, int64_t length) const {
  if (record == nullptr || context_.fileManager() == nullptr ||
      context_.fileManager()->byteOrder == kVKQuarkLittleEndian)
    return;
  if (length < kRecordHeader) return;
  auto r16 = [&](int64_t at) { std::reverse(record + at, record + at + 2); };
  auto r32 = [&](int64_t at) { std::reverse(record + at, record + at + 4); };
  r16(0);
  r16(2);
  for (int at = 4; at < 20; at += 4) r32(at);
  const int64_t paths = std::max<int16_t>(load16(record + 2), 0);
  if (kRecordHeader + 4 * paths > length) return;
  int64_t remaining = std::max<int64_t>(length - kRecordHeader - 4 * paths, 0);
  std::vector<int32_t> offsets;
  for (int64_t k = 0; k < paths; ++k) {
    r32(kRecordHeader + 4 * k);
    offsets.push_back(load32(record + kRecordHeader + 4 * k));
  }
  std::sort(offsets.begin(), offsets.end());
  // Every byte is turned once: a path named twice, or whose offset points
  // into bytes already turned (the header, the offsets, an earlier path),
  // is read as it stands.
  int64_t turnedEnd = kRecordHeader + 4 * paths;
  for (const int32_t offset : offsets) {
    if (offset < 0 || offset + kPathHeader > length) return;
    if (offset < turnedEnd) continue;
    uint8_t *path = record + offset;
    r16(static_cast<int64_t>(path - record));
    r16(static_cast<int64_t>(path - record) + 2);
    for (int at = 4; at < 20; at += 4) r32(static_cast<int64_t>(path - record) + at);
    const int32_t pairs = load16(path + 2);
    if (pairs < 0 || pairs > kMaxPairs) return;
    remaining = std::max<int64_t>(remaining - kPathHeader, 0);
    const int64_t room = (length - offset - kPathHeader) / 8;
    const int64_t count = std::min<int64_t>({pairs, remaining / 8, room});
    for (int64_t k = 0; k < 2 * count; ++k) r32(offset + kPathHeader + 4 * k);
    turnedEnd = offset + kPathHeader + 8 * std::max<int64_t>(count, 0);
  }
}

int32_t QuarkShapeReader::readShapeRecord2560(VKRef<VKData> *out) {
  QuarkFileMgr *manager = context_.fileManager();
  *out = VKRef<VKData>();
  std::vector<uint8_t> bytes;
  // Large pieces never grow the buffer past what the file still holds.
  auto take = [&](int64_t count) -> uint8_t * {
    const int64_t room = std::max<int64_t>(manager->fileLength - manager->filePosition, 0);
    if (count > 64 && count > room) {
      if (manager->readFailed == 0) manager->readFailed = 1;
      count = 0;
    }
    const size_t at = bytes.size();
    bytes.resize(at + static_cast<size_t>(count));
    manager->readBytes(bytes.data() + at, count);
    return bytes.data() + at;
  };
  auto host16 = [&](const uint8_t *at) {
    int16_t v = load16(at);
    manager->swaps.swap16(&v);
    return v;
  };
  if (host16(take(2)) == 0) {
    manager->readBytes(nullptr, 3);
    return manager->readFailed != 0 ? manager->readFailed : -1;
  }
  const int32_t paths = host16(take(2));
  if (paths == 0) {
    manager->readBytes(nullptr, 16);
    return manager->readFailed != 0 ? manager->readFailed : -1;
  }
  if (paths < 0) return -1;  // a damaged count: no shape
  take(16);
  take(4 * static_cast<int64_t>(paths));
  for (int32_t path = 0; path < paths && manager->readFailed == 0; ++path) {
    const uint16_t flags = static_cast<uint16_t>(host16(take(2)));
    const int32_t pairs = host16(take(2));
    take(16);
    // A damaged count ends the record here; its path header is kept, from
    // which the parser makes the substitute rectangle.
    if (pairs < 0 || pairs > kMaxPairs) break;
    const int64_t points = (flags & kCurvePoints) != 0 ? pairs / 3 : pairs;
    take(points * ((flags & kCurvePoints) != 0 ? 24 : 8));
    if ((flags & kPointBytes) != 0) take(padded(points));
  }
  if (manager->readFailed != 0) return manager->readFailed;
  auto *data = new VKData(static_cast<int64_t>(bytes.size()), 1, 0, 256, true);
  if (data->bytes() != nullptr) std::memcpy(data->bytes(), bytes.data(), bytes.size());
  *out = VKRef<VKData>::adopt(data);
  return 0;
}

void QuarkShapeReader::computeShapeBounds(VKShape *shape) {
  if (shape == nullptr) return;
  VKShapeRec &rec = shape->record;
  VKRect bounds{2147483647.0, 2147483647.0, -2147483647.0, -2147483647.0};
  VKArray *paths = rec.paths.get();
  for (int64_t index = 0; paths != nullptr && index < paths->count(); ++index) {
    auto *path = static_cast<VKPath *>(paths->objectAtIndex(index));
    if (path == nullptr || !path->record.points) continue;
    const VKData *data = path->record.points.get();
    const int64_t count = data->count();
    if (count <= 1) continue;
    const auto *points = reinterpret_cast<const VKPathPoint *>(data->bytes());
    // The anchors' bounds rather than the first handles': a curve's handles
    // may lie far outside its outline, and the frame follows the outline.
    // For corner points, whose handles are their anchors, both agree.
    VKRect own{points[0].anchor.y, points[0].anchor.x, points[0].anchor.y, points[0].anchor.x};
    for (int64_t k = 1; k < count; ++k) {
      const VKPoint &p = points[k].anchor;
      own.top = std::min(own.top, p.y);
      own.bottom = std::max(own.bottom, p.y);
      own.left = std::min(own.left, p.x);
      own.right = std::max(own.right, p.x);
    }
    path->record.bounds = own;
    bounds.top = std::min(bounds.top, own.top);
    bounds.left = std::min(bounds.left, own.left);
    bounds.bottom = std::max(bounds.bottom, own.bottom);
    bounds.right = std::max(bounds.right, own.right);
  }
  rec.bounds = bounds;
}

// From 10.0 the shape record is always read here: every caller (the item
// contents and picture clipping) lets this read it, none reads it first and
// hands the buffer over, so the slot only ever receives the shape.
void QuarkShapeReader::readShapeData(VKRef<VKShape> *slot) {
  QuarkFileMgr *manager = context_.fileManager();
  VKRef<VKData> record;
  if (manager->formatVersion < 2560) {
    *slot = VKRef<VKShape>();
    VKData *raw = nullptr;
    manager->readDataRecord(&raw);
    record = VKRef<VKData>::adopt(raw);
  } else if (readShapeRecord2560(&record) != 0) {
    record = VKRef<VKData>();
  }
  *slot = VKRef<VKShape>();
  if (manager->readFailed != 0 || !record || record.get()->length() < kRecordHeader) return;
  uint8_t *bytes = record.get()->bytes();
  const int64_t length = record.get()->length();
  swapShapeData(bytes, length);

  const double dy = positions_[0];
  const double dx = positions_[1];
  auto fixed = [&](int64_t at) { return VKQuarkFixedToDouble(load32(bytes + at)); };
  auto shape = VKRef<VKShape>::adopt(new VKShape());
  VKShapeRec &rec = shape.get()->record;
  rec.bounds = VKRect{fixed(4) + dy, fixed(8) + dx, fixed(12) + dy, fixed(16) + dx};
  const int32_t paths = std::max<int16_t>(load16(bytes + 2), 0);
  if (kRecordHeader + 4 * static_cast<int64_t>(paths) > length) return;
  rec.paths = VKRef<VKArray>::adopt(new VKArray(paths, 4));
  int64_t remaining = length - 4 * static_cast<int64_t>(paths) - kRecordHeader;
  auto addPoint = [&](VKPath *path, const VKPathPoint &point) {
    VKPathPoint copy = point;
    if (VKPathPointIsCurved(&copy)) {
      copy.flag = 1;
      path->record.flags |= kVKPathHasDirectionHandles;
      rec.flags |= kVKShapeHasDirectionHandles;
    }
    void *slotFor = path->record.points.get()->appendElements(1, false);
    if (slotFor == nullptr) return false;
    std::memcpy(slotFor, &copy, sizeof copy);
    return true;
  };
  for (int32_t index = 0; index < paths && manager->readFailed == 0; ++index) {
    const int32_t offset = load32(bytes + kRecordHeader + 4 * index);
    // A path header that does not fit in the record ends the paths.
    if (offset < 0 || offset + kPathHeader > length) break;
    const uint8_t *head = bytes + offset;
    rec.pathCount += 1;
    auto path = VKRef<VKPath>::adopt(new VKPath());
    rec.paths.get()->addObject(path.get());
    path.get()->record.points =
        VKRef<VKData>::adopt(new VKData(sizeof(VKPathPoint), 0, 0, 4, true));
    const auto flags = static_cast<uint16_t>(load16(head));
    int64_t pairs = load16(head + 2);
    if (pairs < 0 || pairs > kMaxPairs) {
      // A damaged count: the shape's bounds as one closed rectangle.
      rec.pathCount = 1;
      path.get()->record.bounds = rec.bounds;
      const VKRect &b = rec.bounds;
      const VKPoint corners[5] = {{b.left, b.top},
                                  {b.right, b.top},
                                  {b.right, b.bottom},
                                  {b.left, b.bottom},
                                  {b.left, b.top}};
      for (const VKPoint &corner : corners) {
        VKPathPoint point;
        point.kind = 2;
        point.anchor = point.leftDirection = point.rightDirection = corner;
        addPoint(path.get(), point);
      }
      break;
    }
    const bool curved = (flags & kCurvePoints) != 0;
    if (curved) {
      path.get()->record.flags |= kVKPathHasDirectionHandles;
      rec.flags |= kVKShapeHasDirectionHandles;
    }
    path.get()->record.bounds = VKRect{fixed(offset + 4) + dy, fixed(offset + 8) + dx,
                                       fixed(offset + 12) + dy, fixed(offset + 16) + dx};
    remaining -= kPathHeader;
    if (remaining < 8 * pairs) pairs = std::max<int64_t>(remaining / 8, 0);
    // Never past the record, whatever the offsets say.
    pairs = std::min<int64_t>(pairs, (length - offset - kPathHeader) / 8);
    const int64_t points = curved ? pairs / 3 : pairs;
    remaining -= 8 * pairs;
    if ((flags & kPointBytes) != 0) remaining -= points;
    const uint8_t *pair = head + kPathHeader;
    auto at = [&](int64_t n) {
      return VKPoint{VKQuarkFixedToDouble(load32(pair + 8 * n + 4)) + dx,
                     VKQuarkFixedToDouble(load32(pair + 8 * n)) + dy};
    };
    for (int64_t k = 0; k < points; ++k) {
      VKPathPoint point;
      if (curved) {
        // A curve point is stored as its incoming handle, its anchor and its
        // outgoing handle, in the order the path runs.
        point.kind = k == 0 ? 2 : 1;
        point.leftDirection = at(3 * k);
        point.anchor = at(3 * k + 1);
        point.rightDirection = at(3 * k + 2);
      } else {
        point.kind = 2;
        point.anchor = point.leftDirection = point.rightDirection = at(k);
      }
      if (!addPoint(path.get(), point)) break;
    }
  }
  *slot = shape;
  computeShapeBounds(shape.get());
}

}  // namespace vkReader
