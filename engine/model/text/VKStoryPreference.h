#pragma once

// The options of a story (IDML StoryPreference).

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/model/classes/VKModelObject.h"

// Bits of VKStoryPreferenceRec::flags.
enum VKStoryPreferenceFlag : uint32_t {
  kVKStoryPreferenceGiven = 0x1,  // a StoryPreference element was read into the record
  kVKStoryTrackChangesGiven = 0x4,
  kVKStoryTrackChanges = 0x10,  // written as false unless kVKStoryTrackChangesGiven
};

struct VKStoryPreferenceRec {
  int32_t OpticalMarginAlignment = 0;
  double OpticalMarginSize = 0;
  int32_t FrameType = 0;
  int32_t StoryOrientation = 0;
  int32_t StoryDirection = 0;
  uint32_t flags = 0;  // VKStoryPreferenceFlag bits
};

class VKStoryPreference : public VKModelObject<VKStoryPreferenceRec> {
 protected:
  ~VKStoryPreference() override = default;
};
