#pragma once

// The small classes around swatches: colour groups, gradient stops, the
// components of mixed inks, trap presets and table gradients.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

// IDML ColorGroup.
struct VKColorGroupRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  int32_t IsRootColorGroup = 0;
  // The group's swatches, from its ColorGroupSwatch children.
  VKRef<VKArray> swatchReferences;
  VKRef<VKArray> swatchItems;
};

class VKColorGroup : public VKModelObject<VKColorGroupRec> {
 protected:
  ~VKColorGroup() override = default;
};

// IDML GradientStop. Location and Midpoint are fractions (percent / 100).
struct VKGradientStopRec {
  int32_t colorID = 0;  // the stop's colour
  VKRef<VKString> StopColor;
  double Location = 0;
  double Midpoint = 0;
  double opacity = 0;  // of the source's stop (0 ... 1); compared, not written
};

class VKGradientStop : public VKModelObject<VKGradientStopRec> {
 protected:
  ~VKGradientStop() override = default;
};

// One ink of a mixed ink; tint is a fraction (percent / 100).
struct VKMixedInkInfoRec {
  int32_t mixedInkID = 0;  // swatch id of the mixed ink
  int32_t inkID = 0;
  double tint = 0;
};

class VKMixedInkInfo : public VKModelObject<VKMixedInkInfoRec> {
 protected:
  ~VKMixedInkInfo() override = default;
};

// Bits of VKTrapPresetRec::flags. The four named switches take the low bits
// and the three unnamed bits that the InDesign reader keeps sit at 8-10; the
// word never reaches a file (the writer emits one attribute per switch), so
// its bit order is this model's own.
enum VKTrapPresetFlag : uint32_t {
  kVKTrapPresetObjectsToImages = 1u << 0,
  kVKTrapPresetImagesToImages = 1u << 1,
  kVKTrapPresetInternalImages = 1u << 2,
  kVKTrapPresetOneBitImages = 1u << 3,
};

// IDML TrapPreset.
struct VKTrapPresetRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  double DefaultTrapWidth = 0;
  double BlackWidth = 0;
  int32_t TrapJoin = 0;
  int32_t TrapEnd = 0;
  uint32_t flags = 0;  // VKTrapPresetFlag bits
  int32_t ImagePlacement = 0;
  double StepThreshold = 0;
  double BlackColorThreshold = 0;
  double BlackDensity = 0;
  double SlidingTrapThreshold = 0;
  double ColorReduction = 0;
};

class VKTrapPreset : public VKModelObject<VKTrapPresetRec> {
 protected:
  ~VKTrapPreset() override = default;
};

// A gradient of a table fill. No reader makes one: the InDesign attribute
// reader keeps a table gradient's six stored values as they are
// (IDTableGradient), in order, which this record's typed fields would not
// hold; nothing of the package is written from them.
struct VKTableGradientRec {
  int32_t swatchID = 0;
  int32_t type = 0;
  double start[2] = {};
  double length = 0;
  double angle = 0;
  double tint = 0;
};

class VKTableGradient : public VKModelObject<VKTableGradientRec> {
 protected:
  ~VKTableGradient() override = default;
};
