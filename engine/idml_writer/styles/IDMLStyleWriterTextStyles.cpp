/*
 * Writes one character or paragraph style as an IDML element: a start tag with attributes, then
 * for other than the root character style a properties block and the export tag maps. Both writers
 * put the style's own dictionary through the schema twice, first for values written as attributes
 * and then for those written as properties. They share the writer's depth field, which they read
 * on entry and change for nested writers without assigning the old value back themselves.
 * Attributes must all be out before closeTag, so the order of calls is the order of the output.
 */
#include <string>

#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/idml_writer/styles/IDMLWriterStyleRows.h"
#include "engine/idml_writer/styles/IDMLWriterStyleSupport.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"

namespace {

// The colour id writeColorProperty writes as the enumeration "Nothing".
constexpr int32_t kNoPreviewColor = -1;

// A style's preview colour as writeColorProperty takes it: 0 is none.
int32_t previewColorID(const VKStyle *style) {
  return style->record.previewColor != 0 ? style->record.previewColor : kNoPreviewColor;
}

// True when the dictionary holds a list under the schema name.
bool holdsList(const VKBinaryDict *attributes, const char *name) {
  // The name is looked up in the paragraph style schema, so this test fits paragraph style
  // dictionaries only.
  const VKIDMLSchemaEntry *entry =
      VKIDMLSchemaEntryByName(VKIDMLSchemaElement(vkIDMLKind::kParagraphStyle), name);
  // A missing dictionary, an unknown name and an entry without a positive key all count as no
  // list.
  if (attributes == nullptr || entry == nullptr || entry->key <= 0) return false;
  double number = 0;
  const VKAttributeValue *value = VKGetAttribute(attributes, entry->key, &number);
  // Only the stored type is tested, so a list object without items still counts as held.
  return value != nullptr && value->type == kVKAttributeTypeObject;
}

}  // namespace

// The attributes every text style writes after its names, by target version.
static void writeTextStyleFlags(IDMLStyleWriter *writer, const VKStyle *style, bool noStyle) {
  const int32_t target = writer->targetVersion;
  const uint16_t flags = style->record.exportFlags;
  // The gates add up: a later target gets the attributes of the earlier ones too. The root style
  // ignores its flags here and gets SplitDocument false and EmitCss true.
  if (target >= vkInDesignVersion::kVersion10) {
    writer->writeBoolAttribute("SplitDocument", !noStyle && (flags & kVKStyleSplitDocument));
    writer->writeBoolAttribute("EmitCss", noStyle || (flags & kVKStyleEmitCss));
  }
  if (target >= vkInDesignVersion::kVersion11) {
    // A null and an empty id are treated alike: the attribute is still written, holding just the
    // built-in prefix.
    VKString *uniqueID = style->record.StyleUniqueId.get();
    if (uniqueID && uniqueID->length() > 0) {
      writer->writeAttribute("StyleUniqueId", VKEscapeIDMLString(uniqueID, kVKEscapeSet11));
    } else {
      writer->writeAttribute("StyleUniqueId", kVKBuiltInNamePrefix);
    }
  }
  // Unlike the two flags above, this one is read from the record for the root style as well.
  if (target >= vkInDesignVersion::kVersion13)
    writer->writeBoolAttribute("IncludeClass", flags & kVKStyleIncludeClass);
  if (target >= vkInDesignVersion::kVersion15)
    writer->writeAttribute("ExtendedKeyboardShortcut", "0 0 0");
}

int32_t IDMLStyleWriter::writeCharacterStyle(const VKStyle *style) {
  const VKObject *group = documentData ? documentData->characterStyleGroup : nullptr;
  if (group == nullptr || style == nullptr) return 0;
  const VKBinaryDict *styles = VKFamilyStyles(group);
  const int32_t id = style->record.Self;
  const bool noStyle = style->record.isRoot != 0;
  // Kept in a local because depth is changed below, while the end tag must be indented like the
  // start tag.
  const int32_t level = depth;
  indent(level);
  beginElement("CharacterStyle");
  // Self and Name come from the same lookup with different escape sets. Id 0 skips the lookup and
  // takes the fixed built-in name.
  writeAttribute("Self", id == 0 ? std::string("CharacterStyle/$ID/[No character style]")
                                 : "CharacterStyle/" +
                                       valueWriter.styleReferenceName(styles, id, kVKEscapeSet17));
  writeBoolAttribute("Imported", style->record.Imported);
  writeTextStyleFlags(this, style, noStyle);
  if (!noStyle) writeAttribute("KeyboardShortcut", idmlStyleRows::keyboardShortcut(style));
  writeNameAttribute("Name", id == 0 ? "$ID/[No character style]"
                                     : valueWriter.styleReferenceName(styles, id, 0).c_str());
  const VKIDMLSchemaEntry *schema = VKIDMLSchemaElement(vkIDMLKind::kCharacterStyle);
  valueWriter.writeSchemaAttributes(style->record.attributes.get(), schema, false);
  if (noStyle) {
    // The root style ends here as an empty element, without properties or export tag maps.
    closeTag(true);
    return 0;
  }
  closeTag(false);
  indent(level + 1);
  beginProperties();
  indent(level + 2);
  // Only a BasedOn that resolves within the group is written as an object reference; otherwise the
  // property is a string naming the built-in root style.
  if (VKResolvedStyle(group, style->record.BasedOn)) {
    writeObjectProperty(
        "BasedOn", ("CharacterStyle/" +
                    valueWriter.styleReferenceName(styles, style->record.BasedOn, kVKEscapeSet17))
                       .c_str());
  } else {
    writeStringProperty("BasedOn", "[No character style]", true);
  }
  indent(level + 2);
  writeColorProperty("PreviewColor", previewColorID(style));
  // Second pass over the same dictionary: true picks the properties, where the pass in the start
  // tag picked the attributes.
  valueWriter.writeSchemaAttributes(style->record.attributes.get(), schema, true);
  indent(level + 1);
  endProperties();
  // The tag maps are children of the style, beside its properties, and so sit one level in.
  depth = level + 1;
  writeStyleExportTagMaps(style);
  indent(level);
  endElement("CharacterStyle");
  return 0;
}

// NextStyle without its kind prefix. The name the source gave comes first;
// it is taken only when it is the reference of a style this part writes,
// since a name can escape differently from the reference (a colon is
// "\%3a" in the one and "%3a" in the other) and a NextStyle that names no
// style would dangle. Then the next style's id; no id names the style itself.
std::string IDMLStyleWriter::nextStyleReference(const VKStyle *style, const std::string &self) {
  // The group is used without a null check, so the caller must have checked documentData and its
  // paragraph group, as writeParagraphStyle does.
  const VKBinaryDict *styles = VKFamilyStyles(documentData->paragraphStyleGroup);
  const int32_t nextID = style->record.NextStyle;
  const VKStyle *next = VKStyleByID(styles, nextID);
  std::string byID;
  if (nextID == 0) {
    byID = self;
  } else if (next && next->record.Self != 0 && !next->record.isRoot && !next->record.isNormal) {
    byID = valueWriter.styleReferenceName(styles, nextID, kVKEscapeSet17);
  } else {
    // The normal style has a fixed reference. The root style, a style whose Self is 0 and an id
    // that finds nothing all become the root's name.
    byID = next && next->record.isNormal ? "$ID/NormalParagraphStyle" : "$ID/[No paragraph style]";
  }
  VKString *name = style->record.nextStyleName.get();
  if (name == nullptr || name->length() == 0) return byID;
  std::string byName = VKEscapeIDMLName(name, kVKEscapeSet1);
  // When both ways agree, the lookup by name is not needed.
  if (byName == byID) return byID;
  // The lookup can return an object of another class, for which the cast gives null and the id
  // decides.
  const auto *named = dynamic_cast<const VKStyle *>(
      valueWriter.findStyleByReferenceName(styles, byName.c_str(), kVKEscapeSet17));
  // Groups live in the same dictionary as styles, so an entry with the group type code or with a
  // child list is refused as a next style.
  const bool isStyle = named != nullptr &&
                       named->record.objectTypeCode != kVKStyleGroupObjectType &&
                       !named->record.childList.ids;
  return isStyle ? byName : byID;
}

int32_t IDMLStyleWriter::writeParagraphStyle(const VKStyle *style) {
  const VKObject *group = documentData ? documentData->paragraphStyleGroup : nullptr;
  if (group == nullptr || style == nullptr) return 0;
  const VKBinaryDict *styles = VKFamilyStyles(group);
  const int32_t id = style->record.Self;
  const bool noStyle = style->record.isRoot != 0;
  const int32_t level = depth;
  // Computed once, since nextStyleReference also needs it for a style that names no successor.
  const std::string self = id == 0 ? std::string("$ID/[No paragraph style]")
                                   : valueWriter.styleReferenceName(styles, id, kVKEscapeSet17);
  indent(level);
  beginElement("ParagraphStyle");
  writeAttribute("Self", "ParagraphStyle/" + self);
  writeNameAttribute("Name", id == 0 ? "$ID/[No paragraph style]"
                                     : valueWriter.styleReferenceName(styles, id, 0).c_str());
  writeBoolAttribute("Imported", style->record.Imported);
  if (!noStyle) writeAttribute("NextStyle", "ParagraphStyle/" + nextStyleReference(style, self));
  writeTextStyleFlags(this, style, noStyle);
  const VKBinaryDict *own = style->record.attributes.get();
  // The root style is based on nothing, so it inherits no lists below.
  const VKStyle *basedOn = noStyle ? nullptr : VKResolvedStyle(group, style->record.BasedOn);
  const VKBinaryDict *inherited = basedOn ? basedOn->record.attributes.get() : nullptr;
  // Each flag is true only when neither the style nor the style it is directly based on holds the
  // list. With AllGREPStyles in the parent alone, EmptyGrepStyles is still false.
  for (const auto &[attribute, list] : {std::pair{"EmptyNestedStyles", "AllNestedStyles"},
                                        std::pair{"EmptyLineStyles", "AllLineStyles"},
                                        std::pair{"EmptyGrepStyles", "AllGREPStyles"}}) {
    writeBoolAttribute(attribute, !holdsList(own, list) && !holdsList(inherited, list));
  }
  if (!noStyle) writeAttribute("KeyboardShortcut", idmlStyleRows::keyboardShortcut(style));
  const VKIDMLSchemaEntry *schema = VKIDMLSchemaElement(vkIDMLKind::kParagraphStyle);
  valueWriter.writeSchemaAttributes(own, schema, false);
  closeTag(false);
  indent(level + 1);
  beginProperties();
  // The root paragraph style skips these two properties but, unlike the root character style,
  // still gets a properties block.
  if (!noStyle) {
    indent(level + 2);
    if (basedOn) {
      writeObjectProperty(
          "BasedOn", ("ParagraphStyle/" +
                      valueWriter.styleReferenceName(styles, style->record.BasedOn, kVKEscapeSet17))
                         .c_str());
    } else {
      writeStringProperty("BasedOn", "[No paragraph style]", true);
    }
    indent(level + 2);
    writeColorProperty("PreviewColor", previewColorID(style));
  }
  // List properties write nested elements of their own, which are indented from depth inside the
  // properties block.
  depth = level + 2;
  valueWriter.writeSchemaAttributes(own, schema, true);
  indent(level + 1);
  endProperties();
  depth = level + 1;
  writeStyleExportTagMaps(style);
  indent(level);
  endElement("ParagraphStyle");
  return 0;
}
