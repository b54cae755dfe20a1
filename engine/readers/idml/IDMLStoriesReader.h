#pragma once

// The reader of the story parts and of XML/Tags.xml and XML/BackingStory.xml:
// stories with their paragraph and character ranges, tables, notes,
// footnotes, endnotes and endnote ranges, page references, anchored items,
// hyperlink text sources and text variable instances. A story's text ends
// with one return; the texts of its tables, footnotes and notes follow it in
// the order of their markers. An XMLElement inside a character range is kept
// with the text it tags; the XMLElement wrappers around ranges are read
// through (their text is read as if they were absent; other children go to
// content). It reads through the
// element layer (IDMLElementReader) and, for anchored items, the page item
// reader, and touches the stories, XML tags, backing story and link
// resources of the document's data record.

#include <cstdint>
#include <string>
#include <string_view>

#include <functional>

#include "engine/readers/idml/IDMLElementReader.h"

class VKAttributesRun;
class VKBinaryDict;
class VKObject;
class VKStory;
class VKTable;
struct VKTableCellRec;
struct VKTableColumnRec;
struct VKTableRowRec;

namespace vkReader {

class IDMLStoriesReader {
 public:
  using ChildHandler = std::function<int32_t(const std::string &name)>;
  // Kinds of the story's inline markers (its textMarkers).
  static constexpr int32_t kInlineAnchoredItem = 1;
  static constexpr int32_t kInlineTable = 2;
  static constexpr int32_t kInlineFootnote = 3;
  static constexpr int32_t kInlineEndnote = 4;
  static constexpr int32_t kInlineNote = 5;

  explicit IDMLStoriesReader(IDMLElementReader &reader);

  // The part's root loop; the part is open in the reader's file manager.
  int32_t readStoryPart();
  int32_t readTagsPart();
  int32_t readBackingStory();

  // Text helpers the story element readers share.
  static void decodeContentText(std::string_view bytes, std::u16string *out);
  static int32_t appendTextUnit(VKStory *story, char16_t unit);
  // Each byte of text as one unit: Content text without references or
  // multi-byte characters goes in this way, undecoded.
  static int32_t appendASCIIText(VKStory *story, const char *text);
  static int32_t textLength(const VKStory *story);
  static void mergeStoryRuns(VKStory *story, VKStory *sub, int32_t offset);

 private:
  int32_t readStory(VKBinaryDict *target, const char *elementName);
  int32_t readParagraphStyleRange(VKStory *story);
  int32_t readCharacterStyleRange(VKStory *story);
  // A style range's Properties block into the run's attributes.
  int32_t readRangeProperties(VKBinaryDict *attributes, const char *elementName,
                              const VKIDMLSchemaEntry *entries);
  // The item loop of a paragraph or character style range: children go to
  // children, the applied style and the listed attributes to the run, which
  // ends where the text read ends.
  int32_t readRangeItems(VKStory *story, VKAttributesRun *run, VKBinaryDict *attributes,
                         bool paragraph, const VKIDMLSchemaEntry *entries,
                         const ChildHandler &children);
  int32_t readContent(VKStory *story);
  void addInlineMarker(VKStory *story, int32_t objectID, int32_t kind, int32_t position);
  void mergeInlineStories(VKStory *story);
  int32_t readAnchoredItem(VKStory *story);
  int32_t readTable(VKStory *story);
  int32_t readRow(VKTableRowRec *row);
  int32_t readColumn(VKTableColumnRec *column);
  // Reads a Cell's text into the sub-story and its spans, style, priority
  // and the place its Name gives (column and row) into the cell record.
  int32_t readCell(VKStory *sub, VKTableCellRec *cell);
  int32_t readNote(VKStory *story);
  int32_t readFootnote(VKStory *story);
  int32_t readEndnoteAnchor(VKStory *story);
  int32_t readEndnoteRange(VKStory *story);
  // An Endnote reference in a story's text: the endnote with its id and the
  // id of its text range, and its anchor.
  int32_t readEndnote(VKStory *story);
  // An EndnoteRange of an endnote story: its children go to children and the
  // text they add becomes the range's (a text marker of kind 4, code 104).
  int32_t readEndnoteTextRange(VKStory *story, const ChildHandler &children);
  // A PageReference: kept in the story's pageReferences with a zero-width
  // marker at its place.
  int32_t readPageReference(VKStory *story);
  // An XMLElement inside a character range: kept in the story's
  // xmlElements, with a zero-width marker before and after its text, unless
  // its text crosses a paragraph, column or frame break (then it is read
  // through as before).
  int32_t readInlineXMLElement(VKStory *story, const ChildHandler &children);
  // Reads the whole element; its children go to children (the reader of
  // the range that holds it), and the hyperlink source whose Source is its
  // Self gets the range of the text they added. Reading the element here,
  // rather than leaving an open source for the range to close at the end
  // tag, gives the same range for well-formed XML, where the end tag always
  // comes inside the enclosing range; a source still open when the part
  // ends covers the text read up to there.
  int32_t readHyperlinkTextSource(VKStory *story, const ChildHandler &children);
  int32_t readHyperlinkTextDestination(VKStory *story);
  int32_t readTextVariableInstance(VKStory *story);
  int32_t readXMLTag();
  int32_t readXMLElement(VKStory *story, const ChildHandler &content = nullptr);
  int32_t readStoryChild();
  int32_t readTagsChild();
  int32_t readBackingStoryChild();
  VKStory *newStory(int32_t storyID);
  VKAttributesRun *startRun(VKStory *story, bool paragraph);
  // The number of the style the token names in group (the token's prefix
  // removed and decoded like a style name); 0 for "n" or none.
  int32_t appliedStyleNumber(VKObject *group, const char *prefix);
  // Reads an element that is not known through: its children go to
  // children, its attributes and Properties are dropped.
  int32_t readWrapper(const std::string &rawName, const ChildHandler &children);
  int32_t readEndnoteElement(VKStory *story, const char *elementName, bool keepValues);
  // The key of the index topic whose Self is the token; 0 when none.
  int32_t topicKeyForToken() const;
  bool appendSubStoryText(VKStory *story, const VKStory *sub);
  // Appends the table's cell texts to the story, moves its cells' ranges
  // and runs there and points the table at the story; false when the table
  // holds no sub-story with text and runs or the text cannot grow.
  bool mergeTableText(VKStory *story, VKTable *table);
  void carryFootnoteObjects(VKStory *story, VKStory *sub, int32_t offset);
  void warnSkipped(const char *what);

  IDMLElementReader &in_;  // the element layer: tokenizer, element loops, option readers
};

}  // namespace vkReader
