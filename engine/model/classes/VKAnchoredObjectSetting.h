#pragma once

// How an anchored object sits against its anchor (IDML
// AnchoredObjectSetting). The record is also embedded in the document's
// preferences; its defaults come from the record initialisers.

#include <cstdint>

#include "engine/model/classes/VKModelObject.h"

struct VKAnchoredObjectSettingRec {
  enum : uint32_t { kSpineRelative = 1u << 0, kLockPosition = 1u << 1, kPinPosition = 1u << 2 };
  int32_t AnchoredPosition = 0;
  uint32_t flags = 0;
  int32_t AnchorPoint = 0;
  int32_t HorizontalAlignment = 0;
  int32_t HorizontalReferencePoint = 0;
  int32_t VerticalAlignment = 0;
  int32_t VerticalReferencePoint = 0;
  double AnchorXoffset = 0;
  double AnchorYoffset = 0;
  double AnchorSpaceAbove = 0;
  int32_t value = 0;
  // The two anchor values of an InDesign document from which AnchorPoint
  // is computed (b * 3 - a + 2), as read.
  int32_t anchorValueA = 0;
  int32_t anchorValueB = 0;
};

class VKAnchoredObjectSetting : public VKModelObject<VKAnchoredObjectSettingRec> {
 protected:
  ~VKAnchoredObjectSetting() override = default;
};
