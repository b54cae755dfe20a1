#pragma once

// Cross-reference formats (IDML CrossReferenceFormat) and their building
// blocks. Kept in the document's crossReferenceFormats list.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

struct VKCrossReferenceRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  VKRef<VKString> AppliedCharacterStyle;  // as read
  // VKBuildingBlocks; their count is the array's, kept in no separate field.
  VKRef<VKArray> buildingBlocks;
  int32_t values[2] = {};  // two values of an InDesign format
};

class VKCrossReference : public VKModelObject<VKCrossReferenceRec> {
 protected:
  ~VKCrossReference() override = default;
};

struct VKBuildingBlockRec {
  int32_t Self = 0;
  int32_t BlockType = 0;
  VKRef<VKString> AppliedCharacterStyle;
  VKRef<VKString> CustomText;
  int32_t AppliedDelimiter = 0;
  int32_t IncludeDelimiter = 0;
};

class VKBuildingBlock : public VKModelObject<VKBuildingBlockRec> {
 protected:
  ~VKBuildingBlock() override = default;
};
