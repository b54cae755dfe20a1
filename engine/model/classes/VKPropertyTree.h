#pragma once

// The generic tree that the IDML reader builds for every Properties element
// and hands to the code that reads a particular property.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

// Value kind of character data and Contents; such a property is named
// kVKPropertyTextName when it has no element name of its own.
constexpr int32_t kVKPropertyValueKindText = 255;
constexpr const char *kVKPropertyTextName = "CDATA";

struct VKPropertyRec {
  int32_t valueKind = 0;
  VKRef<VKString> Name;
  VKRef<VKString> value;
  VKRef<VKArray> attributes;     // VKPropertyAttributes
  VKRef<VKBinaryDict> children;  // VKProperties
};

class VKProperty : public VKModelObject<VKPropertyRec> {
 protected:
  ~VKProperty() override = default;
};

struct VKPropertyAttributeRec {
  VKRef<VKString> name;
  VKRef<VKString> value;
};

class VKPropertyAttribute : public VKModelObject<VKPropertyAttributeRec> {
 protected:
  ~VKPropertyAttribute() override = default;
};
