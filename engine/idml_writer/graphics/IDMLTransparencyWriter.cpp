/*
 * Writes transparency effects as nested XML elements that hold only what differs from a set of
 * defaults, or everything when there are none. writeTransparencySettings goes through the groups
 * and leaves each group's element name pending in pendingSettingName; the effect methods hand
 * their part of the group and an attribute table to an EffectWriter. Its first written attribute
 * calls openPendingEffectElement, which puts out the group's start tag if that is still pending
 * and then the effect's. A group without differences thus leaves no trace. The pending name and
 * depth are shared by all these steps, so the effect methods rely on being called from within that
 * loop.
 */
#include <cmath>
#include <string>

#include "engine/foundation/containers/VKData.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/graphics/IDMLTransparencyWriter.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLAttributeTable.h"
#include "engine/model/attributes/VKTransparencyAttributeTables.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"

namespace {

// Limits in percent for the midpoint between two opacity stops.
constexpr double kSmallestMidpoint = 13;
constexpr double kLargestMidpoint = 87;
constexpr double kEvenMidpoint = 50;

// Indexed by the same kind as the groups of the settings, so the two must keep the same order.
const char *const *const kSettingNames = kVKTransparencyGroupElements;

// Writes one effect element: each attribute only when it differs from the
// defaults (all of them without defaults); the setting and effect elements
// open with the first attribute written.
class EffectWriter {
 public:
  // One object serves one effect element, as it cannot be reset after finish(). The name is kept
  // as a pointer and has to outlive the object.
  EffectWriter(IDMLTransparencyWriter *writer, const char *name, bool haveDefaults)
      : writer_(writer), name_(name), haveDefaults_(haveDefaults) {}

  // Writes the rows of the table the writer uses, in order, comparing value
  // with the defaults' record (when there is one).
  void rows(const VKIDMLAttributeTable &table, const void *value, const void *defaults) {
    // Without defaults the value is compared with itself and is always equal, unless it is NaN. It
    // is haveDefaults_, not the comparison, that gets such attributes written.
    const void *other = defaults != nullptr ? defaults : value;
    for (const VKIDMLAttribute &row : table) {
      // A row without the write bit is passed over, so a table can list attributes that are not
      // meant for output.
      if ((row.use & kVKIDMLAttributeWrite) != 0) write(row, value, other);
    }
  }
  // Opens the setting and the effect even when no attribute differed.
  void open() {
    // Called before every attribute, but only the first call writes the start tags.
    if (opened_) return;
    opened_ = true;
    writer_->openPendingEffectElement(name_);
  }
  // Closes the effect's start tag as an empty element when it was opened.
  void finish() {
    if (opened_) writer_->closeTag(true);
  }

 private:
  // Sends a row to the comparison that fits its kind. The table must belong to the record behind
  // the untyped pointers, as the row's accessors read straight from them.
  void write(const VKIDMLAttribute &row, const void *value, const void *other) {
    // Has to come first: a point is read as a pair through values, not through get, and might
    // otherwise be dropped by the null check below.
    if (row.kind == VKIDMLAttributeKind::kPoint) {
      point(row.name, row.field.values(value), row.field.values(other));
      return;
    }
    // Effects have no texts, lists or constants.
    if (row.field.get == nullptr) return;
    const double kept = row.field.get(value);
    const double defaultValue = row.field.get(other);
    // Only the output is converted; the comparison uses the stored values. Two stored values that
    // convert to the same text still count as different.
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
        // Each row looks at its own bit, so a change in a shared flags field writes only the
        // attributes whose bits differ.
        flag(row.name, VKIDMLBitSet(row, kept), VKIDMLBitSet(row, defaultValue));
        break;
      case VKIDMLAttributeKind::kColor:
        color(row.name, static_cast<int32_t>(kept), static_cast<int32_t>(defaultValue),
              row.variant);
        break;
      // Points have already returned above; the other kinds write nothing.
      case VKIDMLAttributeKind::kPoint:
      case VKIDMLAttributeKind::kText:
      case VKIDMLAttributeKind::kPathList:
      case VKIDMLAttributeKind::kConstant:
        break;
    }
  }
  void number(const char *name, double value, double defaultValue, double written) {
    // NaN on either side counts as a difference, so the attribute is written.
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
  // Colours follow stricter rules than the other values: against defaults, several differing
  // colours are still left out. Which ones depends on the row's variant, passed in as skips.
  void color(const char *name, int32_t value, int32_t defaultValue, uint8_t skips) {
    if (!haveDefaults_) {
      open();
      // Without defaults every colour is written as "n", whatever the record holds.
      writer_->writeAttribute(name, "n");
      return;
    }
    // 0 is no swatch id, so there is nothing to refer to even when the defaults do have a colour.
    if (value == defaultValue || value == 0) return;
    const VKDocumentDataRec *document = writer_->documentData;
    if (document != nullptr && skips != kVKIDMLEffectColorSkipsNothingElse) {
      if (value == document->noneSwatchID) return;
      // Black is left out only where the defaults have no colour. With a default of 0 a black
      // effect writes nothing; with a default of swatch 12 it is written, or the effect would be
      // taken to have colour 12.
      if (skips == kVKIDMLEffectColorSkipsNoneAndBlack && defaultValue == 0 &&
          value == document->blackSwatchID) {
        return;
      }
    }
    open();
    writer_->writeAttribute(name, writer_->swatchWriter.colorReferenceName(value));
  }
  void point(const char *name, const double value[2], const double defaultValue[2]) {
    // A point is written whole: if only one coordinate differs, both are put out.
    if (haveDefaults_ && !std::isnan(value[0]) && !std::isnan(value[1]) &&
        value[0] == defaultValue[0] && value[1] == defaultValue[1]) {
      return;
    }
    open();
    writer_->writePointAttribute(name, value[0], value[1]);
  }

 private:
  IDMLTransparencyWriter *writer_;
  const char *name_;
  bool haveDefaults_;
  bool opened_ = false;
};

// Field-by-field equality of effect records. Numbers compare with ==, so a
// NaN never equals anything and -0 equals 0, as the attribute comparisons
// do. Every field of a record is compared, also fields the writer does not
// write: equal records write nothing against each other.
bool same(const VKBlendingSetting &a, const VKBlendingSetting &b) {
  // The group shortcut in writeTransparencySettings rests on these functions. A field left out
  // here would let a group that differs only in that field be skipped, so a new field in a record
  // has to be added to its comparison as well.
  return a.blendMode == b.blendMode && a.opacity == b.opacity && a.flags == b.flags;
}

bool same(const VKDropShadowSetting &a, const VKDropShadowSetting &b) {
  return a.distance == b.distance && a.angle == b.angle && a.mode == b.mode &&
         a.blendMode == b.blendMode && a.opacity == b.opacity && a.xOffset == b.xOffset &&
         a.yOffset == b.yOffset && a.size == b.size && a.effectColor == b.effectColor &&
         a.noise == b.noise && a.spread == b.spread && a.flags == b.flags;
}

bool same(const VKFeatherSetting &a, const VKFeatherSetting &b) {
  return a.mode == b.mode && a.cornerType == b.cornerType && a.width == b.width &&
         a.noise == b.noise && a.chokeAmount == b.chokeAmount;
}

bool same(const VKInnerShadowSetting &a, const VKInnerShadowSetting &b) {
  return a.xOffset == b.xOffset && a.yOffset == b.yOffset && a.applied == b.applied &&
         a.effectColor == b.effectColor && a.blendMode == b.blendMode && a.opacity == b.opacity &&
         a.angle == b.angle && a.distance == b.distance && a.useGlobalLight == b.useGlobalLight &&
         a.chokeAmount == b.chokeAmount && a.size == b.size && a.noise == b.noise;
}

template <typename Glow>
bool sameGlow(const Glow &a, const Glow &b) {
  // Holds the fields both glow records have in common; the inner glow adds its source.
  return a.applied == b.applied && a.blendMode == b.blendMode && a.opacity == b.opacity &&
         a.noise == b.noise && a.effectColor == b.effectColor && a.technique == b.technique &&
         a.spread == b.spread && a.size == b.size;
}

bool same(const VKOuterGlowSetting &a, const VKOuterGlowSetting &b) { return sameGlow(a, b); }

bool same(const VKInnerGlowSetting &a, const VKInnerGlowSetting &b) {
  return sameGlow(a, b) && a.source == b.source;
}

bool same(const VKBevelAndEmbossSetting &a, const VKBevelAndEmbossSetting &b) {
  return a.applied == b.applied && a.style == b.style && a.technique == b.technique &&
         a.depth == b.depth && a.direction == b.direction && a.size == b.size &&
         a.soften == b.soften && a.angle == b.angle && a.altitude == b.altitude &&
         a.useGlobalLight == b.useGlobalLight && a.highlightColor == b.highlightColor &&
         a.highlightBlendMode == b.highlightBlendMode && a.highlightOpacity == b.highlightOpacity &&
         a.shadowColor == b.shadowColor && a.shadowBlendMode == b.shadowBlendMode &&
         a.shadowOpacity == b.shadowOpacity;
}

bool same(const VKSatinSetting &a, const VKSatinSetting &b) {
  return a.applied == b.applied && a.effectColor == b.effectColor && a.blendMode == b.blendMode &&
         a.opacity == b.opacity && a.angle == b.angle && a.distance == b.distance &&
         a.size == b.size && a.invertEffect == b.invertEffect;
}

bool same(const VKDirectionalFeatherSetting &a, const VKDirectionalFeatherSetting &b) {
  return a.applied == b.applied && a.leftWidth == b.leftWidth && a.rightWidth == b.rightWidth &&
         a.topWidth == b.topWidth && a.bottomWidth == b.bottomWidth &&
         a.chokeAmount == b.chokeAmount && a.angle == b.angle &&
         a.followShapeMode == b.followShapeMode && a.noise == b.noise;
}

// The stops stand apart: they are written whatever the defaults hold.
bool same(const VKGradientFeatherSetting &a, const VKGradientFeatherSetting &b) {
  // The start point is compared by element, since comparing the arrays themselves would compare
  // addresses.
  return a.applied == b.applied && a.type == b.type && a.angle == b.angle && a.length == b.length &&
         a.gradientStart[0] == b.gradientStart[0] && a.gradientStart[1] == b.gradientStart[1] &&
         a.hiliteAngle == b.hiliteAngle && a.hiliteLength == b.hiliteLength;
}

bool same(const VKTransparencyGroup &a, const VKTransparencyGroup &b) {
  return same(a.blending, b.blending) && same(a.dropShadow, b.dropShadow) &&
         same(a.feather, b.feather) && same(a.innerShadow, b.innerShadow) &&
         same(a.outerGlow, b.outerGlow) && same(a.innerGlow, b.innerGlow) &&
         same(a.bevelAndEmboss, b.bevelAndEmboss) && same(a.satin, b.satin) &&
         same(a.directionalFeather, b.directionalFeather) &&
         same(a.gradientFeather, b.gradientFeather);
}

// The number of whole opacity stops a gradient feather holds.
int64_t stopCount(const VKGradientFeatherSetting &setting) {
  // No data counts as no stops. The division drops an incomplete record at the end, so reading
  // this many stops never goes past the data.
  const VKData *stops = setting.gradientStops.get();
  return stops ? stops->length() / static_cast<int64_t>(sizeof(VKOpacityGradientStopRec)) : 0;
}

// Writes one effect element of a group from its table.
template <typename Setting>
void writeEffect(IDMLTransparencyWriter *writer, const VKIDMLAttributeTable &table,
                 const Setting &value, const Setting *defaults) {
  // The record goes on as an untyped pointer, so the compiler cannot notice a table that belongs
  // to another effect. Each caller has to pair them correctly.
  EffectWriter effect(writer, table.element, defaults != nullptr);
  effect.rows(table, &value, defaults);
  effect.finish();
}

}  // namespace

int32_t IDMLTransparencyWriter::openPendingEffectElement(const char *effectName) {
  // Taken once for each group: clearing the name keeps later effects from opening the group again,
  // and the raised depth places them one level inside it.
  if (pendingSettingName != nullptr) {
    indent(depth);
    beginElement(pendingSettingName);
    closeTag(false);
    pendingSettingName = nullptr;
    ++depth;
  }
  // Leaves the start tag open so that attributes can follow; the caller closes it. A null or empty
  // name opens the group's element alone.
  if (effectName != nullptr && effectName[0] != 0) {
    indent(depth);
    beginElement(effectName);
  }
  return 0;
}

int32_t IDMLTransparencyWriter::writeTransparencySettings(const VKTransparencySettings *settings,
                                                          const VKTransparencySettings *defaults,
                                                          int32_t ownerID) {
  if (settings == nullptr) return 0;
  // Kept because opening a group raises depth; each group, its end tag and the caller need the old
  // value.
  const int32_t level = depth;
  for (int32_t kind = 0; kind < kVKTransparencyGroupCount; ++kind) {
    // The skip below needs more than equality: stops are written only for an owner, so an equal
    // group with stops still has to go through when ownerID is not 0.
    const VKTransparencyGroup *group = &settings->groups[kind];
    const VKTransparencyGroup *defaultGroup = defaults ? &defaults->groups[kind] : nullptr;
    // A group equal to its defaults writes nothing but its opacity stops.
    if (defaultGroup != nullptr && (ownerID == 0 || stopCount(group->gradientFeather) == 0) &&
        same(*group, *defaultGroup)) {
      continue;
    }
    pendingSettingName = kSettingNames[kind];
    // The group before may have raised depth when it opened.
    depth = level;
    // The order of these calls is the order of the child elements in the output.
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
    // A name still pending means that no effect wrote anything, so there is no start tag to match
    // and no end tag may be written.
    if (pendingSettingName != nullptr) {
      pendingSettingName = nullptr;
    } else {
      indent(level);
      endElement(kSettingNames[kind]);
    }
  }
  pendingSettingName = nullptr;
  depth = level;
  return 0;
}

int32_t IDMLTransparencyWriter::writeBlendingSetting(const VKTransparencyGroup *group,
                                                     const VKTransparencyGroup *defaults, int32_t) {
  // This method and the eight after it differ only in the member and the table they pair. Null
  // defaults are passed on as null, because the address of a member must not be taken through a
  // null pointer. The group's kind is ignored here; only the gradient feather needs it, for the
  // names of its stops.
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
  // Works like the other effects until the stops come in, which are child elements and so keep the
  // effect from ending as an empty element.
  const VKGradientFeatherSetting &value = group->gradientFeather;
  const VKIDMLAttributeTable &table = kVKGradientFeatherSettingAttributes;
  EffectWriter effect(this, table.element, defaults != nullptr);
  effect.rows(table, &value, defaults ? &defaults->gradientFeather : nullptr);

  const int64_t count = stopCount(value);
  // The stops' Self values are built from the owner's id, so without an owner only the attributes
  // are written.
  if (ownerID == 0 || count == 0) {
    effect.finish();
    return 0;
  }
  // The stops are needed even if no attribute differed, and in that case nothing has opened the
  // element yet.
  effect.open();
  closeTag(false);
  // Read only after open(), which may have raised depth by one for the group's element.
  const int32_t level = depth;
  // Joins the owner's id in hexadecimal, the group's element name and a fixed ending. For owner
  // 0x50 the names begin with u50, and the stop's index from 0 makes them differ within one group.
  const std::string stopPrefix = "u" + VKIDMLFormatHex(ownerID) + kSettingNames[kind] +
                                 "1GradientFeatherSetting1OpacityGradientStop";
  // The data is a plain run of records. It cannot be null here, because a count above 0 needs
  // data.
  const auto *stop =
      reinterpret_cast<const VKOpacityGradientStopRec *>(value.gradientStops->bytes());
  for (int64_t index = 0; index < count; ++index) {
    indent(level + 1);
    beginElement("OpacityGradientStop");
    writeAttribute("Self", stopPrefix + std::to_string(index));
    writeNumberAttribute("Opacity", stop[index].opacity);
    // Stored as a fraction and written in percent: 0.25 gives 25.
    writeNumberAttribute("Location", 100 * stop[index].location);
    // A midpoint belongs to the segment that ends at this stop, so the first stop has none. It is
    // stored with the stop before, as a position on the whole gradient.
    if (index > 0) {
      const VKOpacityGradientStopRec &previous = stop[index - 1];
      // Turns that position into a share of the segment. With the previous stop at 0.2, its
      // midpoint at 0.5 and this stop at 0.7, the width is 0.5 and the result 100 * 0.3 / 0.5 =
      // 60. A midpoint at 0.22 would give 4 and be raised to 13.
      const double width = stop[index].location - previous.location;
      // A segment without width has its midpoint halfway: the quotient
      // would be infinite or no number at all.
      double midpoint =
          width != 0 ? 100 * (previous.midpoint - previous.location) / width : kEvenMidpoint;
      // Must come before the limits: comparisons with NaN are false, so it would pass both of them
      // unchanged.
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
  // Stands in when there is no document, so that the element is still written, with the values of
  // a default record.
  const VKTransparencyPreference empty;
  const VKTransparencyPreference &preference =
      documentData ? documentData->transparencyPreference : empty;
  indent(1);
  beginElement("TransparencyPreference");
  // The stored value goes through the normalizer first, and the table is asked for the name of the
  // result.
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
  // The groups stand one level inside the container, which is itself indented by 1.
  // writeTransparencySettings takes its level from depth, so this has to be set before the call.
  depth = 2;
  const VKTransparencySettings empty;
  // No defaults means that every group is opened and its attributes are written in full, with
  // colours as "n". Owner 0 leaves out the opacity stops.
  writeTransparencySettings(documentData ? &documentData->defaultTransparency : &empty, nullptr, 0);
  indent(1);
  endElement("TransparencyDefaultContainerObject");
  return 0;
}
