/*
 * Ties the settings of a transparency group to the names they carry in IDML. Each constexpr row
 * list binds attribute names to fields of one record type, VKIDMLTableOf joins a list with its
 * element name, and kVKTransparencyEffects pairs the resulting table with a function that finds
 * the matching record inside a group. A caller looks a setting up by element name, calls its
 * record function on a group, and hands the pointer it gets to the field accessors of the rows.
 * The tables are constant; the values live in the caller's VKTransparencyGroup.
 */
#include "engine/model/attributes/VKTransparencyAttributeTables.h"
#include "engine/model/enumerations/VKEnumTableNames.h"

#include <array>
#include <cstring>
#include <iterator>

namespace {

// Enumeration-name tables of the effect attributes.

constexpr double kLargestInnerShadowSize = 144;

// Short form for rows that take part in reading only, so a search for the write side does not find
// them.
constexpr uint8_t kRead = kVKIDMLAttributeRead;

// Every feather mode other than none is written as the standard feather.
double standardFeather(double mode) { return mode != 0 ? 1 : 0; }
// Applied to a value on its way out; the record keeps its own size. A size of 200 is written as
// 144 and 20 stays 20. There is no lower bound, so negative sizes pass through unchanged.
double innerShadowSize(double size) {
  return size > kLargestInnerShadowSize ? kLargestInnerShadowSize : size;
}

using Blending = VKBlendingSetting;
// The last two rows share the one flags field. The accessor of a bit row gets and sets the whole
// field, so a caller must merge its bit into the current value with VKIDMLWithBit before setting
// it, or the other row's bit is lost.
constexpr VKIDMLAttribute kBlending[] = {
    VKIDMLEnumeration<&Blending::blendMode>("BlendMode", vkIDMLEnumTable::kBlendMode),
    VKIDMLNumber<&Blending::opacity>("Opacity"),
    VKIDMLBit<&Blending::flags>("KnockoutGroup", kVKBlendingKnockoutGroup),
    VKIDMLBit<&Blending::flags>("IsolateBlending", kVKBlendingIsolateBlending),
};

using DropShadow = VKDropShadowSetting;
// Distance and Angle are accepted on reading but not written; the written position of the shadow
// comes from XOffset and YOffset. The EffectColor row is the opposite case: it is found for
// writing and not for reading. The three bit rows share the flags field.
constexpr VKIDMLAttribute kDropShadow[] = {
    VKIDMLNumber<&DropShadow::distance>("Distance", kRead),
    VKIDMLNumber<&DropShadow::angle>("Angle", kRead),
    VKIDMLEnumeration<&DropShadow::mode>("Mode", vkIDMLEnumTable::kShadowMode),
    VKIDMLEnumeration<&DropShadow::blendMode>("BlendMode", vkIDMLEnumTable::kBlendMode),
    VKIDMLNumber<&DropShadow::opacity>("Opacity"),
    VKIDMLNumber<&DropShadow::xOffset>("XOffset"),
    VKIDMLNumber<&DropShadow::yOffset>("YOffset"),
    VKIDMLNumber<&DropShadow::size>("Size"),
    VKIDMLColor<&DropShadow::effectColor>("EffectColor", kVKIDMLEffectColorSkipsNoneAndBlack),
    VKIDMLNumber<&DropShadow::noise>("Noise"),
    VKIDMLNumber<&DropShadow::spread>("Spread"),
    VKIDMLBit<&DropShadow::flags>("UseGlobalLight", kVKDropShadowUseGlobalLight),
    VKIDMLBit<&DropShadow::flags>("KnockedOut", kVKDropShadowKnockedOut),
    VKIDMLBit<&DropShadow::flags>("HonorOtherEffects", kVKDropShadowHonorOtherEffects),
};

using Feather = VKFeatherSetting;
// There is no Applied row here: mode 0 stands for no feather. standardFeather acts on the written
// value only, so a record with mode 3 keeps its 3 while 1 goes out.
constexpr VKIDMLAttribute kFeather[] = {
    VKIDMLEnumeration<&Feather::mode>("Mode", vkIDMLEnumTable::kFeatherMode,
                                      kVKIDMLAttributeReadWrite, standardFeather),
    VKIDMLNumber<&Feather::width>("Width"),
    VKIDMLEnumeration<&Feather::cornerType>("CornerType", vkIDMLEnumTable::kFeatherCornerType),
    VKIDMLNumber<&Feather::noise>("Noise"),
    VKIDMLNumber<&Feather::chokeAmount>("ChokeAmount"),
};

using InnerShadow = VKInnerShadowSetting;
// Here the offsets are the read-only pair while Angle and Distance go both ways, the reverse of
// the drop shadow rows. Size passes through innerShadowSize when written, the same cap that
// storeField in VKTransparencySettings.cpp applies to sizes it reads from a dictionary.
constexpr VKIDMLAttribute kInnerShadow[] = {
    VKIDMLNumber<&InnerShadow::xOffset>("XOffset", kRead),
    VKIDMLNumber<&InnerShadow::yOffset>("YOffset", kRead),
    VKIDMLBoolean<&InnerShadow::applied>("Applied"),
    VKIDMLColor<&InnerShadow::effectColor>("EffectColor", kVKIDMLEffectColorSkipsNone),
    VKIDMLEnumeration<&InnerShadow::blendMode>("BlendMode", vkIDMLEnumTable::kBlendMode),
    VKIDMLNumber<&InnerShadow::opacity>("Opacity"),
    VKIDMLNumber<&InnerShadow::angle>("Angle"),
    VKIDMLNumber<&InnerShadow::distance>("Distance"),
    VKIDMLBoolean<&InnerShadow::useGlobalLight>("UseGlobalLight"),
    VKIDMLNumber<&InnerShadow::chokeAmount>("ChokeAmount"),
    VKIDMLNumber<&InnerShadow::size>("Size", kVKIDMLAttributeReadWrite, innerShadowSize),
    VKIDMLNumber<&InnerShadow::noise>("Noise"),
};

// The rows the outer and inner glow share.
template <typename Glow>
constexpr std::array<VKIDMLAttribute, 8> glowRows() {
  // The array's size is part of the return type, so a row added here needs the 8 raised as well.
  // Both glow records must have a member for each name used, or the template fails to compile.
  return {
      VKIDMLBoolean<&Glow::applied>("Applied"),
      VKIDMLEnumeration<&Glow::blendMode>("BlendMode", vkIDMLEnumTable::kBlendMode),
      VKIDMLNumber<&Glow::opacity>("Opacity"),
      VKIDMLNumber<&Glow::noise>("Noise"),
      VKIDMLColor<&Glow::effectColor>("EffectColor", kVKIDMLEffectColorSkipsNone),
      VKIDMLEnumeration<&Glow::technique>("Technique", vkIDMLEnumTable::kGlowTechnique),
      VKIDMLNumber<&Glow::spread>("Spread"),
      VKIDMLNumber<&Glow::size>("Size"),
  };
}

// The result needs a named constant with static storage, because the table built from it further
// down outlives any temporary array.
constexpr auto kOuterGlow = glowRows<VKOuterGlowSetting>();
// The inner glow has the eight shared rows plus Source, nine in all. A row that only one of the
// glows has must be joined on like this, since glowRows is instantiated for both record types.
constexpr auto kInnerGlow =
    VKIDMLJoinRows(glowRows<VKInnerGlowSetting>(),
                   std::array<VKIDMLAttribute, 1>{VKIDMLEnumeration<&VKInnerGlowSetting::source>(
                       "Source", vkIDMLEnumTable::kInnerGlowSource)});

using Bevel = VKBevelAndEmbossSetting;
// Both colour rows skip nothing beyond the default's colour and 0, so a None swatch that differs
// from the default is written here, while the glows, the satin and the shadows leave it out.
constexpr VKIDMLAttribute kBevelAndEmboss[] = {
    VKIDMLBoolean<&Bevel::applied>("Applied"),
    VKIDMLEnumeration<&Bevel::style>("Style", vkIDMLEnumTable::kBevelAndEmbossStyle),
    VKIDMLEnumeration<&Bevel::technique>("Technique", vkIDMLEnumTable::kBevelAndEmbossTechnique),
    VKIDMLNumber<&Bevel::depth>("Depth"),
    VKIDMLEnumeration<&Bevel::direction>("Direction", vkIDMLEnumTable::kBevelAndEmbossDirection),
    VKIDMLNumber<&Bevel::size>("Size"),
    VKIDMLNumber<&Bevel::soften>("Soften"),
    VKIDMLNumber<&Bevel::angle>("Angle"),
    VKIDMLNumber<&Bevel::altitude>("Altitude"),
    VKIDMLBoolean<&Bevel::useGlobalLight>("UseGlobalLight"),
    VKIDMLColor<&Bevel::highlightColor>("HighlightColor", kVKIDMLEffectColorSkipsNothingElse),
    VKIDMLEnumeration<&Bevel::highlightBlendMode>("HighlightBlendMode",
                                                  vkIDMLEnumTable::kBlendMode),
    VKIDMLNumber<&Bevel::highlightOpacity>("HighlightOpacity"),
    VKIDMLColor<&Bevel::shadowColor>("ShadowColor", kVKIDMLEffectColorSkipsNothingElse),
    VKIDMLEnumeration<&Bevel::shadowBlendMode>("ShadowBlendMode", vkIDMLEnumTable::kBlendMode),
    VKIDMLNumber<&Bevel::shadowOpacity>("ShadowOpacity"),
};

using Satin = VKSatinSetting;
// Applied and InvertEffect each have a field of their own, so unlike the bit rows above they can
// be set without merging into a shared value.
constexpr VKIDMLAttribute kSatin[] = {
    VKIDMLBoolean<&Satin::applied>("Applied"),
    VKIDMLColor<&Satin::effectColor>("EffectColor", kVKIDMLEffectColorSkipsNone),
    VKIDMLEnumeration<&Satin::blendMode>("BlendMode", vkIDMLEnumTable::kBlendMode),
    VKIDMLNumber<&Satin::opacity>("Opacity"),
    VKIDMLNumber<&Satin::angle>("Angle"),
    VKIDMLNumber<&Satin::distance>("Distance"),
    VKIDMLNumber<&Satin::size>("Size"),
    VKIDMLBoolean<&Satin::invertEffect>("InvertEffect"),
};

using DirectionalFeather = VKDirectionalFeatherSetting;
constexpr VKIDMLAttribute kDirectionalFeather[] = {
    VKIDMLBoolean<&DirectionalFeather::applied>("Applied"),
    VKIDMLNumber<&DirectionalFeather::leftWidth>("LeftWidth"),
    VKIDMLNumber<&DirectionalFeather::rightWidth>("RightWidth"),
    VKIDMLNumber<&DirectionalFeather::topWidth>("TopWidth"),
    VKIDMLNumber<&DirectionalFeather::bottomWidth>("BottomWidth"),
    VKIDMLNumber<&DirectionalFeather::chokeAmount>("ChokeAmount"),
    VKIDMLNumber<&DirectionalFeather::angle>("Angle"),
    VKIDMLEnumeration<&DirectionalFeather::followShapeMode>(
        "FollowShapeMode", vkIDMLEnumTable::kFollowShapeModeOptions),
    VKIDMLNumber<&DirectionalFeather::noise>("Noise"),
};

using GradientFeather = VKGradientFeatherSetting;
// The record also has gradientStops, which has no row here because it is an object reference and
// not a number, enumeration or point. Code that walks this table does not reach the stops.
constexpr VKIDMLAttribute kGradientFeather[] = {
    VKIDMLBoolean<&GradientFeather::applied>("Applied"),
    VKIDMLEnumeration<&GradientFeather::type>("Type", vkIDMLEnumTable::kGradientType),
    VKIDMLNumber<&GradientFeather::angle>("Angle"),
    VKIDMLNumber<&GradientFeather::length>("Length"),
    VKIDMLPoint<&GradientFeather::gradientStart>("GradientStart"),
    VKIDMLNumber<&GradientFeather::hiliteAngle>("HiliteAngle"),
    VKIDMLNumber<&GradientFeather::hiliteLength>("HiliteLength"),
};

// Turns a member pointer into a plain function with the signature of VKTransparencyEffect::record,
// one instantiation for each setting, so settings of different types fit into one array.
template <auto Member>
void *recordOf(VKTransparencyGroup *group) {
  // The address lies inside the caller's group, so it is valid only as long as that group, and
  // group must not be null.
  return &(group->*Member);
}

}  // namespace

// The element string is what VKTransparencyEffectNamed compares against, so it must match the IDML
// element name exactly, including case.
const VKIDMLAttributeTable kVKBlendingSettingAttributes =
    VKIDMLTableOf("BlendingSetting", kBlending);
const VKIDMLAttributeTable kVKDropShadowSettingAttributes =
    VKIDMLTableOf("DropShadowSetting", kDropShadow);
const VKIDMLAttributeTable kVKFeatherSettingAttributes = VKIDMLTableOf("FeatherSetting", kFeather);
const VKIDMLAttributeTable kVKInnerShadowSettingAttributes =
    VKIDMLTableOf("InnerShadowSetting", kInnerShadow);
const VKIDMLAttributeTable kVKOuterGlowSettingAttributes =
    VKIDMLTableOf("OuterGlowSetting", kOuterGlow);
const VKIDMLAttributeTable kVKInnerGlowSettingAttributes =
    VKIDMLTableOf("InnerGlowSetting", kInnerGlow);
const VKIDMLAttributeTable kVKBevelAndEmbossSettingAttributes =
    VKIDMLTableOf("BevelAndEmbossSetting", kBevelAndEmboss);
const VKIDMLAttributeTable kVKSatinSettingAttributes = VKIDMLTableOf("SatinSetting", kSatin);
const VKIDMLAttributeTable kVKDirectionalFeatherSettingAttributes =
    VKIDMLTableOf("DirectionalFeatherSetting", kDirectionalFeather);
const VKIDMLAttributeTable kVKGradientFeatherSettingAttributes =
    VKIDMLTableOf("GradientFeatherSetting", kGradientFeather);

// The record function returns void *, so the compiler cannot tell when a table is paired with the
// wrong member; the row accessors would then treat one record type as another. Keep both halves of
// an entry on the same setting. Reordering entries changes the order of the written elements.
const VKTransparencyEffect kVKTransparencyEffects[] = {
    {&kVKBlendingSettingAttributes, recordOf<&VKTransparencyGroup::blending>},
    {&kVKDropShadowSettingAttributes, recordOf<&VKTransparencyGroup::dropShadow>},
    {&kVKFeatherSettingAttributes, recordOf<&VKTransparencyGroup::feather>},
    {&kVKInnerShadowSettingAttributes, recordOf<&VKTransparencyGroup::innerShadow>},
    {&kVKOuterGlowSettingAttributes, recordOf<&VKTransparencyGroup::outerGlow>},
    {&kVKInnerGlowSettingAttributes, recordOf<&VKTransparencyGroup::innerGlow>},
    {&kVKBevelAndEmbossSettingAttributes, recordOf<&VKTransparencyGroup::bevelAndEmboss>},
    {&kVKSatinSettingAttributes, recordOf<&VKTransparencyGroup::satin>},
    {&kVKDirectionalFeatherSettingAttributes, recordOf<&VKTransparencyGroup::directionalFeather>},
    {&kVKGradientFeatherSettingAttributes, recordOf<&VKTransparencyGroup::gradientFeather>},
};
// The header declares the array without a bound, so other files cannot take its size and need this
// count.
const size_t kVKTransparencyEffectCount = std::size(kVKTransparencyEffects);

// The position of a string is the group index, the same one that selects a column of FieldRow::ids
// and an element of VKTransparencySettings::groups; the order object, stroke, fill, content must
// agree in all of them.
const char *const kVKTransparencyGroupElements[kVKTransparencyGroupCount] = {
    "TransparencySetting",
    "StrokeTransparencySetting",
    "FillTransparencySetting",
    "ContentTransparencySetting",
};

// "StrokeTransparencySetting" gives 1, for example. Callers must test for -1 before they index the
// groups with the result.
int32_t VKTransparencyGroupNamed(const char *name) {
  if (name == nullptr) return -1;
  for (int32_t group = 0; group < kVKTransparencyGroupCount; ++group) {
    if (std::strcmp(kVKTransparencyGroupElements[group], name) == 0) return group;
  }
  return -1;
}

// The result points into the constant array, so it stays valid and is not to be freed. Only
// setting elements match; the name of a group element such as "TransparencySetting" gives null.
const VKTransparencyEffect *VKTransparencyEffectNamed(const char *name) {
  if (name == nullptr) return nullptr;
  for (const VKTransparencyEffect &effect : kVKTransparencyEffects) {
    if (std::strcmp(effect.table->element, name) == 0) return &effect;
  }
  return nullptr;
}
