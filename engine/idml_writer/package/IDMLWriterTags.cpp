#include <algorithm>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStory.h"

namespace {

// The tag list is written for a structure beyond its root element, or for
// the tag maps of the Mapping part, which name their tags: a tag that a
// package names but Tags.xml lacks is a reference that resolves nowhere.
constexpr int64_t kLeastStructureEntries = 2;

bool hasEntries(const VKArray *list) { return list != nullptr && list->count() > 0; }

// Adds the tag names of the XML elements in the story's text, and in the
// texts of its footnotes and notes, that names does not hold yet.
void collectInlineTagNames(const VKStory *story, std::vector<std::string> *names) {
  if (story == nullptr) return;
  const VKArray *elements = story->record.xmlElements.get();
  for (int64_t index = 0; elements != nullptr && index < elements->count(); ++index) {
    const auto *element = dynamic_cast<const VKInlineXMLElement *>(elements->objectAtIndex(index));
    const VKString *tag = element ? element->record.MarkupTag.get() : nullptr;
    if (tag == nullptr || tag->cString() == nullptr || tag->length() == 0) continue;
    if (std::find(names->begin(), names->end(), tag->cString()) == names->end())
      names->push_back(tag->cString());
  }
  for (const VKArray *list : {story->record.footnotes.get(), story->record.notes.get()}) {
    for (int64_t index = 0; list != nullptr && index < list->count(); ++index) {
      if (const auto *footnote = dynamic_cast<const VKFootnote *>(list->objectAtIndex(index)))
        if (footnote->record.story.get() != story)
          collectInlineTagNames(footnote->record.story.get(), names);
      if (const auto *note = dynamic_cast<const VKNote *>(list->objectAtIndex(index)))
        if (note->record.story.get() != story)
          collectInlineTagNames(note->record.story.get(), names);
    }
  }
}

}  // namespace

int32_t IDMLWriter::writeTagsXML() {
  writeXMLDeclaration();
  beginPackageElement("Tags");
  writeXMLTagElements();
  endPackageElement("Tags");
  return 0;
}

void IDMLWriter::writeXMLTag(const std::string &self, const std::string &name, int32_t colorID) {
  indent(1);
  beginElement("XMLTag");
  writeAttribute("Self", "XMLTag/" + self);
  writeAttribute("Name", name);
  closeTag(false);
  indent(2);
  beginProperties();
  indent(3);
  writeColorProperty("TagColor", colorID);
  indent(2);
  endProperties();
  indent(1);
  endElement("XMLTag");
}

int32_t IDMLWriter::writeXMLTagElements() {
  const VKArray *tags = documentData ? documentData->xmlTags : nullptr;
  const VKBinaryDict *structure = documentData ? documentData->xmlStructure : nullptr;
  const bool structured = structure != nullptr && structure->count() >= kLeastStructureEntries;
  const bool mapped = documentData && (hasEntries(documentData->exportMaps) ||
                                       hasEntries(documentData->importMaps));
  if (tags == nullptr || !(structured || mapped)) {
    int32_t firstStockID =
        documentData && documentData->uiColorBase > 0 ? documentData->uiColorBase : 24;
    writeXMLTag("Root", "Root", firstStockID);
    // The tags that XML elements in story text name, so that each of those
    // elements' MarkupTag resolves.
    std::vector<std::string> names;
    const VKBinaryDict *stories = documentData ? documentData->stories : nullptr;
    for (int64_t index = 0; stories != nullptr && index < stories->count(); ++index)
      collectInlineTagNames(dynamic_cast<const VKStory *>(stories->objectAtIndex(index)), &names);
    for (const std::string &name : names) {
      if (name == "Root") continue;
      VKRef<VKString> text = VKRef<VKString>::adopt(new VKString(name.c_str()));
      writeXMLTag(VKEscapeIDMLString(text.get(), kVKEscapeSet17),
                  VKEscapeIDMLString(text.get(), kVKEscapeSet9), firstStockID);
    }
    return 0;
  }
  for (int64_t index = 0; index < tags->count(); ++index) {
    const VKXMLTag *tag = static_cast<const VKXMLTag *>(tags->objectAtIndex(index));
    if (tag == nullptr) break;
    VKString *name = tag->record.Name.get();
    if (name == nullptr || name->length() == 0) {
      // A nameless first tag stands for the root; any nameless tag ends the list.
      if (index == 0) writeXMLTag("Root", "Root", tag->record.TagColor);
      break;
    }
    writeXMLTag(VKEscapeIDMLString(name, kVKEscapeSet17), VKEscapeIDMLString(name, kVKEscapeSet9),
                tag->record.TagColor);
  }
  return 0;
}
