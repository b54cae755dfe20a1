#pragma once

// The transparency and effect settings of a page item in one flat record:
// four groups (the object as a whole, its stroke, its fill and its content)
// of blending settings and nine effects. Percentages run 0-100, angles are
// degrees, lengths points, colours swatch ids, modes and techniques the
// values of their enumeration tables.
//
// Copying a record retains its gradient stop buffers; destroying it releases
// them, so every copy owns its own reference.

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"

// Bits of VKBlendingSetting::flags.
enum VKBlendingFlag : uint8_t {
  kVKBlendingKnockoutGroup = 0x1,
  kVKBlendingIsolateBlending = 0x2,
};

// Bits of VKDropShadowSetting::flags.
enum VKDropShadowFlag : uint8_t {
  kVKDropShadowUseGlobalLight = 0x1,
  kVKDropShadowKnockedOut = 0x2,
  kVKDropShadowHonorOtherEffects = 0x4,
};

struct VKBlendingSetting {
  int32_t blendMode = 0;
  double opacity = 0;
  uint8_t flags = 0;  // VKBlendingFlag bits
};

struct VKDropShadowSetting {
  double distance = 0;
  double angle = 0;
  int32_t mode = 0;
  int32_t blendMode = 0;
  double opacity = 0;
  double xOffset = 0;
  double yOffset = 0;
  double size = 0;
  int32_t effectColor = 0;
  double noise = 0;
  double spread = 0;
  uint8_t flags = 0;  // VKDropShadowFlag bits
};

struct VKFeatherSetting {
  int32_t mode = 0;
  int32_t cornerType = 0;
  double width = 0;
  double noise = 0;
  double chokeAmount = 0;
};

struct VKInnerShadowSetting {
  double xOffset = 0;
  double yOffset = 0;
  int32_t applied = 0;
  int32_t effectColor = 0;
  int32_t blendMode = 0;
  double opacity = 0;
  double angle = 0;
  double distance = 0;
  int32_t useGlobalLight = 0;
  double chokeAmount = 0;
  double size = 0;  // at most 144 when read from attributes
  double noise = 0;
};

struct VKOuterGlowSetting {
  int32_t applied = 0;
  int32_t blendMode = 0;
  double opacity = 0;
  double noise = 0;
  int32_t effectColor = 0;
  int32_t technique = 0;
  double spread = 0;
  double size = 0;
};

struct VKInnerGlowSetting {
  int32_t applied = 0;
  int32_t blendMode = 0;
  double opacity = 0;
  double noise = 0;
  int32_t effectColor = 0;
  int32_t technique = 0;
  double spread = 0;
  double size = 0;
  int32_t source = 0;
};

struct VKBevelAndEmbossSetting {
  int32_t applied = 0;
  int32_t style = 0;
  int32_t technique = 0;
  double depth = 0;
  int32_t direction = 0;
  double size = 0;
  double soften = 0;
  double angle = 0;
  double altitude = 0;
  int32_t useGlobalLight = 0;
  int32_t highlightColor = 0;
  int32_t highlightBlendMode = 0;
  double highlightOpacity = 0;
  int32_t shadowColor = 0;
  int32_t shadowBlendMode = 0;
  double shadowOpacity = 0;
};

struct VKSatinSetting {
  int32_t applied = 0;
  int32_t effectColor = 0;
  int32_t blendMode = 0;
  double opacity = 0;
  double angle = 0;
  double distance = 0;
  double size = 0;
  int32_t invertEffect = 0;
};

struct VKDirectionalFeatherSetting {
  int32_t applied = 0;
  double leftWidth = 0;
  double rightWidth = 0;
  double topWidth = 0;
  double bottomWidth = 0;
  double chokeAmount = 0;
  double angle = 0;
  int32_t followShapeMode = 0;
  double noise = 0;
};

// One element of a gradient feather's stop buffer, whoever made it: five
// doubles. The midpoint belongs to the segment from this stop to the next and
// lies between their locations; the last stop's midpoint is its location.
struct VKOpacityGradientStopRec {
  double unused[2] = {};  // never written
  double location = 0;    // 0 to 1
  double midpoint = 0;    // absolute, 0 to 1
  double opacity = 0;     // percent
};
static_assert(sizeof(VKOpacityGradientStopRec) == 40);

struct VKGradientFeatherSetting {
  int32_t applied = 0;
  int32_t type = 0;  // one lower than the attribute value, never below 0
  double angle = 0;
  double length = 0;
  double gradientStart[2] = {};  // x, y
  double hiliteAngle = 0;
  double hiliteLength = 0;
  // VKOpacityGradientStopRec elements, one per stop in the order read.
  VKRef<VKData> gradientStops;
};

struct VKTransparencyGroup {
  VKBlendingSetting blending;
  VKDropShadowSetting dropShadow;
  VKFeatherSetting feather;
  VKInnerShadowSetting innerShadow;
  VKOuterGlowSetting outerGlow;
  VKInnerGlowSetting innerGlow;
  VKBevelAndEmbossSetting bevelAndEmboss;
  VKSatinSetting satin;
  VKDirectionalFeatherSetting directionalFeather;
  VKGradientFeatherSetting gradientFeather;
};

// The four groups, in record order.
enum VKTransparencyGroupIndex : int32_t {
  kVKTransparencyObject = 0,
  kVKTransparencyStroke = 1,
  kVKTransparencyFill = 2,
  kVKTransparencyContent = 3,
  kVKTransparencyGroupCount = 4,
};

struct VKTransparencySettings {
  VKTransparencyGroup groups[kVKTransparencyGroupCount];  // by VKTransparencyGroupIndex
};

// Overlays the attributes of dictionary on settings: each attribute id that
// names a field of one of the four groups sets that field; fields whose id
// does not occur keep their values. Does nothing when either is null.
//
// The record holds its own reference to the gradient stops it takes, whatever
// retain says, so a temporary record filled with retain 0 releases safely.
void VKReadTransparencyAttributes(const VKBinaryDict *dictionary, VKTransparencySettings *settings,
                                  int32_t retain);

// Stores every field of the drop shadow under the object group's ids in
// *dictionary, made empty when null.
void VKWriteDropShadowToDictionary(VKBinaryDict **dictionary, const VKDropShadowSetting *shadow);
