/*
 * These tests build bookmarks, hyperlinks, a topic index and a cross reference by hand and check
 * how they nest and who owns what. The bookmark test links entries by id through their child lists
 * and then walks the dictionary from its top-level entries. The other tests put strings and arrays
 * into records with adopt, release the outer object, and use a retain count or a destruction
 * counter to see that the inner objects lost that reference.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/navigation/VKBookmark.h"
#include "engine/model/navigation/VKCrossReference.h"
#include "engine/model/navigation/VKHyperlinkAppearance.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/navigation/VKIndex.h"
#include "testing/TrackedObject.h"

namespace {

// Returns a borrowed pointer: the release leaves the dictionary as the owner, so the bookmark is
// usable only while the dictionary lives.
VKBookmark *addBookmark(VKBinaryDict *bookmarks, int32_t id, bool topLevel) {
  auto *bookmark = new VKBookmark();
  bookmark->record.Self = id;
  bookmark->record.topLevel = topLevel ? 1 : 0;
  bookmarks->setObjectForKey(bookmark, id, kVKValueTypeObject, 0);
  bookmark->release();
  return bookmark;
}

// Walks the bookmark tree as the package writer does: top-level bookmarks,
// each followed by its children in order, with their depths.
void walk(const VKBinaryDict *bookmarks, const VKBookmark *bookmark, int depth,
          std::vector<std::pair<int32_t, int>> *visited) {
  visited->emplace_back(bookmark->record.Self, depth);
  const VKData *children = bookmark->record.children.get();
  for (int32_t index = 0; children != nullptr && index < bookmark->record.childCount; ++index) {
    const int32_t childID = reinterpret_cast<const int32_t *>(children->bytes())[index];
    const auto *child = dynamic_cast<const VKBookmark *>(bookmarks->objectForKey(childID));
    // A listed id without a bookmark in the dictionary is passed over and its siblings are still
    // visited. No visited set is kept, so the child lists must form a tree.
    if (child != nullptr) walk(bookmarks, child, depth + 1, visited);
  }
}

TEST(Bookmarks, NestByTheirChildLists) {
  VKBinaryDict *bookmarks = new VKBinaryDict();
  VKBookmark *chapter = addBookmark(bookmarks, 5000, true);
  VKBookmark *section = addBookmark(bookmarks, 5001, false);
  addBookmark(bookmarks, 5002, false);
  addBookmark(bookmarks, 5003, true);
  ASSERT_EQ(VKAddBookmarkChild(chapter, 5001), 0);
  ASSERT_EQ(VKAddBookmarkChild(section, 5002), 0);
  // Ids are added without a lookup, so 4999 succeeds and counts towards the childCount of 2; only
  // the walk drops it.
  ASSERT_EQ(VKAddBookmarkChild(chapter, 4999), 0);  // not in the dictionary
  EXPECT_EQ(chapter->record.childCount, 2);
  EXPECT_EQ(chapter->record.children->elementSize(), 4);
  EXPECT_EQ(VKAddBookmarkChild(nullptr, 1), -1);

  std::vector<std::pair<int32_t, int>> visited;
  for (int64_t index = 0; index < bookmarks->count(); ++index) {
    const auto *bookmark = dynamic_cast<const VKBookmark *>(bookmarks->objectAtIndex(index));
    // Starting at top-level entries alone keeps 5001 and 5002 from showing up a second time at
    // depth 0.
    if (bookmark->record.topLevel == 1) walk(bookmarks, bookmark, 0, &visited);
  }
  const std::vector<std::pair<int32_t, int>> expected = {
      {5000, 0}, {5001, 1}, {5002, 2}, {5003, 0}};
  EXPECT_EQ(visited, expected);
  bookmarks->release();
}

TEST(Hyperlinks, SourceDestinationAndAppearanceOwnTheirTexts) {
  auto *destination = new VKHyperlinkDestination();
  destination->record.kind = kVKDestinationURL;
  destination->record.Name = VKRef<VKString>::adopt(new VKString("Site"));
  destination->record.DestinationURL = VKRef<VKString>::adopt(new VKString("https://example.org"));
  VKString *url = destination->record.DestinationURL.get();
  // This extra reference keeps the string readable after its destination goes. The count falls
  // from 2 to 1 only if the record gives up its own.
  url->retain();
  destination->release();
  EXPECT_EQ(url->retainCount(), 1);
  url->release();

  auto *source = new VKHyperlinkSource();
  source->record.kindValue = kVKHyperlinkReadFromIDML;
  source->record.Name = VKRef<VKString>::adopt(new VKString("Link"));
  auto *appearance = new VKHyperlinkAppearance();
  appearance->record.BorderColor = kVKHyperlinkDefaultBorderColor;
  appearance->record.lastValue = 1;
  EXPECT_EQ(appearance->record.Visible, 0);
  source->release();
  appearance->release();
}

TEST(Index, TopicsAreHeldByTheirIndex) {
  int destroyed = 0;
  auto *index = new VKTopicIndex();
  index->record.topics = VKRef<VKArray>::adopt(new VKArray());
  auto *topic = new VKTopic();
  topic->record.subTopics = VKRef<VKArray>::adopt(new VKArray());
  auto *leaf = new ardix::testing::TrackedObject(&destroyed);
  topic->record.subTopics->addObject(leaf);
  // With the local references dropped here and below, the chain index, topics, topic, subTopics,
  // leaf hangs on the index alone, and releasing it must destroy the leaf.
  leaf->release();
  index->record.topics->addObject(topic);
  topic->release();
  EXPECT_EQ(index->record.topics->count(), 1);
  index->release();
  EXPECT_EQ(destroyed, 1);
}

TEST(CrossReferences, FormatReleasesItsBuildingBlocks) {
  auto *format = new VKCrossReference();
  format->record.buildingBlocks = VKRef<VKArray>::adopt(new VKArray());
  auto *block = new VKBuildingBlock();
  block->record.CustomText = VKRef<VKString>::adopt(new VKString("on page "));
  VKString *text = block->record.CustomText.get();
  // The text is held past its block, so a count of 1 at the end shows that format, array and block
  // were each let go.
  text->retain();
  format->record.buildingBlocks->addObject(block);
  block->release();
  format->release();
  EXPECT_EQ(text->retainCount(), 1);
  text->release();
}

}  // namespace
