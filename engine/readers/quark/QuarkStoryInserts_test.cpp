// Hyperlink ranges, bookmarks and index marks of stories made in the test: a
// tag run and its data run per object, converted with convertStory.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/navigation/VKAddHyperlink.h"
#include "engine/model/navigation/VKBookmark.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/navigation/VKLinkAnnotations.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkTestRecords.h"
#include "engine/readers/quark/testing/QuarkInsertDocument.h"

namespace {

using quarktest::InsertDocument;
using quarktest::tag;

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
  // Each use counts on the source: the first twice (its own use and the
  // copy made of it), the copy once.
  EXPECT_EQ(first->record.useCount, 2);
  EXPECT_EQ(copy->record.useCount, 1);
  ASSERT_TRUE(story->record.hyperlinkSourceRanges);
  EXPECT_EQ(story->record.hyperlinkSourceRanges.get()->count(), 2);

  // A begin marker without an end attaches nothing.
  VKStory *open = document.convert({{u"ab"}, {u"", kBegin, kLink}, {u"link"}});
  ASSERT_NE(open, nullptr);
  EXPECT_FALSE(open->record.hyperlinkSourceRanges);
  EXPECT_EQ(rec->hyperlinkSources->count(), 2);
}

// A bookmark as the navigation reader files it: under its marker value, with
// ids of its own and for its destination.
VKBookmark *addBookmark(VKDocumentDataRec *rec, int32_t value, const char *name) {
  if (rec->bookmarks == nullptr) rec->bookmarks = new VKBinaryDict();
  auto bookmark = VKRef<VKBookmark>::adopt(new VKBookmark());
  bookmark.get()->record.Self = VKNextObjectID(rec);
  bookmark.get()->record.destinationID = VKNextObjectID(rec);
  bookmark.get()->record.Name = VKRef<VKString>::adopt(new VKString(name));
  bookmark.get()->record.topLevel = 1;
  rec->bookmarks->setObjectForKey(bookmark.get(), value, 0, 0);
  return bookmark.get();
}

VKHyperlinkAnchor *anchorAt(const VKStory *story, int64_t index) {
  return dynamic_cast<VKHyperlinkAnchor *>(
      story->record.hyperlinkTextAnchors->objectAtIndex(index));
}

TEST(QuarkStoryInserts, BookmarksAndAnchorsNameTheirDestinations) {
  constexpr int32_t kBookmark = tag('Q', 'M', 'B', '\x02');
  constexpr int32_t kAnchor = tag('H', 'Y', 'P', 'c');
  InsertDocument document({kBookmark, kAnchor});
  VKDocumentDataRec *rec = document.doc->dataRec;
  const VKBookmark *bookmark = addBookmark(rec, 0x0203, "Chapter 1");
  // A hyperlink to the anchor, made as the hyperlink data makes it.
  VKUniStr1024 name, text;
  VKUniStrSetCString(&name, "Hyperlink01");
  VKUniStrSetCString(&text, ".1");
  VKAddHyperlink(rec, 0, 0x40, 0, 0x0305, &name, &text, 0, 0);

  // "ab" [bookmark] "cd" [anchor] "ef" [bookmark the navigation data lacks]
  VKStory *story = document.convert({{u"ab"},
                                     {u"", kBookmark, 0x0203, 4},
                                     {u"cd"},
                                     {u"", kAnchor, 0x0305},
                                     {u"ef"},
                                     {u"", kBookmark, 0x0999, 4}});
  ASSERT_NE(story, nullptr);
  ASSERT_TRUE(story->record.hyperlinkTextAnchors);
  ASSERT_EQ(story->record.hyperlinkTextAnchors->count(), 2);
  const auto &markers = document.markers(story);
  EXPECT_EQ(markers[0].kind, 6);
  EXPECT_EQ(markers[1].kind, 6);
  EXPECT_EQ(markers[2].kind, 0);

  // The bookmark's destination is a text destination that its bookmark
  // names by id and its anchor by unique key; the anchor's own key counts
  // the story's anchors.
  ASSERT_EQ(rec->hyperlinkDestinations->count(), 2);
  const auto *made =
      dynamic_cast<VKHyperlinkDestination *>(rec->hyperlinkDestinations->objectAtIndex(1));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->record.kind, 1);
  EXPECT_EQ(made->record.ownID, bookmark->record.destinationID);
  EXPECT_EQ(made->record.DestinationUniqueKey, 0x0203);
  EXPECT_EQ(made->record.paragraphFlag, 0);  // not a paragraph destination
  EXPECT_STREQ(made->record.Name->cString(), "Chapter 1");
  const VKHyperlinkAnchor *marked = anchorAt(story, 0);
  EXPECT_EQ(marked->record.destinationKey, made->record.DestinationUniqueKey);
  EXPECT_EQ(marked->record.key, 0x484C0001);
  EXPECT_EQ(marked->record.anchorPosition, 3);
  EXPECT_EQ(reinterpret_cast<const char16_t *>(story->record.text->bytes())[3], 0xEF1D);

  // The anchor names the destination its hyperlink was made with.
  const auto *linked =
      dynamic_cast<VKHyperlinkDestination *>(rec->hyperlinkDestinations->objectAtIndex(0));
  const VKHyperlinkAnchor *target = anchorAt(story, 1);
  EXPECT_EQ(target->record.destinationKey, linked->record.DestinationUniqueKey);
  EXPECT_EQ(target->record.key, 0x484C0002);
  EXPECT_EQ(target->record.anchorPosition, 10);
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
