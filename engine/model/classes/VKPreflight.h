#pragma once

// Preflight profiles (IDML PreflightProfile), their rule instances
// (PreflightRuleInstance) and the rules' data objects (RuleDataObject).

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

struct VKPreflightProfileRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  VKRef<VKString> Description;
  VKRef<VKObject> rules;
};

class VKPreflightProfile : public VKModelObject<VKPreflightProfileRec> {
 protected:
  ~VKPreflightProfile() override = default;
};

struct VKPreflightRuleInstanceRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  VKRef<VKString> Id;
  VKRef<VKString> Description;
  int32_t Flag = 0;
  VKRef<VKObject> members[2];
};

class VKPreflightRuleInstance : public VKModelObject<VKPreflightRuleInstanceRec> {
 protected:
  ~VKPreflightRuleInstance() override = default;
};

struct VKPreflightRuleDataObjectRec {
  VKRef<VKString> Name;
  VKRef<VKString> DataValue;
};

class VKPreflightRuleDataObject : public VKModelObject<VKPreflightRuleDataObjectRec> {
 protected:
  ~VKPreflightRuleDataObject() override = default;
};
