// The document's XML structure: the XmlStory elements of the backing story
// with the elements, comments and processing instructions beneath a story's
// root, and the look-ups the story writers use to place elements in stories.

#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/IDMLPackageEntries.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/text/VKStory.h"

namespace {

constexpr int32_t kRootIndex = 1;
// Elements nested deeper are left out, so that a hostile structure cannot
// exhaust the stack.
constexpr int32_t kMostXMLNesting = 256;

const VKXMLElementDetail *elementDetail(const VKXMLItem *item) {
  return item ? dynamic_cast<const VKXMLElementDetail *>(item->record.detail.get()) : nullptr;
}

// The references of an element's child list, in order.
const VKXMLItemReference *childReferences(const VKXMLElementDetail *detail, int64_t *count) {
  const VKData *children = detail ? detail->record.children.get() : nullptr;
  *count = 0;
  if (children == nullptr || children->bytes() == nullptr) return nullptr;
  *count = children->length() / static_cast<int64_t>(sizeof(VKXMLItemReference));
  return reinterpret_cast<const VKXMLItemReference *>(children->bytes());
}

// Self texts are written escaped (markup characters as entities): a Self
// holding a quote or "<" would otherwise break the part's XML. The ids the
// structure gives ("di2i3") come out unchanged.
std::string selfText(const VKXMLItem *item) {
  return VKEscapeIDMLString(item->record.Self.get(), kVKEscapeSet11);
}

}  // namespace

const VKXMLItem *IDMLStoryWriter::findXMLItem(const VKXMLItemReference &reference) const {
  const VKBinaryDict *structure = documentData ? documentData->xmlStructure : nullptr;
  if (structure == nullptr || reference.storyID == 0 || reference.itemIndex == 0) return nullptr;
  const auto *story =
      dynamic_cast<const VKXMLStoryStructure *>(structure->objectForKey(reference.storyID));
  const VKArray *items = story ? story->record.items.get() : nullptr;
  for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
    const auto *item = dynamic_cast<const VKXMLItem *>(items->objectAtIndex(index));
    if (item != nullptr && item->record.index == reference.itemIndex) return item;
  }
  return nullptr;
}

int32_t IDMLStoryWriter::findXMLContentInSpread(const VKSpread *spread, int32_t contentID) const {
  // The model keeps a spread's page items by layer, not by page; an id
  // names one item, so the order of the search does not change the answer.
  const VKArray *layers = spread ? spread->record.itemLayers.get() : nullptr;
  for (int64_t layerIndex = 0; layers != nullptr && layerIndex < layers->count(); ++layerIndex) {
    const auto *layer = dynamic_cast<const VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    const VKArray *items = layer ? layer->record.items.get() : nullptr;
    for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
      const auto *item = dynamic_cast<const VKPageItem *>(items->objectAtIndex(index));
      if (item == nullptr) continue;
      const VKPageItemRec &record = item->record;
      if (record.Self == contentID) return contentID;
      if (record.graphicContent && record.graphicContent->record.xmlContentID == contentID) {
        return (record.itemFlags & kVKPageItemXMLContentIsFrame) ? record.Self : contentID;
      }
    }
  }
  return 0;
}

int32_t IDMLStoryWriter::resolveXMLContent(int32_t contentID) const {
  if (documentData == nullptr || contentID == 0) return 0;
  if (documentData->stories != nullptr &&
      dynamic_cast<const VKStory *>(documentData->stories->objectForKey(contentID)) != nullptr) {
    return contentID;
  }
  for (const VKBinaryDict *spreads : {documentData->masterSpreads, documentData->spreads}) {
    for (int64_t index = 0; spreads != nullptr && index < spreads->count(); ++index) {
      const int32_t found = findXMLContentInSpread(
          dynamic_cast<const VKSpread *>(spreads->objectAtIndex(index)), contentID);
      if (found != 0) return found;
    }
  }
  return 0;
}

int32_t IDMLStoryWriter::writeXMLElementStart(const VKXMLItem *item) {
  indent(depth);
  beginElement("XMLElement");
  if (VKHasText(item->record.Self)) writeAttribute("Self", selfText(item));
  const VKXMLElementDetail *detail = elementDetail(item);
  const VKXMLTag *tag =
      detail && detail->record.tagID != 0 ? valueWriter.findXMLTag(detail->record.tagID) : nullptr;
  if (tag != nullptr && VKHasText(tag->record.Name)) {
    writeAttribute("MarkupTag",
                   "XMLTag/" + VKEscapeIDMLString(tag->record.Name.get(), kVKEscapeSet17));
  } else {
    writeAttribute("MarkupTag", "XMLTag/Root");
  }
  if (detail != nullptr && detail->record.contentID != 0) {
    if (const int32_t content = resolveXMLContent(detail->record.contentID); content != 0) {
      writeObjectRefAttribute("XMLContent", content);
    }
  }
  return 0;
}

int32_t IDMLStoryWriter::writeXMLStructure(const VKXMLItem *item, bool topLevel) {
  if (item == nullptr || !VKHasText(item->record.Self) || xmlItemsWritten.contains(item)) return 0;
  const VKXMLItemRec &record = item->record;
  if (record.kind == kVKXMLItemComment || record.kind == kVKXMLItemInstruction ||
      record.kind == kVKXMLItemElement) {
    xmlItemsWritten.insert(item);
  }
  if (record.kind == kVKXMLItemComment || record.kind == kVKXMLItemInstruction) {
    const bool comment = record.kind == kVKXMLItemComment;
    indent(depth + 1);
    beginElement(comment ? "XMLComment" : "XMLInstruction");
    writeAttribute("Self", selfText(item));
    if (comment) {
      if (const auto *detail = dynamic_cast<const VKXMLCommentDetail *>(record.detail.get()))
        writeEscapedAttribute("Value", detail->record.text.get(), kVKEscapeSet11);
    } else if (const auto *detail =
                   dynamic_cast<const VKXMLInstructionDetail *>(record.detail.get())) {
      writeEscapedAttribute("Target", detail->record.target.get(), kVKEscapeSet11);
      writeEscapedAttribute("Data", detail->record.data.get(), kVKEscapeSet11);
    }
    closeTag(true);
    --depth;
    return 0;
  }
  if (record.kind != kVKXMLItemElement) return 0;

  const XMLPlacement placement = xmlPlacement;
  if (!topLevel) ++depth;
  const int32_t level = depth;
  writeXMLElementStart(item);
  const VKXMLElementDetail *detail = elementDetail(item);
  const int32_t contentID = detail ? detail->record.contentID : 0;
  bool closed = false;
  auto closeStart = [&] {
    if (!closed) closeTag(false);
    closed = true;
  };

  // An element placed in a story's text gets its children at their own
  // positions there.
  int64_t childCount = 0;
  const VKXMLItemReference *children = childReferences(detail, &childCount);
  if (placement != XMLPlacement::text && (topLevel || contentID == 0) &&
      xmlNesting < kMostXMLNesting) {
    for (int64_t index = 0; index < childCount; ++index) {
      const VKXMLItem *child = findXMLItem(children[index]);
      if (child == nullptr || child->record.kind == kVKXMLItemStoryRoot ||
          child->record.index <= kRootIndex || !child->record.detail ||
          !VKHasText(child->record.Self) || xmlItemsWritten.contains(child)) {
        continue;
      }
      // Only a child that writes something closes the start tag.
      const int32_t kind = child->record.kind;
      if (kind != kVKXMLItemElement && kind != kVKXMLItemComment && kind != kVKXMLItemInstruction)
        continue;
      // The children of the element that tags a story which stand in its
      // text are written there.
      if (placement == XMLPlacement::story && child->record.textStart >= 0 &&
          child->record.textEnd >= 0) {
        continue;
      }
      closeStart();
      xmlPlacement = XMLPlacement::backingStory;
      ++xmlNesting;
      writeXMLStructure(child, false);
      --xmlNesting;
      xmlPlacement = placement;
    }
  }

  const VKArray *attributes = detail ? detail->record.attributes.get() : nullptr;
  for (int64_t index = 0; attributes != nullptr && index < attributes->count(); ++index) {
    const auto *attribute = dynamic_cast<const VKXMLAttribute *>(attributes->objectAtIndex(index));
    if (attribute == nullptr || !VKHasText(attribute->record.name)) continue;
    VKString *name = attribute->record.name.get();
    closeStart();
    indent(level + 1);
    beginElement("XMLAttribute");
    writeAttribute(
        "Self", selfText(item) + "XMLAttribute" + "n" + VKEscapeIDMLString(name, kVKEscapeSet33));
    writeAttribute("Name", VKEscapeIDMLString(name, kVKEscapeSet9));
    writeEscapedAttribute("Value", attribute->record.value.get(), kVKEscapeSet11);
    closeTag(true);
  }

  xmlStartTagClosed = closed;
  if (placement == XMLPlacement::text) {
    // The story writer ends the start tag or the element.
    depth = level;
    return 0;
  }
  if (placement == XMLPlacement::story) {
    // The story writer writes the story's text inside and the end tag.
    if (!closed) closeTag(false);
    xmlStartTagClosed = true;
    depth = level;
    return 0;
  }
  int32_t after = level - 1;
  if (!closed) {
    if (topLevel && contentID != 0 && (record.textStart == -1 || record.textEnd == -1)) {
      // The element is left open for content that no writer of the backing
      // story places; it is closed at once so that the part stays whole.
      closeTag(false);
      indent(level);
      endElement("XMLElement");
      after = level;
    } else {
      closeTag(true);
    }
  } else {
    // The end tag. An element with a content id would be left open for the
    // writer that places its content; in the backing story none does, so it
    // is closed here too.
    indent(level);
    endElement("XMLElement");
  }
  depth = after;
  return 0;
}

int32_t IDMLStoryWriter::writeXmlStory(VKStory *story) {
  // A story without an id could be named by nothing, the story list
  // included.
  if (story == nullptr || story->record.Self == 0) return 0;
  const VKStoryRec &record = story->record;
  indent(1);
  beginElement("XmlStory");
  writeObjectRefAttribute("Self", record.Self);
  const std::string tocStyle = styleWriter.writeTOCStyleReference(record.appliedTOCStyle);
  if (targetVersion < vkInDesignVersion::kVersion13) writeAttribute("AppliedTOCStyle", tocStyle);
  if (const int32_t resource = spreadWriter.linkResourceIdForItem(record.Self); resource != 0) {
    writeIntAttribute("LinkResourceId", resource);
  }
  if (targetVersion >= vkInDesignVersion::kVersion11) {
    writeBoolAttribute("UserText", !(record.storyFlags & kVKStoryNotUserText));
  }
  if (targetVersion >= vkInDesignVersion::kVersion13) {
    writeBoolAttribute("IsEndnoteStory", record.storyFlags & kVKStoryIsEndnoteStory);
    writeAttribute("AppliedTOCStyle", tocStyle);
  }
  const uint32_t preferenceFlags = record.storyPreference.flags;
  writeBoolAttribute("TrackChanges", (preferenceFlags & kVKStoryTrackChangesGiven) &&
                                         (preferenceFlags & kVKStoryTrackChanges));
  writeAttribute("StoryTitle", "$ID/");
  writeAttribute("AppliedNamedGrid", "n");
  closeTag(false);

  const VKXMLItem *root = findXMLItem({record.Self, kRootIndex});
  const VKXMLElementDetail *rootDetail = elementDetail(root);
  int64_t childCount = 0;
  const VKXMLItemReference *children = childReferences(rootDetail, &childCount);
  const bool structured =
      rootDetail != nullptr && rootDetail->record.kind == kVKXMLItemStoryRoot && childCount > 0;

  openXmlStoryRanges();
  if (structured) {
    depth = 4;
    xmlPlacement = XMLPlacement::backingStory;
    // The root's children are written as they are listed: the story-root
    // and index checks apply to nested children only.
    for (int64_t index = 0; index < childCount; ++index) {
      if (const VKXMLItem *child = findXMLItem(children[index])) writeXMLStructure(child, true);
    }
  } else {
    indent(4);
    writeString("<XMLElement Self=\"di3\" MarkupTag=\"XMLTag/Root\" />\n");
  }
  char marker[8];
  packageEntries.xmpBeginMarker(marker);
  indent(4);
  writeString("<Content>");
  writeString(marker);
  writeString("</Content>\n");
  closeXmlStoryRanges();
  return 0;
}
