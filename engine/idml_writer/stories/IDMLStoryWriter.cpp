#include <cstddef>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/graphics/IDMLGraphicWriter.h"
#include "engine/idml_writer/output/IDMLPackageEntries.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/styles/VKStyleMapping.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"

namespace {

bool flagBit(uint32_t flags, int number) { return (flags >> number) & 1u; }

constexpr uint8_t kLinkedStoryOptionPresent = 1;

// The name of an enumeration code; codes outside the table take its first.
template <size_t N>
const char *codeName(const char *const (&names)[N], int32_t code) {
  return code >= 0 && static_cast<size_t>(code) < N ? names[code] : names[0];
}

constexpr const char *kExcelAlignments[] = {"Spreadsheet", "LeftAlign", "RightAlign",
                                            "CenterAlign"};
constexpr const char *kExcelTableFormats[] = {"ExcelFormattedTable", "ExcelUnformattedTable",
                                              "ExcelUnformattedTabbedText", "ExcelFormatOnlyOnce"};
constexpr const char *kWordPageBreaks[] = {"PageBreak", "ColumnBreak", "None"};
constexpr const char *kWordTableConversions[] = {"UnformattedTable", "UnformattedTabbedText"};
constexpr const char *kWordClashResolutions[] = {"ResolveClashUseExisting", "ResolveClashUseNew",
                                                 "ResolveClashAutoRename"};

const char *boolText(int32_t value) { return value != 0 ? "true" : "false"; }

// A story's link record holds a link when a reader gave it a kind or the
// file it names.
bool holdsLink(const VKLinkFileInfo *link) {
  if (link == nullptr) return false;
  const VKString *uri = link->record.LinkResourceURI.get();
  return link->record.linkKind != 0 || (uri != nullptr && uri->length() > 0);
}

std::string escapedText(VKObject *object) {
  auto *text = dynamic_cast<VKString *>(object);
  return text != nullptr ? VKEscapeIDMLString(text, kVKEscapeSet11) : std::string();
}

}  // namespace

int32_t IDMLStoryWriter::writeStories() {
  const VKBinaryDict *stories = documentData ? documentData->stories : nullptr;
  if (stories == nullptr || stories->count() == 0) return 0;
  if (!context.outputFolder) return kIDMLStatusNoOutput;
  // The document does not change while its stories are written: ranges
  // sharing attributes or a style share their written bytes.
  struct KeptRangeBytes {
    IDMLStoryWriter *writer;
    explicit KeptRangeBytes(IDMLStoryWriter *writer) : writer(writer) {
      writer->keepRangeBytes(true);
    }
    ~KeptRangeBytes() { writer->keepRangeBytes(false); }
  } keptRangeBytes(this);
  int32_t status = 0;
  for (int64_t index = 0; index < stories->count() && status == 0; ++index) {
    if (document && document->isCancelled()) return kIDMLStatusCancelled;
    VKStory *story = dynamic_cast<VKStory *>(stories->objectAtIndex(index));
    if (story == nullptr || story->record.Self == 0 ||
        (story->record.storyFlags & kVKStoryNotWritten)) {
      continue;
    }
    if (auto held = context.heldStoryParts.find(story); held != context.heldStoryParts.end()) {
      // Made with its spread while the document was read.
      status = packageEntries.addHeldPart(&held->second);
      context.heldStoryParts.erase(held);
      if (status != 0) return status;
      continue;
    }
    VKFinishStory(documentData, story);
    storyInWriting = story;
    // A part that cannot be made fails the package: its story would be
    // missing while the designmap lists it.
    status = packageEntries.writePackageEntry(
        "Stories", spreadWriter.partFileName("Story", story->record.Self).c_str(), true,
        [this] { return writeStoryInWriting(); });
    storyInWriting = nullptr;
    // A list made for this part alone is not kept for the rest of the package.
    VKReleaseOnDemandSegments(story);
  }
  return status;
}

int32_t IDMLStoryWriter::writeStoryInWriting() { return writeStory(storyInWriting); }

int32_t IDMLStoryWriter::writeStory(VKStory *story) {
  // The anchor index belongs to one story's writing.
  context.anchorIndexStory = nullptr;
  context.anchorIndex.reset();
  if (story == nullptr) return 0;
  VKStoryRec &record = story->record;
  writeXMLDeclaration();
  beginPackageElement("Story");
  indent(1);
  beginElement("Story");
  writeObjectRefAttribute("Self", record.Self);
  writeAttribute("AppliedTOCStyle", styleWriter.writeTOCStyleReference(record.appliedTOCStyle));
  if (targetVersion >= vkInDesignVersion::kVersion11) {
    writeBoolAttribute("UserText", !(record.storyFlags & kVKStoryNotUserText));
  }
  if (targetVersion >= vkInDesignVersion::kVersion13) {
    writeBoolAttribute("IsEndnoteStory", record.storyFlags & kVKStoryIsEndnoteStory);
  }
  if (const int32_t resource = spreadWriter.linkResourceIdForItem(record.Self); resource != 0) {
    writeIntAttribute("LinkResourceId", resource);
  }
  const uint32_t preferenceFlags = record.storyPreference.flags;
  writeBoolAttribute("TrackChanges", (preferenceFlags & kVKStoryTrackChangesGiven) &&
                                         (preferenceFlags & kVKStoryTrackChanges));
  // The title is escaped like any other text so that a title holding
  // markup characters cannot break the part's XML.
  VKString *title = record.StoryTitle.get();
  writeAttribute("StoryTitle", title && title->length() > 0
                                   ? VKEscapeIDMLString(title, kVKEscapeSet11)
                                   : std::string("$ID/"));
  writeAttribute("AppliedNamedGrid", "n");
  closeTag(false);
  // Both import lists share the story's one Properties element: an element
  // has a single Properties child, and a second one is not read back.
  if (record.excelImportPreferences || record.wordRTFImportPreferences) {
    indent(2);
    beginProperties();
    depth = 2;
    writeExcelImportPreferences(story);
    depth = 2;
    writeWordRTFImportPreferences(story);
    indent(2);
    endProperties();
  }
  depth = 2;
  // A story whose options were never read (no optical margin size, which is
  // never below 0.1) takes the document's.
  const bool preferenceRead = record.storyPreference.OpticalMarginSize > 0;
  frameWriter.writeStoryPreference(preferenceRead ? &record.storyPreference : nullptr);
  if ((record.linkedStoryOptions & kLinkedStoryOptionPresent) && record.link) {
    depth = 2;
    writeLinkedStoryOption(&record.linkedStoryOptions);
  }
  if (record.metadata) {
    depth = 2;
    packageEntries.writeMetadataPacketPreference(record.metadata.get());
  }
  indent(2);
  writeString(
      "<InCopyExportOption IncludeGraphicProxies=\"true\" IncludeAllResources=\"false\" />\n");
  // A linked story names the file it was placed from.
  if (auto *link = dynamic_cast<VKLinkFileInfo *>(record.link.get()); holdsLink(link)) {
    indent(2);
    spreadWriter.graphicWriter.writeLink(link, nullptr, nullptr, nullptr);
  }
  depth = 2;
  // The element of the document's XML structure that tags the story wraps
  // its text; it needs its element detail and its tag.
  const VKXMLItem *xmlItem = nullptr;
  if (documentData != nullptr && documentData->xmlStructure != nullptr &&
      record.xmlReference.structureKey != 0 && record.xmlReference.mark != 0) {
    xmlItem = findXMLItem({record.xmlReference.structureKey, record.xmlReference.itemIndex});
    const auto *detail =
        xmlItem ? dynamic_cast<const VKXMLElementDetail *>(xmlItem->record.detail.get()) : nullptr;
    if (detail == nullptr || detail->record.tagID == 0 ||
        xmlItem->record.kind != kVKXMLItemElement || !xmlItem->record.Self ||
        xmlItem->record.Self->length() == 0) {
      xmlItem = nullptr;
    }
  }
  xmlItemsWritten.clear();
  if (xmlItem != nullptr) {
    xmlPlacement = XMLPlacement::story;
    writeXMLStructure(xmlItem, true);
    xmlPlacement = XMLPlacement::backingStory;
    depth = 3;
  }
  writeStoryContents(story, VKStorySegments(documentData, story));
  if (xmlItem != nullptr) {
    indent(2);
    endElement("XMLElement");
  }
  xmlItemsWritten.clear();
  indent(1);
  endElement("Story");
  endPackageElement("Story");
  writeChar('\n');
  return 0;
}

int32_t IDMLStoryWriter::writeListItem(const char *type, const std::string &value) {
  indent(depth);
  writeString("<ListItem type=\"");
  writeString(type);
  writeString("\">");
  writeString(value);
  writeString("</ListItem>\n");
  return 0;
}

int32_t IDMLStoryWriter::writeExcelImportPreferences(VKStory *story) {
  auto *preferences =
      dynamic_cast<VKExcelImportPrefs *>(story->record.excelImportPreferences.get());
  if (preferences == nullptr) return 0;
  const VKExcelImportPrefsRec &fields = preferences->record;
  // In file order: flag A, flag B, number, alignment, table formatting, a
  // value without an attribute, three texts, flag C.
  const int32_t level = depth;
  indent(level + 1);
  writeString("<ExcelImportPreferences type=\"list\">\n");
  depth = level + 2;
  writeListItem("enumeration", codeName(kExcelAlignments, fields.values[3]));
  writeListItem("long", std::to_string(fields.values[2]));
  writeListItem("boolean", boolText(fields.values[1]));
  writeListItem("enumeration", codeName(kExcelTableFormats, fields.values[4]));
  writeListItem("boolean", boolText(fields.values[0]));
  writeListItem("boolean", boolText(fields.values[6]));
  writeListItem("string", "$ID/" + escapedText(fields.members[2].get()));
  writeListItem("string", "$ID/" + escapedText(fields.members[0].get()));
  writeListItem("string", escapedText(fields.members[1].get()));
  writeListItem("long", "0");
  indent(level + 1);
  endElement("ExcelImportPreferences");
  depth = level;
  return 0;
}

int32_t IDMLStoryWriter::writeWordRTFImportPreferences(VKStory *story) {
  auto *preferences =
      dynamic_cast<VKMSWordRTFImportPrefs *>(story->record.wordRTFImportPreferences.get());
  if (preferences == nullptr) return 0;
  // In file order: flags 1 and 2, number, page break, flag 3, table
  // conversion, flags 4 and 5, two clash resolutions, flags 6 to 10.
  const int32_t *values = preferences->record.values;
  const int32_t level = depth;
  indent(level + 1);
  writeString("<WordRTFImportPreferences type=\"list\">\n");
  depth = level + 2;
  writeListItem("boolean", boolText(values[0]));
  writeListItem("boolean", boolText(values[1]));
  writeListItem("enumeration", codeName(kWordPageBreaks, values[3]));
  writeListItem("boolean", boolText(values[4]));
  writeListItem("enumeration", codeName(kWordTableConversions, values[5]));
  writeListItem("boolean", boolText(values[6]));
  writeListItem("boolean", "false");
  writeListItem("boolean", boolText(values[7]));
  writeListItem("enumeration", codeName(kWordClashResolutions, values[8]));
  writeListItem("enumeration", codeName(kWordClashResolutions, values[9]));
  for (int index = 10; index < 14; ++index) writeListItem("boolean", boolText(values[index]));
  writeListItem("boolean", "true");
  writeListItem("boolean", "true");
  writeListItem("long", std::to_string(values[2]));
  writeListItem("boolean", "false");
  writeListItem("boolean", boolText(values[14]));
  indent(level + 1);
  endElement("WordRTFImportPreferences");
  const auto *maps = dynamic_cast<const VKArray *>(preferences->record.styleMaps.get());
  if (maps != nullptr && maps->count() > 0) {
    indent(level + 1);
    writeString("<StyleMappingPreferences type=\"list\">\n");
    indent(level + 2);
    writeString("<ListItem type=\"list\">\n");
    depth = level + 3;
    for (int64_t index = 0; index < maps->count(); ++index) {
      auto *map = dynamic_cast<VKMSWordRTFStyleMap *>(maps->objectAtIndex(index));
      if (map == nullptr) continue;
      writeListItem("string", escapedText(map->record.importedStyle.get()));
      writeListItem("string", escapedText(map->record.documentStyle.get()));
    }
    indent(level + 2);
    endElement("ListItem");
    indent(level + 2);
    writeString("<ListItem type=\"list\">\n");
    indent(level + 2);
    endElement("ListItem");
    indent(level + 1);
    endElement("StyleMappingPreferences");
  }
  depth = level;
  return 0;
}

int32_t IDMLStoryWriter::writeLinkedStoryOption(const uint8_t *flags) {
  if (flags == nullptr) return 0;
  indent(depth);
  beginElement("LinkedStoryOption");
  writeBoolAttribute("UpdateWhileSaving", flagBit(*flags, 1));
  writeBoolAttribute("WarnOnUpdateOfEditedStory", flagBit(*flags, 2));
  writeBoolAttribute("RemoveForcedLineBreaks", flagBit(*flags, 3));
  writeBoolAttribute("ApplyStyleMappings", flagBit(*flags, 4));
  closeTag(true);
  return 0;
}
