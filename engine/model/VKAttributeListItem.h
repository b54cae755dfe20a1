#pragma once

// One row of an attribute type table: the value type an attribute id carries.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"

class VKAttributeListItem : public VKObject {
 public:
  VKAttributeListItem(int32_t attributeId, int32_t valueType, int32_t flag)
      : attributeId(attributeId), valueType(valueType), flag(flag) {}

  int32_t attributeId;
  int32_t valueType;  // a VKIDMLValueType
  int32_t flag;       // 0 or 1

 protected:
  ~VKAttributeListItem() override = default;
};
