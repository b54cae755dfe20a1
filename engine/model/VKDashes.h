#pragma once

// A stroke's dash pattern: the dash and gap lengths of StrokeDashAndGap.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"

struct VKDashesRec {
  int32_t count = 0;      // number of lengths
  VKRef<VKData> lengths;  // doubles, in points: dash, gap, dash, ...
  int32_t extra = 0;      // carried along with the pattern
};

class VKDashes : public VKObject {
 public:
  VKDashes() = default;

  VKDashesRec record;

 protected:
  ~VKDashes() override = default;
};
