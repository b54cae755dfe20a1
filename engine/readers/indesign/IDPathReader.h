#pragma once

// The path geometry of path packets and of graphic objects. It touches only the packets it is
// given.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPacket.h"
#include "engine/readers/indesign/IDReadContext.h"
#include "engine/readers/indesign/InDesignFileMgr.h"

class VKArray;
class VKShape;

namespace vkReader {

class IDObjectAccess;

class IDPathReader {
 public:
  IDPathReader(IDReadContext &context, IDObjectAccess &objects)
      : context_(context), objects_(objects) {}
  IDPathReader(const IDPathReader &) = delete;
  IDPathReader &operator=(const IDPathReader &) = delete;

  // The shape of a path packet (the caller's), every point mapped through
  // matrix (made the identity first when its a, b, c and d are 0); null
  // when the packet holds no geometry.
  VKShape *readPathGeometry(VKData *data, VKMatrix *matrix);
  // The path of a graphic object: packet 5675 when it holds paths, else
  // 5685, through pageTransform.
  VKShape *readGraphicPath(IDMarkerPacket *object, VKMatrix *pageTransform);

 private:
  IDReadContext &context_;
  IDObjectAccess &objects_;
};

}  // namespace vkReader
