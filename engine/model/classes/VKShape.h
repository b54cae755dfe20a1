#pragma once

// A page item's path geometry: a shape made of sub-paths, each a buffer of
// path points (VKPathPoint: type, curve flag, anchor and both directions).

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/model/classes/VKModelObject.h"

// Grow step, in points, of a path's point buffer.
constexpr int64_t kVKPathPointGrowStep = 64;

enum VKPathFlag : uint16_t {
  kVKPathOpen = 1u << 0,
  kVKPathHasDirectionHandles = 1u << 3,
};

// The value and the flags share the record's first eight bytes: documents
// hold paths by the hundred thousand, and the path then fits the allocator's
// 80-byte size instead of 96.
struct VKPathRec {
  int32_t value = 0;
  uint16_t flags = 0;    // VKPathFlag bits
  VKRect bounds;         // the smallest and largest anchor y and x
  VKRef<VKData> points;  // VKPathPoint entries
};

class VKPath : public VKModelObject<VKPathRec> {
 protected:
  ~VKPath() override = default;
};

static_assert(sizeof(void *) != 8 || sizeof(VKPath) <= 72);

enum VKShapeFlag : uint8_t {
  kVKShapeHasOpenPath = 1u << 0,
  kVKShapeHasDirectionHandles = 1u << 1,
  kVKShapeEllipse = 1u << 2,
};

struct VKShapeRec {
  VKRect bounds;  // the union of its paths' bounds
  int32_t pathCount = 0;
  VKRef<VKArray> paths;  // VKPaths
  uint8_t flags = 0;     // VKShapeFlag bits
};

class VKShape : public VKModelObject<VKShapeRec> {
 protected:
  ~VKShape() override = default;
};
