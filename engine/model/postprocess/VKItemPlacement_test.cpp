#include <gtest/gtest.h>

#include "engine/model/classes/VKShape.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/postprocess/VKPostProcess.h"
#include "engine/model/postprocess/VKPostProcessTestDocument.h"

using postprocess_test::Document;

namespace {

constexpr VKRect kSquare{0, 0, 100, 100};

TEST(ItemPlacement, NestedGroupsCountTheirDepth) {
  Document document;
  VKSpread *spread = document.addSpread(false, {-306});
  VKPageItem *outer = document.addItem(spread, kVKPageItemGroup, kSquare);
  VKPageItem *frame = document.addItem(spread, kVKPageItemFrame, kSquare, outer);
  VKPageItem *inner = document.addItem(spread, kVKPageItemGroup, kSquare, outer);
  VKPageItem *innerFrame = document.addItem(spread, kVKPageItemFrame, kSquare, inner);
  VKPageItem *loose = document.addItem(spread, kVKPageItemFrame, kSquare);
  VKSetGroupDepth(Document::firstItemLayer(spread)->record.items.get(), 0);
  EXPECT_EQ(outer->record.groupDepth, 1);
  EXPECT_EQ(frame->record.groupDepth, 1);
  EXPECT_EQ(inner->record.groupDepth, 2);
  EXPECT_EQ(innerFrame->record.groupDepth, 2);
  EXPECT_EQ(loose->record.groupDepth, 0);
}

TEST(ItemPlacement, ContainersBecomeGroupsWithTheBoundsOfTheirFirstChild) {
  Document document;
  VKSpread *spread = document.addSpread(false, {-306});
  VKPageItem *group = document.addItem(spread, kVKPageItemFrame, kSquare);
  group->record.classCode = kVKPageItemClassGroup;
  group->record.groupMembers = VKRef<VKArray>::adopt(new VKArray());
  VKPageItem *child = document.addItem(spread, kVKPageItemFrame, kSquare, group);
  child->record.pathShape = VKRef<VKShape>::adopt(new VKShape());
  child->record.geometricBounds = VKRect{1, 2, 3, 4};
  child->record.PathBoundingBox = VKRect{0, 0, 10, 20};
  child->record.ItemTransform = VKMatrix{1, 0, 0, 1, 5, 7};
  EXPECT_EQ(VKPrepareContainerItem(document.rec(), group), 1);
  EXPECT_EQ(group->record.itemKind, kVKPageItemGroup);
  EXPECT_EQ(child->record.groupDepth, 1);
  EXPECT_EQ(group->record.contentBounds.right, 4);
  EXPECT_EQ(group->record.visibleBounds.left, 5);
  EXPECT_EQ(group->record.visibleBounds.bottom, 17);

  for (int32_t classCode : {83209, 83218, 83416, 83969, 85761}) {
    group->record.classCode = classCode;
    EXPECT_EQ(VKPrepareContainerItem(document.rec(), group), 1) << classCode;
  }
  child->record.classCode = kVKPageItemClassPage;
  EXPECT_EQ(VKPrepareContainerItem(document.rec(), child), 1);
  child->record.classCode = kVKPageItemClassFrame;
  EXPECT_EQ(VKPrepareContainerItem(document.rec(), child), 0);
  EXPECT_EQ(child->record.itemKind, kVKPageItemFrame);
}

// Pages span x = -612 ... 0 and 0 ... 612. A group moved 500 to the left
// that scales its content by 2 puts its child on the first page; a group
// inside it moved 600 to the right puts its own child on the second.
TEST(ItemPlacement, GroupChildrenLandOnThePageTheirGroupTransformGives) {
  Document document;
  VKSpread *spread = document.addSpread(false, {-612, 0});
  VKPageItem *group = document.addItem(spread, kVKPageItemGroup, kSquare);
  group->record.ItemTransform = VKMatrix{1, 0, 0, 1, -500, 0};
  group->record.transforms[0] = VKMatrix{2, 0, 0, 2, 0, 0};
  VKPageItem *child = document.addItem(spread, kVKPageItemFrame, kSquare, group);
  VKPageItem *inner = document.addItem(spread, kVKPageItemGroup, kSquare, group);
  inner->record.ItemTransform = VKMatrix{1, 0, 0, 1, 300, 0};
  VKPageItem *innerChild = document.addItem(spread, kVKPageItemFrame, kSquare, inner);
  VKPostProcessDocument(document.rec());

  EXPECT_EQ(child->record.page, Document::page(spread, 0));
  EXPECT_EQ(child->record.pageNumber, 1);
  EXPECT_EQ(child->record.parentItem, group);
  EXPECT_EQ(child->record.parentSpread, spread);
  EXPECT_EQ(child->record.parentList, Document::firstItemLayer(spread));
  EXPECT_EQ(child->record.ItemLayer, 10);
  EXPECT_EQ(child->record.groupTransform.a, 2);
  EXPECT_EQ(child->record.groupTransform.tx, -500);

  // 2 x (0 + 300) - 500 = 100: the second page.
  EXPECT_EQ(innerChild->record.page, Document::page(spread, 1));
  EXPECT_EQ(innerChild->record.indexInSpread, 1);
  EXPECT_EQ(innerChild->record.parentItem, inner);
  EXPECT_EQ(innerChild->record.groupTransform.tx, 100);
  EXPECT_EQ(inner->record.groupTransform.a, 0);  // groups keep no transform of their own
}

TEST(ItemPlacement, MasterItemsHandTheirFlagToTheirChildren) {
  Document document;
  VKSpread *master = document.addSpread(true, {0});
  VKPageItem *group = document.addItem(master, kVKPageItemGroup, kSquare);
  VKPageItem *child = document.addItem(master, kVKPageItemFrame, kSquare, group);
  VKPostProcessDocument(document.rec());
  EXPECT_TRUE(child->record.itemFlags & kVKPageItemMasterItem);
  EXPECT_EQ(child->record.page, Document::page(master, 0));
}

TEST(ItemPlacement, AGroupThatHoldsItselfEndsTheWalks) {
  Document document;
  VKSpread *spread = document.addSpread(false, {-306});
  VKPageItem *group = document.addItem(spread, kVKPageItemGroup, kSquare);
  VKPageItem *child = document.addItem(spread, kVKPageItemFrame, kSquare, group);
  group->record.groupMembers->addObject(group);
  VKPostProcessDocument(document.rec());
  VKSetGroupDepth(Document::firstItemLayer(spread)->record.items.get(), 0);
  EXPECT_EQ(group->record.groupDepth, 1);
  EXPECT_EQ(child->record.groupDepth, 1);
  EXPECT_EQ(child->record.parentItem, group);
  EXPECT_EQ(group->record.parentItem, nullptr);
  VKLinkItemStories(document.rec(), group);
  group->record.groupMembers->removeAllObjects();  // break the cycle so the group can go
}

TEST(ItemPlacement, FramesInGroupsAndTextOnPathsFindTheirStories) {
  Document document;
  document.rec()->stories = new VKBinaryDict();
  auto *story = new VKStory();
  story->record.Self = 900;
  document.rec()->stories->setObjectForKey(story, 900, 0, 0);
  story->release();
  VKSpread *spread = document.addSpread(false, {-306});
  VKPageItem *group = document.addItem(spread, kVKPageItemGroup, kSquare);
  VKPageItem *frame = document.addItem(spread, kVKPageItemTextFrame, kSquare, group);
  VKPageItem *onPath = document.addItem(spread, kVKPageItemOval, kSquare);
  VKPageItem *plain = document.addItem(spread, kVKPageItemOval, kSquare);
  onPath->record.itemFlags |= kVKPageItemTextOnPath;
  for (VKPageItem *item : {frame, onPath, plain}) item->record.storyLink.ParentStory = 900;
  VKPostProcessDocument(document.rec());
  EXPECT_EQ(frame->record.storyLink.story, &story->record);
  EXPECT_EQ(onPath->record.storyLink.story, &story->record);
  EXPECT_EQ(plain->record.storyLink.story, nullptr);
  VKReleaseAndNull(&document.rec()->stories);
}

}  // namespace
