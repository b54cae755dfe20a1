#include <cmath>
#include <cstring>
#include <string>

#include "engine/foundation/containers/VKData.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/graphics/IDMLTransparencyWriter.h"
#include "engine/idml_writer/values/VKEnumNormalizers.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/attributes/VKTransparencySettings.h"

namespace {

constexpr int32_t kTableBlendMode = 25;
constexpr int32_t kTableDropShadowMode = 229;
constexpr int32_t kTableFeatherMode = 90;
constexpr int32_t kTableCornerType = 89;
constexpr int32_t kTableGlowTechnique = 109;
constexpr int32_t kTableGlowSource = 137;
constexpr int32_t kTableBevelStyle = 23;
constexpr int32_t kTableBevelTechnique = 24;
constexpr int32_t kTableBevelDirection = 22;
constexpr int32_t kTableFollowShapeMode = 98;
constexpr int32_t kTableGradientType = 111;
constexpr int32_t kTableBlendingSpace = 26;

constexpr double kLargestInnerShadowSize = 144;
constexpr double kSmallestMidpoint = 13;
constexpr double kLargestMidpoint = 87;
constexpr double kEvenMidpoint = 50;

constexpr const char *kSettingNames[kVKTransparencyGroupCount] = {
    "TransparencySetting",
    "StrokeTransparencySetting",
    "FillTransparencySetting",
    "ContentTransparencySetting",
};

// One stored opacity gradient stop.
struct OpacityStop {
  double unused[2];
  double location;
  double midpoint;
  double opacity;
};

// Which swatches an effect colour leaves out besides its defaults' colour
// and 0.
enum class ColorSkips { kBasic, kNone, kNoneAndBlack };

// Writes one effect element: each attribute only when it differs from the
// defaults (all of them without defaults); the setting and effect elements
// open with the first attribute written.
class EffectWriter {
 public:
  EffectWriter(IDMLTransparencyWriter *writer, const char *name, bool haveDefaults)
      : writer_(writer), haveDefaults_(haveDefaults) {
    std::strncpy(pending_, name, sizeof pending_ - 1);
  }

  void code(const char *name, int32_t table, int32_t value, int32_t defaultValue) {
    codeWritten(name, table, value, defaultValue, value);
  }
  // Compares value but writes written.
  void codeWritten(const char *name, int32_t table, int32_t value, int32_t defaultValue,
                   int32_t written) {
    if (haveDefaults_ && value == defaultValue) return;
    open();
    writer_->writeEnumAttribute(name, table, written);
  }
  void number(const char *name, double value, double defaultValue) {
    numberWritten(name, value, defaultValue, value);
  }
  void numberWritten(const char *name, double value, double defaultValue, double written) {
    if (haveDefaults_ && !std::isnan(value) && !std::isnan(defaultValue) && value == defaultValue) {
      return;
    }
    open();
    writer_->writeNumberAttribute(name, written);
  }
  void flag(const char *name, int32_t value, int32_t defaultValue) {
    if (haveDefaults_ && value == defaultValue) return;
    open();
    writer_->writeBoolAttribute(name, value);
  }
  void bit(const char *name, uint32_t flags, uint32_t defaultFlags, uint32_t mask) {
    flag(name, (flags & mask) != 0, (defaultFlags & mask) != 0);
  }
  void color(const char *name, int32_t value, int32_t defaultValue, ColorSkips skips) {
    if (!haveDefaults_) {
      open();
      writer_->writeAttribute(name, "n");
      return;
    }
    if (value == defaultValue || value == 0) return;
    const VKDocumentDataRec *document = writer_->documentData;
    if (document != nullptr && skips != ColorSkips::kBasic) {
      if (value == document->noneSwatchID) return;
      if (skips == ColorSkips::kNoneAndBlack && defaultValue == 0 &&
          value == document->blackSwatchID) {
        return;
      }
    }
    open();
    writer_->writeAttribute(name, writer_->context.swatches->colorReferenceName(value));
  }
  void point(const char *name, const double value[2], const double defaultValue[2]) {
    if (haveDefaults_ && !std::isnan(value[0]) && !std::isnan(value[1]) &&
        value[0] == defaultValue[0] && value[1] == defaultValue[1]) {
      return;
    }
    open();
    writer_->writePointAttribute(name, value[0], value[1]);
  }

  // Opens the setting and the effect even when no attribute differed.
  void open() {
    opened_ = true;
    writer_->openPendingEffectElement(pending_);
  }
  bool opened() const { return opened_; }
  // Closes the effect's start tag as an empty element when it was opened.
  void finish() {
    if (opened_) writer_->closeTag(true);
  }

 private:
  IDMLTransparencyWriter *writer_;
  bool haveDefaults_;
  bool opened_ = false;
  char pending_[kIDMLElementNameSize] = {};
};

// A group of the defaults with the same layout, or the group itself when
// there are no defaults (its values are then never compared).
const VKTransparencyGroup &defaultsOr(const VKTransparencyGroup *defaults,
                                      const VKTransparencyGroup *group) {
  return defaults ? *defaults : *group;
}

}  // namespace

int32_t IDMLTransparencyWriter::openPendingEffectElement(char *effectName) {
  if (transparencyElementName[0] != 0) {
    indent(depth);
    beginElement(transparencyElementName);
    closeTag(false);
    transparencyElementName[0] = 0;
    ++depth;
  }
  if (effectName != nullptr && effectName[0] != 0) {
    indent(depth);
    beginElement(effectName);
    effectName[0] = 0;
  }
  return 0;
}

int32_t IDMLTransparencyWriter::writeTransparencySettings(const VKTransparencySettings *settings,
                                              const VKTransparencySettings *defaults,
                                              int32_t ownerID) {
  if (settings == nullptr) return 0;
  const int32_t level = depth;
  for (int32_t kind = 0; kind < kVKTransparencyGroupCount; ++kind) {
    const VKTransparencyGroup *group = &settings->groups[kind];
    const VKTransparencyGroup *defaultGroup = defaults ? &defaults->groups[kind] : nullptr;
    std::strncpy(transparencyElementName, kSettingNames[kind], sizeof transparencyElementName - 1);
    depth = level;
    writeBlendingSetting(group, defaultGroup, kind);
    writeDropShadowSetting(group, defaultGroup, kind);
    writeFeatherSetting(group, defaultGroup, kind);
    writeInnerShadowSetting(group, defaultGroup, kind);
    writeOuterGlowSetting(group, defaultGroup, kind);
    writeInnerGlowSetting(group, defaultGroup, kind);
    writeBevelAndEmbossSetting(group, defaultGroup, kind);
    writeSatinSetting(group, defaultGroup, kind);
    writeDirectionalFeatherSetting(group, defaultGroup, kind);
    writeGradientFeatherSetting(group, defaultGroup, kind, ownerID);
    if (transparencyElementName[0] != 0) {
      transparencyElementName[0] = 0;
    } else {
      indent(level);
      endElement(kSettingNames[kind]);
    }
  }
  transparencyElementName[0] = 0;
  depth = level;
  return 0;
}

int32_t IDMLTransparencyWriter::writeBlendingSetting(const VKTransparencyGroup *group,
                                         const VKTransparencyGroup *defaults, int32_t) {
  const VKBlendingSetting &value = group->blending;
  const VKBlendingSetting &other = defaultsOr(defaults, group).blending;
  EffectWriter effect(this, "BlendingSetting", defaults != nullptr);
  effect.code("BlendMode", kTableBlendMode, value.blendMode, other.blendMode);
  effect.number("Opacity", value.opacity, other.opacity);
  effect.bit("KnockoutGroup", value.flags, other.flags, kVKBlendingKnockoutGroup);
  effect.bit("IsolateBlending", value.flags, other.flags, kVKBlendingIsolateBlending);
  effect.finish();
  return 0;
}

int32_t IDMLTransparencyWriter::writeDropShadowSetting(const VKTransparencyGroup *group,
                                           const VKTransparencyGroup *defaults, int32_t) {
  const VKDropShadowSetting &value = group->dropShadow;
  const VKDropShadowSetting &other = defaultsOr(defaults, group).dropShadow;
  EffectWriter effect(this, "DropShadowSetting", defaults != nullptr);
  effect.code("Mode", kTableDropShadowMode, value.mode, other.mode);
  effect.code("BlendMode", kTableBlendMode, value.blendMode, other.blendMode);
  effect.number("Opacity", value.opacity, other.opacity);
  effect.number("XOffset", value.xOffset, other.xOffset);
  effect.number("YOffset", value.yOffset, other.yOffset);
  effect.number("Size", value.size, other.size);
  effect.color("EffectColor", value.effectColor, other.effectColor, ColorSkips::kNoneAndBlack);
  effect.number("Noise", value.noise, other.noise);
  effect.number("Spread", value.spread, other.spread);
  effect.bit("UseGlobalLight", value.flags, other.flags, kVKDropShadowUseGlobalLight);
  effect.bit("KnockedOut", value.flags, other.flags, kVKDropShadowKnockedOut);
  effect.bit("HonorOtherEffects", value.flags, other.flags, kVKDropShadowHonorOtherEffects);
  effect.finish();
  return 0;
}

int32_t IDMLTransparencyWriter::writeFeatherSetting(const VKTransparencyGroup *group,
                                        const VKTransparencyGroup *defaults, int32_t) {
  const VKFeatherSetting &value = group->feather;
  const VKFeatherSetting &other = defaultsOr(defaults, group).feather;
  EffectWriter effect(this, "FeatherSetting", defaults != nullptr);
  // Every mode other than none is the standard feather.
  effect.codeWritten("Mode", kTableFeatherMode, value.mode, other.mode, value.mode != 0 ? 1 : 0);
  effect.number("Width", value.width, other.width);
  effect.code("CornerType", kTableCornerType, value.cornerType, other.cornerType);
  effect.number("Noise", value.noise, other.noise);
  effect.number("ChokeAmount", value.chokeAmount, other.chokeAmount);
  effect.finish();
  return 0;
}

int32_t IDMLTransparencyWriter::writeInnerShadowSetting(const VKTransparencyGroup *group,
                                            const VKTransparencyGroup *defaults, int32_t) {
  const VKInnerShadowSetting &value = group->innerShadow;
  const VKInnerShadowSetting &other = defaultsOr(defaults, group).innerShadow;
  EffectWriter effect(this, "InnerShadowSetting", defaults != nullptr);
  effect.flag("Applied", value.applied, other.applied);
  effect.color("EffectColor", value.effectColor, other.effectColor, ColorSkips::kNone);
  effect.code("BlendMode", kTableBlendMode, value.blendMode, other.blendMode);
  effect.number("Opacity", value.opacity, other.opacity);
  effect.number("Angle", value.angle, other.angle);
  effect.number("Distance", value.distance, other.distance);
  effect.flag("UseGlobalLight", value.useGlobalLight, other.useGlobalLight);
  effect.number("ChokeAmount", value.chokeAmount, other.chokeAmount);
  effect.numberWritten("Size", value.size, other.size,
                       value.size > kLargestInnerShadowSize ? kLargestInnerShadowSize : value.size);
  effect.number("Noise", value.noise, other.noise);
  effect.finish();
  return 0;
}

int32_t IDMLTransparencyWriter::writeOuterGlowSetting(const VKTransparencyGroup *group,
                                          const VKTransparencyGroup *defaults, int32_t) {
  const VKOuterGlowSetting &value = group->outerGlow;
  const VKOuterGlowSetting &other = defaultsOr(defaults, group).outerGlow;
  EffectWriter effect(this, "OuterGlowSetting", defaults != nullptr);
  effect.flag("Applied", value.applied, other.applied);
  effect.code("BlendMode", kTableBlendMode, value.blendMode, other.blendMode);
  effect.number("Opacity", value.opacity, other.opacity);
  effect.number("Noise", value.noise, other.noise);
  effect.color("EffectColor", value.effectColor, other.effectColor, ColorSkips::kNone);
  effect.code("Technique", kTableGlowTechnique, value.technique, other.technique);
  effect.number("Spread", value.spread, other.spread);
  effect.number("Size", value.size, other.size);
  effect.finish();
  return 0;
}

int32_t IDMLTransparencyWriter::writeInnerGlowSetting(const VKTransparencyGroup *group,
                                          const VKTransparencyGroup *defaults, int32_t) {
  const VKInnerGlowSetting &value = group->innerGlow;
  const VKInnerGlowSetting &other = defaultsOr(defaults, group).innerGlow;
  EffectWriter effect(this, "InnerGlowSetting", defaults != nullptr);
  effect.flag("Applied", value.applied, other.applied);
  effect.code("BlendMode", kTableBlendMode, value.blendMode, other.blendMode);
  effect.number("Opacity", value.opacity, other.opacity);
  effect.number("Noise", value.noise, other.noise);
  effect.color("EffectColor", value.effectColor, other.effectColor, ColorSkips::kNone);
  effect.code("Technique", kTableGlowTechnique, value.technique, other.technique);
  effect.number("Spread", value.spread, other.spread);
  effect.number("Size", value.size, other.size);
  effect.code("Source", kTableGlowSource, value.source, other.source);
  effect.finish();
  return 0;
}

int32_t IDMLTransparencyWriter::writeBevelAndEmbossSetting(const VKTransparencyGroup *group,
                                               const VKTransparencyGroup *defaults, int32_t) {
  const VKBevelAndEmbossSetting &value = group->bevelAndEmboss;
  const VKBevelAndEmbossSetting &other = defaultsOr(defaults, group).bevelAndEmboss;
  EffectWriter effect(this, "BevelAndEmbossSetting", defaults != nullptr);
  effect.flag("Applied", value.applied, other.applied);
  effect.code("Style", kTableBevelStyle, value.style, other.style);
  effect.code("Technique", kTableBevelTechnique, value.technique, other.technique);
  effect.number("Depth", value.depth, other.depth);
  effect.code("Direction", kTableBevelDirection, value.direction, other.direction);
  effect.number("Size", value.size, other.size);
  effect.number("Soften", value.soften, other.soften);
  effect.number("Angle", value.angle, other.angle);
  effect.number("Altitude", value.altitude, other.altitude);
  effect.flag("UseGlobalLight", value.useGlobalLight, other.useGlobalLight);
  effect.color("HighlightColor", value.highlightColor, other.highlightColor, ColorSkips::kBasic);
  effect.code("HighlightBlendMode", kTableBlendMode, value.highlightBlendMode,
              other.highlightBlendMode);
  effect.number("HighlightOpacity", value.highlightOpacity, other.highlightOpacity);
  effect.color("ShadowColor", value.shadowColor, other.shadowColor, ColorSkips::kBasic);
  effect.code("ShadowBlendMode", kTableBlendMode, value.shadowBlendMode, other.shadowBlendMode);
  effect.number("ShadowOpacity", value.shadowOpacity, other.shadowOpacity);
  effect.finish();
  return 0;
}

int32_t IDMLTransparencyWriter::writeSatinSetting(const VKTransparencyGroup *group,
                                      const VKTransparencyGroup *defaults, int32_t) {
  const VKSatinSetting &value = group->satin;
  const VKSatinSetting &other = defaultsOr(defaults, group).satin;
  EffectWriter effect(this, "SatinSetting", defaults != nullptr);
  effect.flag("Applied", value.applied, other.applied);
  effect.color("EffectColor", value.effectColor, other.effectColor, ColorSkips::kNone);
  effect.code("BlendMode", kTableBlendMode, value.blendMode, other.blendMode);
  effect.number("Opacity", value.opacity, other.opacity);
  effect.number("Angle", value.angle, other.angle);
  effect.number("Distance", value.distance, other.distance);
  effect.number("Size", value.size, other.size);
  effect.flag("InvertEffect", value.invertEffect, other.invertEffect);
  effect.finish();
  return 0;
}

int32_t IDMLTransparencyWriter::writeDirectionalFeatherSetting(const VKTransparencyGroup *group,
                                                   const VKTransparencyGroup *defaults, int32_t) {
  const VKDirectionalFeatherSetting &value = group->directionalFeather;
  const VKDirectionalFeatherSetting &other = defaultsOr(defaults, group).directionalFeather;
  EffectWriter effect(this, "DirectionalFeatherSetting", defaults != nullptr);
  effect.flag("Applied", value.applied, other.applied);
  effect.number("LeftWidth", value.leftWidth, other.leftWidth);
  effect.number("RightWidth", value.rightWidth, other.rightWidth);
  effect.number("TopWidth", value.topWidth, other.topWidth);
  effect.number("BottomWidth", value.bottomWidth, other.bottomWidth);
  effect.number("ChokeAmount", value.chokeAmount, other.chokeAmount);
  effect.number("Angle", value.angle, other.angle);
  effect.code("FollowShapeMode", kTableFollowShapeMode, value.followShapeMode,
              other.followShapeMode);
  effect.number("Noise", value.noise, other.noise);
  effect.finish();
  return 0;
}

int32_t IDMLTransparencyWriter::writeGradientFeatherSetting(const VKTransparencyGroup *group,
                                                const VKTransparencyGroup *defaults, int32_t kind,
                                                int32_t ownerID) {
  const VKGradientFeatherSetting &value = group->gradientFeather;
  const VKGradientFeatherSetting &other = defaultsOr(defaults, group).gradientFeather;
  EffectWriter effect(this, "GradientFeatherSetting", defaults != nullptr);
  effect.flag("Applied", value.applied, other.applied);
  effect.code("Type", kTableGradientType, value.type, other.type);
  effect.number("Angle", value.angle, other.angle);
  effect.number("Length", value.length, other.length);
  effect.point("GradientStart", value.gradientStart, other.gradientStart);
  effect.number("HiliteAngle", value.hiliteAngle, other.hiliteAngle);
  effect.number("HiliteLength", value.hiliteLength, other.hiliteLength);

  const VKData *stops = value.gradientStops.get();
  const int64_t count = stops ? stops->length() / static_cast<int64_t>(sizeof(OpacityStop)) : 0;
  if (ownerID == 0 || count == 0) {
    effect.finish();
    return 0;
  }
  effect.open();
  closeTag(false);
  const int32_t level = depth;
  const std::string stopPrefix = "u" + VKIDMLFormatHex(ownerID) + kSettingNames[kind] +
                                 "1GradientFeatherSetting1OpacityGradientStop";
  const auto *stop = reinterpret_cast<const OpacityStop *>(stops->bytes());
  for (int64_t index = 0; index < count; ++index) {
    indent(level + 1);
    beginElement("OpacityGradientStop");
    writeAttribute("Self", stopPrefix + std::to_string(index));
    writeNumberAttribute("Opacity", stop[index].opacity);
    writeNumberAttribute("Location", 100 * stop[index].location);
    if (index > 0) {
      const OpacityStop &previous = stop[index - 1];
      const double width = stop[index].location - previous.location;
      // A segment without width has its midpoint halfway.
      double midpoint =
          width != 0 ? 100 * (previous.midpoint - previous.location) / width : kEvenMidpoint;
      if (std::isnan(midpoint)) midpoint = kEvenMidpoint;
      if (midpoint < kSmallestMidpoint) midpoint = kSmallestMidpoint;
      if (midpoint > kLargestMidpoint) midpoint = kLargestMidpoint;
      writeNumberAttribute("Midpoint", midpoint);
    }
    closeTag(true);
  }
  indent(level);
  endElement("GradientFeatherSetting");
  depth = level;
  return 0;
}

int32_t IDMLTransparencyWriter::writeTransparencyPreference() {
  const VKTransparencyPreference empty;
  const VKTransparencyPreference &preference =
      documentData ? documentData->transparencyPreference : empty;
  indent(1);
  beginElement("TransparencyPreference");
  writeEnumAttribute("BlendingSpace", kTableBlendingSpace,
                     VKNormalizeBlendingSpace(preference.BlendingSpace));
  writeNumberAttribute("GlobalLightAngle", preference.GlobalLightAngle);
  writeNumberAttribute("GlobalLightAltitude", preference.GlobalLightAltitude);
  closeTag(true);
  return 0;
}

int32_t IDMLTransparencyWriter::writeTransparencyDefaultContainerObject() {
  indent(1);
  beginElement("TransparencyDefaultContainerObject");
  closeTag(false);
  depth = 2;
  const VKTransparencySettings empty;
  writeTransparencySettings(documentData ? &documentData->defaultTransparency : &empty, nullptr, 0);
  indent(1);
  endElement("TransparencyDefaultContainerObject");
  return 0;
}
