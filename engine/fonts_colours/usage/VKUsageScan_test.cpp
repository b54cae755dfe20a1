/*
 * Builds small documents with VKUsageTestModel, runs VKCollectUsedFonts on them and checks the
 * swatch bits, item flags and item dictionaries left behind. The last two tests skip the scan and
 * call VKAddUsedFont directly, to check the size ranges kept for a family, its styles and the
 * document's used-font record. Dictionaries are expected to stay null when nothing was added to
 * them.
 */
#include "engine/fonts_colours/usage/VKUsageScan.h"

#include <gtest/gtest.h>

#include "engine/fonts_colours/usage/VKColorUsageMarks.h"
#include "engine/fonts_colours/usage/VKUsageTestModel.h"
#include "engine/fonts_colours/usage/VKUsedFonts.h"
#include "engine/model/VKModelCodes.h"

namespace {

// GoogleTest makes a new fixture for each test, so marks and dictionaries do not carry over
// between them.
class UsageScan : public ::testing::Test {
 protected:
  VKUsageTestModel model_;
};

TEST_F(UsageScan, NothingIsCollectedWithoutLayers) {
  model_.addSwatch(200, "Red");
  VKPageItem *item = model_.placeItem(12, 500);
  VKUsageTestSetNumber(item->record.attributes.get(), kFillColorID, 200, false);
  // With its layer in place, this filled shape of kind 12 would be marked and listed, so the null
  // results below come from the missing layer alone.
  model_.rec->layers->removeAllObjects();
  VKCollectUsedFonts(model_.document(), kVKUsagePreviewMask);
  EXPECT_EQ(model_.rec->usedColors, nullptr);
  EXPECT_EQ(model_.rec->emptyShapes, nullptr);
}

// Picture swatches are marked by a scan that meets an item, in each
// document scanned, and not by one that meets none.
TEST(UsageScanDocuments, EachScanThatMeetsAnItemMarksItsPictureSwatches) {
  VKUsageTestModel first;
  VKUsageTestModel second;
  VKUsageTestModel empty;
  VKColorData *aliases[3] = {};
  VKUsageTestModel *models[] = {&first, &second, &empty};
  for (int index = 0; index < 3; ++index) {
    aliases[index] = models[index]->addSwatch(260, "Alias");
    // Gives each document one swatch whose picture bit shows whether the marking step ran.
    aliases[index]->record.flags |= kVKColorRecordSpotInkAlias;
  }
  first.placeItem(12, 500);
  second.placeItem(12, 500);
  // A second item takes the path on which the swatches are already marked.
  second.placeItem(12, 501);
  // The scans run one after another on the same thread. If the first left its mark state behind,
  // the second document's alias would stay unmarked.
  for (VKUsageTestModel *model : models) VKCollectUsedFonts(model->document(), 0);
  EXPECT_TRUE(VKColorUsageHasBit(&aliases[0]->record.usage, kVKColorPictureBit));
  EXPECT_TRUE(VKColorUsageHasBit(&aliases[1]->record.usage, kVKColorPictureBit));
  EXPECT_FALSE(VKColorUsageHasBit(&aliases[2]->record.usage, kVKColorPictureBit));
}

TEST_F(UsageScan, PasteboardItemsAreSkippedAndLayerStateIsMarked) {
  VKColorData *red = model_.addSwatch(200, "Red");
  VKColorData *blue = model_.addSwatch(201, "Blue");
  VKPageItem *onPage = model_.placeItem(12, 500);
  VKUsageTestSetNumber(onPage->record.attributes.get(), kFillColorID, 200, false);
  VKPageItem *onPasteboard = model_.placeItem(12, 501);
  // No page of the spread has this number, so the walk passes the item over and its blue fill
  // stays unused.
  onPasteboard->record.pageNumber = 7;
  VKUsageTestSetNumber(onPasteboard->record.attributes.get(), kFillColorID, 201, false);
  auto *layer = static_cast<VKDocLayer *>(model_.rec->layers->objectAtIndex(0));
  layer->record.flags = kVKDocLayerVisible;  // not printable

  VKCollectUsedFonts(model_.document(), 0);
  EXPECT_TRUE(VKColorUsageHasBit(&red->record.usage, 2));
  EXPECT_FALSE(VKColorUsageHasBit(&blue->record.usage, kVKColorUsedBit));
  // A visible layer that does not print leaves bit 10 clear and sets bit 12.
  EXPECT_EQ(onPage->record.itemFlags & ((1ull << 10) | (1ull << 12)), 1ull << 12);
}

TEST_F(UsageScan, PreviewMaskCollectsLinesTextBoxesShapesAndFormFieldsNotGroups) {
  VKPageItem *line = model_.placeItem(0, 500);
  VKPageItem *textFrame = model_.placeItem(3, 501);
  VKPageItem *emptyShape = model_.placeItem(14, 502);
  VKPageItem *textShape = model_.placeItem(15, 503);
  // One text path makes the shape count as holding text, which moves it from the empty shapes to
  // the text boxes.
  textShape->record.secondTextLink->textPathCount = 1;
  VKPageItem *button = model_.placeItem(12, 504);
  // This content type makes the item a form field, while its kind 12 still makes it an empty
  // shape, so it lands in two dictionaries.
  button->record.ContentType = 83416;
  VKPageItem *group = model_.placeItem(11, 505);
  group->record.groupMembers = VKRef<VKArray>::adopt(new VKArray());
  // Made without being placed on the spread, so the scan can reach it through the group alone.
  VKPageItem *member = model_.makeItem(1, 506);
  group->record.groupMembers->addObject(member);
  VKPageItem *kind6 = model_.placeItem(6, 507);

  VKCollectUsedFonts(model_.document(), kVKUsagePreviewMask);
  VKDocumentDataRec *rec = model_.rec;
  // Stops the test here if no dictionary was made, before the lines below use it.
  ASSERT_NE(rec->lines, nullptr);
  // The two lines are the placed item 500 and the group's member 506.
  EXPECT_EQ(rec->lines->count(), 2);
  EXPECT_EQ(rec->lines->objectForKey(506), member);
  EXPECT_EQ(rec->lines->objectForKey(500), line);
  EXPECT_EQ(rec->textBoxes->count(), 2);
  EXPECT_EQ(rec->textBoxes->objectForKey(501), textFrame);
  EXPECT_EQ(rec->textBoxes->objectForKey(503), textShape);
  // The second empty shape is the button, item 504.
  EXPECT_EQ(rec->emptyShapes->count(), 2);
  EXPECT_EQ(rec->emptyShapes->objectForKey(502), emptyShape);
  EXPECT_EQ(rec->interactiveElements->objectForKey(504), button);
  // The preview mask has none of the bits for groups or for kinds 5 to 8, and a group with a
  // member list returns before the listing step anyway.
  EXPECT_EQ(rec->groups, nullptr);
  EXPECT_EQ(rec->kind5To8Items, nullptr);
  EXPECT_NE(kind6, nullptr);
}

TEST_F(UsageScan, GroupsPassOnToTheirMembersOnly) {
  VKColorData *red = model_.addSwatch(200, "Red");
  VKColorData *blue = model_.addSwatch(201, "Blue");
  VKPageItem *group = model_.placeItem(11, 500);
  // The group gets a fill of its own to show that it is not marked: blue must stay unused while
  // the member's red is found two groups down.
  VKUsageTestSetNumber(group->record.attributes.get(), kFillColorID, 201, false);
  group->record.groupMembers = VKRef<VKArray>::adopt(new VKArray());
  VKPageItem *inner = model_.makeItem(11, 501);
  inner->record.groupMembers = VKRef<VKArray>::adopt(new VKArray());
  group->record.groupMembers->addObject(inner);
  VKPageItem *member = model_.makeItem(12, 502);
  VKUsageTestSetNumber(member->record.attributes.get(), kFillColorID, 200, false);
  inner->record.groupMembers->addObject(member);
  // The nesting limit stops this loop. The member is scanned again on each pass, which changes
  // nothing, as marks are only ever set.
  inner->record.groupMembers->addObject(group);  // a cycle ends the walk

  VKCollectUsedFonts(model_.document(), 0);
  EXPECT_TRUE(VKColorUsageHasBit(&red->record.usage, 2));
  EXPECT_FALSE(VKColorUsageHasBit(&blue->record.usage, kVKColorUsedBit));
  // Takes the loop apart before the model is destroyed.
  inner->record.groupMembers->removeAllObjects();
}

TEST_F(UsageScan, ImageBoxesNeedARealPlacedPicture) {
  VKPageItem *frame = model_.placeItem(12, 500);
  frame->record.itemFlags |= 1ull << 4;
  frame->record.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
  frame->record.graphicContent->record.Self = 600;
  VKPageItem *standIn = model_.placeItem(12, 501);
  standIn->record.itemFlags |= 1ull << 4;
  standIn->record.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
  standIn->record.graphicContent->record.Self = 601;
  standIn->record.graphicContent->record.flags = 1u << 23;

  VKCollectUsedFonts(model_.document(), 0);
  ASSERT_NE(model_.rec->pictureBoxes, nullptr);
  EXPECT_EQ(model_.rec->pictureBoxes->count(), 1);
  // The key is the frame's own ID, 500, and not the picture's 600.
  EXPECT_EQ(model_.rec->pictureBoxes->objectForKey(500), frame);
}

TEST(UsedFonts, SizeRangesOfFamiliesStylesAndRecords) {
  VKUsageTestModel model;
  VKFontFamily *family = model.addFamily(70, "Arimo", {"Regular", "Bold"});
  auto bold = VKRef<VKString>::adopt(new VKString("Bold"));
  auto boldMT = VKRef<VKString>::adopt(new VKString("Bold MT"));
  auto black = VKRef<VKString>::adopt(new VKString("Black"));
  VKDocumentDataRec *rec = model.rec;

  VKAddUsedFont(rec, nullptr, 70, bold.get(), 12);
  // Expected to resolve to the Bold style: the record below holds one style, and its smallest size
  // is this 9.
  VKAddUsedFont(rec, nullptr, 70, boldMT.get(), 9);
  VKAddUsedFont(rec, nullptr, 70, bold.get(), 14);
  VKAddUsedFont(rec, nullptr, 70, black.get(), 30);  // no such style: family range only
  VKAddUsedFont(rec, nullptr, 71, bold.get(), 8);    // no such family

  auto *used = static_cast<VKUsedFonts *>(rec->usedFonts->objectForKey(70));
  ASSERT_NE(used, nullptr);
  // The call for family 71 must not add an entry.
  EXPECT_EQ(rec->usedFonts->count(), 1);
  EXPECT_EQ(used->family, family);
  ASSERT_EQ(used->styles->count(), 1);
  VKFontStyle *boldStyle = model.styleOf(family, 1);
  EXPECT_EQ(used->styles->objectAtIndex(0), boldStyle);
  // Sizes 12, 9 and 14 give a range of 9 to 14. The 30 asked for in Black stays out, as no style
  // matched.
  EXPECT_EQ(used->smallestSize, 9);
  EXPECT_EQ(used->largestSize, 14);
  EXPECT_EQ(boldStyle->record.usage.smallestSize, 9);
  EXPECT_EQ(boldStyle->record.usage.largestSize, 14);
  EXPECT_EQ(boldStyle->record.usage.flags, kVKFontUsed);
  // Regular belongs to the same family but was not asked for, so its flags stay 0.
  EXPECT_EQ(model.styleOf(family, 0)->record.usage.flags, 0u);
  EXPECT_EQ(family->record.usage.smallestSize, 9);
  // The family's range does take in the unmatched Black, so it reaches 30 where the record stops
  // at 14.
  EXPECT_EQ(family->record.usage.largestSize, 30);

  // A size of 0 reaches the family's range only.
  VKAddUsedFont(rec, nullptr, 70, bold.get(), 0);
  // The family's smallest size falls from 9 to 0, while the record keeps 9.
  EXPECT_EQ(family->record.usage.smallestSize, 0);
  EXPECT_EQ(used->smallestSize, 9);
}

TEST(UsedFonts, FamilyWithoutFontsIsUsedAsAWhole) {
  VKUsageTestModel model;
  VKFontFamily *family = model.addFamily(70, "Tinos", {});
  auto regular = VKRef<VKString>::adopt(new VKString("Regular"));
  VKAddUsedFont(model.rec, nullptr, 70, regular.get(), 10);
  // A null style name is accepted too, and its size widens the range to 11.
  VKAddUsedFont(model.rec, nullptr, 70, nullptr, 11);
  auto *used = static_cast<VKUsedFonts *>(model.rec->usedFonts->objectForKey(70));
  ASSERT_NE(used, nullptr);
  // With no fonts in the family there is no style to record, so the list is not created, yet the
  // sizes and the family's used flag are kept.
  EXPECT_FALSE(used->styles);
  EXPECT_EQ(used->smallestSize, 10);
  EXPECT_EQ(used->largestSize, 11);
  EXPECT_EQ(family->record.usage.flags, kVKFontUsed);
}

}  // namespace
