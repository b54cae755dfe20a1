#pragma once

// Preflight profiles (IDML PreflightProfile), their rule instances
// (PreflightRuleInstance) and the rules' data objects (RuleDataObject).

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

struct VKPreflightProfileRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  VKRef<VKString> Description;
  VKRef<VKObject> rules;  // VKBinaryDict of VKPreflightRuleInstances by id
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
  // The two further 32-bit values an InDesign rule record holds (before its
  // description and after its Flag); kept as read, not written.
  int32_t nativeValues[2] = {};
  VKRef<VKObject> members[2];
  VKRef<VKArray> dataObjects;  // VKPreflightRuleDataObjects
};

class VKPreflightRuleInstance : public VKModelObject<VKPreflightRuleInstanceRec> {
 protected:
  ~VKPreflightRuleInstance() override = default;
};

struct VKPreflightRuleDataObjectRec {
  VKRef<VKString> Name;
  VKRef<VKString> DataValue;
  int32_t DataType = 0;  // index in the rule data types (1 boolean ... 6 real)
  VKRef<VKString> Id;
  // The DataValue by its type: booleans, short, long and long long integers
  // in integerValue, reals in realValue.
  int64_t integerValue = 0;
  double realValue = 0;
};

class VKPreflightRuleDataObject : public VKModelObject<VKPreflightRuleDataObjectRec> {
 protected:
  ~VKPreflightRuleDataObject() override = default;
};
