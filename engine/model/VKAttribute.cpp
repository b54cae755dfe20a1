#include "engine/model/VKAttribute.h"

VKAttribute::VKAttribute() {
  attributeValue.attributeId = 0;
  attributeValue.type = kVKAttributeTypeNone;
  attributeValue.fontType = 0;
  attributeValue.value.bits = 0;
  attributeValue.second.bits = 0;
}

VKAttribute::~VKAttribute() {
  if (attributeValue.type == kVKAttributeTypeString ||
      attributeValue.type == kVKAttributeTypeObject) {
    VKReleaseAndNull(&attributeValue.value.object);
  }
}
