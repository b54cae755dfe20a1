/*
 * Writes the styles part of the package: one root group for each style family, with the
 * table-of-contents styles and trap presets in between and after. A family is a flat dictionary.
 * The root writer picks the entries that belong to the root by their owner, styles first and then
 * groups, and writeStyleGroup descends from there through each group's list of member IDs. The
 * member depth carries the indentation to the style writers, so the loops save it and set it again
 * before each child. The export tag methods write elements at the depth they find.
 */
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/idml_writer/styles/IDMLWriterStyleSupport.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/styles/VKStyleMapping.h"

namespace {

// Indexed by the style kind, so the order of the names has to match the values of the kind
// constants.
constexpr const char *kNestedGroupNames[] = {"CharacterStyleGroup", "ParagraphStyleGroup",
                                             "TableStyleGroup", "CellStyleGroup",
                                             "ObjectStyleGroup"};

// A kind outside the table falls back to the first name instead of reading past the array.
const char *nestedGroupName(int32_t kind) {
  if (kind < 0 || kind > kVKStyleObject) return kNestedGroupNames[0];
  return kNestedGroupNames[kind];
}

// The export tags of a style: VKExportTags whose members are the export
// type, tag, class and attributes.
enum ExportTagMember { kExportType, kExportTagText, kExportClass, kExportAttributes };

// The enumerator is used directly as the index into the members. The tag must not be null, and the
// string returned still belongs to it and may be null.
VKString *exportTagMember(const VKExportTag *tag, ExportTagMember member) {
  return tag->record.members[member].get();
}

// Parallel to ExportTagMember: kExportClass is 2, and entry 2 here is "ExportClass". Both have to
// be changed together.
const char *const kExportTagAttributes[] = {"ExportType", "ExportTag", "ExportClass",
                                            "ExportAttributes"};

}  // namespace

int32_t IDMLStyleWriter::writeStylesXML() {
  writeXMLDeclaration();
  beginPackageElement("Styles");
  const VKDocumentDataRec *data = documentData;
  // Without document data each family is passed as null and writeRootStyleGroup leaves its element
  // out.
  writeRootStyleGroup(data ? VKStyleFamily(data->characterStyleGroup) : nullptr,
                      "RootCharacterStyleGroup");
  writeRootStyleGroup(data ? VKStyleFamily(data->paragraphStyleGroup) : nullptr,
                      "RootParagraphStyleGroup");
  writeTOCStyles();
  writeRootStyleGroup(data ? VKStyleFamily(data->cellStyleGroup) : nullptr, "RootCellStyleGroup");
  writeRootStyleGroup(data ? VKStyleFamily(data->tableStyleGroup) : nullptr, "RootTableStyleGroup");
  writeRootStyleGroup(data ? VKStyleFamily(data->objectStyleGroup) : nullptr,
                      "RootObjectStyleGroup");
  writeTrapPresets();
  endPackageElement("Styles");
  return 0;
}

int32_t IDMLStyleWriter::writeRootStyleGroup(const VKStylesGroup *group, const char *elementName) {
  if (group == nullptr) return 0;
  indent(1);
  beginElement(elementName);
  const int32_t rootID = group->record.rootGroupID;
  if (rootID != 0) {
    writeObjectRefAttribute("Self", rootID);
  } else {
    // The counter is a member that outlives the call, so several root groups without an ID get
    // different names. It is raised before use: from 0, the first name is "kRootStyleGroup_1".
    ++rootStyleGroupCounter;
    writeAttribute("Self", "kRootStyleGroup_" + std::to_string(rootStyleGroupCounter));
  }
  closeTag(false);
  depth = 2;
  writeRootStyleGroupMembers(group, rootID);
  indent(1);
  endElement(elementName);
  return 0;
}

int32_t IDMLStyleWriter::writeRootStyleGroupMembers(const VKStylesGroup *group, int32_t rootID) {
  const VKBinaryDict *styles = group->record.styles.get();
  if (styles == nullptr) return 0;
  const int32_t level = depth;
  for (int64_t index = 0; index < styles->count(); ++index) {
    const VKStyle *style = dynamic_cast<const VKStyle *>(styles->objectAtIndex(index));
    // Groups share the dictionary with the styles and wait for the second loop; a style without a
    // name is not written.
    if (style == nullptr || !style->record.Name || VKIsStyleGroupObject(style)) continue;
    const int32_t container = style->record.parentLink.ownerID;
    // An owner of 0 counts as the root. With a root ID of 90, styles owned by 0 or 90 are written
    // here, and one owned by 120 is left to the group that lists it.
    if (container != 0 && container != rootID) continue;
    depth = level;
    switch (group->record.kind) {
      case kVKStyleCharacter:
        writeCharacterStyle(style);
        break;
      case kVKStyleParagraph:
        writeParagraphStyle(style);
        break;
      case kVKStyleTable:
        writeTableStyle(style);
        break;
      case kVKStyleCell:
        writeCellStyle(style);
        break;
      case kVKStyleObject:
        writeObjectStyle(style);
        break;
      default:
        break;
    }
  }
  for (int64_t index = 0; index < styles->count(); ++index) {
    const VKStyle *entry = dynamic_cast<const VKStyle *>(styles->objectAtIndex(index));
    // The root can have an entry in its own dictionary; skipping it keeps it from being nested
    // inside itself.
    if (entry == nullptr || !VKIsStyleGroupObject(entry) || entry->record.Self == rootID) continue;
    // Groups need an exact match, unlike the styles above: an owner of 0 passes only when the root
    // has no ID.
    if (entry->record.parentLink.ownerID != rootID) continue;
    depth = level;
    writeStyleGroup(group, entry, nestedGroupName(group->record.kind));
  }
  depth = level;
  return 0;
}

int32_t IDMLStyleWriter::writeStyleGroup(const VKStylesGroup *group, const VKStyle *groupRecord,
                                         const char *elementName) {
  const VKBinaryDict *styles = group->record.styles.get();
  if (styles == nullptr || groupRecord == nullptr) return 0;
  // Groups nest no deeper than the dictionary has entries: a cycle in the
  // member lists ends here.
  if (depth > styles->count() + 2) return 0;
  const int32_t level = depth;
  indent(level);
  beginElement(elementName);
  const int32_t groupID = groupRecord->record.Self;
  writeAttribute("Self", std::string(elementName) + "/" +
                             valueWriter.styleReferenceName(styles, groupID, kVKEscapeSet17));
  writeNameAttribute("Name", valueWriter.styleReferenceName(styles, groupID, 0).c_str());
  const VKData *members = groupRecord->record.childList.ids.get();
  const int64_t memberCount = members ? members->count() : 0;
  // A null list gives a count of 0, so the element size is only asked of a list that exists. The
  // size has to match because the bytes are read as int32_t below. In either case the group is
  // written as an empty element.
  if (memberCount == 0 || members->elementSize() != sizeof(int32_t)) {
    closeTag(true);
    return 0;
  }
  closeTag(false);
  const int32_t *ids = reinterpret_cast<const int32_t *>(members->bytes());
  // Two passes put the styles before the nested groups whatever the order of the list: style A,
  // group G, style B comes out as A, B, G.
  for (bool groups : {false, true}) {
    for (int64_t index = 0; index < memberCount; ++index) {
      const VKStyle *member = VKStyleByID(styles, ids[index]);
      // IDs that resolve to no entry are passed over, and so is a group that lists itself, which
      // would otherwise recurse.
      if (member == nullptr || member == groupRecord) continue;
      // A group counts only without a name in its record and a style only with one; a member that
      // fits neither test is written in neither pass.
      const bool isGroup = VKIsStyleGroupObject(member) && !member->record.Name;
      const bool isStyle = !VKIsStyleGroupObject(member) && member->record.Name;
      depth = level + 1;
      if (groups && isGroup) {
        writeStyleGroup(group, member, elementName);
      } else if (!groups && isStyle) {
        switch (group->record.kind) {
          case kVKStyleCharacter:
            writeCharacterStyle(member);
            break;
          case kVKStyleParagraph:
            writeParagraphStyle(member);
            break;
          case kVKStyleTable:
            writeTableStyle(member);
            break;
          case kVKStyleCell:
            writeCellStyle(member);
            break;
          case kVKStyleObject:
            writeObjectStyle(member);
            break;
          default:
            break;
        }
      }
    }
  }
  // Uses the saved level, since depth was moved while the members were written.
  indent(level);
  endElement(elementName);
  return 0;
}

int32_t IDMLStyleWriter::writeStyleExportTagMaps(const VKStyle *style) {
  const VKArray *tags = style ? style->record.list.get() : nullptr;
  if (tags == nullptr) return 0;
  const int32_t level = depth;
  for (int64_t index = 0; index < tags->count(); ++index) {
    const VKExportTag *tag = dynamic_cast<const VKExportTag *>(tags->objectAtIndex(index));
    if (tag == nullptr) continue;
    indent(level);
    beginElement("StyleExportTagMap");
    VKString *type = exportTagMember(tag, kExportType);
    // The export type is escaped here too: as read it may hold quotes or
    // markup characters, which would break the attribute.
    std::string self = makeObjectRef(style->record.listValue, "u") + "StyleExportTagMapn";
    // Self ends with the export type, or with "EPUB" when the tag has none. The substitute applies
    // to Self alone; the ExportType attribute below is still given the null member.
    self += type ? VKEscapeIDMLString(type, kVKEscapeSet11) : std::string("EPUB");
    writeAttribute("Self", self);
    // Taken from the style and not from the tag, so all maps of one style carry the same value.
    writeBoolAttribute("SplitDocument", (style->record.exportFlags & kVKStyleSplitDocument) != 0);
    for (int member = kExportType; member <= kExportAttributes; ++member) {
      writeEscapedAttribute(kExportTagAttributes[member],
                            exportTagMember(tag, static_cast<ExportTagMember>(member)),
                            kVKEscapeSet11);
    }
    closeTag(true);
  }
  return 0;
}

int32_t IDMLStyleWriter::writeObjectStyleExportTagMap(const VKStyle *holder) {
  if (targetVersion < vkInDesignVersion::kVersion9 || holder == nullptr || holder->record.Self == 0)
    return 0;
  const VKArray *tags = holder->record.list.get();
  if (tags == nullptr || tags->count() == 0) return 0;
  // Only the first entry of the list is used. If it is not an export tag nothing is written, even
  // when later entries are.
  const VKExportTag *tag = dynamic_cast<const VKExportTag *>(tags->objectAtIndex(0));
  if (tag == nullptr) return 0;
  indent(depth);
  beginElement("ObjectStyleExportTagMap");
  // The ending is fixed, whatever export type the tag holds; with one map for each holder, the
  // holder's ID is enough to tell them apart.
  writeAttribute("Self", makeObjectRef(holder->record.Self, "u") + "ObjectStyleExportTagMapnEPUB");
  for (int member = kExportType; member <= kExportAttributes; ++member) {
    writeEscapedAttribute(kExportTagAttributes[member],
                          exportTagMember(tag, static_cast<ExportTagMember>(member)),
                          kVKEscapeSet1);
  }
  writeBoolAttribute("EmitCss", (holder->record.exportFlags & kVKStyleEmitCss) != 0);
  closeTag(true);
  return 0;
}
