/*
 * These tests build small documents with spreads, pages and nested items, run the post-processing
 * on them and check what each item was given. Some call the depth and container functions
 * directly; the others run VKPostProcessDocument, which has to reach groups, states, anchored
 * items, pictures and guides. Spread coordinates decide the page: an item belongs to the first
 * page whose right edge lies beyond the item's left edge, or else to the last page. The numbers
 * passed to addSpread are the left edges of its pages. Pointers to added items are borrowed from
 * the document and are used only while it lives.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/model/classes/VKGuide.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/postprocess/VKPostProcess.h"
#include "engine/model/postprocess/VKPostProcessTestDocument.h"
#include "engine/model/text/VKStory.h"

using postprocess_test::Document;

namespace {

// Rectangles are given as top, left, bottom, right, which matters for the uneven ones further
// down.
constexpr VKRect kSquare{0, 0, 100, 100};

TEST(ItemPlacement, NestedGroupsCountTheirDepth) {
  Document document;
  VKSpread *spread = document.addSpread(false, {-306});
  VKPageItem *outer = document.addItem(spread, kVKPageItemGroup, kSquare);
  VKPageItem *frame = document.addItem(spread, kVKPageItemFrame, kSquare, outer);
  VKPageItem *inner = document.addItem(spread, kVKPageItemGroup, kSquare, outer);
  VKPageItem *innerFrame = document.addItem(spread, kVKPageItemFrame, kSquare, inner);
  VKPageItem *loose = document.addItem(spread, kVKPageItemFrame, kSquare);
  // The walk starts at 0 with the layer's own items. Each group adds one for itself and passes
  // that number to its plain members, so outer and frame share 1, inner and innerFrame share 2,
  // and loose stays at 0.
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
  // Added as a frame, so the group kind checked below can only come from the prepare call; its
  // member array is therefore set by hand.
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
  // Content bounds are the child's geometric bounds without its transform, so right stays 4.
  // Visible bounds are its path box moved by (5, 7): left is 0 + 5 = 5 and bottom is 10 + 7 = 17.
  EXPECT_EQ(group->record.contentBounds.right, 4);
  EXPECT_EQ(group->record.visibleBounds.left, 5);
  EXPECT_EQ(group->record.visibleBounds.bottom, 17);

  // Covers both ends of the class code range and the three single codes. No states are set, so the
  // state step has nothing to take.
  for (int32_t classCode : {83209, 83218, 83416, 83969, 85761}) {
    group->record.classCode = classCode;
    EXPECT_EQ(VKPrepareContainerItem(document.rec(), group), 1) << classCode;
  }
  // A page is accepted before the container test and keeps its kind. The kind check at the end
  // therefore covers this call as well as the refused one for a frame.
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
  // The inner transform is applied before the group's own, so a member's x becomes 2x - 500. In
  // the opposite order the move would be doubled to -1000.
  group->record.setup->transforms[0] = VKMatrix{2, 0, 0, 2, 0, 0};
  VKPageItem *child = document.addItem(spread, kVKPageItemFrame, kSquare, group);
  VKPageItem *inner = document.addItem(spread, kVKPageItemGroup, kSquare, group);
  inner->record.ItemTransform = VKMatrix{1, 0, 0, 1, 300, 0};
  VKPageItem *innerChild = document.addItem(spread, kVKPageItemFrame, kSquare, inner);
  VKPostProcessDocument(document.rec());

  // The child's left edge is 2 x 0 - 500 = -500. The first page ends at 0, to the right of that,
  // so the search stops there.
  EXPECT_EQ(child->record.page, Document::page(spread, 0));
  EXPECT_EQ(child->record.pageNumber, 1);
  EXPECT_EQ(child->record.parentItem, group);
  EXPECT_EQ(child->record.parentSpread, spread);
  EXPECT_EQ(child->record.parentList, Document::firstItemLayer(spread));
  EXPECT_EQ(child->record.ItemLayer, 10);
  // The stored matrix is the whole chain from member to spread, with the scale and the move
  // together.
  EXPECT_EQ(child->record.groupTransform.read().matrix.a, 2);
  EXPECT_EQ(child->record.groupTransform.read().matrix.tx, -500);

  // 2 x (0 + 300) - 500 = 100: the second page.
  EXPECT_EQ(innerChild->record.page, Document::page(spread, 1));
  EXPECT_EQ(innerChild->record.indexInSpread, 1);
  // The parent is the direct holder, not the outermost group, while spread, list and layer are
  // handed down from level to level.
  EXPECT_EQ(innerChild->record.parentItem, inner);
  EXPECT_EQ(innerChild->record.groupTransform.read().matrix.tx, 100);
  EXPECT_EQ(inner->record.groupTransform.read().matrix.a,
            0);  // groups keep no transform of their own
}

TEST(ItemPlacement, MasterItemsHandTheirFlagToTheirChildren) {
  Document document;
  VKSpread *master = document.addSpread(true, {0});
  VKPageItem *group = document.addItem(master, kVKPageItemGroup, kSquare);
  VKPageItem *child = document.addItem(master, kVKPageItemFrame, kSquare, group);
  VKPostProcessDocument(document.rec());
  // The group gets the flag when the items of its master spread are attached; placeChildren then
  // copies it from holder to member.
  EXPECT_TRUE(child->record.itemFlags & kVKPageItemMasterItem);
  EXPECT_EQ(child->record.page, Document::page(master, 0));
}

TEST(ItemPlacement, AGroupThatHoldsItselfEndsTheWalks) {
  Document document;
  VKSpread *spread = document.addSpread(false, {-306});
  VKPageItem *group = document.addItem(spread, kVKPageItemGroup, kSquare);
  VKPageItem *child = document.addItem(spread, kVKPageItemFrame, kSquare, group);
  // The group is now its own second member, after the child, so a walk without a visited set would
  // not come to an end by itself.
  group->record.groupMembers->addObject(group);
  VKPostProcessDocument(document.rec());
  VKSetGroupDepth(Document::firstItemLayer(spread)->record.items.get(), 0);
  EXPECT_EQ(group->record.groupDepth, 1);
  EXPECT_EQ(child->record.groupDepth, 1);
  EXPECT_EQ(child->record.parentItem, group);
  // Placement skips a visited member before writing to its record. Otherwise the group would have
  // become its own parent here.
  EXPECT_EQ(group->record.parentItem, nullptr);
  // Nothing is checked afterwards: the call only has to return despite the cycle.
  VKLinkItemStories(document.rec(), group);
  group->record.groupMembers->removeAllObjects();  // break the cycle so the group can go
}

TEST(ItemPlacement, FramesInGroupsAndTextOnPathsFindTheirStories) {
  Document document;
  document.rec()->stories = new VKBinaryDict();
  auto *story = new VKStory();
  story->record.Self = 900;
  document.rec()->stories->setObjectForKey(story, 900, 0, 0);
  // The dictionary now keeps the story alive. The checks below compare addresses inside it, so it
  // is released only after them.
  story->release();
  VKSpread *spread = document.addSpread(false, {-306});
  VKPageItem *group = document.addItem(spread, kVKPageItemGroup, kSquare);
  VKPageItem *frame = document.addItem(spread, kVKPageItemTextFrame, kSquare, group);
  VKPageItem *onPath = document.addItem(spread, kVKPageItemOval, kSquare);
  VKPageItem *plain = document.addItem(spread, kVKPageItemOval, kSquare);
  onPath->record.itemFlags |= kVKPageItemTextOnPath;
  // All three items name the same story, so only their kind and the text-on-path flag can make the
  // results differ.
  for (VKPageItem *item : {frame, onPath, plain}) item->record.storyLink->ParentStory = 900;
  VKPostProcessDocument(document.rec());
  EXPECT_EQ(frame->record.storyLink->story, &story->record);
  EXPECT_EQ(onPath->record.storyLink->story, &story->record);
  // An oval without the flag gets no link, even though its ParentStory names an existing story.
  EXPECT_EQ(plain->record.storyLink->story, nullptr);
  VKReleaseAndNull(&document.rec()->stories);
}

// Pages span x = -612 ... 0 and 0 ... 612. The frame starts on the first
// page; its picture, moved 700 to the right inside it, on the second.
TEST(ItemPlacement, PlacedGraphicsTakeTheirPageAndAGeneratedName) {
  Document document;
  VKSpread *spread = document.addSpread(false, {-612, 0});
  VKPageItem *frame = document.addItem(spread, kVKPageItemFrame, kSquare);
  frame->record.ItemTransform = VKMatrix{1, 0, 0, 1, -600, 0};
  // A picture is placed only when the container flag is set and the unplaced flag is clear; the
  // second frame below sets both.
  frame->record.itemFlags |= kVKPageItemPictureContainer;
  frame->record.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
  VKPicBoxRec &picture = frame->record.graphicContent->record;
  picture.contentBounds = kSquare;
  picture.ItemTransform = VKMatrix{1, 0, 0, 1, 700, 0};
  picture.flags |= kVKPicBoxGenerateName;
  VKPageItem *unplaced = document.addItem(spread, kVKPageItemFrame, kSquare);
  unplaced->record.itemFlags |= kVKPageItemPictureContainer | kVKPageItemPictureUnplaced;
  unplaced->record.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
  unplaced->record.graphicContent->record.flags |= kVKPicBoxGenerateName;
  VKPostProcessDocument(document.rec());

  EXPECT_EQ(frame->record.pageNumber, 1);
  // The picture goes through its own transform and then the frame's: 0 + 700 - 600 = 100, past the
  // first page's right edge at 0. The frame itself starts at -600 and stays on page 1.
  EXPECT_EQ(picture.pageNumber, 2);
  EXPECT_EQ(picture.spreadBounds.left, 100);
  ASSERT_TRUE(picture.Name);
  // The name is made after the page is found, so it carries the picture's page 2 and not the
  // frame's page 1.
  EXPECT_STREQ(picture.Name->cString(), "Image01-p02");
  // The unplaced picture is passed over as a whole: it gets neither page number nor name, although
  // it asks for a name.
  EXPECT_EQ(unplaced->record.graphicContent->record.pageNumber, 0);
  EXPECT_FALSE(unplaced->record.graphicContent->record.Name);
}

// A multi-state object holds a group per state; a text frame holds an item
// anchored to it. All of them are placed; the first state's group records
// the object's class and its state, and the object's state transform
// reaches the members of its states' groups.
TEST(ItemPlacement, StateMembersAndAnchoredItemsArePlaced) {
  Document document;
  VKSpread *spread = document.addSpread(false, {-612, 0});
  VKPageItem *object = document.addItem(spread, kVKPageItemFrame, kSquare);
  // This code makes the object a container whose states are looked at; a plain group would skip
  // that step.
  object->record.classCode = 83416;
  object->record.objectStates = VKRef<VKArray>::adopt(new VKArray());
  std::vector<VKPageItem *> stateGroups;
  for (int32_t stateID : {71, 72}) {
    auto state = VKRef<VKAppearanceHierarchyNodeData>::adopt(new VKAppearanceHierarchyNodeData());
    state->record.Self = stateID;
    auto items = VKRef<VKArray>::adopt(new VKArray());
    auto group = VKRef<VKPageItem>::adopt(new VKPageItem(document.rec()));
    group->record.itemKind = kVKPageItemGroup;
    // The left edge of 700 lies beyond both pages, which end at 0 and 612, so the search falls
    // back to the last page, number 2. The anchored item below uses the same rectangle.
    group->record.rectangle = VKRect{0, 700, 50, 750};
    group->record.groupMembers = VKRef<VKArray>::adopt(new VKArray());
    // The group needs at least one member: a state whose first group is empty is skipped and would
    // record neither class nor state id.
    group->record.groupMembers->addObject(
        VKRef<VKPageItem>::adopt(new VKPageItem(document.rec())).get());
    items->addObject(group.get());
    state->record.member = VKRef<VKObject>::retain(items.get());
    object->record.objectStates->addObject(state.get());
    // A borrowed pointer; the group stays alive through the item list, its state and the object.
    stateGroups.push_back(group.get());
  }
  VKPageItem *frame = document.addItem(spread, kVKPageItemTextFrame, kSquare);
  frame->record.anchoredItems = VKRef<VKArray>::adopt(new VKArray());
  auto anchored = VKRef<VKPageItem>::adopt(new VKPageItem(document.rec()));
  anchored->record.rectangle = VKRect{0, 700, 50, 750};
  frame->record.anchoredItems->addObject(anchored.get());

  // The first inner transform of a multi-state object is its state transform. It has to be set
  // before the document is processed, which copies it to the state groups.
  object->record.setup->transforms[0] = VKMatrix{1, 0, 0, 1, 5, 6};
  EXPECT_EQ(VKPrepareContainerItem(document.rec(), object), 1);
  // The object has no visible bounds yet, so it takes the rectangle of the first state's group.
  EXPECT_EQ(object->record.visibleBounds.left, 700);
  EXPECT_EQ(stateGroups[0]->record.rare.read().containerClass, 83416);
  EXPECT_EQ(stateGroups[0]->record.rare.read().stateID, 71);
  EXPECT_EQ(stateGroups[1]->record.rare.read().stateID, 72);

  VKPostProcessDocument(document.rec());
  for (VKPageItem *group : stateGroups) {
    EXPECT_EQ(group->record.parentItem, object);
    EXPECT_EQ(group->record.parentSpread, spread);
    EXPECT_EQ(group->record.pageNumber, 2);
    const auto *member = static_cast<VKPageItem *>(group->record.groupMembers->objectAtIndex(0));
    // The move travels in two steps: the object's state transform becomes the group's first inner
    // transform, and the group then stores it in its member as (5, 6). The group's own bounds are
    // not moved by it.
    EXPECT_DOUBLE_EQ(member->record.groupTransform.read().matrix.tx, 5);
    EXPECT_DOUBLE_EQ(member->record.groupTransform.read().matrix.ty, 6);
  }
  EXPECT_EQ(anchored->record.pageNumber, 2);
}

// A guide of a guide layer, positioned as read in spread coordinates.
VKGuideRec *addGuide(VKDocumentDataRec *rec, VKSpread *spread, int32_t ownerID, int32_t orientation,
                     double location) {
  // The first call creates the single guide layer; later guides join it, so their index there
  // follows the order of the calls.
  if (!spread->record.guideLayers) {
    spread->record.guideLayers = VKRef<VKArray>::adopt(new VKArray());
    auto layer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
    layer->record.items = VKRef<VKArray>::adopt(new VKArray());
    spread->record.guideLayers->addObject(layer.get());
  }
  auto guide = VKRef<VKPageItem>::adopt(new VKPageItem(rec));
  guide->record.classCode = kVKPageItemClassGuide;
  // The guide data lives in this buffer. Placement reads it only for items of the guide class
  // whose buffer holds at least one whole VKGuideRec.
  guide->record.rare->buffer = VKRef<VKData>::adopt(new VKData(sizeof(VKGuideRec), 1, 0, 0, true));
  auto *data = reinterpret_cast<VKGuideRec *>(guide->record.rare->buffer->bytes());
  data->ownerID = ownerID;
  data->Orientation = orientation;
  data->Location = location;
  static_cast<VKSpreadLayer *>(spread->record.guideLayers->objectAtIndex(0))
      ->record.items->addObject(guide.get());
  // Points into the guide's buffer, so the result can be used only while the spread keeps the
  // guide.
  return data;
}

// Facing pages at x = -612 and 0 (binding location 1), centred vertically.
TEST(ItemPlacement, GuidesTakeTheirLayerAndPageAndPositionsFromTheFirstPage) {
  Document document;
  document.rec()->documentPreference.flags |= VKDocumentPreference::kFacingPages;
  // A vertical guide's page is found by dividing its position by this width; with a width of 0
  // that step is left out.
  document.rec()->documentPreference.PageWidth = 612;
  VKSpread *spread = document.addSpread(false, {-612, 0});
  // Called for its effect, not its result: a spread without item layers is skipped before its
  // guides are looked at.
  Document::firstItemLayer(spread);
  const int32_t secondPage = Document::page(spread, 1)->record.Self;
  // Only the second page carries the bit, so a guide shows by it which page it was matched with.
  Document::page(spread, 1)->record.itemFlags |= 1ull << 19;
  VKGuideRec *overSecond =
      addGuide(document.rec(), spread, spread->record.Self, kVKGuideVertical, 100);
  VKGuideRec *fitting = addGuide(document.rec(), spread, secondPage, kVKGuideVertical, 50);
  fitting->FitToPage = 1;
  VKGuideRec *horizontal =
      addGuide(document.rec(), spread, spread->record.Self, kVKGuideHorizontal, 0);
  VKGuideRec *elsewhere = addGuide(document.rec(), spread, 12345, kVKGuideVertical, 100);
  VKPostProcessDocument(document.rec());

  EXPECT_EQ(overSecond->ItemLayer, 10);
  // The first page's origin is at x = -612, so the position becomes 100 + 612 = 712. Then
  // floor(712 / 612) = 1 names the page at index 1, and that page replaces the spread as owner.
  EXPECT_EQ(overSecond->Location, 712);
  EXPECT_EQ(overSecond->ownerID, secondPage);
  // The page index of 1 less the binding location of 1 is 0, and pages from the spine onwards
  // count from 1. A page left of the spine would keep its negative number, here -1.
  EXPECT_EQ(fitting->PageIndex, 1);  // the first page right of the spine
  // Horizontal guides use the vertical origin instead: 0 - (-396) = 396.
  EXPECT_EQ(horizontal->Location, 396);
  EXPECT_EQ(elsewhere->Location, 100);  // no page of the spread: left as read
  auto *guides = static_cast<VKSpreadLayer *>(spread->record.guideLayers->objectAtIndex(0))
                     ->record.items.get();
  EXPECT_TRUE(static_cast<VKPageItem *>(guides->objectAtIndex(1))->record.itemFlags & (1ull << 19));
  // This guide ends up owned by the second page but lacks its bit: naming the spread matched it
  // with the first page, and the bit was copied before the owner changed.
  EXPECT_FALSE(static_cast<VKPageItem *>(guides->objectAtIndex(0))->record.itemFlags &
               (1ull << 19));
  EXPECT_EQ(static_cast<VKPageItem *>(guides->objectAtIndex(0))->record.parentSpread, spread);
}

}  // namespace
