#pragma once

// The style sheets the QuarkXPress reader keeps, built on the character and
// paragraph attribute records, and its list and line style definitions.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/classes/VKModelObject.h"

// A character style sheet.
struct VKCharStyleRec {
  VKRef<VKString> name;
  int32_t values[4] = {};
  VKCharAttribs attributes;
  VKRef<VKObject> readerObjects[3];
};

class VKCharStyle : public VKModelObject<VKCharStyleRec> {
 protected:
  ~VKCharStyle() override = default;
};

// A paragraph style sheet with the character formatting of its text.
struct VKParaStyleRec {
  VKRef<VKString> name;
  int32_t values[4] = {};
  VKRef<VKObject> readerObjects[3];
  VKParaAttribs paragraphAttributes;
  VKCharAttribs characterAttributes;
};

class VKParaStyle : public VKModelObject<VKParaStyleRec> {
 protected:
  ~VKParaStyle() override = default;
};

// Most entries of a list definition.
constexpr int kVKListStyleEntryCount = 32;

struct VKListStyleEntry {
  int32_t first = 0;  // negative for an unused entry
  uint8_t byteValues[2] = {};
  int16_t shortValue = 0;
  int32_t last = 0;
};

// A list definition.
struct VKListStyleRec {
  VKRef<VKString> name;
  int32_t value = 0;
  int32_t flag = 0;  // the top bit of the word before the entries
  VKListStyleEntry entries[kVKListStyleEntryCount];
  int32_t entriesInUse = 0;  // entries whose first value is not negative
};

class VKListStyle : public VKModelObject<VKListStyleRec> {
 protected:
  ~VKListStyle() override = default;
};

// Most positions of a line style.
constexpr int kVKLineStylePositionCount = 42;

// A line style (a dash or stripe pattern).
struct VKLineStyleRec {
  VKRef<VKString> name;
  int32_t value = 0;
  double positions[kVKLineStylePositionCount] = {};  // converted from fixed point
  int32_t value2 = 0;
  int16_t positionCount = 0;  // at most kVKLineStylePositionCount
  int16_t shortValue = 0;
  uint8_t byteValues[4] = {};
  int32_t value3 = 0;
  int16_t shortValues[2] = {};
};

class VKLineStyle : public VKModelObject<VKLineStyleRec> {
 protected:
  ~VKLineStyle() override = default;
};
