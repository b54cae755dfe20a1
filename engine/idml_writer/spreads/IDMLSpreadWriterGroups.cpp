/*
 * Writes a group and its members as a Group element, and an animation setting as an
 * AnimationSetting element. writeGroup opens the element, writeGroupAttributes fills and ends its
 * start tag, the label and settings follow, and the members go back through writePageItem, so
 * nested groups recurse. The member depth carries the indent between writers: a called writer may
 * leave it changed, so it is set again before the next one runs. writeAnimationSetting stands
 * apart from groups and is called for other page items too.
 */
#include <cstring>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/styles/VKStyle.h"

namespace {

// The schema kind of the Group element.

// The Properties element of an animation's property track, by the name of
// the property it animates; null for a property IDML names no track for.
const char *animationArrayName(const VKString *property) {
  // The caller passes the result of a dynamic_cast, which is null for a value that is no string,
  // and strcmp below may not be given a null pointer.
  if (property == nullptr || property->cString() == nullptr) return nullptr;
  static constexpr struct {
    const char *property;
    const char *element;
  } kArrays[] = {{"Alpha_Amount", "OpacityArray"},
                 {"Rotation_Z", "RotationArray"},
                 {"Scale_X", "ScaleXArray"},
                 {"Scale_Y", "ScaleYArray"}};
  for (const auto &array : kArrays) {
    if (std::strcmp(property->cString(), array.property) == 0) return array.element;
  }
  return nullptr;
}

// The Name of a group that is the appearance of a form field's state:
// "$ID/$$$/StateType/" and the name of its state type, whose names depend on
// whether the field is a button; a type outside the names is Unknown.
std::string stateGroupName(int32_t containerClass, int32_t stateType) {
  // The state type is the index into these lists, so their order is fixed by the codes of the
  // model, and index 0 holds the fallback.
  static constexpr const char *kButtonStates[] = {"Unknown", "Normal", "Over", "Down"};
  static constexpr const char *kFieldStates[] = {"Unknown", "NormalOff", "NormalOn", "OverOff",
                                                 "OverOn",  "DownOff",   "DownOn"};
  const bool button = containerClass == kVKPageItemClassFormField;
  const char *const *names = button ? kButtonStates : kFieldStates;
  // These counts must stay equal to the lengths of the two lists, since they bound the index
  // below. State type 4 is past the four button names and gives Unknown, while for another field
  // it gives OverOn.
  const int32_t count = button ? 4 : 7;
  const char *state = stateType > 0 && stateType < count ? names[stateType] : names[0];
  return std::string("$ID/$$$/StateType/") + state;
}

}  // namespace

// Writes nothing for a null group or one without members, so an empty group leaves no element
// behind. The return value is 0 in each case; a status of the writers called here is not passed
// on.
int32_t IDMLSpreadWriter::writeGroup(VKPageItem *group) {
  if (group == nullptr) return 0;
  VKPageItemRec &record = group->record;
  const VKArray *members = record.groupMembers.get();
  if (members == nullptr || members->count() == 0) return 0;

  // Every group keeps its Group element: no setting of this program asks
  // for a master item's group to be written as its members alone.
  const VKStyle *style = appliedObjectStyle(record);

  const int32_t level = depth;
  indent(level);
  beginElement("Group");
  writeGroupAttributes(group);
  const int32_t childLevel = level + 1;
  // The group's Label in a Properties element of its own (as for frames,
  // without the document's MathML swatch).
  depth = level;
  // The second argument is true here and false in writePageItem, where the Properties element is
  // already open around the label.
  writeLabel(record.native.read().fourthList.get(), true);
  depth = childLevel;
  writeItemAnchoredSetting(record, style);
  depth = childLevel;
  // With false, the style's transparency is the starting point just when the style switches that
  // category on; otherwise the document's default is.
  writeItemTransparency(record, style, false);
  depth = childLevel;
  frameWriter.writeTextWrapPreference(&record, inheritedTextWrap(record, style),
                                      inheritedContour(record, style));
  if (targetVersion >= kIDMLVersionLowest) {
    depth = childLevel;
    if (targetVersion >= kExportTagMapVersion && style != nullptr) {
      styleWriter.writeObjectStyleExportTagMap(style);
    }
    depth = childLevel;
    styleWriter.writeObjectExportOption(record.rare.read().objectExportOptions.get());
    depth = childLevel;
    writeAnimationSetting(record.rare.read().animationSetting.get());
  }
  // Members are written in array order, each from the same indent. writePageItem skips a null
  // member and counts the nesting, which is what ends the recursion when a group contains itself.
  for (int64_t index = 0; index < members->count(); ++index) {
    depth = childLevel;
    writePageItem(static_cast<VKPageItem *>(members->objectAtIndex(index)));
  }
  indent(level);
  endElement("Group");
  return 0;
}

// Expects a non-null group whose Group start tag is open, and ends that tag with closeTag(false),
// so the element stays open for the label and the members. The sequence of calls is the sequence
// of attributes in the output.
int32_t IDMLSpreadWriter::writeGroupAttributes(VKPageItem *group) {
  VKPageItemRec &record = group->record;
  const bool moveUp = targetVersion >= kMovedAttributesVersion;
  writeObjectRefAttribute("Self", record.Self);
  writeAttribute("ParentInterfaceChangeCount", "");
  writeAttribute("TargetInterfaceChangeCount", "");
  writeAttribute("LastUpdatedInterfaceChangeCount", "");
  writeAttribute("OverriddenPageItemProps", overriddenPropsText(record));
  writeBoolAttribute("AllowOverrides", (record.itemFlags & kVKPageItemAllowOverrides) != 0);
  // A group that stands for a state of a form field is named after the state
  // and keeps neither a layer nor a lock of its own. The model keeps one name
  // and one transform for a group (Name and ItemTransform): there is no
  // second name or separate group transform to prefer over them.
  const VKPageItemRareRec &rare = record.rare.read();
  const int32_t stateType = rare.stateID;
  // The state name is put together from fixed text, so only the name from the model goes through
  // the escaping.
  const std::string name = stateType != 0 ? stateGroupName(rare.containerClass, stateType)
                                          : VKEscapeIDMLString(record.Name.get(), kVKEscapeSet11);
  // Held in a lambda because the pair has two possible places; the two calls test opposite
  // conditions, so the attributes come out once. An empty name becomes $ID/ instead of an empty
  // value.
  auto writeVisibleAndName = [&] {
    writeBoolAttribute("Visible", (record.itemFlags & kVKPageItemVisible) != 0);
    writeAttribute("Name", name.empty() ? "$ID/" : name);
  };
  if (moveUp) writeVisibleAndName();
  // The names of the Group list's indices 10 and 11.
  writeAttribute(VKIDMLSchemaName(vkIDMLKind::kGroup, 10),
                 frameWriter.layoutConstraintsText(record.HorizontalLayoutConstraints));
  writeAttribute(VKIDMLSchemaName(vkIDMLKind::kGroup, 11),
                 frameWriter.layoutConstraintsText(record.VerticalLayoutConstraints));
  writePointAttribute("GradientFillStart", 0, 0);
  writeNumberAttribute("GradientFillLength", 0);
  writeNumberAttribute("GradientFillAngle", 0);
  writePointAttribute("GradientStrokeStart", 0, 0);
  writeNumberAttribute("GradientStrokeLength", 0);
  writeNumberAttribute("GradientStrokeAngle", 0);
  if (stateType == 0) {
    if (record.ItemLayer != 0) writeObjectRefAttribute("ItemLayer", record.ItemLayer);
    writeBoolAttribute("Locked", (record.itemFlags & kVKPageItemLocked) != 0);
  }
  writeAttribute("LocalDisplaySetting", "Default");
  for (const char *hilite : {"GradientFillHiliteLength", "GradientFillHiliteAngle",
                             "GradientStrokeHiliteLength", "GradientStrokeHiliteAngle"}) {
    writeNumberAttribute(hilite, 0);
  }
  writeAttribute("AppliedObjectStyle", appliedObjectStyleReference(record));
  if (!moveUp) writeVisibleAndName();
  // Six zeros become the identity.
  writeTransformAttribute("ItemTransform", &record.ItemTransform);
  closeTag(false);
  return 0;
}

// Takes its indent from depth and does not set it back, so callers set depth again afterwards. The
// record's members array holds the key frames at 0, the path points at 1 and the property tracks
// at 2; a dynamic_cast turns a missing or differently typed member into null, and its part is left
// out.
int32_t IDMLSpreadWriter::writeAnimationSetting(const VKAnimationSetting *animation) {
  if (animation == nullptr) return 0;
  const VKAnimationSettingRec &record = animation->record;
  const int32_t level = depth;
  indent(level);
  beginElement("AnimationSetting");
  writePointAttribute("TransformOffsets", record.TransformOffsets[0], record.TransformOffsets[1]);
  writeNumberAttribute("Duration", record.Duration);
  writeEnumAttribute("DesignOption", vkIDMLEnumTable::kDesignOptions, record.DesignOption);
  writeEnumAttribute("EaseType", vkIDMLEnumTable::kAnimationEaseOptions, record.EaseType);
  writeIntAttribute("Plays", record.Plays);
  writeBoolAttribute("PlaysLoop", record.PlaysLoop);
  writeBoolAttribute("InitiallyHidden", record.InitiallyHidden);
  writeBoolAttribute("HiddenAfter", record.HiddenAfter);
  writeBoolAttribute("HasCustomSettings", record.HasCustomSettings);
  closeTag(false);
  // The Properties element is written even if nothing below has content for it.
  indent(level + 1);
  beginProperties();
  if (record.Preset != 0) {
    indent(level + 2);
    writeObjectProperty("Preset", makeObjectRef(record.Preset, "u").c_str());
  }
  // Key frames and path points share one record type with an anchor and two direction points, so
  // one helper serves both under different element names.
  auto writePathPoint = [&](const char *name, const VKAnimationDataPathRec &point) {
    beginElement(name);
    writePointAttribute("Anchor", point.anchor[0], point.anchor[1]);
    writePointAttribute("LeftDirection", point.leftDirection[0], point.leftDirection[1]);
    writePointAttribute("RightDirection", point.rightDirection[0], point.rightDirection[1]);
    closeTag(true);
  };
  const auto *keyFrames = dynamic_cast<const VKArray *>(record.members[0].get());
  if (keyFrames != nullptr && keyFrames->count() > 0) {
    indent(level + 2);
    beginElement("MotionPath");
    closeTag(false);
    for (int64_t index = 0; index < keyFrames->count(); ++index) {
      const auto *frame =
          dynamic_cast<const VKAnimationDataPath *>(keyFrames->objectAtIndex(index));
      // Entries of another class are passed over after MotionPath is already open, so a non-empty
      // array holding none of the right class gives an empty MotionPath element.
      if (frame == nullptr) continue;
      indent(level + 3);
      beginElement("AnimationDataPathKeyFrameType");
      writeIntAttribute("KeyFrame", frame->record.keyFrame);
      closeTag(false);
      indent(level + 4);
      writePathPoint("PathPoint", frame->record);
      indent(level + 3);
      endElement("AnimationDataPathKeyFrameType");
    }
    indent(level + 2);
    endElement("MotionPath");
  }
  const auto *pathPoints = dynamic_cast<const VKArray *>(record.members[1].get());
  if (pathPoints != nullptr && pathPoints->count() > 0) {
    indent(level + 2);
    beginElement("MotionPathPoints");
    writeBoolAttribute("PathOpen", record.PathOpen != 0);
    closeTag(false);
    indent(level + 3);
    beginElement("PathPointArray");
    closeTag(false);
    for (int64_t index = 0; index < pathPoints->count(); ++index) {
      const auto *point =
          dynamic_cast<const VKAnimationDataPath *>(pathPoints->objectAtIndex(index));
      if (point == nullptr) continue;
      indent(level + 4);
      writePathPoint("PathPointType", point->record);
    }
    indent(level + 3);
    endElement("PathPointArray");
    indent(level + 2);
    endElement("MotionPathPoints");
  }
  // Property tracks by the property they animate; a track of another
  // property has no element of IDML.
  const auto *tracks = dynamic_cast<const VKArray *>(record.members[2].get());
  for (int64_t index = 0; tracks != nullptr && index < tracks->count(); ++index) {
    const auto *track = dynamic_cast<const VKAnimationType *>(tracks->objectAtIndex(index));
    const auto *values =
        track != nullptr ? dynamic_cast<const VKArray *>(track->record.members[2].get()) : nullptr;
    if (values == nullptr || values->count() == 0) continue;
    const char *element = nullptr;
    // The property name may be in either of the track's first two members, and the first one that
    // has an element wins. With an unlisted name in members[0] and Rotation_Z in members[1], the
    // loop runs twice and gives RotationArray.
    for (int name = 0; name < 2 && element == nullptr; ++name) {
      element =
          animationArrayName(dynamic_cast<const VKString *>(track->record.members[name].get()));
    }
    if (element == nullptr) continue;
    indent(level + 2);
    beginElement(element);
    closeTag(false);
    for (int64_t entry = 0; entry < values->count(); ++entry) {
      const auto *value = dynamic_cast<const VKAnimationData *>(values->objectAtIndex(entry));
      if (value == nullptr) continue;
      indent(level + 3);
      beginElement("AnimationDataKeyFrameType");
      writeIntAttribute("KeyFrame", value->record.frame);
      writeNumberAttribute("Value", value->record.values[1]);
      closeTag(true);
    }
    indent(level + 2);
    endElement(element);
  }
  indent(level + 1);
  endProperties();
  indent(level);
  endElement("AnimationSetting");
  return 0;
}
