#pragma once

// Text variables of a document (IDML TextVariable with its preference
// element) and their instances in stories (TextVariableInstance).

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

// Bits of VKTextVariableRec::flags.
enum VKTextVariableFlag : uint32_t {
  kVKTextVariableDeleteEndPunctuation = 0x1,
  kVKTextVariableIncludePath = 0x2,
  kVKTextVariableIncludeExtension = 0x4,
};

struct VKTextVariableRec {
  int32_t number = 0;  // the number of variables so far + 1 when read
  int32_t value = 0;
  VKRef<VKString> Name;
  VKRef<VKString> formatOrContents;  // a date Format or custom text Contents
  int32_t VariableType = 0;
  int32_t formatOrProvider = 0;  // a number Format or MetadataProviderName code
  int32_t value2 = 0;
  int32_t SearchStrategy = 0;
  int32_t ChangeCase = 0;
  int32_t Scope = 0;
  uint32_t flags = 0;  // VKTextVariableFlag bits
  VKRef<VKString> TextBefore;
  VKRef<VKString> TextAfter;
  VKRef<VKString> AppliedParagraphStyle;  // as read; "n" is not stored
  VKRef<VKString> AppliedCharacterStyle;
  VKRef<VKObject> readerObject;
};

class VKTextVariable : public VKModelObject<VKTextVariableRec> {
 protected:
  ~VKTextVariable() override = default;
};

struct VKCalcTextVariableRec {
  int32_t Self = 0;
  // The story's text length when read; the code unit 24 that follows marks
  // the instance.
  int32_t textPosition = 0;
  int32_t values[2] = {};
  int32_t variableIndex = 0;  // in the document's textVariables, storage order
  int32_t variableValue = 0;
  int32_t VariableType = 0;
  VKRef<VKString> ResultText;
};

class VKCalcTextVariable : public VKModelObject<VKCalcTextVariableRec> {
 protected:
  ~VKCalcTextVariable() override = default;
};
