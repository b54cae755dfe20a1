#pragma once

// The timing of a spread's or page item's animations (IDML TimingSetting):
// the owner's dynamic-target block holds the trigger event code plus 1 in
// its second value and the timing groups, in play order, in its attribute
// dictionary.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/classes/VKModelObject.h"

// One animated object of a timing group.
struct VKTimingTargetEntry {
  int32_t objectID = 0;
  int32_t TargetRole = 0;
  int32_t TargetAction = 0;
  int32_t ReverseAnimation = 0;
  int32_t Placement = 0;
  double DelaySeconds = 0;
};

struct VKTimingGroupRec {
  int32_t targetCount = 0;
  VKRef<VKData> targets;  // VKTimingTargetEntry records
  int32_t Plays = 0;
  int32_t PlaysLoop = 0;
};

class VKTimingGroup : public VKModelObject<VKTimingGroupRec> {
 protected:
  ~VKTimingGroup() override = default;
};
