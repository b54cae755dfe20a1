#pragma once

// Writes the story parts (Stories/Story_u<id>.xml) with their ranges, inline
// objects, notes, tables and text variables, the backing story and XML
// mapping, and the cross-reference formats of the designmap. Touches the
// shared context, the story being written and the range bytes kept below.

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/foundation/containers/VKObject.h"
#include "engine/idml_writer/output/IDMLKeptMemory.h"
#include "engine/idml_writer/output/IDMLPartWriter.h"

class IDMLPackageEntries;
class IDMLValueWriter;
class IDMLFrameSettingWriter;
class IDMLNavigationWriter;
class IDMLStyleWriter;
class IDMLSpreadWriter;

class VKBinaryDict;
class VKHyperlinkDestination;
class VKHyperlinkSource;
class VKSpread;
class VKStory;
class VKTextVariable;
class VKXMLItem;
struct VKIDMLSchemaEntry;
struct VKStorySegment;
struct VKXMLItemReference;

class IDMLStoryWriter : public IDMLPartWriter {
 public:
  IDMLStoryWriter(IDMLWriterContext &context, IDMLPackageEntries &package, IDMLValueWriter &values,
                  IDMLFrameSettingWriter &frames, IDMLNavigationWriter &navigation,
                  IDMLStyleWriter &styles, IDMLSpreadWriter &spreads)
      : IDMLPartWriter(context),
        packageEntries(package),
        valueWriter(values),
        frameWriter(frames),
        navigationWriter(navigation),
        styleWriter(styles),
        spreadWriter(spreads) {}

  // The package parts the conductor writes in order.
  int32_t writeBackingStoryAndMapping();
  int32_t writeStories();
  int32_t writeTextVariables();
  int32_t writeCrossReferenceFormats();
  // The backing story and the XML mapping.
  int32_t writeBackingStory();
  int32_t writeDefaultXmlStory();
  // The paragraph and character ranges every XmlStory holds its content in,
  // opened at depths 2 and 3 and closed with the XmlStory itself.
  void openXmlStoryRanges();
  void closeXmlStoryRanges();
  // The id of the backing story's XmlStory, which the story list names too:
  // the first XML story's id, else the built-in backing-story id.
  int32_t backingStoryID();
  // One XmlStory of the backing story (a story of xmlStories): its root's
  // children when the document's XML structure gives them, else the root
  // element alone.
  int32_t writeXmlStory(VKStory *story);
  // One item of the XML structure; an element with its children and
  // attributes (topLevel: a child of a story's root, or the element that
  // tags a story).
  int32_t writeXMLStructure(const VKXMLItem *item, bool topLevel);
  // The start tag of an element item at the current depth, left open.
  int32_t writeXMLElementStart(const VKXMLItem *item);
  // The item of the XML structure the reference names; null when there is
  // no structure, either number is 0, or the story or index is not there.
  const VKXMLItem *findXMLItem(const VKXMLItemReference &reference) const;
  // The object id an element's content id stands for (a story, a page item
  // or the frame of a graphic); 0 when nothing has it. The story check is
  // the story look-up (findStory) over the document's stories.
  int32_t resolveXMLContent(int32_t contentID) const;
  int32_t findXMLContentInSpread(const VKSpread *spread, int32_t contentID) const;
  int32_t writeMapping();
  // "ParagraphStyle/", "CharacterStyle/", "TableStyle/" or "CellStyle/" and
  // the style's reference name; empty when no style group names the id.
  std::string mappedStyleReference(int32_t styleID);
  // Stories, Preferences.xml and Styles.xml.
  // One "Stories/Story_u<id>.xml" per written story; 0, kIDMLStatusNoOutput,
  // kIDMLStatusCancelled or the first failing story's status.
  int32_t writeStory(VKStory *story);
  // Whether the story's part depends on nothing but the story, its styles
  // and colours: no anchored or inline objects, tables, notes, text
  // variables, hyperlinks, markers, linked file or metadata, and a single
  // frame. Such a part can be made before the package reaches it.
  bool storyStandsAlone(const VKStory *story) const;
  // The content of the part of storyInWriting.
  int32_t writeStoryInWriting();
  // The import options of a linked story, each a list inside the story's
  // Properties element, written when the story has them.
  int32_t writeExcelImportPreferences(VKStory *story);
  int32_t writeWordRTFImportPreferences(VKStory *story);
  // One ListItem line of the given type holding the (escaped) value text.
  int32_t writeListItem(const char *type, const std::string &value);
  // A segment list (VKStorySegment records); null writes the default ranges.
  int32_t writeStoryContents(VKStory *story, const VKData *segments);
  int32_t writeParagraphStyleRange(VKStorySegment *segment);
  int32_t writeCharacterStyleRange(VKStorySegment *segment);
  // writeSchemaAttributes for a paragraph range's run attributes; while the
  // stories are written, the bytes of each dictionary are made once per
  // schema, side and depth and written again for every range sharing it.
  int32_t writeRangeAttributes(const VKBinaryDict *attributes, const VKIDMLSchemaEntry *schema,
                               bool properties);
  // The AppliedParagraphStyle or AppliedCharacterStyle value of a range
  // (prefix "ParagraphStyle/" or "CharacterStyle/"), kept by style while
  // the stories are written.
  const std::string &appliedRangeStyle(const VKBinaryDict *styles, int32_t styleID,
                                       const char *prefix, const char *noStyle);
  int32_t writeTextContent(VKStory *story, const VKStorySegment *segment);
  int32_t writeInlineObject(VKStory *story, int32_t position);
  // Whether a comment text destination of the document starts or ends at
  // the position of the story (false below target version 14.0).
  bool isCommentDestinationAt(const VKStory *story, int32_t position) const;
  // 1 when an instance sits at the position and was written.
  int32_t writeTextVariableInstance(VKStory *story, int32_t position, bool contentOpen);
  std::string textVariableResultText(const VKTextVariable *variable);
  // The page number text at the position; 0 when the story has no frame.
  int32_t writePageNumberText(VKStory *story, int32_t position);
  int32_t writeNote(VKStory *story, int32_t position);
  int32_t writeFootnote(VKStory *story, int32_t position);
  int32_t writeHyperlinkTextDestination(VKStory *story, int32_t position);
  // The Endnote reference at the position (not in an endnote story); 1 when
  // written.
  int32_t writeEndnote(VKStory *story, int32_t position);
  // The PageReference at the position; 1 when written, 0 when none is
  // there or its topic is unknown.
  int32_t writePageReference(VKStory *story, int32_t position);
  // The start or end of the XML element whose marker is at the position;
  // 1 when one was there.
  int32_t writeInlineXMLElement(VKStory *story, int32_t position);
  // The start tag of an endnote story's EndnoteRange (start true), or its
  // end tag.
  void writeEndnoteRange(const VKObject *marker, bool start);
  // The first destination whose DestinationUniqueKey is key; null for key 0
  // or none.
  VKHyperlinkDestination *findHyperlinkDestinationByKey(int32_t key);
  // The LinkedStoryOption of a story's or the document's option flags;
  // nothing for null.
  int32_t writeLinkedStoryOption(const uint8_t *flags);
  // The start (start true) or the end of a hyperlink text source; 1 when
  // written.
  int32_t writeHyperlinkTextSource(const VKHyperlinkSource *source, bool start);
  int32_t writeTable(VKStory *story, int32_t position);
  // Starts or ends keeping range bytes; both drop what was kept.
  void keepRangeBytes(bool keep);
  // writeCharacterStyleRange's start tag and properties, made afresh.
  int32_t writeCharacterStyleRangeStart(VKStorySegment *segment);
  // @@MEMBERS@@

  // The parts it writes through.
  IDMLPackageEntries &packageEntries;
  IDMLValueWriter &valueWriter;
  IDMLFrameSettingWriter &frameWriter;
  IDMLNavigationWriter &navigationWriter;
  IDMLStyleWriter &styleWriter;
  IDMLSpreadWriter &spreadWriter;

 private:
  VKStory *storyInWriting = nullptr;  // borrowed while its part is written
  // How writeXMLStructure places an element: in the backing story it is
  // written whole; the element that tags a story, and one placed in a
  // story's text, are left open for the story writer, which writes their
  // text and end tag, and their children placed in the text come at their
  // own positions.
  enum class XMLPlacement { backingStory, story, text };
  XMLPlacement xmlPlacement = XMLPlacement::backingStory;
  // Whether the start tag of the element writeXMLStructure wrote last was
  // closed (">") for its children or attributes.
  bool xmlStartTagClosed = false;
  // The items written since the part began: an item stands once in the
  // structure, so one that a child list names again (or that names itself
  // or an ancestor) is not written twice.
  std::unordered_set<const VKXMLItem *> xmlItemsWritten;
  int32_t xmlNesting = 0;  // elements open in writeXMLStructure
  // While a footnote's own text is written: that text, the story it is
  // anchored in and where its text starts there. A table of the footnote's
  // text belongs to that story's table list at the shifted position.
  struct FootnoteInWriting {
    const VKStory *text = nullptr;
    VKStory *host = nullptr;
    int32_t start = 0;
  };
  FootnoteInWriting footnoteInWriting;

  // Bytes kept for story ranges while the stories are written (the
  // document does not change then): run attribute dictionaries, retained so
  // that no other dictionary takes their address and their values stay to
  // be compared, and applied style names.
  struct RangeAttributesKey {
    const VKBinaryDict *attributes;
    const VKIDMLSchemaEntry *schema;
    int32_t depth;
    bool properties;
    bool operator==(const RangeAttributesKey &) const = default;
  };
  struct RangeAttributesKeyHash {
    size_t operator()(const RangeAttributesKey &key) const;
  };
  struct RangeAttributesBytes {
    VKRef<VKObject> attributes;
    std::string_view bytes;  // in keptRangeMemory
    int32_t depthAfter = 0;
  };
  struct RangeStyleKey {
    const VKBinaryDict *styles;
    int32_t styleID;
    const char *prefix;
    bool operator==(const RangeStyleKey &) const = default;
  };
  struct RangeStyleKeyHash {
    size_t operator()(const RangeStyleKey &key) const;
  };
  // Everything a character range's start (up to its text) is made from.
  // Ranges are told apart by the values their attributes hold, not by the
  // dictionary: most ranges of a PDF hold a dictionary of their own, and
  // many of them the same values as another range's.
  struct CharacterRangeKey {
    const VKBinaryDict *attributes;
    uint64_t attributesHash;  // of the values of attributes, in their order
    const VKBinaryDict *styles;
    int32_t appliedStyle;
    int32_t depth;
    uint32_t flags;
    int32_t leadingFlags;
    uint64_t leadingBits;  // leading and point size, when the range sets leading
    uint64_t pointSizeBits;
    // Equal fields, and attributes holding equal values in the same order.
    bool operator==(const CharacterRangeKey &other) const;
  };
  struct CharacterRangeKeyHash {
    size_t operator()(const CharacterRangeKey &key) const;
  };
  // The entries and bytes of the two maps below, dropped together.
  IDMLKeptMemory keptRangeMemory;
  std::pmr::unordered_map<CharacterRangeKey, RangeAttributesBytes, CharacterRangeKeyHash>
      characterRangeBytes{&keptRangeMemory};
  bool rangeBytesKept = false;
  size_t rangeBytesSize = 0;
  std::pmr::unordered_map<RangeAttributesKey, RangeAttributesBytes, RangeAttributesKeyHash>
      rangeAttributeBytes{&keptRangeMemory};
  std::unordered_map<RangeStyleKey, std::string, RangeStyleKeyHash> rangeStyleNames;
  std::string rangeStyleScratch;
  // writeKeptRangeBytes's recording room, while a recording uses it.
  std::string recordingRoom;
  bool recordingRoomInUse = false;
  // Writes the bytes kept under key, else what write() writes, kept under
  // key (with attributes held, so their address names no other dictionary).
  template <typename Key, typename Hash, typename Write>
  int32_t writeKeptRangeBytes(std::pmr::unordered_map<Key, RangeAttributesBytes, Hash> &kept,
                              const Key &key, const VKBinaryDict *attributes, Write write);
};
