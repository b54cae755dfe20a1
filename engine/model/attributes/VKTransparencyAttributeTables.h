#pragma once

// The attribute tables of the ten settings of a transparency group
// (BlendingSetting, DropShadowSetting ... GradientFeatherSetting), which
// the IDML reader fills records from and the writer writes records with.

#include <cstddef>
#include <cstdint>

#include "engine/model/VKIDMLAttributeTable.h"
#include "engine/model/attributes/VKTransparencySettings.h"

// Swatches a written effect colour leaves out besides its defaults' colour
// and 0 (VKIDMLAttribute::variant of a colour row).
enum VKIDMLEffectColorSkips : uint8_t {
  kVKIDMLEffectColorSkipsNothingElse = 0,
  kVKIDMLEffectColorSkipsNone = 1,          // also the None swatch
  kVKIDMLEffectColorSkipsNoneAndBlack = 2,  // also None, and Black where the default is 0
};

// One setting of a transparency group: its table and its record in a group.
struct VKTransparencyEffect {
  const VKIDMLAttributeTable *table;
  void *(*record)(VKTransparencyGroup *group);
};

extern const VKIDMLAttributeTable kVKBlendingSettingAttributes;
extern const VKIDMLAttributeTable kVKDropShadowSettingAttributes;
extern const VKIDMLAttributeTable kVKFeatherSettingAttributes;
extern const VKIDMLAttributeTable kVKInnerShadowSettingAttributes;
extern const VKIDMLAttributeTable kVKOuterGlowSettingAttributes;
extern const VKIDMLAttributeTable kVKInnerGlowSettingAttributes;
extern const VKIDMLAttributeTable kVKBevelAndEmbossSettingAttributes;
extern const VKIDMLAttributeTable kVKSatinSettingAttributes;
extern const VKIDMLAttributeTable kVKDirectionalFeatherSettingAttributes;
extern const VKIDMLAttributeTable kVKGradientFeatherSettingAttributes;

// The ten settings in the order the writer writes them.
extern const VKTransparencyEffect kVKTransparencyEffects[];
extern const size_t kVKTransparencyEffectCount;

// The elements of the four groups, by VKTransparencyGroupIndex.
extern const char *const kVKTransparencyGroupElements[kVKTransparencyGroupCount];

// The group whose element is named name; -1 for another name.
int32_t VKTransparencyGroupNamed(const char *name);

// The setting whose element is named name; null for another name.
const VKTransparencyEffect *VKTransparencyEffectNamed(const char *name);
