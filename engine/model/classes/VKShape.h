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

struct VKPathRec {
  int32_t value = 0;
  VKRect bounds;         // the smallest and largest anchor y and x
  VKRef<VKData> points;  // VKPathPoint entries
  int32_t secondValue = 0;
  uint16_t flags = 0;  // VKPathFlag bits
};

class VKPath : public VKModelObject<VKPathRec> {
 protected:
  ~VKPath() override = default;
};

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
