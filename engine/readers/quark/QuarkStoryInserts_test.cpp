// Hyperlink ranges and index marks of stories made in the test: a tag run
// and its two-unit data run per object, converted with convertStory.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/navigation/VKAddHyperlink.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkTestRecords.h"

namespace {

using vkReader::QuarkCharacterExtras;
using vkReader::QuarkPageItem;

using quarktest::tag;

// Formats: 0 plain, then a tag format per object kind, then the data format.
struct InsertDocument {
  VKRef<vkReader::QuarkDocument> document;
  vkReader::QuarkDocument *doc;
  std::vector<int32_t> tags;

  explicit InsertDocument(const std::vector<int32_t> &objectTags)
      : document(VKRef<vkReader::QuarkDocument>::adopt(
            vkReader::QuarkDocument::create(nullptr, nullptr))),
        doc(document.get()),
        tags(objectTags) {
    VKInitDefaultTextAttribs(doc->dataRec);
    doc->styleLists.characterFormats = VKRef<VKArray>::adopt(new VKArray());
    doc->styleLists.paragraphFormats = VKRef<VKArray>::adopt(new VKArray());
    addCharacterFormat(0);
    for (int32_t kind : tags) addCharacterFormat(kind);
    addCharacterFormat(128);
    auto paragraph = VKRef<VKParaAttribsRun>::adopt(new VKParaAttribsRun());
    doc->styleLists.paragraphFormats.get()->addObject(paragraph.get());
    doc->styleLists.paragraphFormatExtras.emplace_back();
  }
  ~InsertDocument() { document->releaseDocumentData(); }

  void addCharacterFormat(int32_t kind) {
    auto format = VKRef<VKCharAttribsRun>::adopt(new VKCharAttribsRun());
    format.get()->record.attributes.pointSize = 12;
    doc->styleLists.characterFormats.get()->addObject(format.get());
    QuarkCharacterExtras extras;
    extras.specialKind = kind;
    doc->styleLists.characterFormatExtras.push_back(extras);
  }
  int32_t formatOf(int32_t kind) const {
    for (size_t k = 0; k < tags.size(); ++k) {
      if (tags[k] == kind) return static_cast<int32_t>(k + 1);
    }
    return 0;
  }

  // Pieces of plain text and objects {tag, value}: an object is a tag unit
  // and two data units holding the value high byte first.
  struct Piece {
    std::u16string text;
    int32_t kind = 0;
    int32_t value = 0;
  };
  VKStory *convert(const std::vector<Piece> &pieces) {
    std::u16string units;
    std::vector<int32_t> runs;
    for (const Piece &piece : pieces) {
      if (piece.kind == 0) {
        units += piece.text;
        runs.insert(runs.end(), {0, static_cast<int32_t>(piece.text.size())});
      } else {
        units.push_back(u'*');
        units.push_back(static_cast<char16_t>(piece.value >> 8));
        units.push_back(static_cast<char16_t>(piece.value & 0xFF));
        runs.insert(runs.end(),
                    {formatOf(piece.kind), 1, static_cast<int32_t>(tags.size() + 1), 2});
      }
    }
    units.push_back(u'\r');
    auto item = VKRef<QuarkPageItem>::adopt(new QuarkPageItem(doc->dataRec));
    VKInitPageItemRecord(doc->dataRec, &item.get()->record);
    item.get()->record.Self = VKNextObjectID(doc->dataRec);
    item.get()->record.itemKind = 3;
    item.get()->quark.linkId = item.get()->record.Self;
    item.get()->quark.textData = VKRef<VKData>::adopt(
        new VKData(units.data(), static_cast<int64_t>(units.size() * sizeof(char16_t))));
    item.get()->quark.charRunTable =
        VKRef<VKData>::adopt(new VKData(runs.data(), static_cast<int64_t>(runs.size() * 4)));
    std::vector<int32_t> paragraph = {0, static_cast<int32_t>(units.size()), 0};
    item.get()->quark.paraRunTable = VKRef<VKData>::adopt(new VKData(paragraph.data(), 12));
    if (doc->storyConverter.convertStory(item.get()) != 0) return nullptr;
    const VKStoryRec *rec = item.get()->record.storyLink->story;
    return rec != nullptr ? dynamic_cast<VKStory *>(doc->dataRec->stories->objectForKey(rec->Self))
                          : nullptr;
  }
  const std::vector<vkReader::QuarkStoryMarker> &markers(const VKStory *story) {
    return doc->storyStates[story->record.Self].markers;
  }
};

constexpr int32_t kBegin = tag('H', 'Y', 'P', 'B');
constexpr int32_t kEnd = tag('H', 'Y', 'P', '"');
constexpr int32_t kLink = 0x1234;

VKHyperlinkSource *sourceAt(const VKDocumentDataRec *rec, int64_t index) {
  return dynamic_cast<VKHyperlinkSource *>(rec->hyperlinkSources->objectAtIndex(index));
}

std::string nameOf(const VKHyperlinkSource *source) {
  char text[64] = {};
  VKUniStrToUTF8Chars(source->record.sourceName.units, source->record.sourceName.count, text);
  return text;
}

TEST(QuarkStoryInserts, HyperlinkRangesAndTheirCopies) {
  InsertDocument document({kBegin, kEnd});
  VKUniStr1024 name, url;
  VKUniStrSetCString(&name, "Site");
  VKUniStrSetCString(&url, "https://example.com/");
  VKAddHyperlink(document.doc->dataRec, 2, kLink, 2, kLink, &name, &url, 0, 0);

  // "ab" [begin] "link" [end] "cd" [begin] "again" [end]
  VKStory *story = document.convert({{u"ab"},
                                     {u"", kBegin, kLink},
                                     {u"link"},
                                     {u"", kEnd, kLink},
                                     {u"cd"},
                                     {u"", kBegin, kLink},
                                     {u"again"},
                                     {u"", kEnd, kLink}});
  ASSERT_NE(story, nullptr);
  const VKDocumentDataRec *rec = document.doc->dataRec;
  ASSERT_EQ(rec->hyperlinkSources->count(), 2);
  const VKHyperlinkSource *first = sourceAt(rec, 0);
  const VKHyperlinkSource *copy = sourceAt(rec, 1);
  // The first use is the source itself, over the text between the objects.
  EXPECT_EQ(first->record.sourceStory, story->record.Self);
  EXPECT_EQ(first->record.start, 5);
  EXPECT_EQ(first->record.end, 9);
  EXPECT_EQ(first->record.length, 4);
  EXPECT_EQ(nameOf(first), "Site");
  // The second is a copy named after it.
  EXPECT_EQ(nameOf(copy), "Site #2");
  EXPECT_EQ(copy->record.start, 17);
  ASSERT_TRUE(story->record.hyperlinkSourceRanges);
  EXPECT_EQ(story->record.hyperlinkSourceRanges.get()->count(), 2);

  // A begin marker without an end attaches nothing.
  VKStory *open = document.convert({{u"ab"}, {u"", kBegin, kLink}, {u"link"}});
  ASSERT_NE(open, nullptr);
  EXPECT_FALSE(open->record.hyperlinkSourceRanges);
  EXPECT_EQ(rec->hyperlinkSources->count(), 2);
}

TEST(QuarkStoryInserts, IndexMarksAtAPositionOrOverARange) {
  constexpr int32_t kRange = tag('I', 'N', 'D', 'C');
  constexpr int32_t kMark = tag('I', 'N', 'D', '#');
  InsertDocument document({kRange, kMark});
  // One index with one topic string of id 7.
  auto index = VKRef<VKTopicIndex>::adopt(new VKTopicIndex());
  index.get()->record.Self = 900;
  index.get()->record.topics = VKRef<VKArray>::adopt(new VKArray());
  auto topic = VKRef<VKTopic>::adopt(new VKTopic());
  topic.get()->record.Self = 7;
  topic.get()->record.texts = VKRef<VKArray>::adopt(new VKArray());
  auto text = VKRef<VKTopicStr>::adopt(new VKTopicStr());
  text.get()->record.values[0] = 7;
  topic.get()->record.texts.get()->addObject(text.get());
  index.get()->record.topics.get()->addObject(topic.get());
  document.doc->dataRec->indexTopics = new VKBinaryDict();
  document.doc->dataRec->indexTopics->setObjectForKey(index.get(), 900, 0, 0);

  VKStory *single = document.convert({{u"ab"}, {u"", kMark, 7}, {u"cd"}});
  ASSERT_NE(single, nullptr);
  const auto &one = document.markers(single);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].kind, 8);
  EXPECT_EQ(one[0].position, 3);
  EXPECT_EQ(one[0].rangeStart, -1);
  // The story lists the mark as a page reference of the topic, at a
  // zero-width marker where the mark stands.
  const auto referenceAt = [](const VKStory *story, int64_t index) {
    return dynamic_cast<VKTextIndexAnchor *>(
        story->record.pageReferences.get()->objectAtIndex(index));
  };
  const auto unitAt = [](const VKStory *story, int32_t position) {
    return reinterpret_cast<const char16_t *>(story->record.text.get()->bytes())[position];
  };
  ASSERT_TRUE(single->record.pageReferences);
  ASSERT_EQ(single->record.pageReferences.get()->count(), 1);
  EXPECT_EQ(referenceAt(single, 0)->record.topic, 7);
  EXPECT_EQ(referenceAt(single, 0)->record.anchorPosition, 3);
  EXPECT_NE(referenceAt(single, 0)->record.Self, 0);
  // A reference to the current page (0 would suppress the page number).
  EXPECT_EQ(referenceAt(single, 0)->record.PageReferenceType, 1);
  EXPECT_EQ(unitAt(single, 3), 0xEF11);

  VKStory *range = document.convert({{u"ab"}, {u"", kRange, 1}, {u"cdef"}, {u"", kMark, 7}});
  ASSERT_NE(range, nullptr);
  const auto &two = document.markers(range);
  ASSERT_EQ(two.size(), 2u);
  // The mark takes the range start over; the start marks no position.
  EXPECT_EQ(two[0].position, -1);
  EXPECT_EQ(two[1].kind, 8);
  EXPECT_EQ(two[1].position, 3);
  EXPECT_EQ(two[1].rangeStart, 3);
  EXPECT_EQ(two[1].rangeEnd, 10);
  // The page reference stays at the mark, not at the range start.
  ASSERT_TRUE(range->record.pageReferences);
  ASSERT_EQ(range->record.pageReferences.get()->count(), 1);
  EXPECT_EQ(referenceAt(range, 0)->record.anchorPosition, 10);
  EXPECT_EQ(unitAt(range, 10), 0xEF11);
  EXPECT_NE(unitAt(range, 3), 0xEF11);
  // Both marks are page references of the topic string.
  auto *references = dynamic_cast<VKArray *>(text.get()->record.readerObjects[0].get());
  ASSERT_NE(references, nullptr);
  EXPECT_EQ(references->count(), 2);

  // A mark naming no topic string stays as it was.
  VKStory *unknown = document.convert({{u"ab"}, {u"", kMark, 8}});
  EXPECT_EQ(document.markers(unknown)[0].kind, 0);
  EXPECT_FALSE(unknown->record.pageReferences);
}

}  // namespace
