/*
 * Writes a group of page items as a Group element: start tag with attributes, then the settings
 * child elements, then each member through writePageItem. The indentation level travels in the
 * shared depth field, which callees read and may change, so it is set again before each child is
 * written. The target version decides which children appear and where some attributes stand. A
 * separate method writes an AnimationSetting element in the same style.
 */
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/styles/VKStyle.h"

// A null group, or one without members, writes nothing and returns 0, so no empty Group element
// appears. Entries of the member array are cast unchecked and must all be page items.
int32_t IDMLSpreadWriter::writeGroup(VKPageItem *group) {
  if (group == nullptr) return 0;
  VKPageItemRec &record = group->record;
  const VKArray *members = record.groupMembers.get();
  if (members == nullptr || members->count() == 0) return 0;

  const VKStyle *style = appliedObjectStyle(record);

  // Kept in a local because depth changes below; the end tag needs the same indent as the start
  // tag. For a group at level 2, both tags stand at 2 and the children at 3. On return depth is
  // not put back, so callers set it before their next child.
  const int32_t level = depth;
  indent(level);
  beginElement("Group");
  writeGroupAttributes(group);
  const int32_t childLevel = level + 1;
  depth = childLevel;
  writeItemAnchoredSetting(record, style);
  depth = childLevel;
  writeItemTransparency(record, style, false);
  depth = childLevel;
  writeTextWrapPreference(&record, inheritedTextWrap(record, style),
                          inheritedContour(record, style));
  if (targetVersion >= kIDMLVersionLowest) {
    depth = childLevel;
    // The export tag map comes from the object style, so it needs both a new enough target and an
    // applied style.
    if (targetVersion >= kExportTagMapVersion && style != nullptr) {
      context.styles->writeObjectStyleExportTagMap(style);
    }
    depth = childLevel;
    context.styles->writeObjectExportOption(record.rare.read().objectExportOptions.get());
    depth = childLevel;
    // With null this returns at once, so a group gets no AnimationSetting element.
    writeAnimationSetting(nullptr);
  }
  for (int64_t index = 0; index < members->count(); ++index) {
    depth = childLevel;
    writePageItem(static_cast<VKPageItem *>(members->objectAtIndex(index)));
  }
  indent(level);
  endElement("Group");
  return 0;
}

// Expects the Group tag to be begun and still open, and a group that is not null. All attributes
// have to be written before closeTag(false), which ends the start tag but leaves the element open
// for its children.
int32_t IDMLSpreadWriter::writeGroupAttributes(VKPageItem *group) {
  VKPageItemRec &record = group->record;
  const bool moveUp = targetVersion >= kMovedAttributesVersion;
  writeObjectRefAttribute("Self", record.Self);
  writeAttribute("ParentInterfaceChangeCount", "");
  writeAttribute("TargetInterfaceChangeCount", "");
  writeAttribute("LastUpdatedInterfaceChangeCount", "");
  writeAttribute("OverriddenPageItemProps", overriddenPropsText(record));
  writeBoolAttribute("AllowOverrides", (record.itemFlags & kVKPageItemAllowOverrides) != 0);
  const std::string name = VKEscapeIDMLString(record.Name.get(), kVKEscapeSet11);
  // Visible and Name are written exactly once, but their place depends on the target version:
  // before the layout constraints from kMovedAttributesVersion on, after AppliedObjectStyle for
  // earlier targets. An empty name becomes "$ID/".
  auto writeVisibleAndName = [&] {
    writeBoolAttribute("Visible", (record.itemFlags & kVKPageItemVisible) != 0);
    writeAttribute("Name", name.empty() ? "$ID/" : name);
  };
  if (moveUp) writeVisibleAndName();
  writeAttribute("HorizontalLayoutConstraints",
                 layoutConstraintsText(record.HorizontalLayoutConstraints));
  writeAttribute("VerticalLayoutConstraints",
                 layoutConstraintsText(record.VerticalLayoutConstraints));
  writePointAttribute("GradientFillStart", 0, 0);
  writeNumberAttribute("GradientFillLength", 0);
  writeNumberAttribute("GradientFillAngle", 0);
  writePointAttribute("GradientStrokeStart", 0, 0);
  writeNumberAttribute("GradientStrokeLength", 0);
  writeNumberAttribute("GradientStrokeAngle", 0);
  // A layer reference of 0 means none, and the attribute is then left out rather than written with
  // a zero reference.
  if (record.ItemLayer != 0) writeObjectRefAttribute("ItemLayer", record.ItemLayer);
  writeBoolAttribute("Locked", (record.itemFlags & kVKPageItemLocked) != 0);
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

// Null writes nothing. Otherwise the element is indented at the current depth, with Properties one
// level deeper and Preset two.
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
  indent(level + 1);
  beginProperties();
  // Without a preset the Properties element is still written, only empty. The temporary reference
  // text lives until the call ends, so passing its c_str() is valid as long as the pointer is not
  // kept.
  if (record.Preset != 0) {
    indent(level + 2);
    writeObjectProperty("Preset", makeObjectRef(record.Preset, "u").c_str());
  }
  indent(level + 1);
  endProperties();
  indent(level);
  endElement("AnimationSetting");
  return 0;
}
