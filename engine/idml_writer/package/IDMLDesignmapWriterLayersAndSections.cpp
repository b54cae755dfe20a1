/*
 * Writes four parts of designmap.xml from the document data: the StoryList attribute, then the
 * Layer, Section and DocumentUser elements. The story list is only an attribute, so it must be
 * written while a start tag is still open; the other three write whole elements. Layers, sections
 * and users each have a fallback for a document that lacks the matching list, and the fallback
 * section depends on the spread writer knowing page 1. The target version selects the default
 * layer's id and the place of some section attributes.
 */
#include <set>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKAssignments.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/text/VKStory.h"

namespace {

constexpr int32_t kUnknownUserColor = 53;  // Gold
constexpr const char *kUnknownUserName = "Unknown User Name";
constexpr int kFirstSectionSlot = 39;
// The default layer's id before and from version 9.0.
constexpr int32_t kDefaultLayerID = 195;
constexpr int32_t kDefaultLayerIDFrom9 = 196;

// The word is built in a local buffer, so it is returned as a string that owns its copy.
std::string localizedLayerWord() {
  char word[kVKCStringBufferSize];
  VKLocalizedCString(&kVKLocalizedLayer, word);
  return word;
}

}  // namespace

// The attribute is put together by hand, with its leading space and both quotes. Without document
// data it is still written, with an empty value.
int32_t IDMLDesignmapWriter::writeStoryList() {
  writeString(" StoryList=\"");
  bool first = true;
  // Both loops below share the flag "first", so the separator is right wherever the first
  // reference comes from: three references get two spaces, and none comes before the first.
  auto writeReference = [&](int32_t objectID) {
    if (!first) writeChar(' ');
    first = false;
    writeObjectRef(objectID);
  };
  const VKBinaryDict *stories = documentData ? documentData->stories : nullptr;
  for (int64_t index = 0; stories != nullptr && index < stories->count(); ++index) {
    const auto *story = static_cast<const VKStory *>(stories->objectAtIndex(index));
    // A story without an id cannot be referenced, and one flagged as not written would leave a
    // reference to nothing.
    if (story == nullptr || story->record.Self == 0 ||
        (story->record.storyFlags & kVKStoryNotWritten) != 0) {
      continue;
    }
    writeReference(story->record.Self);
  }
  // The story list names the XmlStories the backing story writes: each XML
  // story when the document keeps an XML structure, else the one default
  // story.
  const VKBinaryDict *xmlStories = documentData ? documentData->xmlStories : nullptr;
  // This choice has to match what the backing story writes, or the list would name stories that do
  // not exist.
  if (xmlStories != nullptr && xmlStories->count() > 0 && documentData->xmlStructure != nullptr) {
    for (int64_t index = 0; index < xmlStories->count(); ++index) {
      const auto *story = dynamic_cast<const VKStory *>(xmlStories->objectAtIndex(index));
      if (story != nullptr && story->record.Self != 0) writeReference(story->record.Self);
    }
  } else if (documentData != nullptr) {
    writeReference(storyWriter.backingStoryID());
  }
  writeChar('"');
  return 0;
}

int32_t IDMLDesignmapWriter::writeLayers() {
  const VKBinaryDict *layers = documentData ? documentData->layers : nullptr;
  const std::string layerWord = localizedLayerWord();
  // Shared by stored layers and the default one, so both get the same attributes in the same
  // order. The name must arrive escaped. UI is always true and does not depend on the flags.
  auto writeLayer = [&](int32_t objectID, const std::string &name, uint32_t flags, int32_t color) {
    indent(1);
    beginElement("Layer");
    writeAttribute("Self", makeObjectRef(objectID, "u"));
    writeAttribute("Name", name);
    writeBoolAttribute("Visible", (flags & kVKDocLayerVisible) != 0);
    writeBoolAttribute("Locked", (flags & kVKDocLayerLocked) != 0);
    writeBoolAttribute("IgnoreWrap", (flags & kVKDocLayerIgnoreWrap) != 0);
    writeBoolAttribute("ShowGuides", (flags & kVKDocLayerShowGuides) != 0);
    writeBoolAttribute("LockGuides", (flags & kVKDocLayerLockGuides) != 0);
    writeBoolAttribute("UI", 1);
    writeBoolAttribute("Expendable", (flags & kVKDocLayerExpendable) != 0);
    writeBoolAttribute("Printable", (flags & kVKDocLayerPrintable) != 0);
    closeTag(false);
    indent(2);
    beginProperties();
    indent(3);
    writeColorProperty("LayerColor", color);
    indent(2);
    endProperties();
    indent(1);
    endElement("Layer");
  };
  // Only a missing dictionary leads to the default layer, which is visible, unlocked and numbered
  // 1; an empty dictionary writes no layer.
  if (layers == nullptr) {
    const uint32_t flags =
        kVKDocLayerVisible | kVKDocLayerShowGuides | kVKDocLayerExpendable | kVKDocLayerPrintable;
    writeLayer(
        targetVersion >= vkInDesignVersion::kVersion9 ? kDefaultLayerIDFrom9 : kDefaultLayerID,
        layerWord + " 1", flags, 0);
    return 0;
  }
  // Page items may sit on a layer without a name: such a layer is written
  // too, under a name no other layer has.
  std::set<std::string> names;
  // All names are collected before any is made up, so a new name cannot clash with a layer further
  // down. Both passes must escape alike, since the set holds escaped names.
  for (int64_t index = 0; index < layers->count(); ++index) {
    const auto *layer = static_cast<const VKDocLayer *>(layers->objectAtIndex(index));
    if (layer != nullptr)
      names.insert(VKEscapeIDMLString(layer->record.Name.get(), kVKEscapeSet11));
  }
  int32_t nextNumber = 1;
  for (int64_t index = 0; index < layers->count(); ++index) {
    const auto *layer = static_cast<const VKDocLayer *>(layers->objectAtIndex(index));
    if (layer == nullptr) continue;
    std::string name = VKEscapeIDMLString(layer->record.Name.get(), kVKEscapeSet11);
    if (name.empty()) {
      // With the word "Layer" and the layers unnamed, "Layer 2", unnamed, the first becomes "Layer
      // 1"; the third finds "Layer 2" taken and becomes "Layer 3". Stored names are not changed,
      // even if two are equal.
      do {
        name = layerWord + " " + std::to_string(nextNumber++);
      } while (names.count(name) != 0);
      names.insert(name);
    }
    writeLayer(layer->record.Self, name, layer->record.flags, layer->record.LayerColor);
  }
  return 0;
}

int32_t IDMLDesignmapWriter::writeSections() {
  const VKBinaryDict *sections = documentData ? documentData->sections : nullptr;
  if (sections == nullptr) {
    const int32_t firstPageID = spreadWriter.pageIDForNumber(1);
    // The fallback section has to start on a real page, so without a page 1 no section is written.
    if (firstPageID == 0) return 0;
    indent(1);
    writeString("<Section Self=\"" + makeObjectRef(builtInObjectID(kFirstSectionSlot), "u") +
                "\" Length=\"1\" AlternateLayoutLength=\"1\" AlternateLayout=\"Letter V\" "
                "Pagination=\"AutoPaginate\" PaginationMaster=\"n\" Name=\"\" "
                "ContinueNumbering=\"true\" IncludeSectionPrefix=\"false\" Marker=\"\" "
                "PageStart=\"" +
                makeObjectRef(firstPageID, "u") + "\" SectionPrefix=\"\">\n");
    writeString(
        "\t\t<Properties>\n"
        "\t\t\t<PageNumberStyle type=\"enumeration\">Arabic</PageNumberStyle>\n"
        "\t\t</Properties>\n"
        "\t</Section>\n");
    return 0;
  }
  for (int64_t index = 0; index < sections->count(); ++index) {
    const auto *section = static_cast<const VKSection *>(sections->objectAtIndex(index));
    if (section == nullptr) continue;
    const VKSectionRec &record = section->record;
    // Kept as a lambda because the two attributes have different places by target version: after
    // Length up to version 13, after SectionPrefix from 13.1.
    auto writeAlternateLayout = [&] {
      writeIntAttribute("AlternateLayoutLength", record.AlternateLayoutLength);
      std::string layout = VKEscapeIDMLString(record.AlternateLayout.get(), kVKEscapeSet11);
      const bool hasPrefixOrMarker = (record.SectionPrefix && record.SectionPrefix->length() > 0) ||
                                     (record.Marker && record.Marker->length() > 0);
      // An empty layout becomes "$ID/" if the string object exists or the section has a prefix or
      // marker. With no layout and the marker "A" the result is "$ID/"; with all three absent it
      // stays empty.
      if (layout.empty() && (record.AlternateLayout || hasPrefixOrMarker)) layout = "$ID/";
      writeAttribute("AlternateLayout", layout);
    };
    indent(1);
    beginElement("Section");
    writeAttribute("Self", makeObjectRef(record.Self, "u"));
    writeIntAttribute("Length", record.Length);
    if (targetVersion <= vkInDesignVersion::kVersion13) {
      writeAlternateLayout();
      if (targetVersion == kIDMLVersionLowest) {
        writeEnumAttribute("Pagination", vkIDMLEnumTable::kPaginationOption, record.Pagination);
        writeAttribute("PaginationMaster", "n");
      }
    }
    const std::string prefix = VKEscapeIDMLName(record.SectionPrefix.get(), kVKEscapeSet11);
    writeAttribute("Name", prefix);
    const bool continues = (record.flags & kVKSectionContinueNumbering) != 0;
    writeBoolAttribute("ContinueNumbering", continues);
    writeBoolAttribute("IncludeSectionPrefix",
                       (record.flags & kVKSectionIncludeSectionPrefix) != 0);
    // A section that continues the numbering has no start number. Otherwise the number is left out
    // only when there is neither a start page nor a number above 0.
    if (!continues && (record.PageStart != 0 || record.PageNumberStart > 0)) {
      writeIntAttribute("PageNumberStart", record.PageNumberStart);
    }
    writeEscapedAttribute("Marker", record.Marker.get(), kVKEscapeSet11);
    writeAttribute(
        "PageStart",
        makeObjectRef(record.PageStart != 0 ? record.PageStart : spreadWriter.pageIDForNumber(1),
                      "u"));
    writeAttribute("SectionPrefix", prefix);
    if (targetVersion >= vkInDesignVersion::kVersion13_1) writeAlternateLayout();
    closeTag(false);
    indent(2);
    beginProperties();
    indent(3);
    writeEnumProperty("PageNumberStyle", vkIDMLEnumTable::kPageNumberStyle,
                      VKNormalizePageNumberStyle(record.PageNumberStyle));
    indent(2);
    endProperties();
    indent(1);
    endElement("Section");
  }
  return 0;
}

int32_t IDMLDesignmapWriter::writeDocumentUsers() {
  const VKArray *users = documentData ? documentData->documentUsers : nullptr;
  // Without a user list the loop still runs once, with a null user, and writes the unknown user.
  int64_t count = users ? users->count() : 1;
  bool unknownUserWritten = false;
  for (int64_t index = 0; index < count; ++index) {
    const auto *user =
        users ? static_cast<const VKDocUser *>(users->objectAtIndex(index)) : nullptr;
    std::string name = user ? VKEscapeIDMLString(user->record.UserName.get(), kVKEscapeSet1) : "";
    int32_t color = user ? user->record.UserColor : 0;
    // Reached when a stored user bears the unknown name and has a color: the first is written,
    // later ones are skipped.
    if (unknownUserWritten && name == kUnknownUserName) continue;
    if (name.empty() || color == 0) {
      name = kUnknownUserName;
      color = kUnknownUserColor;
      // Ends the loop after this user at whatever index it stands, since index + 1 is then at
      // least 1.
      count = 1;
    }
    const bool unknown = name == kUnknownUserName;
    if (unknown) unknownUserWritten = true;
    indent(1);
    beginElement("DocumentUser");
    // The number is the position in the list, not a count of written users, so a skipped user
    // leaves a gap.
    writeAttribute("Self", "dDocumentUser" + VKIDMLFormatHex(static_cast<int32_t>(index)));
    writeAttribute("UserName", (unknown ? "$ID/" : "") + name);
    closeTag(false);
    indent(2);
    beginProperties();
    indent(3);
    writeEnumProperty("UserColor", vkIDMLEnumTable::kInCopyUIColors, color);
    indent(2);
    endProperties();
    indent(1);
    endElement("DocumentUser");
  }
  return 0;
}
