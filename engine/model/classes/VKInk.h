#pragma once

// One ink (IDML Ink), kept in the document's inks dictionary under Self.

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

struct VKInkRec {
  int32_t Self = 0;
  int32_t secondID = 0;  // -1 for the process inks of a new document
  int32_t flag = 0;
  VKRef<VKString> selfText;  // the IDML Self text
  VKRef<VKString> Name;
  VKRef<VKString> AliasInkName;  // as read
  double Angle = 0;
  int32_t ConvertToProcess = 0;
  double Frequency = 0;
  double NeutralDensity = 0;
  int32_t PrintInk = 0;
  int32_t TrapOrder = 0;
  int32_t InkType = 0;
  int32_t builtIn = 0;  // writers put "$ID/" in front of a built-in ink's name
  int32_t values[2] = {};
  double value = 0;
  int32_t aliasInkID = 0;
  double displayColor[3] = {};  // red, green, blue in 0 ... 1
  // Further values of an InDesign ink record, kept as read and not written:
  // the 16-bit value after TrapOrder, the 32-bit one after ConvertToProcess
  // and the three doubles that close the record.
  int32_t fileValues[2] = {};
  double fileDoubles[3] = {};
  VKRef<VKObject> attachment;
};

class VKInk : public VKModelObject<VKInkRec> {
 protected:
  ~VKInk() override = default;
};
