/*
 * Declares five records and wraps each in a VKModelObject subclass, which gives the plain fields
 * the reference counting that the model's objects share. The numbers start at 0 and the references
 * start null, so a new object is valid before a reader fills it.
 */
#pragma once

// Outline levels and styles, and the nested, line and GREP style lists of
// paragraph styles.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/model/classes/VKModelObject.h"

struct VKOutlineLevelRec {
  int32_t level = 0;
  int32_t values[2] = {};
  VKRef<VKObject> members[3];
};

class VKOutlineLevel : public VKModelObject<VKOutlineLevelRec> {
 protected:
  // Protected here as in the other classes below, so code outside cannot delete the object or
  // place it on the stack; its life ends through release().
  ~VKOutlineLevel() override = default;
};

struct VKOutlineStyleRec {
  int32_t values[2] = {};
  VKRef<VKObject> members[3];
};

class VKOutlineStyle : public VKModelObject<VKOutlineStyleRec> {
 protected:
  ~VKOutlineStyle() override = default;
};

struct VKNestedStyleListRec {
  int32_t value = 0;
  VKRef<VKArray> styles;
};

class VKNestedStyleList : public VKModelObject<VKNestedStyleListRec> {
 protected:
  ~VKNestedStyleList() override = default;
};

struct VKLineStyleListRec {
  int32_t AppliedCharacterStyle = 0;
  int32_t LineCount = 0;
  int32_t RepeatLast = 0;
};

class VKLineStyleList : public VKModelObject<VKLineStyleListRec> {
 protected:
  ~VKLineStyleList() override = default;
};

struct VKGrepStyleListRec {
  int32_t value = 0;
  VKRef<VKArray> styles;
};

class VKGrepStyleList : public VKModelObject<VKGrepStyleListRec> {
 protected:
  ~VKGrepStyleList() override = default;
};
