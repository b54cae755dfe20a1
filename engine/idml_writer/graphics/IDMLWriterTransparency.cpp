/*
 * Turns transparency records into nested IDML elements, opening each element only when there is
 * something to put in it. For each group the setting name is parked in transparencyElementName,
 * and an effect writer walks the attribute table of each effect, comparing the record with its
 * defaults. The first attribute that has to be written opens the setting, then the effect; later
 * attributes join the tag already open. An emptied name buffer is the sign that an element has
 * been opened, and the group loop uses it to decide whether an end tag is due. Gradient feathers
 * add child elements for their opacity stops, and the same path serves the document's default
 * container.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "engine/foundation/containers/VKData.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/graphics/IDMLTransparencyWriter.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/values/VKEnumNormalizers.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLAttributeTable.h"
#include "engine/model/attributes/VKTransparencyAttributeTables.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/enumerations/VKEnumTableNames.h"

namespace {

// Limits of a written midpoint, in percent of the distance between two neighbouring stops; values
// outside are moved to the nearer limit.
constexpr double kSmallestMidpoint = 13;
constexpr double kLargestMidpoint = 87;
constexpr double kEvenMidpoint = 50;

// Indexed by group kind, in step with the groups array of the settings. The names also become part
// of the Self values of opacity stops.
const char *const *const kSettingNames = kVKTransparencyGroupElements;

// One stored opacity gradient stop.
struct OpacityStop {
  // Keeps the place of two stored doubles that are not read here. The struct is laid over the raw
  // stop data, so the order and size of its fields must match the stored record.
  double unused[2];
  double location;
  double midpoint;
  double opacity;
};

// Writes one effect element: each attribute only when it differs from the
// defaults (all of them without defaults); the setting and effect elements
// open with the first attribute written.
class EffectWriter {
 public:
  EffectWriter(IDMLTransparencyWriter *writer, const char *name, bool haveDefaults)
      : writer_(writer), haveDefaults_(haveDefaults) {
    // The buffer starts zeroed and the last byte is never copied into, so the name stays
    // terminated even if it is cut. A private copy is needed because opening the element empties
    // it.
    std::strncpy(pending_, name, sizeof pending_ - 1);
  }

  // Writes the rows of the table the writer uses, in order, comparing value
  // with the defaults' record (when there is one).
  void rows(const VKIDMLAttributeTable &table, const void *value, const void *defaults) {
    // Without defaults the record stands in for them, so the field accessors have something valid
    // to read. The comparison result is then ignored, because haveDefaults_ is false.
    const void *other = defaults != nullptr ? defaults : value;
    for (const VKIDMLAttribute &row : table) {
      if ((row.use & kVKIDMLAttributeWrite) != 0) write(row, value, other);
    }
  }
  // Opens the setting and the effect even when no attribute differed.
  void open() {
    // Called before each attribute. The first call empties pending_, so later calls open nothing
    // and the attributes go into the same start tag. The flag stays set so that finish() knows
    // there is a tag to close.
    opened_ = true;
    writer_->openPendingEffectElement(pending_);
  }
  // Closes the effect's start tag as an empty element when it was opened.
  void finish() {
    if (opened_) writer_->closeTag(true);
  }

 private:
  void write(const VKIDMLAttribute &row, const void *value, const void *other) {
    if (row.kind == VKIDMLAttributeKind::kPoint) {
      point(row.name, row.field.values(value), row.field.values(other));
      return;
    }
    // Effects have no texts, lists or constants.
    if (row.field.get == nullptr) return;
    // Every kind is read as a double, which holds 32-bit integers and swatch IDs exactly, so
    // comparing with == is reliable for them.
    const double kept = row.field.get(value);
    const double defaultValue = row.field.get(other);
    // Conversion affects only the output. Comparing the kept values means that two different kept
    // values still count as a difference when both convert to the same written one.
    const double written = row.written != nullptr ? row.written(kept) : kept;
    switch (row.kind) {
      case VKIDMLAttributeKind::kNumber:
        number(row.name, kept, defaultValue, written);
        break;
      case VKIDMLAttributeKind::kInteger:
      case VKIDMLAttributeKind::kEnumeration:
        if (haveDefaults_ && kept == defaultValue) return;
        open();
        if (row.kind == VKIDMLAttributeKind::kInteger) {
          writer_->writeIntAttribute(row.name, static_cast<int32_t>(written));
        } else {
          writer_->writeEnumAttribute(row.name, row.table, static_cast<int32_t>(written));
        }
        break;
      case VKIDMLAttributeKind::kBoolean:
        flag(row.name, static_cast<int32_t>(kept), static_cast<int32_t>(defaultValue));
        break;
      case VKIDMLAttributeKind::kBit:
        // Reduces both fields to this row's bit, so a change in another bit of the same field does
        // not cause this attribute to be written.
        flag(row.name, VKIDMLBitSet(row, kept), VKIDMLBitSet(row, defaultValue));
        break;
      case VKIDMLAttributeKind::kColor:
        color(row.name, static_cast<int32_t>(kept), static_cast<int32_t>(defaultValue),
              row.variant);
        break;
      // Points have returned above, and the other kinds write nothing. Naming them instead of
      // using a default label lets a compiler with switch warnings report a kind added later.
      case VKIDMLAttributeKind::kPoint:
      case VKIDMLAttributeKind::kText:
      case VKIDMLAttributeKind::kPathList:
      case VKIDMLAttributeKind::kConstant:
        break;
    }
  }
  void number(const char *name, double value, double defaultValue, double written) {
    // A NaN on either side counts as a difference, so the attribute is written even when both are
    // NaN.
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
  void color(const char *name, int32_t value, int32_t defaultValue, uint8_t skips) {
    // Without defaults the colour is written as "n" and the swatch is not looked at, not even a
    // real one.
    if (!haveDefaults_) {
      open();
      writer_->writeAttribute(name, "n");
      return;
    }
    // Zero is left out even when the default is a real swatch, so such a difference does not reach
    // the output.
    if (value == defaultValue || value == 0) return;
    const VKDocumentDataRec *document = writer_->documentData;
    // The row's variant chooses how much more is skipped. Unless it is the rule that skips nothing
    // else, None is left out; Black is left out only under the None-and-Black rule and only
    // against a default of 0. With a default of, say, 0x33, Black is a real change and is written.
    if (document != nullptr && skips != kVKIDMLEffectColorSkipsNothingElse) {
      if (value == document->noneSwatchID) return;
      if (skips == kVKIDMLEffectColorSkipsNoneAndBlack && defaultValue == 0 &&
          value == document->blackSwatchID) {
        return;
      }
    }
    open();
    writer_->writeAttribute(name, writer_->context.swatches->colorReferenceName(value));
  }
  void point(const char *name, const double value[2], const double defaultValue[2]) {
    // Both coordinates go into one attribute, so a difference in either writes the pair. A NaN
    // coordinate also forces writing.
    if (haveDefaults_ && !std::isnan(value[0]) && !std::isnan(value[1]) &&
        value[0] == defaultValue[0] && value[1] == defaultValue[1]) {
      return;
    }
    open();
    writer_->writePointAttribute(name, value[0], value[1]);
  }

 private:
  IDMLTransparencyWriter *writer_;
  bool haveDefaults_;
  bool opened_ = false;
  char pending_[kIDMLElementNameSize] = {};
};

// Writes one effect element of a group from its table.
template <typename Setting>
void writeEffect(IDMLTransparencyWriter *writer, const VKIDMLAttributeTable &table,
                 const Setting &value, const Setting *defaults) {
  // The table supplies both the element name and the rows. Value and defaults share one type, so
  // the same field accessors fit both records.
  EffectWriter effect(writer, table.element, defaults != nullptr);
  effect.rows(table, &value, defaults);
  effect.finish();
}

}  // namespace

// Emptying each name once it is used makes repeated calls harmless. Starting at depth 3, the
// setting goes out at 3 and its start tag is closed, depth becomes 4, and the effect starts at 4
// with its tag left open for attributes. A null or empty effect name opens just the setting.
// Whoever calls this has to close the effect, and the group loop closes the setting.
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
    // Parks the name for the first effect that has something to write. It has to be set before the
    // effect calls below, which open it through openPendingEffectElement().
    std::strncpy(transparencyElementName, kSettingNames[kind], sizeof transparencyElementName - 1);
    // Opening a setting raises the depth, so each group starts again from the level of the caller.
    depth = level;
    // The order of these calls is the order of the effect elements in the output.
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
    // A name still parked means no effect opened the setting, so the group leaves no trace and
    // must not get an end tag. An emptied name means the start tag is out and has to be matched.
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
  // The address of the default record is taken only when there is a default group; a null here
  // tells writeEffect() to write every attribute. The kind goes unnamed because only the gradient
  // feather needs it, for its Self values.
  writeEffect(this, kVKBlendingSettingAttributes, group->blending,
              defaults ? &defaults->blending : nullptr);
  return 0;
}

int32_t IDMLTransparencyWriter::writeDropShadowSetting(const VKTransparencyGroup *group,
                                                       const VKTransparencyGroup *defaults,
                                                       int32_t) {
  writeEffect(this, kVKDropShadowSettingAttributes, group->dropShadow,
              defaults ? &defaults->dropShadow : nullptr);
  return 0;
}

int32_t IDMLTransparencyWriter::writeFeatherSetting(const VKTransparencyGroup *group,
                                                    const VKTransparencyGroup *defaults, int32_t) {
  writeEffect(this, kVKFeatherSettingAttributes, group->feather,
              defaults ? &defaults->feather : nullptr);
  return 0;
}

int32_t IDMLTransparencyWriter::writeInnerShadowSetting(const VKTransparencyGroup *group,
                                                        const VKTransparencyGroup *defaults,
                                                        int32_t) {
  writeEffect(this, kVKInnerShadowSettingAttributes, group->innerShadow,
              defaults ? &defaults->innerShadow : nullptr);
  return 0;
}

int32_t IDMLTransparencyWriter::writeOuterGlowSetting(const VKTransparencyGroup *group,
                                                      const VKTransparencyGroup *defaults,
                                                      int32_t) {
  writeEffect(this, kVKOuterGlowSettingAttributes, group->outerGlow,
              defaults ? &defaults->outerGlow : nullptr);
  return 0;
}

int32_t IDMLTransparencyWriter::writeInnerGlowSetting(const VKTransparencyGroup *group,
                                                      const VKTransparencyGroup *defaults,
                                                      int32_t) {
  writeEffect(this, kVKInnerGlowSettingAttributes, group->innerGlow,
              defaults ? &defaults->innerGlow : nullptr);
  return 0;
}

int32_t IDMLTransparencyWriter::writeBevelAndEmbossSetting(const VKTransparencyGroup *group,
                                                           const VKTransparencyGroup *defaults,
                                                           int32_t) {
  writeEffect(this, kVKBevelAndEmbossSettingAttributes, group->bevelAndEmboss,
              defaults ? &defaults->bevelAndEmboss : nullptr);
  return 0;
}

int32_t IDMLTransparencyWriter::writeSatinSetting(const VKTransparencyGroup *group,
                                                  const VKTransparencyGroup *defaults, int32_t) {
  writeEffect(this, kVKSatinSettingAttributes, group->satin, defaults ? &defaults->satin : nullptr);
  return 0;
}

int32_t IDMLTransparencyWriter::writeDirectionalFeatherSetting(const VKTransparencyGroup *group,
                                                               const VKTransparencyGroup *defaults,
                                                               int32_t) {
  writeEffect(this, kVKDirectionalFeatherSettingAttributes, group->directionalFeather,
              defaults ? &defaults->directionalFeather : nullptr);
  return 0;
}

int32_t IDMLTransparencyWriter::writeGradientFeatherSetting(const VKTransparencyGroup *group,
                                                            const VKTransparencyGroup *defaults,
                                                            int32_t kind, int32_t ownerID) {
  const VKGradientFeatherSetting &value = group->gradientFeather;
  const VKIDMLAttributeTable &table = kVKGradientFeatherSettingAttributes;
  // Does not go through writeEffect(), because the element may have to stay open for child
  // elements after its attributes.
  EffectWriter effect(this, table.element, defaults != nullptr);
  effect.rows(table, &value, defaults ? &defaults->gradientFeather : nullptr);

  const VKData *stops = value.gradientStops.get();
  // Counts whole records only; leftover bytes shorter than one stop are ignored by the integer
  // division.
  const int64_t count = stops ? stops->length() / static_cast<int64_t>(sizeof(OpacityStop)) : 0;
  // Self values are built from the owner, so without one the stops are left out and the element
  // ends like that of any other effect.
  if (ownerID == 0 || count == 0) {
    effect.finish();
    return 0;
  }
  // Stops are not compared with the defaults: having any is enough to open the element, even if no
  // attribute differed. The start tag is then closed as a parent, so finish() must not be called
  // on this path.
  effect.open();
  closeTag(false);
  // Read after open(), which may have raised the depth. With settings written at depth 3 this is
  // 4, so stops are indented by 5 and the end tag by 4.
  const int32_t level = depth;
  // For owner 0x1a and the first group this gives
  // u1aTransparencySetting1GradientFeatherSetting1OpacityGradientStop, to which the stop index is
  // added, counting from 0.
  const std::string stopPrefix = "u" + VKIDMLFormatHex(ownerID) + kSettingNames[kind] +
                                 "1GradientFeatherSetting1OpacityGradientStop";
  const auto *stop = reinterpret_cast<const OpacityStop *>(stops->bytes());
  for (int64_t index = 0; index < count; ++index) {
    indent(level + 1);
    beginElement("OpacityGradientStop");
    writeAttribute("Self", stopPrefix + std::to_string(index));
    writeNumberAttribute("Opacity", stop[index].opacity);
    // Locations are stored as fractions and written in percent, so 0.5 becomes 50. Opacity is
    // written as it is stored.
    writeNumberAttribute("Location", 100 * stop[index].location);
    // A stored midpoint belongs to the segment after its stop and is an absolute location, while
    // the written one goes on the stop that ends the segment, as a percentage of its width. From
    // 0.5 to 1 with midpoint 0.75 that is 100 * 0.25 / 0.5 = 50. The first stop ends no segment
    // and gets none.
    if (index > 0) {
      const OpacityStop &previous = stop[index - 1];
      const double width = stop[index].location - previous.location;
      // A segment without width has its midpoint halfway.
      double midpoint =
          width != 0 ? 100 * (previous.midpoint - previous.location) / width : kEvenMidpoint;
      // Has to come before the limits: comparisons with NaN are false, so neither limit would
      // catch it.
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
  // Stands in when there is no document, so the element is still written, with the values of a
  // fresh record. It must live as long as the reference below, which may be bound to it.
  const VKTransparencyPreference empty;
  const VKTransparencyPreference &preference =
      documentData ? documentData->transparencyPreference : empty;
  indent(1);
  beginElement("TransparencyPreference");
  // The stored number is normalized first and then looked up in the enumeration table; 7, for
  // example, is written as CMYK.
  writeEnumAttribute("BlendingSpace", vkIDMLEnumTable::kBlendingSpace,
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
  // The settings indent from the current depth, so it is set to one level inside the container
  // instead of relying on what the caller left.
  depth = 2;
  const VKTransparencySettings empty;
  // Null defaults make every table row marked for writing appear, with colours as "n". Owner 0
  // keeps opacity stops out, even if the document's default gradient feather has some.
  writeTransparencySettings(documentData ? &documentData->defaultTransparency : &empty, nullptr, 0);
  indent(1);
  endElement("TransparencyDefaultContainerObject");
  return 0;
}
