/*
 * Builds small XML structures in memory, runs the story writer over them and checks the text it
 * gives out. StructureFixture holds the document, writer and captured output; its helpers add
 * items, a root or a placed frame, and a test then asks for the backing story as one string.
 * Children are named by story id and index and looked up while writing, so a root may list items
 * that are added after it. Most checks look for pieces of the text once it has parsed as XML. The
 * last test writes an ordinary story instead, where elements wrap stretches of its text.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/model/text/VKStorySupport.h"

namespace {

using ardix::testing::contains;
using ardix::testing::parseXML;
using ardix::testing::WriterWithStream;

// Ids appear in the output as "u" and the hexadecimal digits, so this story is found there as
// "u200".
constexpr int32_t kXMLStory = 0x200;
// The one tag id the fixture registers. An element with another tag id, or with 0, falls back to
// "XMLTag/Root".
constexpr int32_t kParaTag = 0x70;

// The search resumes one character after each match, so overlapping matches count too. Looking for
// "<XMLElement" counts start tags alone, since an end tag has a slash after its "<".
size_t countOf(const std::string &text, const std::string &piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// A parse that fails yields null. xmlFreeDoc accepts null, so that case needs no branch of its
// own.
bool isWellFormed(const std::string &text) {
  xmlDocPtr document = parseXML(text);
  xmlFreeDoc(document);
  return document != nullptr;
}

// Adopting takes over the reference that new hands out, so the string goes away with its last
// VKRef and no caller has to release it.
VKRef<VKString> text(const char *value) { return VKRef<VKString>::adopt(new VKString(value)); }

// A document holding XML stories, a tag list and an XML structure, built
// item by item.
struct StructureFixture {
  // Sets up the least a backing story needs: one XML story, one tag and a structure dictionary
  // that is still empty. Until add() puts an item in, the story has no entry there and findXMLItem
  // returns null for it. The containers hang on the record as plain pointers, which is why tests
  // drop the structure with VKReleaseAndNull.
  explicit StructureFixture(int32_t target = 0) : subject(target) {
    VKDocumentDataRec *data = subject.record();
    data->xmlStories = new VKBinaryDict();
    auto story = VKRef<VKStory>::adopt(new VKStory());
    story->record.Self = kXMLStory;
    data->xmlStories->setObjectForKey(story.get(), kXMLStory, 0, 0);
    data->xmlTags = new VKArray();
    auto tag = VKRef<VKXMLTag>::adopt(new VKXMLTag());
    tag->record.Self = kParaTag;
    // The colon is there to show the escaping of tag names: the writer gives it as "Para%3aHead".
    tag->record.Name = text("Para:Head");
    data->xmlTags->addObject(tag.get());
    data->xmlStructure = new VKBinaryDict();
  }

  // The item list of a story's structure, made on first use.
  VKArray *items(int32_t storyID) {
    // Needs the structure dictionary to be present, so it must not be called after a test has
    // released it.
    VKBinaryDict *structure = subject.record()->xmlStructure;
    auto *entry = dynamic_cast<VKXMLStoryStructure *>(structure->objectForKey(storyID));
    if (entry == nullptr) {
      auto made = VKRef<VKXMLStoryStructure>::adopt(new VKXMLStoryStructure());
      made->record.items = VKRef<VKArray>::adopt(new VKArray());
      structure->setObjectForKey(made.get(), storyID, 0, 0);
      entry = made.get();
    }
    return entry->record.items.get();
  }

  // Appends an item to a story's list and returns it so that a test can still change it, for
  // instance its text positions. The pointer stays usable after the local reference ends because
  // the list holds the item. The index is stored as given: findXMLItem compares it with
  // record.index and pays no heed to the position in the list.
  VKXMLItem *add(int32_t kind, int32_t index, const char *self, VKRef<VKObject> detail,
                 int32_t storyID = kXMLStory) {
    auto item = VKRef<VKXMLItem>::adopt(new VKXMLItem());
    item->record.kind = kind;
    item->record.index = index;
    // With -1 at both ends the item has no place in a story's text. The writer tests these values
    // when it decides how to close a top-level element that has a content id.
    item->record.textStart = -1;
    item->record.textEnd = -1;
    if (self != nullptr) item->record.Self = text(self);
    item->record.detail = std::move(detail);
    items(storyID)->addObject(item.get());
    return item.get();
  }

  // Makes the detail of an element. An empty attribute or child list leaves its field unset, so
  // the tests also cover the writer's null checks. The kind given here is the detail's own,
  // separate from the kind of the item that will hold it.
  static VKRef<VKObject> element(
      int32_t kind, int32_t tag, int32_t content,
      std::initializer_list<std::pair<const char *, const char *>> attributes,
      std::initializer_list<VKXMLItemReference> children) {
    auto detail = VKRef<VKXMLElementDetail>::adopt(new VKXMLElementDetail());
    detail->record.kind = kind;
    detail->record.tagID = tag;
    detail->record.contentID = content;
    if (attributes.size() > 0) detail->record.attributes = VKRef<VKArray>::adopt(new VKArray());
    for (const auto &[name, value] : attributes) {
      auto attribute = VKRef<VKXMLAttribute>::adopt(new VKXMLAttribute());
      attribute->record.name = text(name);
      attribute->record.value = text(value);
      detail->record.attributes->addObject(attribute.get());
    }
    // Children are kept as the raw bytes of consecutive references. The writer recovers the count
    // by dividing the length by the size of one reference, so the length must be a whole multiple:
    // two children take twice sizeof(VKXMLItemReference).
    if (children.size() > 0) {
      detail->record.children = VKRef<VKData>::adopt(new VKData(
          children.begin(), static_cast<int64_t>(children.size() * sizeof(VKXMLItemReference))));
    }
    // The local reference is released on return, so the result takes one of its own under the base
    // type.
    return VKRef<VKObject>::retain(detail.get());
  }

  // The story's root (index 1) with the children given by index.
  void addRoot(std::initializer_list<int32_t> children) {
    // The item itself is of the element kind; it is the detail's kind that marks it as a story
    // root, and writeXmlStory checks that one. With no children the count comes out as 0 and the
    // writer falls back to the fixed di3 element, even though the root exists.
    auto detail = VKRef<VKXMLElementDetail>::adopt(new VKXMLElementDetail());
    detail->record.kind = kVKXMLItemStoryRoot;
    std::vector<VKXMLItemReference> references;
    for (int32_t index : children) references.push_back({kXMLStory, index});
    if (!references.empty()) {
      detail->record.children = VKRef<VKData>::adopt(new VKData(
          references.data(), static_cast<int64_t>(references.size() * sizeof(VKXMLItemReference))));
    }
    add(kVKXMLItemElement, 1, "di2", VKRef<VKObject>::retain(detail.get()));
  }

  // A spread whose one layer holds a frame with a placed graphic.
  VKPageItem *addFrame(int32_t frameID, int32_t graphicContentID, bool frameAnswers) {
    // Builds the path that findXMLContentInSpread walks: spread, layer, page item, graphic. With
    // frameAnswers set, a search for the graphic's content id gives the frame's id; without it,
    // the content id itself.
    VKDocumentDataRec *data = subject.record();
    if (data->spreads == nullptr) data->spreads = new VKBinaryDict();
    auto spread = VKRef<VKSpread>::adopt(new VKSpread());
    // Derived from the frame's id so that two frames get spreads under different keys: 0x500 gives
    // 0x800 and 0x600 gives 0x900.
    spread->record.Self = 0x300 + frameID;
    spread->record.itemLayers = VKRef<VKArray>::adopt(new VKArray());
    auto layer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
    layer->record.items = VKRef<VKArray>::adopt(new VKArray());
    spread->record.itemLayers->addObject(layer.get());
    auto frame = VKRef<VKPageItem>::adopt(new VKPageItem(data));
    frame->record.Self = frameID;
    if (frameAnswers) frame->record.itemFlags |= kVKPageItemXMLContentIsFrame;
    frame->record.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
    frame->record.graphicContent->record.xmlContentID = graphicContentID;
    layer->record.items->addObject(frame.get());
    data->spreads->setObjectForKey(spread.get(), spread->record.Self, 0, 0);
    return frame.get();
  }

  // Empties the stream after taking the text, so that what a test writes next can be compared as a
  // whole.
  std::string backingStory() {
    subject.writer->storyWriter->writeBackingStory();
    std::string part = subject.output();
    subject.stream->captured.clear();
    return part;
  }

  WriterWithStream subject;
};

TEST(XMLStructureTest, FallsBackToTheRootElementAlone) {
  // Stories without a structure take the default story (di2 from 10.0 on);
  // a structure whose root has no children, or that lacks the story, gives
  // the fixed di3 root whatever the target version.
  const struct {
    const char *name;
    bool structure;
    bool root;
    const char *expected;
  } cases[] = {
      {"no structure", false, false, "<XMLElement Self=\"di2\" MarkupTag=\"XMLTag/Root\" />"},
      {"story not in the structure", true, false,
       "<XMLElement Self=\"di3\" MarkupTag=\"XMLTag/Root\" />"},
      {"root without children", true, true,
       "<XMLElement Self=\"di3\" MarkupTag=\"XMLTag/Root\" />"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.name);
    StructureFixture fixture;
    // The constructor always makes a structure, so the case without one has to take it away again.
    if (!test.structure) VKReleaseAndNull(&fixture.subject.record()->xmlStructure);
    // A root with an empty list is found by the writer but counts no children, which leads to the
    // same fixed element as a root that is not found.
    if (test.root) fixture.addRoot({});
    const std::string part = fixture.backingStory();
    ASSERT_TRUE(isWellFormed(part)) << part;
    EXPECT_EQ(countOf(part, "<XmlStory Self=\"u200\""), 1u);
    EXPECT_TRUE(contains(part, test.expected)) << part;
    EXPECT_EQ(countOf(part, "<XMLElement"), 1u);
    // The three bytes are U+FEFF in UTF-8, the marker that writeXmlStory puts in the content after
    // the elements.
    EXPECT_EQ(countOf(part, "<Content>\xEF\xBB\xBF</Content>"), 1u);
  }
}

TEST(XMLStructureTest, WritesTheRootsChildrenWithAttributesAndNestedItems) {
  StructureFixture fixture;
  auto &f = fixture;
  // No item has index 99: the look-up gives null and the writer passes on to the next child
  // without output.
  f.addRoot({2, 3, 4, 5, 99});
  // Empty: no attributes, no children.
  f.add(kVKXMLItemElement, 2, "di2i2", f.element(kVKXMLItemElement, kParaTag, 0, {}, {}));
  // Attributes only: the empty-named one is skipped, the others end with an
  // end tag.
  f.add(kVKXMLItemElement, 3, "di2i3",
        f.element(kVKXMLItemElement, 0, 0, {{"", "lost"}, {"a:b%", "x<y%"}}, {}));
  // Only an empty-named attribute: closed as empty.
  f.add(kVKXMLItemElement, 4, "di2i4", f.element(kVKXMLItemElement, 0x99, 0, {{"", "v"}}, {}));
  // Nested children: index 1, a story root, one without detail and an
  // unknown index are left out; a comment, an instruction and an element
  // are written.
  f.add(kVKXMLItemElement, 5, "di2i5",
        f.element(kVKXMLItemElement, kParaTag, 0, {},
                  {{kXMLStory, 1},
                   {kXMLStory, 6},
                   {kXMLStory, 7},
                   {kXMLStory, 8},
                   {kXMLStory, 9},
                   {kXMLStory, 10},
                   {kXMLStory, 77},
                   {0, 7}}));
  // Its kind keeps it out as a nested child. The check for story roots is made in the loop over an
  // element's children, not for the children of the root.
  f.add(kVKXMLItemStoryRoot, 6, "di2i6", f.element(kVKXMLItemStoryRoot, 0, 0, {}, {}));
  auto comment = VKRef<VKXMLCommentDetail>::adopt(new VKXMLCommentDetail());
  comment->record.text = text("note & \"quote\"");
  f.add(kVKXMLItemComment, 7, "di2i7", VKRef<VKObject>::retain(comment.get()));
  auto instruction = VKRef<VKXMLInstructionDetail>::adopt(new VKXMLInstructionDetail());
  instruction->record.target = text("php");
  instruction->record.data = text("a<b");
  f.add(kVKXMLItemInstruction, 8, "di2i8", VKRef<VKObject>::retain(instruction.get()));
  // Without a detail a nested child is passed over, while a direct child of the root in the same
  // state is written.
  f.add(kVKXMLItemElement, 9, "di2i9", VKRef<VKObject>());
  f.add(kVKXMLItemElement, 10, "di2i10", f.element(kVKXMLItemElement, kParaTag, 0, {}, {}));
  const std::string part = f.backingStory();
  ASSERT_TRUE(isWellFormed(part)) << part;

  EXPECT_TRUE(contains(part, "<XMLElement Self=\"di2i2\" MarkupTag=\"XMLTag/Para%3aHead\" />\n"))
      << part;
  // Successive top-level elements step out one level each (the depth an
  // element leaves is one less than its own); the tabs are left out here.
  std::string untabbed = part;
  // The writer starts at depth 4 and each of these elements leaves the depth one lower, so di2i2
  // stands at 4, di2i3 at 3, di2i4 at 2 and di2i5 at 1.
  std::erase(untabbed, '\t');
  // One name is escaped in two ways: "a:b%" becomes "a-b%25" within Self but "a:b%25" in Name. The
  // value turns "<" into an entity and keeps its percent sign.
  EXPECT_TRUE(contains(untabbed,
                       "<XMLElement Self=\"di2i3\" MarkupTag=\"XMLTag/Root\">\n"
                       "<XMLAttribute Self=\"di2i3XMLAttributena-b%25\" Name=\"a:b%25\" "
                       "Value=\"x&lt;y%\" />\n</XMLElement>\n"))
      << part;
  EXPECT_FALSE(contains(part, "lost"));
  // A nameless attribute is skipped before the start tag gets closed, so the element still ends as
  // an empty one. Tag 0x99 is not in the tag list, hence the root tag.
  EXPECT_TRUE(contains(part, "<XMLElement Self=\"di2i4\" MarkupTag=\"XMLTag/Root\" />")) << part;
  EXPECT_TRUE(
      contains(part, "<XMLComment Self=\"di2i7\" Value=\"note &amp; &quot;quote&quot;\" />"))
      << part;
  EXPECT_TRUE(contains(part, "<XMLInstruction Self=\"di2i8\" Target=\"php\" Data=\"a&lt;b\" />"));
  EXPECT_TRUE(contains(part, "<XMLElement Self=\"di2i10\" MarkupTag=\"XMLTag/Para%3aHead\" />"));
  EXPECT_FALSE(contains(part, "di2i6"));
  EXPECT_FALSE(contains(part, "di2i9"));
  // The root is only a list of children and is not written itself. The closing quote in the
  // pattern keeps it from matching "di2i2" and the like.
  EXPECT_FALSE(contains(part, "Self=\"di2\""));
  // di2i5 holds its three written children and ends with its end tag.
  const size_t open = part.find("<XMLElement Self=\"di2i5\"");
  ASSERT_NE(open, std::string::npos);
  EXPECT_LT(open, part.find("di2i7"));
  EXPECT_LT(part.find("di2i10"), part.find("</XMLElement>", part.find("di2i10")));
  EXPECT_EQ(countOf(part, "<Content>\xEF\xBB\xBF</Content>"), 1u);
}

// With no detail there is no tag, content id, attribute or child to read, so the writer falls back
// to the root tag and closes the element as empty.
TEST(XMLStructureTest, ARootChildWithoutDetailIsWrittenUnderTheRootTag) {
  StructureFixture fixture;
  fixture.addRoot({2});
  fixture.add(kVKXMLItemElement, 2, "di2i2", VKRef<VKObject>());
  const std::string part = fixture.backingStory();
  ASSERT_TRUE(isWellFormed(part));
  EXPECT_TRUE(contains(part, "<XMLElement Self=\"di2i2\" MarkupTag=\"XMLTag/Root\" />")) << part;
}

// Story ids are tried first, then the page items of the spreads. 0x400 is a story and stands for
// itself, 0x501 leads to its frame 0x500, 0x601 stays as it is, 0x600 is a frame's own id, and
// 0x777 matches nothing, so its element gets no XMLContent attribute.
TEST(XMLStructureTest, ContentIdsResolveToStoriesFramesAndGraphics) {
  StructureFixture fixture;
  auto &f = fixture;
  VKDocumentDataRec *data = f.subject.record();
  data->stories = new VKBinaryDict();
  auto story = VKRef<VKStory>::adopt(new VKStory());
  story->record.Self = 0x400;
  data->stories->setObjectForKey(story.get(), 0x400, 0, 0);
  f.addFrame(0x500, 0x501, true);   // the frame answers for its graphic
  f.addFrame(0x600, 0x601, false);  // the graphic answers for itself
  const struct {
    int32_t content;
    const char *expected;
  } cases[] = {
      {0x400, "u400"}, {0x501, "u500"}, {0x601, "u601"}, {0x600, "u600"}, {0x777, nullptr},
  };
  EXPECT_EQ(f.subject.writer->storyWriter->resolveXMLContent(0), 0);
  f.addRoot({2, 3, 4, 5, 6});
  int32_t index = 2;
  for (const auto &test : cases) {
    SCOPED_TRACE(test.content);
    const std::string self = "di2i" + std::to_string(index);
    // Placed in text, so closed as empty.
    VKXMLItem *item = f.add(kVKXMLItemElement, index++, self.c_str(),
                            f.element(kVKXMLItemElement, kParaTag, test.content, {}, {}));
    // Both ends have to be set. If either stayed at -1, an element with a content id would get a
    // start tag and a separate end tag, and the " />" expected below would not be there.
    item->record.textStart = 0;
    item->record.textEnd = 1;
  }
  const std::string part = f.backingStory();
  ASSERT_TRUE(isWellFormed(part)) << part;
  for (size_t at = 0; at < std::size(cases); ++at) {
    // The cases took the indexes from 2 upwards, so case 0 is di2i2 and case 4 is di2i6.
    const std::string tag = ardix::testing::startTag(part, "di2i" + std::to_string(at + 2) + "\"");
    SCOPED_TRACE(tag);
    if (cases[at].expected == nullptr) {
      EXPECT_FALSE(contains(tag, "XMLContent"));
    } else {
      EXPECT_TRUE(contains(tag, std::string("XMLContent=\"") + cases[at].expected + "\" />"));
    }
  }
}

// The two elements reach their end tags by different branches. Nothing is written inside di2i2, so
// its start tag is still open at the end and is closed together with the element; the attribute of
// di2i3 has closed its start tag earlier, and the end tag alone is left to write.
TEST(XMLStructureTest, AnElementLeftOpenForItsContentIsClosedInTheBackingStory) {
  // A top-level element with a content id and no place in the text, and one
  // with a content id and attributes, would wait for content no writer of
  // the backing story places.
  StructureFixture fixture;
  auto &f = fixture;
  f.addFrame(0x500, 0x501, false);
  f.addRoot({2, 3});
  f.add(kVKXMLItemElement, 2, "di2i2", f.element(kVKXMLItemElement, kParaTag, 0x500, {}, {}));
  f.add(kVKXMLItemElement, 3, "di2i3",
        f.element(kVKXMLItemElement, kParaTag, 0x500, {{"id", "7"}}, {}));
  const std::string part = f.backingStory();
  ASSERT_TRUE(isWellFormed(part)) << part;
  // The ">" right after the quote tells an open start tag from one that ends in " />".
  EXPECT_EQ(countOf(part, "XMLContent=\"u500\">"), 2u) << part;
  EXPECT_EQ(countOf(part, "</XMLElement>"), 2u);
}

TEST(XMLStructureTest, EveryXMLStoryIsWrittenAndListedOnceTheStructureExists) {
  StructureFixture fixture;
  auto &f = fixture;
  VKDocumentDataRec *data = f.subject.record();
  // The second story has the id 0 in its record and is stored under the unrelated key 0x7fff. It
  // has to be missing from both the list and the part, because the writer goes by the record's id
  // and not by the key.
  for (int32_t id : {0x201, 0}) {
    auto story = VKRef<VKStory>::adopt(new VKStory());
    story->record.Self = id;
    story->record.storyFlags = kVKStoryNotUserText;
    data->xmlStories->setObjectForKey(story.get(), id == 0 ? 0x7fff : id, 0, 0);
  }
  f.subject.writer->designmapWriter->writeStoryList();
  EXPECT_EQ(f.subject.output(), " StoryList=\"u200 u201\"");
  f.subject.stream->captured.clear();
  const std::string part = f.backingStory();
  ASSERT_TRUE(isWellFormed(part)) << part;
  EXPECT_EQ(countOf(part, "<XmlStory "), 2u);
  // UserText follows Self directly because, for a target from version 13 on, AppliedTOCStyle comes
  // later in the tag; an older target would have it in between. The flag set on the story turns
  // the value to false.
  EXPECT_TRUE(contains(part, "<XmlStory Self=\"u201\" UserText=\"false\""));

  // Once the structure is gone the list names the first story alone, although the others are still
  // in the dictionary.
  VKReleaseAndNull(&data->xmlStructure);
  f.subject.writer->designmapWriter->writeStoryList();
  EXPECT_EQ(f.subject.output(), " StoryList=\"u200\"");
}

// An element is marked as written before its children are visited, and that ends the loops. The
// root's first 2 writes di2i2, which skips itself and writes di2i3; there both references are
// already marked, so it closes as empty. The root's second 2 then returns at once.
TEST(XMLStructureTest, ChildListsThatLoopOrRepeatWriteEachItemOnce) {
  StructureFixture fixture;
  auto &f = fixture;
  f.addRoot({2, 2});
  f.add(kVKXMLItemElement, 2, "di2i2",
        f.element(kVKXMLItemElement, kParaTag, 0, {}, {{kXMLStory, 2}, {kXMLStory, 3}}));
  f.add(kVKXMLItemElement, 3, "di2i3",
        f.element(kVKXMLItemElement, kParaTag, 0, {}, {{kXMLStory, 2}, {kXMLStory, 3}}));
  const std::string part = f.backingStory();
  ASSERT_TRUE(isWellFormed(part)) << part;
  EXPECT_EQ(countOf(part, "Self=\"di2i2\""), 1u);
  EXPECT_EQ(countOf(part, "Self=\"di2i3\""), 1u);
}

// Only an exact pair of story and index finds an item. A zero in either place is answered before
// any look-up. Story 0x201 has an entry without an item list and 0x202 has no entry, and both give
// null. The item needs no detail to be found.
TEST(XMLStructureTest, FindsItemsByStoryAndIndex) {
  StructureFixture fixture;
  IDMLStoryWriter &writer = *fixture.subject.writer->storyWriter;
  VKXMLItem *item = fixture.add(kVKXMLItemElement, 3, "di2i3", VKRef<VKObject>());
  auto empty = VKRef<VKXMLStoryStructure>::adopt(new VKXMLStoryStructure());
  fixture.subject.record()->xmlStructure->setObjectForKey(empty.get(), 0x201, 0, 0);
  const struct {
    VKXMLItemReference reference;
    bool found;
  } cases[] = {
      {{kXMLStory, 3}, true},  {{kXMLStory, 4}, false}, {{0, 3}, false},
      {{kXMLStory, 0}, false}, {{0x201, 3}, false},     {{0x202, 3}, false},
  };
  for (const auto &test : cases) {
    // Folds the pair into one number for the failure message: story 0x200 with index 3 shows as
    // 51203.
    SCOPED_TRACE(test.reference.storyID * 100 + test.reference.itemIndex);
    EXPECT_EQ(writer.findXMLItem(test.reference), test.found ? item : nullptr);
  }
  VKReleaseAndNull(&fixture.subject.record()->xmlStructure);
  EXPECT_EQ(writer.findXMLItem({kXMLStory, 3}), nullptr);
}

// A story tagged by an element of the structure, with an element placed in
// its text between two markers.
TEST(XMLStructureTest, AStoryIsWrappedInItsElementAndItsTextElementsPlaced) {
  StructureFixture fixture;
  auto &f = fixture;
  VKDocumentDataRec *data = f.subject.record();
  VKInitDocumentDefaults(data);
  VKCreateDefaultStylesAndSwatches(data, 0);
  data->stories = new VKBinaryDict();
  constexpr int32_t kStory = 0x400;
  auto story = VKRef<VKStory>::adopt(new VKStory());
  story->record.Self = kStory;
  const std::u16string body = u"A\uEF11BC\uEF11D\uEF11E";
  VKAppendStoryText(story.get(), body.data(), static_cast<int32_t>(body.size()));
  VKCloseStoryText(story.get());
  // Paragraph and character runs each get a single run over the whole text, so no change of run
  // falls between the markers.
  for (VKRef<VKArray> *runs : {&story->record.paragraphRuns, &story->record.characterRuns}) {
    *runs = VKRef<VKArray>::adopt(new VKArray());
    auto run = VKRef<VKAttributesRun>::adopt(new VKAttributesRun());
    run->record.start = 0;
    run->record.end = static_cast<int32_t>(body.size()) + 1;
    (*runs)->addObject(run.get());
  }
  // Story and element point at each other: this reference names item 2 of the XML story, and that
  // item's content id names this story.
  story->record.xmlReference = {kXMLStory, 2, 1};
  data->stories->setObjectForKey(story.get(), kStory, 0, 0);
  f.add(kVKXMLItemElement, 2, "di2i2",
        f.element(kVKXMLItemElement, kParaTag, kStory, {{"lang", "en"}}, {{kXMLStory, 3}}));
  VKXMLItem *inner = f.add(kVKXMLItemElement, 3, "di2i3",
                           f.element(kVKXMLItemElement, kParaTag, 0, {{"k", "v"}}, {}));
  inner->record.textStart = 1;
  inner->record.textEnd = 4;
  // An empty element: its start marker alone.
  VKXMLItem *empty =
      f.add(kVKXMLItemElement, 4, "di2i4", f.element(kVKXMLItemElement, kParaTag, 0, {}, {}));
  // Item 4 stands in no child list, so its place in the output comes from its text position alone.
  empty->record.textStart = 6;
  empty->record.textEnd = 7;

  VKFinishStory(data, story.get());
  f.subject.writer->storyWriter->writeStory(story.get());
  const std::string part = f.subject.output();
  ASSERT_TRUE(isWellFormed(part)) << part;
  const size_t outer = part.find(
      "<XMLElement Self=\"di2i2\" MarkupTag=\"XMLTag/Para%3aHead\" "
      "XMLContent=\"u400\">");
  ASSERT_NE(outer, std::string::npos) << part;
  EXPECT_LT(part.find("InCopyExportOption"), outer);
  EXPECT_LT(outer, part.find("<ParagraphStyleRange"));
  EXPECT_TRUE(contains(part, "Self=\"di2i2XMLAttributenlang\" Name=\"lang\" Value=\"en\""));
  // The inner element is written once, where its text is, around "BC".
  EXPECT_EQ(countOf(part, "Self=\"di2i3\""), 1u);
  // The wrapping element lists di2i3 as a child but passes over it, because both its text
  // positions are set. It is written when the text reaches its marker, which is why it appears
  // once and its attribute comes before "BC".
  const size_t innerStart = part.find("<XMLElement Self=\"di2i3\"");
  const size_t bc = part.find("BC");
  ASSERT_NE(bc, std::string::npos);
  EXPECT_LT(innerStart, bc);
  EXPECT_LT(part.find("di2i3XMLAttributenk"), bc);
  EXPECT_LT(bc, part.find("</XMLElement>", innerStart));
  EXPECT_TRUE(contains(part, "<XMLElement Self=\"di2i4\" MarkupTag=\"XMLTag/Para%3aHead\" />"));
  // The last end tag is that of the wrapping element, which closes after the story's text and
  // before the story itself.
  EXPECT_LT(part.rfind("</XMLElement>"), part.find("</Story>"));
}

}  // namespace
