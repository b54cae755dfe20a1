// The objects inside a story's text, written where the content writer meets
// their anchor character or marker: tables, footnotes, endnotes and endnote
// ranges, notes, hyperlink text destinations and sources, inline XML
// elements, page references and text variable instances.
//
// They are written from the model as the readers keep them:
// - a note and a footnote hold a story of their own, written through
//   writeStoryContents, instead of a range of the anchoring story's text
//   (a note without its story is written empty, a footnote not at all);
// - a page reference names its topic by key, and ReferencedTopic is that
//   topic's own Self (the value writer's topicSelfForKey);
// - an inline XML element is kept on its story with its start and end and
//   its attributes, and is written here as an XMLElement with its
//   XMLAttribute children: an element that spans no text is an empty
//   element, so no zero-width marker item with a U+FEFF Content is needed.

#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKFileTime.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/IDMLPackageEntries.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/stories/VKIDMLCaretCodes.h"
#include "engine/idml_writer/styles/IDMLWriterStyleSupport.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKAssignments.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/labels/VKPageLabels.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/navigation/VKLinkAnnotations.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/model/text/VKTextVariable.h"

namespace {

// writeFootnote puts this unit in place of the marker that opens a footnote's own text; it comes
// out as the ACE 4 processing instruction.
constexpr char16_t kFootnoteNumberCode = 4;
// A destination of this type has the spaces of its Name escaped.
constexpr int32_t kSpacesEscapedDestinationType = 2;
// Page reference types with a PageReferenceLimit.
constexpr int32_t kToNextUseOfStyle = 3;
// This type and the next take their limit as a number (limitCount), while kToNextUseOfStyle takes
// it as a paragraph style (limitStyle).
constexpr int32_t kForNextNParagraphs = 7;
constexpr int32_t kForNextNPages = 8;

// The entry at index cast to Object, or null when it is of another class, so callers test the
// result before using it. The pointer stays owned by the list, and index must be within its count.
template <typename Object>
Object *objectAt(const VKArray *list, int64_t index) {
  return dynamic_cast<Object *>(list->objectAtIndex(index));
}

// VKFormatFileTime hands over a new string, which is adopted here so that it is released again. A
// null result becomes an empty string, so an attribute built from it is still written, with an
// empty value.
std::string formattedTime(uint64_t fileTime, const char *format) {
  VKRef<VKString> text = VKRef<VKString>::adopt(VKFormatFileTime(fileTime, format));
  return text ? VKEscapeIDMLString(text.get(), kVKEscapeSet11) : std::string();
}

}  // namespace

// Tries one kind of object after another and stops at the first that reports having handled the
// position. A 0 from a writer means that it found nothing or left its object out, and then the
// later kinds still get their turn. The result is 0 in all cases, so it does not tell the caller
// whether anything was written.
int32_t IDMLStoryWriter::writeInlineObject(VKStory *story, int32_t position) {
  if (story == nullptr || !story->record.text) return 0;
  if (writeTable(story, position) != 0) return 0;
  if (writeFootnote(story, position) != 0) return 0;
  // Footnotes and endnotes are both anchored at kVKFootnoteMarker, so the unit alone does not tell
  // them apart: the list that has an entry with this anchorPosition decides.
  if (!(story->record.storyFlags & kVKStoryIsEndnoteStory) && writeEndnote(story, position) != 0)
    return 0;
  if (writeNote(story, position) != 0) return 0;
  if (writeHyperlinkTextDestination(story, position) != 0) return 0;
  if (writeInlineXMLElement(story, position) != 0) return 0;
  if (writePageReference(story, position) != 0) return 0;
  // Reached only when no writer above claimed the position.
  spreadWriter.writeAnchoredPageItems(&story->record, position);
  return 0;
}

// Writes an empty Endnote element that merely refers to its text through EndnoteTextRange; the
// text itself stands within the EndnoteRange elements of writeEndnoteRange. Returns 1 when
// written, otherwise 0.
int32_t IDMLStoryWriter::writeEndnote(VKStory *story, int32_t position) {
  const VKArray *endnotes = story->record.endnotes.get();
  const VKData *text = story->record.text.get();
  const int32_t unitCount = text ? static_cast<int32_t>(text->count()) : 0;
  // The bounds test has to come before the unit is read below. A position equal to unitCount is
  // the end of the story and has no unit.
  if (endnotes == nullptr || position < 0 || position >= unitCount) return 0;
  if (reinterpret_cast<const char16_t *>(text->bytes())[position] != kVKFootnoteMarker) return 0;
  for (int64_t index = 0; index < endnotes->count(); ++index) {
    const VKEndnote *endnote = objectAt<VKEndnote>(endnotes, index);
    if (endnote == nullptr || endnote->record.anchorPosition != position) continue;
    // An endnote read without its id or that of its text range would point
    // at nothing in the package.
    if (endnote->record.value == 0 || endnote->record.EndnoteTextRange == 0) return 0;
    indent(depth);
    beginElement("Endnote");
    writeObjectRefAttribute("Self", endnote->record.value);
    writeObjectRefAttribute("EndnoteTextRange", endnote->record.EndnoteTextRange);
    closeTag(true);
    return 1;
  }
  return 0;
}

// Called once where the range starts and once where it ends, with the range's text written in
// between. The start call leaves depth alone but the end call lowers it, so depth must have been
// raised by one between the two for both tags to line up.
void IDMLStoryWriter::writeEndnoteRange(const VKObject *object, bool start) {
  const auto *marker = dynamic_cast<const VKTextMarker *>(object);
  if (marker == nullptr) return;
  if (!start) {
    --depth;
    indent(depth);
    endElement("EndnoteRange");
    return;
  }
  indent(depth);
  beginElement("EndnoteRange");
  writeObjectRefAttribute("Self", marker->record.Self);
  writeObjectRefAttribute("SourceEndnote", marker->record.SourceEndnote);
  closeTag(false);
}

// Writes the first reference anchored at position. A reference without a limit is one empty
// element; one with a limit gets a Properties child. Returns 1 when written, otherwise 0.
int32_t IDMLStoryWriter::writePageReference(VKStory *story, int32_t position) {
  const VKArray *references = story->record.pageReferences.get();
  for (int64_t index = 0; references != nullptr && index < references->count(); ++index) {
    const auto *reference = objectAt<VKTextIndexAnchor>(references, index);
    if (reference == nullptr || reference->record.anchorPosition != position) continue;
    const VKTextIndexAnchorRec &record = reference->record;
    // A reference whose topic the package does not hold is left out.
    const std::string topic = valueWriter.topicSelfForKey(record.topic);
    // Tested before any output, so a reference that is left out leaves no half-written element
    // behind.
    if (topic.empty()) return 0;
    const char *type =
        VKEnumValueName(vkIDMLEnumTable::kPageReferenceType, record.PageReferenceType);
    // The indents below count from this saved level, and depth is set back to it once the element
    // with a limit is closed.
    const int32_t level = depth;
    indent(level);
    beginElement("PageReference");
    writeObjectRefAttribute("Self", record.Self);
    // A type value without a name in the enumeration table leaves the attribute out instead of
    // writing it empty.
    if (type != nullptr && *type != 0) writeAttribute("PageReferenceType", type);
    if (record.PageNumberStyleOverride != 0) {
      const std::string style = appliedRangeStyle(
          VKFamilyStyles(documentData ? documentData->characterStyleGroup : nullptr),
          record.PageNumberStyleOverride, "CharacterStyle/", "$ID/[No character style]");
      writeAttribute("PageNumberStyleOverride", style);
    }
    writeAttribute("ReferencedTopic", topic);
    // For example, type 7 with a limitCount of 3 writes PageReferenceLimit as the number 3, and
    // type 3 writes it as a reference to a paragraph style. Types other than 3, 7 and 8 end with
    // the empty element just below.
    const bool styleLimit = record.PageReferenceType == kToNextUseOfStyle;
    const bool countLimit = record.PageReferenceType == kForNextNParagraphs ||
                            record.PageReferenceType == kForNextNPages;
    if (!styleLimit && !countLimit) {
      closeTag(true);
      return 1;
    }
    closeTag(false);
    indent(level + 1);
    beginProperties();
    indent(level + 2);
    if (styleLimit) {
      const std::string style = appliedRangeStyle(
          VKFamilyStyles(documentData ? documentData->paragraphStyleGroup : nullptr),
          record.limitStyle, "ParagraphStyle/", "$ID/[No paragraph style]");
      writeObjectProperty("PageReferenceLimit", style.c_str());
    } else {
      writeLongProperty("PageReferenceLimit", record.limitCount);
    }
    indent(level + 1);
    endProperties();
    indent(level);
    endElement("PageReference");
    depth = level;
    return 1;
  }
  return 0;
}

// Called for each position, it writes the start or the end of an element there, so an element that
// spans text is opened by one call and closed by a later one. What is shared between the two calls
// is depth: raised at the start and lowered at the end. Returns 1 when the position was handled.
int32_t IDMLStoryWriter::writeInlineXMLElement(VKStory *story, int32_t position) {
  // A story tagged in the document's XML structure takes its elements from
  // there; the elements a reader kept with the story's text come otherwise.
  const VKStoryXMLReference &reference = story->record.xmlReference;
  // Both keys must be non-zero for the story to count as tagged. Once this branch is taken it ends
  // in a return, so record.xmlElements is not consulted, even if the structure is not found.
  if (documentData != nullptr && documentData->xmlStructure != nullptr &&
      reference.structureKey != 0 && reference.itemIndex != 0) {
    const auto *structure = dynamic_cast<const VKXMLStoryStructure *>(
        documentData->xmlStructure->objectForKey(reference.structureKey));
    const VKArray *items = structure ? structure->record.items.get() : nullptr;
    for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
      const auto *item = objectAt<VKXMLItem>(items, index);
      // The element that tags the story itself is written around its text.
      if (item == nullptr || item->record.index == reference.itemIndex) continue;
      const VKXMLItemRec &record = item->record;
      // An item counts as an element only with its detail object and a non-empty Self. The start
      // and the end use the same test, so an item skipped for this at its start gets no end tag
      // either.
      const bool element = record.kind == kVKXMLItemElement &&
                           dynamic_cast<const VKXMLElementDetail *>(record.detail.get()) &&
                           record.Self && record.Self->length() > 0;
      // An element of one text unit (its start marker alone) is empty and
      // never opened, so its end position is not its end.
      const bool spansText = record.textEnd - record.textStart > 1;
      if (record.textStart == position) {
        // A story root opens no tag here. It takes one level off depth and reports the position as
        // handled, which keeps writeInlineObject from trying page references and anchored items
        // there.
        if (record.kind == kVKXMLItemStoryRoot) {
          --depth;
          return 1;
        }
        // One the story's element already holds is not written again.
        if (!element || xmlItemsWritten.contains(item)) return 0;
        // writeXMLStructure depends on this member, so it is set just for the call. Afterwards it
        // becomes backingStory whatever it was before, not the earlier value.
        xmlPlacement = XMLPlacement::text;
        writeXMLStructure(item, true);
        xmlPlacement = XMLPlacement::backingStory;
        // The start tag may still be open after writeXMLStructure or already be closed. If open,
        // it is finished here, as an empty element when no text follows. If closed, an element
        // with text only needs the deeper level, and one without text needs its end tag now.
        if (!xmlStartTagClosed) {
          closeTag(!spansText);
          if (spansText) ++depth;
        } else if (spansText) {
          ++depth;
        } else {
          indent(depth);
          endElement("XMLElement");
        }
        return 1;
      }
      // An element without text was already finished at its start, so its end position is passed
      // over. A story root is let through whatever its length.
      if (record.textEnd == position && (spansText || record.kind == kVKXMLItemStoryRoot)) {
        if (record.kind == kVKXMLItemStoryRoot) {
          // The marker is written as a zero-terminated string, so it has to fit in these 8 bytes
          // with its terminator.
          char marker[8];
          packageEntries.xmpBeginMarker(marker);
          // One level more than depth makes up for the level taken off at the story root's start.
          indent(depth + 1);
          writeString("<Content>");
          writeString(marker);
          writeString("</Content>\n");
          return 1;
        }
        if (!element) return 0;
        --depth;
        indent(depth);
        endElement("XMLElement");
        return 1;
      }
    }
    return 0;
  }
  // These elements come with plain start and end positions and no marker unit in the text, so here
  // zero length means start equal to end, unlike the difference of 1 in the branch above.
  const VKArray *elements = story->record.xmlElements.get();
  for (int64_t index = 0; elements != nullptr && index < elements->count(); ++index) {
    const auto *element = objectAt<VKInlineXMLElement>(elements, index);
    if (element == nullptr) continue;
    const VKInlineXMLElementRec &record = element->record;
    if (record.start == position) {
      indent(depth);
      beginElement("XMLElement");
      writeEscapedAttribute("Self", record.Self.get(), kVKEscapeSet11);
      if (record.MarkupTag) {
        writeAttribute("MarkupTag",
                       "XMLTag/" + VKEscapeIDMLString(record.MarkupTag.get(), kVKEscapeSet17));
      }
      // The attributes are a flat list of triples: Self, name, value. Fewer than 3 entries hold no
      // complete attribute. With 7 entries the loop below writes those at 0 and 3 and ignores the
      // seventh.
      const VKArray *attributes = record.attributes.get();
      const bool empty =
          record.end == record.start && (attributes == nullptr || attributes->count() < 3);
      if (empty) {
        closeTag(true);
        return 1;
      }
      closeTag(false);
      // For an element that spans text this level stays raised until the call at its end position
      // lowers it again.
      ++depth;
      // Its XMLAttribute children: Self, name and value of each.
      for (int64_t at = 0; attributes != nullptr && at + 2 < attributes->count(); at += 3) {
        indent(depth);
        beginElement("XMLAttribute");
        writeEscapedAttribute("Self", objectAt<VKString>(attributes, at), kVKEscapeSet11);
        writeEscapedAttribute("Name", objectAt<VKString>(attributes, at + 1), kVKEscapeSet11);
        writeEscapedAttribute("Value", objectAt<VKString>(attributes, at + 2), kVKEscapeSet11);
        closeTag(true);
      }
      // An element without text that has attributes could not be written as an empty tag, so it is
      // closed here; the end test below leaves out elements of zero length.
      if (record.end == record.start) {
        --depth;
        indent(depth);
        endElement("XMLElement");
      }
      return 1;
    }
    // Zero-length elements were closed where they started, and a second end tag would break the
    // XML.
    if (record.end == position && record.end != record.start) {
      --depth;
      indent(depth);
      endElement("XMLElement");
      return 1;
    }
  }
  return 0;
}

// Writes the Note element around the story the note owns, using the same writeStoryContents as for
// a footnote. Returns 1 when a note is anchored at position, otherwise 0.
int32_t IDMLStoryWriter::writeNote(VKStory *story, int32_t position) {
  const VKArray *notes = story->record.notes.get();
  if (notes == nullptr) return 0;
  for (int64_t index = 0; index < notes->count(); ++index) {
    const VKNote *note = objectAt<VKNote>(notes, index);
    if (note == nullptr || note->record.anchorPosition != position) continue;
    const VKNoteRec &record = note->record;
    const int32_t level = depth;
    indent(level);
    beginElement("Note");
    writeBoolAttribute("Collapsed", record.Collapsed);
    writeAttribute("CreationDate", formattedTime(record.CreationDate, nullptr));
    writeAttribute("ModificationDate", formattedTime(record.ModificationDate, nullptr));
    VKString *userName = record.UserName.get();
    // A note without a user name still gets the attribute, with this fixed text, and then refers
    // to user 0, since the search below needs a name.
    writeAttribute("UserName", userName ? VKEscapeIDMLString(userName, kVKEscapeSet1)
                                        : std::string("Unknown User Name"));
    // The index of the first document user with the same name, written in hexadecimal as part of
    // the reference: a match on the third entry gives 2. It stays 0 when no entry matches, so the
    // note then refers to the first user.
    int32_t userIndex = 0;
    const VKArray *users = documentData ? documentData->documentUsers : nullptr;
    for (int64_t user = 0; users && userName && user < users->count(); ++user) {
      const VKDocUser *entry = objectAt<VKDocUser>(users, user);
      if (entry && entry->record.UserName &&
          entry->record.UserName->isEqualToCString(userName->cString())) {
        userIndex = static_cast<int32_t>(user);
        break;
      }
    }
    writeAttribute("AppliedDocumentUser", "dDocumentUser" + VKIDMLFormatHex(userIndex));
    closeTag(false);
    depth = level + 1;
    VKStory *text = record.story.get();
    // A note that names the anchoring story as its own would make the writer enter the same story
    // again without end, so its contents are left out and the element stays empty.
    if (text != nullptr && text != story) {
      writeStoryContents(text, VKStorySegments(documentData, text));
      VKReleaseOnDemandSegments(text);
    }
    indent(level);
    endElement("Note");
    return 1;
  }
  return 0;
}

// Writes the Footnote element around the story the footnote owns. The unit at position must be the
// footnote marker and a footnote must be anchored there; otherwise the result is 0 and nothing is
// written.
int32_t IDMLStoryWriter::writeFootnote(VKStory *story, int32_t position) {
  const VKArray *footnotes = story->record.footnotes.get();
  int32_t unitCount = 0;
  const VKData *text = story->record.text.get();
  unitCount = text ? static_cast<int32_t>(text->count()) : 0;
  if (footnotes == nullptr || position < 0 || position >= unitCount) return 0;
  if (reinterpret_cast<const char16_t *>(text->bytes())[position] != kVKFootnoteMarker) return 0;
  for (int64_t index = 0; index < footnotes->count(); ++index) {
    const VKFootnote *footnote = objectAt<VKFootnote>(footnotes, index);
    if (footnote == nullptr || footnote->record.anchorPosition != position) continue;
    VKStory *own = footnote->record.story.get();
    // Returning before any output leaves out a footnote without a story, and keeps one that names
    // the anchoring story from being written inside itself without end.
    if (own == nullptr || own == story) return 0;
    // The footnote's own anchor, when its text starts with one, is written
    // as the footnote number.
    VKData *ownText = own->record.text.get();
    // Only a non-empty text of 16-bit units may be read and changed through this pointer;
    // otherwise it is null and no replacement takes place.
    char16_t *first = ownText && ownText->count() > 0 && ownText->elementSize() == sizeof(char16_t)
                          ? reinterpret_cast<char16_t *>(ownText->bytes())
                          : nullptr;
    const bool replaced = first && *first == kVKFootnoteMarker;
    // The change is made in the model's own text, not in a copy, so it must be undone after
    // writing. A later pass over the model would otherwise no longer find the marker at the start
    // of the footnote.
    if (replaced) *first = kFootnoteNumberCode;
    const int32_t level = depth;
    indent(level);
    writeString("<Footnote>\n");
    depth = level + 1;
    // Writing the footnote's contents uses footnoteInWriting. The outer value is kept and put back
    // so that, after this footnote, the writer is again in the state it had around the anchor.
    const FootnoteInWriting outer = footnoteInWriting;
    footnoteInWriting = {own, story, footnote->record.values[0]};
    writeStoryContents(own, VKStorySegments(documentData, own));
    footnoteInWriting = outer;
    // Kept packed again, as the main stories are once written.
    VKReleaseOnDemandSegments(own);
    if (replaced) *first = kVKFootnoteMarker;
    indent(level);
    endElement("Footnote");
    return 1;
  }
  return 0;
}

// Key 0 stands for no destination and is refused at once, so it cannot match a destination whose
// own key is 0. Where keys repeat, the first entry wins. The pointer returned still belongs to the
// document's list.
VKHyperlinkDestination *IDMLStoryWriter::findHyperlinkDestinationByKey(int32_t key) {
  const VKArray *destinations = documentData ? documentData->hyperlinkDestinations : nullptr;
  if (key == 0 || destinations == nullptr) return nullptr;
  for (int64_t index = 0; index < destinations->count(); ++index) {
    auto *destination = objectAt<VKHyperlinkDestination>(destinations, index);
    if (destination && destination->record.DestinationUniqueKey == key) return destination;
  }
  return nullptr;
}

// Writes the destination that the anchor at position leads to. For example, an anchor with Self
// 700 and destinationKey 55 finds the destination whose DestinationUniqueKey is 55. An anchor with
// key 0 writes nothing and returns 0.
int32_t IDMLStoryWriter::writeHyperlinkTextDestination(VKStory *story, int32_t position) {
  const VKArray *anchors = story->record.hyperlinkTextAnchors.get();
  if (anchors == nullptr) return 0;
  for (int64_t index = 0; index < anchors->count(); ++index) {
    const VKHyperlinkAnchor *anchor = objectAt<VKHyperlinkAnchor>(anchors, index);
    if (anchor == nullptr || anchor->record.anchorPosition != position) continue;
    // The anchor names its destination by the destination's unique key; its
    // own key only numbers it among the story's markers.
    const VKHyperlinkDestination *destination =
        findHyperlinkDestinationByKey(anchor->record.destinationKey);
    if (destination == nullptr) return 0;
    const VKHyperlinkDestinationRec &record = destination->record;
    // The paragraph flag makes a paragraph destination; the destination's
    // type decides only how its name is escaped.
    const char *element =
        record.paragraphFlag != 0 ? "ParagraphDestination" : "HyperlinkTextDestination";
    indent(depth);
    beginElement(element);
    // Self is made from the element name and the destination's name, not from an object id.
    // Hyperlinks refer to the destination by this same string, so a change here has to be made
    // where they are written too. It keeps set 17 for every kind of destination; just the Name
    // attribute below varies.
    writeAttribute(
        "Self", std::string(element) + "/" + VKEscapeIDMLString(record.Name.get(), kVKEscapeSet17));
    writeEscapedAttribute(
        "Name", record.Name.get(),
        record.kind == kSpacesEscapedDestinationType ? kVKEscapeSet523 : kVKEscapeSet17);
    writeBoolAttribute("Hidden", record.Hidden);
    writeIntAttribute("DestinationUniqueKey", record.DestinationUniqueKey);
    closeTag(true);
    return 1;
  }
  return 0;
}

// Called at the start and again at the end of the source's text. Both calls derive the element
// name from AppliedFormat, so the tags match as long as it does not change in between. As with
// writeEndnoteRange, the end call lowers depth but the start call does not raise it. Returns 0
// only for a null source.
int32_t IDMLStoryWriter::writeHyperlinkTextSource(const VKHyperlinkSource *source, bool start) {
  if (source == nullptr) return 0;
  const VKHyperlinkSourceRec &record = source->record;
  // A source with a cross-reference format is a cross-reference source.
  const char *element = record.AppliedFormat != 0 ? "CrossReferenceSource" : "HyperlinkTextSource";
  if (!start) {
    --depth;
    indent(depth);
    endElement(element);
    return 1;
  }
  indent(depth);
  beginElement(element);
  writeObjectRefAttribute("Self", record.Source);
  if (record.AppliedFormat != 0) writeObjectRefAttribute("AppliedFormat", record.AppliedFormat);
  writeEscapedAttribute("Name", record.Name.get(), kVKEscapeSet11);
  writeBoolAttribute("Hidden", record.flags & kVKHyperlinkHidden);
  // The value n is IDML's way of writing no reference, used when no character style is set. A
  // style that is set but has no name to be found is written as the No character style entry
  // instead.
  std::string style = "n";
  if (record.appliedCharacterStyle != 0) {
    std::string name = valueWriter.styleReferenceName(
        VKFamilyStyles(documentData ? documentData->characterStyleGroup : nullptr),
        record.appliedCharacterStyle, kVKEscapeSet17);
    style = "CharacterStyle/" + (name.empty() ? std::string("$ID/[No character style]") : name);
  }
  writeAttribute("AppliedCharacterStyle", style);
  closeTag(false);
  return 1;
}

// Writes the variable's instance at position. With contentOpen set, the open Content element is
// closed first, because the instance stands beside Content and not inside it; after a result of 1
// the caller has to open a new one for the text that follows. A result of 0 leaves the output, and
// the open Content, untouched.
int32_t IDMLStoryWriter::writeTextVariableInstance(VKStory *story, int32_t position,
                                                   bool contentOpen) {
  const VKBinaryDict *variables = documentData ? documentData->textVariables : nullptr;
  const VKArray *instances = story->record.textVariableInstances.get();
  if (variables == nullptr || instances == nullptr) return 0;
  for (int64_t index = 0; index < instances->count(); ++index) {
    const VKCalcTextVariable *instance = objectAt<VKCalcTextVariable>(instances, index);
    if (instance == nullptr || instance->record.textPosition != position) continue;
    const int32_t variableIndex = instance->record.variableIndex;
    // The index comes from the document, so it is checked before use. An instance with a bad index
    // is passed over and the search goes on.
    if (variableIndex < 0 || variableIndex >= variables->count()) continue;
    const VKTextVariable *variable =
        dynamic_cast<const VKTextVariable *>(variables->objectAtIndex(variableIndex));
    if (variable == nullptr) continue;
    if (contentOpen) writeString("</Content>\n");
    const VKTextVariableRec &record = variable->record;
    // The text stored with the instance is preferred, and a result is worked out from the variable
    // only when there is none. Either way the string is ready for the attribute and must not be
    // escaped again below.
    std::string result = instance->record.ResultText
                             ? VKEscapeIDMLString(instance->record.ResultText.get(), kVKEscapeSet11)
                             : textVariableResultText(variable);
    indent(depth);
    beginElement("TextVariableInstance");
    writeObjectRefAttribute("Self", instance->record.Self);
    writeEscapedAttribute("Name", record.Name.get(), kVKEscapeSet11);
    // The result stands between the variable's own texts: before "v", result "2" and after "!"
    // give "v2!".
    writeAttribute("ResultText", VKEscapeIDMLString(record.TextBefore.get(), kVKEscapeSet11) +
                                     result +
                                     VKEscapeIDMLString(record.TextAfter.get(), kVKEscapeSet11));
    // This refers to the variable by its Self, so the prefix and escape set 33 must agree with
    // those used where the variable itself is written. The Name attribute above uses set 11 and
    // cannot simply be reused.
    writeAttribute("AssociatedTextVariable",
                   "dTextVariablen" + VKEscapeIDMLString(record.Name.get(), kVKEscapeSet33));
    closeTag(true);
    return 1;
  }
  return 0;
}

// Works out the result of a variable whose instance has no stored text. Kinds not handled here
// give an empty string, so only TextBefore and TextAfter are then written.
std::string IDMLStoryWriter::textVariableResultText(const VKTextVariable *variable) {
  const VKTextVariableRec &record = variable->record;
  switch (record.VariableType) {
    case kVKVariableOutputDate:
    case kVKVariableCreationDate:
    case kVKVariableModificationDate:
      return formattedTime(0,
                           record.formatOrContents ? record.formatOrContents->cString() : nullptr);
    case kVKVariableCustomText:
      return VKEncodeCaretCodes(record.formatOrContents.get());
    case kVKVariableFileName: {
      const VKFilePath *source = documentData ? documentData->sourcePath : nullptr;
      if (source == nullptr) return {};
      std::string name = source->UTF8String() ? source->UTF8String() : "";
      size_t slash = name.find_last_of('/');
      // Without the path flag, "/jobs/spring.v2.idml" becomes "spring.v2.idml". The slash position
      // is then cleared, as it no longer applies to the shortened name.
      if (!(record.flags & kVKTextVariableIncludePath) && slash != std::string::npos) {
        name.erase(0, slash + 1);
        slash = std::string::npos;
      }
      const size_t dot = name.find_last_of('.');
      // Only the last dot is cut at, so "spring.v2.idml" becomes "spring.v2". When the path is
      // kept, the dot must come after the last slash: in "/jobs.old/spring" it belongs to a folder
      // and nothing is cut.
      if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
      // The extension added is fixed and does not depend on the one the source file had.
      if (record.flags & kVKTextVariableIncludeExtension) name += ".indd";
      VKRef<VKString> text = VKRef<VKString>::adopt(new VKString(name.c_str()));
      return VKEscapeIDMLString(text.get(), kVKEscapeSet11);
    }
    default:
      return {};
  }
}

// Writes bare text without any element around it, so a Content element must already be open.
// Returns 0, with nothing written, when no frame holds the position.
int32_t IDMLStoryWriter::writePageNumberText(VKStory *story, int32_t position) {
  const VKPageItem *frame = VKStoryFrameForPosition(story, position);
  if (frame == nullptr) return 0;
  // The marker shows the number of the page its frame stands on, in that
  // page's section numbering; a frame off the pages shows the page count.
  const VKPageItem *page = frame->record.page;
  // The frame's own number is preferred; one of 0 or less counts as unset and gives way to the
  // number of its page.
  int32_t number = frame->record.pageNumber;
  if (number <= 0 && page != nullptr) number = page->record.pageNumber;
  if (page != nullptr && number > 0) {
    char text[kVKCStringBufferSize] = {};
    VKFormatPageNumber(number, page, text, 0);
    VKRef<VKString> shown = VKRef<VKString>::adopt(new VKString(text));
    // The formatted number is escaped like other text, since it is written straight into the XML.
    writeString(VKEscapeIDMLString(shown.get(), kVKEscapeSet11));
    return 1;
  }
  const int32_t pageCount = documentData ? documentData->pageCount : 0;
  // The placeholder for a document without a page count does not pass through the escaping
  // function, so its angle brackets are written as entities here.
  writeString(pageCount > 0 ? std::to_string(pageCount) : std::string("&lt;?&gt;"));
  return 1;
}
