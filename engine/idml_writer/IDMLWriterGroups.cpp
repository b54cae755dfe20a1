/*
 * Writes a group of page items as a Group element, and an animation setting as an element of its
 * own. writeGroup begins the element, has writeGroupAttributes fill and close the start tag, then
 * writes the settings and after them the members, and ends the element. The applied object style
 * is looked up once and supplies the values that the transparency and anchoring settings build on
 * or are compared with. The nesting passes to the child writers through the shared depth, which
 * has to be set before each of them is called.
 */
#include <string>

#include "engine/foundation/VKArray.h"
#include "engine/foundation/VKData.h"
#include "engine/foundation/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/VKIDMLEscaping.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"

namespace {

constexpr int32_t kTableDesignOption = 64;
constexpr int32_t kTableEaseType = 10;

constexpr int32_t kMovedAttributesVersion = 3344;  // 13.1
constexpr int32_t kExportTagMapVersion = 2304;     // 9.0
// Both numbers are bit positions in an object style's enableFlags. The style's transparency or
// anchored object setting is used only while its bit is set.
constexpr int kStyleHasTransparency = 2;
constexpr int kStyleHasAnchoredObjectSetting = 55;

// Null when there is no document or no object style group, so callers must test the result before
// looking a style up.
const VKBinaryDict *objectStyles(const VKDocumentDataRec *document) {
  auto *group = document ? static_cast<const VKStylesGroup *>(document->objectStyleGroup) : nullptr;
  return group ? group->record.styles.get() : nullptr;
}

}  // namespace

int32_t IDMLWriter::writeGroup(VKPageItem *group) {
  if (group == nullptr) return 0;
  VKPageItemRec &record = group->record;
  const VKArray *members = record.groupMembers.get();
  // A group without members leaves no element at all, and this counts as success.
  if (members == nullptr || members->count() == 0) return 0;

  const VKBinaryDict *styles = objectStyles(documentData);
  // Stays null for id 0 or without a style table; each later use of the style tests for that.
  auto *style = record.AppliedObjectStyle != 0 && styles != nullptr
                    ? static_cast<VKStyle *>(styleEntryForID(styles, record.AppliedObjectStyle))
                    : nullptr;
  const bool styleTransparency =
      style != nullptr && style->record.objectStyle.enableFlags.test(kStyleHasTransparency);

  // Kept in a local because depth is changed for the children below; the end tag has to line up
  // with the start tag. depth is not put back on return, so a caller sets it again before its next
  // child.
  const int32_t level = depth;
  indent(level);
  beginElement("Group");
  writeGroupAttributes(group);
  const int32_t childLevel = level + 1;
  if (record.anchoredObjectSetting) {
    // The style's setting is handed over beside the group's own one, and is null when the style
    // has none or does not switch it on.
    const VKAnchoredObjectSetting *styleSetting = nullptr;
    if (style && style->record.objectStyle.enableFlags.test(kStyleHasAnchoredObjectSetting)) {
      styleSetting = static_cast<const VKAnchoredObjectSetting *>(
          style->record.objectStyle.anchoredObjectSetting.get());
    }
    depth = childLevel;
    writeAnchoredObjectSetting(&record.anchoredObjectSetting->record,
                               styleSetting ? &styleSetting->record : nullptr);
  }
  // A copy, so reading the group's own attributes into it leaves the style and the document
  // defaults untouched. It starts from the style's values if the style switches transparency on,
  // else from the document's default, and the group's attributes then override these.
  VKTransparencySettings effective =
      styleTransparency ? style->record.objectStyle.transparency
                        : (documentData ? documentData->defaultTransparency : VKTransparencySettings());
  VKReadTransparencyAttributes(record.attributes.get(), &effective, 0);
  // What the effective values are handed over with: the style's transparency, else the document's
  // page item transparency, or null without a document. Without a style this is a different record
  // from the one the effective values started from.
  const VKTransparencySettings *base = styleTransparency ? &style->record.objectStyle.transparency
                                       : documentData     ? &documentData->pageItemTransparency
                                                          : nullptr;
  depth = childLevel;
  writeTransparencySettings(&effective, base, record.Self);
  depth = childLevel;
  writeTextWrapPreference(&record, &record.textWrap, &record.contour);
  if (targetVersion >= kIDMLVersionLowest) {
    depth = childLevel;
    // The tag map comes from the style, so a group without a style has none, whatever the target
    // version.
    if (targetVersion >= kExportTagMapVersion && style != nullptr) {
      writeObjectStyleExportTagMap(style);
    }
    depth = childLevel;
    writeObjectExportOption(record.objectExportOptions.get());
    depth = childLevel;
    writeAnimationSetting(nullptr);
  }
  for (int64_t index = 0; index < members->count(); ++index) {
    // Set again for each member, as writing the one before may have moved it.
    depth = childLevel;
    writePageItem(static_cast<VKPageItem *>(members->objectAtIndex(index)));
  }
  indent(level);
  endElement("Group");
  return 0;
}

// Writes the attributes in a fixed order and closes the start tag, so nothing can be added to it
// afterwards. The caller must have begun the element and must end it.
int32_t IDMLWriter::writeGroupAttributes(VKPageItem *group) {
  VKPageItemRec &record = group->record;
  // A version code is major x 256 + 16 x minor, so 13.1 is 3328 + 16 = 3344. The version changes
  // only where Visible and Name stand: before the layout constraints from 13.1 on, after the
  // object style below that.
  const bool moveUp = targetVersion >= kMovedAttributesVersion;
  writeObjectRefAttribute("Self", record.Self);
  writeAttribute("ParentInterfaceChangeCount", "");
  writeAttribute("TargetInterfaceChangeCount", "");
  writeAttribute("LastUpdatedInterfaceChangeCount", "");
  std::string codes;
  if (const VKData *props = record.OverriddenPageItemProps.get()) {
    // The data is an array of 32-bit codes, written with spaces between them. The division drops
    // an incomplete code at the end: 10 bytes give 2 codes. Without data the attribute is still
    // written, but empty.
    const int64_t count = props->length() / static_cast<int64_t>(sizeof(int32_t));
    for (int64_t index = 0; index < count; ++index) {
      if (index > 0) codes += ' ';
      codes += std::to_string(reinterpret_cast<const int32_t *>(props->bytes())[index]);
    }
  }
  writeAttribute("OverriddenPageItemProps", codes);
  writeBoolAttribute("AllowOverrides", (record.itemFlags & kVKPageItemAllowOverrides) != 0);
  const std::string name = VKEscapeIDMLString(record.Name.get(), kVKEscapeSet11);
  auto writeVisibleAndName = [&] {
    writeBoolAttribute("Visible", (record.itemFlags & kVKPageItemVisible) != 0);
    // An unnamed group gets the bare "$ID/" prefix in place of an empty name.
    writeAttribute("Name", name.empty() ? "$ID/" : name);
  };
  if (moveUp) writeVisibleAndName();
  writeAttribute("HorizontalLayoutConstraints",
                 layoutConstraintsText(record.HorizontalLayoutConstraints));
  writeAttribute("VerticalLayoutConstraints", layoutConstraintsText(record.VerticalLayoutConstraints));
  // The gradient values of a group are constant zeros here and are not read from its record.
  writePointAttribute("GradientFillStart", 0, 0);
  writeNumberAttribute("GradientFillLength", 0);
  writeNumberAttribute("GradientFillAngle", 0);
  writePointAttribute("GradientStrokeStart", 0, 0);
  writeNumberAttribute("GradientStrokeLength", 0);
  writeNumberAttribute("GradientStrokeAngle", 0);
  // Left out for id 0, so that no reference to a layer without an id is written.
  if (record.ItemLayer != 0) writeObjectRefAttribute("ItemLayer", record.ItemLayer);
  writeBoolAttribute("Locked", (record.itemFlags & kVKPageItemLocked) != 0);
  writeAttribute("LocalDisplaySetting", "Default");
  for (const char *hilite : {"GradientFillHiliteLength", "GradientFillHiliteAngle",
                             "GradientStrokeHiliteLength", "GradientStrokeHiliteAngle"}) {
    writeNumberAttribute(hilite, 0);
  }
  const VKBinaryDict *styles = objectStyles(documentData);
  if (record.AppliedObjectStyle != 0 && styles != nullptr) {
    writeAttribute("AppliedObjectStyle",
                   "ObjectStyle/" +
                       styleReferenceName(styles, record.AppliedObjectStyle, kVKEscapeSet17));
  } else {
    // Reached without a style id and also without a style table, so the attribute is present
    // either way.
    writeAttribute("AppliedObjectStyle", "ObjectStyle/$ID/[None]");
  }
  if (!moveUp) writeVisibleAndName();
  // Six zeros become the identity.
  writeTransformAttribute("ItemTransform", &record.ItemTransform);
  // Leaves the element open, because the settings and members follow inside it.
  closeTag(false);
  return 0;
}

// Null writes nothing, and this is what writeGroup passes. The nesting is worked out from depth,
// which is read once and not changed.
int32_t IDMLWriter::writeAnimationSetting(const VKAnimationSetting *animation) {
  if (animation == nullptr) return 0;
  const VKAnimationSettingRec &record = animation->record;
  const int32_t level = depth;
  indent(level);
  beginElement("AnimationSetting");
  writePointAttribute("TransformOffsets", record.TransformOffsets[0], record.TransformOffsets[1]);
  writeNumberAttribute("Duration", record.Duration);
  writeEnumAttribute("DesignOption", kTableDesignOption, record.DesignOption);
  writeEnumAttribute("EaseType", kTableEaseType, record.EaseType);
  writeIntAttribute("Plays", record.Plays);
  writeBoolAttribute("PlaysLoop", record.PlaysLoop);
  writeBoolAttribute("InitiallyHidden", record.InitiallyHidden);
  writeBoolAttribute("HiddenAfter", record.HiddenAfter);
  writeBoolAttribute("HasCustomSettings", record.HasCustomSettings);
  closeTag(false);
  indent(level + 1);
  beginProperties();
  // Only the Preset line depends on the id; the properties element around it is written even when
  // it stays empty.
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
