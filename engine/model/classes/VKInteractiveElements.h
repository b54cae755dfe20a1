#pragma once

// Interactive behaviours and animations, object states and navigation
// points.

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

// The behaviours of a button or form field that one event triggers: the
// event code (a code of the behaviour-event table) and the VKArray of its
// VKBehaviorListData, in order.
struct VKBehaviorListRec {
  VKRef<VKObject> behaviors;
  int32_t event = 0;
};

class VKBehaviorList : public VKModelObject<VKBehaviorListRec> {
 protected:
  ~VKBehaviorList() override = default;
};

// One behaviour. Which fields count depends on its kind: the text is the
// URL or file path, the item id the movie, sound or animated item, the
// value the zoom setting, the view zoom style or the state number.
struct VKBehaviorListDataRec {
  int32_t behaviorKind = 0;
  VKRef<VKObject> members[2];
  int32_t Self = 0;
  int32_t secondaryKind = 0;
  int32_t enabled = 0;
  VKRef<VKString> text;
  int32_t destinationID = 0;
  int32_t itemID = 0;
  int32_t value = 0;
  int32_t operation = 0;
  int32_t navigationPointID = 0;
  int32_t goBack = 0;  // GoBackOnRollOff or AutoReverseOnRollOff
  int32_t pageNumber = 0;
  int32_t multiStateObjectID = 0;
  int32_t fieldID = 0;
  int32_t showField = 0;  // the field is shown, not hidden
};

class VKBehaviorListData : public VKModelObject<VKBehaviorListDataRec> {
 protected:
  ~VKBehaviorListData() override = default;
};

// IDML AnimationSetting: the scalar attributes, then the motion path,
// key-frame and preset members.
struct VKAnimationSettingRec {
  double TransformOffsets[2] = {};
  double Duration = 0;
  int32_t DesignOption = 0;
  int32_t EaseType = 0;
  int32_t Plays = 0;
  int32_t PlaysLoop = 0;
  int32_t InitiallyHidden = 0;
  int32_t HiddenAfter = 0;
  int32_t HasCustomSettings = 0;
  int32_t Preset = 0;
  int32_t PathOpen = 0;  // the motion path's points form an open path
  // Two values an InDesign document stores after the duration, kept as read.
  int32_t storedValues[2] = {};
  // The motion path's key frames and its points (VKArray of
  // VKAnimationDataPath each), the property tracks (VKArray of
  // VKAnimationType) and one further member.
  VKRef<VKObject> members[4];
};

class VKAnimationSetting : public VKModelObject<VKAnimationSettingRec> {
 protected:
  ~VKAnimationSetting() override = default;
};

struct VKAnimationTypeRec {
  int32_t animationKind = 0;
  VKRef<VKObject> members[3];
};

class VKAnimationType : public VKModelObject<VKAnimationTypeRec> {
 protected:
  ~VKAnimationType() override = default;
};

// One key frame of an animation.
struct VKAnimationDataRec {
  int32_t frame = 0;
  double values[6] = {};
};

class VKAnimationData : public VKModelObject<VKAnimationDataRec> {
 protected:
  ~VKAnimationData() override = default;
};

// One point of an animation's motion path.
struct VKAnimationDataPathRec {
  int32_t keyFrame = 0;  // key frames of the motion path; 0 for its points
  double anchor[2] = {};
  double leftDirection[2] = {};
  double rightDirection[2] = {};
  // As an InDesign document stores the point: its type (which directions
  // it holds) and whether it is curved (VKPathPointIsCurved).
  int32_t pointType = 0;
  int32_t curved = 0;
};

class VKAnimationDataPath : public VKModelObject<VKAnimationDataPathRec> {
 protected:
  ~VKAnimationDataPath() override = default;
};

// IDML TimingTarget. The readers keep a timing group's targets as plain
// entries (VKTimingTargetEntry) in one data buffer of the group, which the
// IDML writer reads in order, so no reader makes this class; it stays in the
// catalogue of model classes.
struct VKTimingTargetRec {
  int32_t Self = 0;
  int32_t DynamicTarget = 0;
  double DelaySeconds = 0;
  int32_t ReverseAnimation = 0;
  int32_t TargetRole = 0;
  int32_t TargetAction = 0;
  int32_t Placement = 0;
  VKRef<VKObject> member;
};

class VKTimingTarget : public VKModelObject<VKTimingTargetRec> {
 protected:
  ~VKTimingTarget() override = default;
};

enum VKMotionPresetFlag : uint32_t {
  kVKMotionPresetEditLocked = 1u << 0,
  kVKMotionPresetDeleteLocked = 1u << 1,
  kVKMotionPresetNameLocked = 1u << 2,
};

// IDML MotionPreset.
struct VKMotionPresetRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  uint32_t flags = 0;  // VKMotionPresetFlag bits
  VKRef<VKObject> Contents;
  VKRef<VKObject> member;
  // The number an InDesign file keeps after the definition; kept as read,
  // its meaning unknown.
  int32_t value = 0;
};

class VKMotionPreset : public VKModelObject<VKMotionPresetRec> {
 protected:
  ~VKMotionPreset() override = default;
};

// IDML State: one appearance of a multi-state object or button.
struct VKAppearanceHierarchyNodeDataRec {
  int32_t Self = 0;
  int32_t Active = 0;
  int32_t Enabled = 0;
  int32_t Statetype = 0;
  VKRef<VKObject> member;
};

class VKAppearanceHierarchyNodeData : public VKModelObject<VKAppearanceHierarchyNodeDataRec> {
 protected:
  ~VKAppearanceHierarchyNodeData() override = default;
};

// One entry of the state table of a multi-state object, button or form
// field (20 bytes, the layout the InDesign file stores). The views look the
// shown state up through these entries: stateID names a state of the item's
// state list by that state's Self.
struct VKObjectStateEntry {
  int32_t value = 0;
  int32_t stateIndex = 0;
  int32_t applied = 0;  // 1: the state is the one shown
  int32_t enabled = 0;
  int32_t stateID = 0;
};
static_assert(sizeof(VKObjectStateEntry) == 20);

// IDML NavigationPoint.
struct VKNavigationPointRec {
  int32_t Self = 0;
  int32_t Id = 0;
  double Time = 0;
  VKRef<VKString> Name;
};

class VKNavigationPoint : public VKModelObject<VKNavigationPointRec> {
 protected:
  ~VKNavigationPoint() override = default;
};
