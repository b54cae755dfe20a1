// XML/BackingStory.xml and XML/Mapping.xml.
//
// The backing story holds one XmlStory per XML story of the document. When
// the document keeps an XML structure (xmlStructure), each is written with
// the elements, comments and processing instructions under its root (see
// IDMLStoryWriterXMLStructure.cpp); a story whose root has no children, or a
// document without XML stories or structure, gets the root element alone.
// No reader of this code base fills the structure yet: they read through
// the XMLElement wrappers of stories and keep, of a source package's own
// backing story, only the elements that sit in its text, without the
// XMLContent references that tie them to stories and frames. Packages
// written from what they read therefore carry the root element alone.

#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/IDMLPackageEntries.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKStory.h"

namespace {

// Given to builtInObjectID when no XML story has a nonzero key, so that the backing story still
// has an id to be written under.
constexpr int kBackingStorySlot = 38;

// Bits of the document's xmlMapOptions byte. The byte belongs to the document and not to a single
// map, so the export maps all carry the same three answers: a value of 5 writes true, false, true.
enum XMLMapOption : uint8_t {
  kIncludeMasterPageStories = 0x1,
  kIncludePasteboardStories = 0x2,
  kIncludeEmptyStories = 0x4,
};

}  // namespace

int32_t IDMLStoryWriter::writeBackingStoryAndMapping() {
  // The first failure is the result: a Mapping.xml written well does not
  // hide a BackingStory.xml that failed.
  int32_t status = packageEntries.writePackageEntry("XML", "BackingStory.xml", true,
                                                    [this] { return writeBackingStory(); });
  if (status != 0) return status;
  // writeMapping makes the same test, but by then the package entry would have been asked for.
  // Testing here keeps a document without map lists from getting a Mapping.xml. A list that is
  // there but empty still gets the part, with the root element alone.
  if (documentData == nullptr ||
      (documentData->exportMaps == nullptr && documentData->importMaps == nullptr)) {
    return 0;
  }
  return packageEntries.writePackageEntry("XML", "Mapping.xml", true,
                                          [this] { return writeMapping(); });
}

int32_t IDMLStoryWriter::writeBackingStory() {
  writeXMLDeclaration();
  beginPackageElement("BackingStory");
  // Items written for an earlier part must not count as duplicates in this one, so the set starts
  // empty.
  xmlItemsWritten.clear();
  const VKBinaryDict *xmlStories = documentData ? documentData->xmlStories : nullptr;
  if (xmlStories == nullptr || xmlStories->count() == 0 || documentData->xmlStructure == nullptr) {
    writeDefaultXmlStory();
  } else {
    for (int64_t index = 0; index < xmlStories->count(); ++index) {
      if (writeXmlStory(dynamic_cast<VKStory *>(xmlStories->objectAtIndex(index))) != 0) break;
    }
  }
  // Emptied again, so that an item placed here can still be written in a part made later.
  xmlItemsWritten.clear();
  endPackageElement("BackingStory");
  return 0;
}

// Takes the first nonzero key in the dictionary's own order, not the smallest: keys 0, 310, 205
// give 310. Without XML stories, or with zero keys alone, the built-in id is the answer.
int32_t IDMLStoryWriter::backingStoryID() {
  const VKBinaryDict *xmlStories = documentData ? documentData->xmlStories : nullptr;
  for (int64_t index = 0; xmlStories != nullptr && index < xmlStories->count(); ++index) {
    if (xmlStories->keyAtIndex(index) != 0) return xmlStories->keyAtIndex(index);
  }
  return builtInObjectID(kBackingStorySlot);
}

// Leaves both elements open. The indents are fixed numbers and not taken from depth, so the caller
// writes its content at indent 4 and then calls closeXmlStoryRanges.
void IDMLStoryWriter::openXmlStoryRanges() {
  indent(2);
  beginElement("ParagraphStyleRange");
  writeAttribute("AppliedParagraphStyle", "ParagraphStyle/$ID/NormalParagraphStyle");
  closeTag(false);
  indent(3);
  beginElement("CharacterStyleRange");
  writeAttribute("AppliedCharacterStyle", "CharacterStyle/$ID/[No character style]");
  closeTag(false);
}

// Ends the elements from the inside out. XmlStory is among them although openXmlStoryRanges does
// not begin it: the caller must have done so first.
void IDMLStoryWriter::closeXmlStoryRanges() {
  indent(3);
  endElement("CharacterStyleRange");
  indent(2);
  endElement("ParagraphStyleRange");
  indent(1);
  endElement("XmlStory");
}

int32_t IDMLStoryWriter::writeDefaultXmlStory() {
  // True up to and including version 10. It adds a Content element with a marker before the root
  // element and a second marker in the Content after it; above 10 there is one Content with one
  // marker.
  const bool earlyVersion = targetVersion <= vkInDesignVersion::kVersion10;
  indent(1);
  beginElement("XmlStory");
  writeAttribute("Self", makeObjectRef(backingStoryID(), "u"));
  // AppliedTOCStyle is written once whatever the version, and only its place differs. Version 12
  // gives AppliedTOCStyle, UserText; version 13 gives UserText, IsEndnoteStory, AppliedTOCStyle;
  // version 10 gives AppliedTOCStyle without the other two.
  if (targetVersion < vkInDesignVersion::kVersion13) writeAttribute("AppliedTOCStyle", "n");
  if (targetVersion >= vkInDesignVersion::kVersion11) writeAttribute("UserText", "true");
  if (targetVersion >= vkInDesignVersion::kVersion13) {
    writeAttribute("IsEndnoteStory", "false");
    writeAttribute("AppliedTOCStyle", "n");
  }
  writeAttribute("TrackChanges", "false");
  writeAttribute("StoryTitle", "$ID/");
  writeAttribute("AppliedNamedGrid", "n");
  closeTag(false);
  openXmlStoryRanges();

  // The marker is used as a C string below, so its bytes and the ending zero must fit in these
  // eight.
  char marker[8];
  packageEntries.xmpBeginMarker(marker);
  const std::string content = std::string("<Content>") + marker + "</Content>\n";
  if (earlyVersion) {
    indent(4);
    writeString(content);
  }
  indent(4);
  beginElement("XMLElement");
  // The root is "di3" from version 9 up to and including 10, and "di2" below 9 and above 10.
  writeAttribute("Self",
                 targetVersion >= vkInDesignVersion::kVersion9 && earlyVersion ? "di3" : "di2");
  writeAttribute("MarkupTag", "XMLTag/Root");
  closeTag(true);
  indent(4);
  writeString("<Content>");
  writeString(marker);
  if (earlyVersion) writeString(marker);
  writeString("</Content>\n");

  closeXmlStoryRanges();
  return 0;
}

// Asks the groups in the order paragraph, character, table, cell, and the first that gives a name
// wins. An id present in both the paragraph and the cell group therefore comes out as
// "ParagraphStyle/".
std::string IDMLStoryWriter::mappedStyleReference(int32_t styleID) {
  if (documentData == nullptr) return {};
  const struct {
    const VKObject *group;
    const char *kind;
  } groups[] = {
      {documentData->paragraphStyleGroup, "ParagraphStyle/"},
      {documentData->characterStyleGroup, "CharacterStyle/"},
      {documentData->tableStyleGroup, "TableStyle/"},
      {documentData->cellStyleGroup, "CellStyle/"},
  };
  for (const auto &entry : groups) {
    // The table holds the four groups as VKObject so that one loop serves them. The cast back is
    // not checked, so each field must really hold a VKStylesGroup or null.
    const auto *group = static_cast<const VKStylesGroup *>(entry.group);
    if (group == nullptr) continue;
    std::string name =
        valueWriter.styleReferenceName(group->record.styles.get(), styleID, kVKEscapeSet17);
    if (!name.empty()) return entry.kind + name;
  }
  return {};
}

int32_t IDMLStoryWriter::writeMapping() {
  if (documentData == nullptr ||
      (documentData->exportMaps == nullptr && documentData->importMaps == nullptr)) {
    return 0;
  }
  writeXMLDeclaration();
  beginPackageElement("Mapping");
  // A tag that is unknown, has no name or has an empty one is written as the root tag, so that
  // MarkupTag always has a value.
  auto markupTag = [&](int32_t tagID) {
    const VKXMLTag *tag = valueWriter.findXMLTag(tagID);
    if (tag == nullptr || !tag->record.Name || tag->record.Name->length() == 0) {
      return std::string("XMLTag/Root");
    }
    return "XMLTag/" + VKEscapeIDMLString(tag->record.Name.get(), kVKEscapeSet17);
  };
  const uint8_t options = documentData->xmlMapOptions;
  const VKArray *exportMaps = documentData->exportMaps;
  for (int64_t index = 0; exportMaps != nullptr && index < exportMaps->count(); ++index) {
    const auto *map = static_cast<const VKXMLMap *>(exportMaps->objectAtIndex(index));
    if (map == nullptr) continue;
    const std::string style = mappedStyleReference(map->record.mappedID);
    // A map whose style is in none of the four groups is left out, since it would have no
    // MappedStyle to point to.
    if (style.empty()) continue;
    indent(1);
    beginElement("XMLExportMap");
    // An export map leads from a style to a tag and takes its id from the style. The import maps
    // below lead the other way and take theirs from the tag.
    writeAttribute("Self", "di" + VKIDMLFormatHex(map->record.mappedID));
    writeAttribute("MarkupTag", markupTag(map->record.tagID));
    writeAttribute("MappedStyle", style);
    writeBoolAttribute("IncludeMasterPageStories", (options & kIncludeMasterPageStories) != 0);
    writeBoolAttribute("IncludePasteboardStories", (options & kIncludePasteboardStories) != 0);
    writeBoolAttribute("IncludeEmptyStories", (options & kIncludeEmptyStories) != 0);
    closeTag(true);
  }
  const VKArray *importMaps = documentData->importMaps;
  for (int64_t index = 0; importMaps != nullptr && index < importMaps->count(); ++index) {
    const auto *map = static_cast<const VKXMLMap *>(importMaps->objectAtIndex(index));
    if (map == nullptr) continue;
    const std::string style = mappedStyleReference(map->record.mappedID);
    if (style.empty()) continue;
    indent(1);
    beginElement("XMLImportMap");
    writeAttribute("Self", "di" + VKIDMLFormatHex(map->record.tagID));
    writeAttribute("MarkupTag", markupTag(map->record.tagID));
    writeAttribute("MappedStyle", style);
    closeTag(true);
  }
  endPackageElement("Mapping");
  return 0;
}
