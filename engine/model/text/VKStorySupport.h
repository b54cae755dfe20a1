#pragma once

// The small classes around stories: the frames of a text thread, text range
// lists, tracked changes, conditions and key-value pairs.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"
#include "engine/model/classes/VKPageItem.h"

// One frame of a text thread, built after reading a text frame. The
// InDesign reader also makes one per parcel of a story's text chain (a frame
// column or a text path), kept in the story's parcelChain; those fill the
// parcel fields at the end as well.
struct VKTextChainRec {
  int32_t ParentStory = 0;
  int32_t Self = 0;  // the frame's id
  // The frame; null until tied to one. Held, not borrowed: a reader may drop
  // a frame it read (one it could not place) before the thread is built.
  VKRef<VKPageItem> pageItem;
  int32_t frameValues[2] = {};  // taken over with the frame
  int32_t PreviousTextFrame = 0;
  int32_t NextTextFrame = 0;
  VKRef<VKObject> readerObject;
  int32_t textStart = 0;  // the part of the story's text the frame shows
  int32_t textLength = 0;
  // A parcel's place in its chain (0-based), its id and its neighbours' ids
  // (0 at either end), the TextPath showing it (0 for a frame's own text),
  // its column within the frame, and its length word and two values as the
  // file stores them.
  int32_t position = 0;
  int32_t parcelId = 0;
  int32_t previousParcel = 0;
  int32_t nextParcel = 0;
  int32_t textPathId = 0;
  int32_t column = 0;
  uint32_t word = 0;
  double parcelValues[2] = {};
};

class VKTextChain : public VKModelObject<VKTextChainRec> {
 protected:
  ~VKTextChain() override = default;
};

// A marker a reader puts at a text position: kind 4 with code 104 opens an
// endnote range and code 105 closes it.
enum VKTextMarkerKind : int32_t {
  kVKTextMarkerEndnoteRange = 4,
};
enum VKTextMarkerCode : int32_t {
  kVKTextMarkerRangeStart = 104,
  kVKTextMarkerRangeEnd = 105,
};

struct VKTextMarkerRec {
  int32_t kind = 0;  // a VKTextMarkerKind
  int32_t position = 0;
  int32_t rangeStart = 0;
  int32_t rangeEnd = 0;
  int32_t Self = 0;           // the range's id
  int32_t SourceEndnote = 0;  // the endnote's id
  int32_t code = 0;           // a VKTextMarkerCode
};

class VKTextMarker : public VKModelObject<VKTextMarkerRec> {
 protected:
  ~VKTextMarker() override = default;
};

// A list of text ranges of the model's class list. No reader makes one:
// the InDesign text-range reader resolves each range at once into the
// positions its caller asks for.
struct VKTextRangesRec {
  int32_t values[2] = {};
  VKRef<VKArray> ranges;
};

class VKTextRanges : public VKModelObject<VKTextRangesRec> {
 protected:
  ~VKTextRanges() override = default;
};

struct VKStoryChangeDataRec {
  int32_t values[4] = {};
  VKRef<VKObject> change;
};

class VKStoryChangeData : public VKModelObject<VKStoryChangeDataRec> {
 protected:
  ~VKStoryChangeData() override = default;
};

struct VKStoryChangeUserDateRec {
  int32_t values[2] = {};
  uint64_t date = 0;  // file time
  VKRef<VKObject> user;
};

class VKStoryChangeUserDate : public VKModelObject<VKStoryChangeUserDateRec> {
 protected:
  ~VKStoryChangeUserDate() override = default;
};

struct VKConditionRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  int32_t IndicatorColor = 0;
  int32_t IndicatorMethod = 0;
  int32_t UnderlineIndicatorAppearance = 0;
  int32_t Visible = 0;
};

class VKCondition : public VKModelObject<VKConditionRec> {
 protected:
  ~VKCondition() override = default;
};

struct VKKeyValueRec {
  VKRef<VKString> Key;
  VKRef<VKString> Value;
};

class VKKeyValue : public VKModelObject<VKKeyValueRec> {
 protected:
  ~VKKeyValue() override = default;
};
