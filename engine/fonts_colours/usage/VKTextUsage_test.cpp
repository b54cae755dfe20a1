/*
 * Builds a small document in a VKUsageTestModel, runs the usage scan over it and reads back what
 * the scan left in the model: flags on styles, size ranges on fonts and families, and bits on
 * swatches. The scanning tests fill a story with runs, tables or anchored items and then put a
 * frame on it, because the scan reaches a story through a frame's text link. Most of them enter
 * through VKCollectUsedFonts; one calls VKCollectItemsUsage itself so that it can repeat the scan
 * over the same model. Two tests skip the scan and call VKReadUsageTextAttributes directly. The
 * usage results stay in the model after a scan, so a test that scans again must clear them or
 * allow for them.
 */
#include "engine/fonts_colours/usage/VKTextUsage.h"

#include <gtest/gtest.h>

#include "engine/fonts_colours/usage/VKColorUsageMarks.h"
#include "engine/fonts_colours/usage/VKUsageScan.h"
#include "engine/fonts_colours/usage/VKUsageTestModel.h"
#include "engine/fonts_colours/usage/VKUsedFonts.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/tables/VKTable.h"

namespace {

constexpr int32_t kStrokeColor = 6930;
constexpr int32_t kStrokeWeight = 6922;
constexpr int32_t kUnderlineColor = 7053;

// Gives each test a fresh model with one font family and one empty story. Tests add paragraph runs
// and styles with kind 1 and character runs and styles with kind 3, and must call frameOf before
// they scan.
class TextUsage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order of the names fixes the indexes used with styleOf below: Regular is 0 and Bold is
    // 1. The id 70 is what runs and styles set as their applied font, and the key under which
    // usedArimo looks.
    family_ = model_.addFamily(70, "Arimo", {"Regular", "Bold"});
    story_ = model_.addStory(900);
  }

  // Places a frame with the given id and links it to the story. A previousFrame of 0 makes it the
  // first frame of its thread, the one through which the story is scanned; any other value makes
  // it a later frame, which the scan passes over.
  VKPageItem *frameOf(VKStory *story, int32_t id, int32_t previousFrame) {
    VKPageItem *frame = model_.placeItem(3, id);
    frame->record.storyLink->story = &story->record;
    frame->record.storyLink->PreviousTextFrame = previousFrame;
    return frame;
  }

  // Returns null both when the document has no list of used fonts and when the list lacks the
  // family, so a test can check for "not used" without caring which of the two holds.
  VKUsedFonts *usedArimo() {
    if (model_.rec->usedFonts == nullptr) return nullptr;
    return static_cast<VKUsedFonts *>(model_.rec->usedFonts->objectForKey(70));
  }

  VKUsageTestModel model_;
  VKFontFamily *family_ = nullptr;
  VKStory *story_ = nullptr;
};

// The chain is 42 on 41 on 40. Applied root first, it gives Regular and blue from 40, then Bold
// from 41, then red from 42, and the run adds size 11, so Bold at 11 in red is recorded. Applied
// the other way round, the root's Regular and blue would win.
TEST_F(TextUsage, BasedOnChainIsMarkedAndAppliedRootFirst) {
  VKColorData *red = model_.addSwatch(200, "Red");
  VKColorData *blue = model_.addSwatch(201, "Blue");
  // The last argument is the id of the style this one is based on; 0 ends the chain.
  VKStyle *base = model_.addStyle(3, 40, 0);
  VKUsageTestSetNumber(base->record.attributes.get(), kTextAppliedFontID, 70, false);
  VKUsageTestSetString(base->record.attributes.get(), kTextFontStyleID, "Regular");
  VKUsageTestSetNumber(base->record.attributes.get(), kVKUseTextFillColor, 201, false);
  VKStyle *middle = model_.addStyle(3, 41, 40);
  VKUsageTestSetString(middle->record.attributes.get(), kTextFontStyleID, "Bold");
  VKStyle *style = model_.addStyle(3, 42, 41);
  VKUsageTestSetNumber(style->record.attributes.get(), kVKUseTextFillColor, 200, false);
  // Neither the run nor the chain names this style, so its flag must stay clear.
  VKStyle *unused = model_.addStyle(3, 43, 0);
  VKBinaryDict *run = model_.addRun(story_, 3, 42, 0, 10);
  VKUsageTestSetNumber(run, kTextPointSizeID, 11, true);
  frameOf(story_, 500, 0);

  VKCollectUsedFonts(model_.document(), 0);
  for (VKStyle *marked : {base, middle, style}) EXPECT_EQ(marked->record.usageFlags, kVKStyleUsed);
  EXPECT_EQ(unused->record.usageFlags, 0u);
  ASSERT_NE(usedArimo(), nullptr);
  EXPECT_EQ(usedArimo()->styles->objectAtIndex(0), model_.styleOf(family_, 1));
  EXPECT_EQ(usedArimo()->largestSize, 11);
  EXPECT_TRUE(VKColorUsageHasBit(&red->record.usage, 14));
  // Blue is overridden before the run is recorded. Only the resolved colour counts, not every
  // colour met along the chain.
  EXPECT_FALSE(VKColorUsageHasBit(&blue->record.usage, kVKColorUsedBit));
}

// Runs that share one attribute dictionary each take its values, whatever
// other dictionaries the story's runs read in between.
TEST_F(TextUsage, SharedRunDictionariesGiveEachRunTheirValues) {
  VKColorData *red = model_.addSwatch(200, "Red");
  VKColorData *blue = model_.addSwatch(201, "Blue");
  VKStyle *style = model_.addStyle(3, 40, 0);
  VKUsageTestSetNumber(style->record.attributes.get(), kTextAppliedFontID, 70, false);
  model_.addStyle(1, 30, 0);
  model_.addRun(story_, 1, 30, 0, 10);
  model_.addRun(story_, 1, 30, 10, 30);
  VKBinaryDict *shared = model_.addRun(story_, 3, 40, 0, 10);
  VKUsageTestSetNumber(shared, kTextPointSizeID, 9, true);
  VKUsageTestSetString(shared, kTextFontStyleID, "Bold");
  VKUsageTestSetNumber(shared, kVKUseTextFillColor, 200, false);
  VKBinaryDict *own = model_.addRun(story_, 3, 40, 10, 20);
  VKUsageTestSetNumber(own, kTextPointSizeID, 30, true);
  VKUsageTestSetString(own, kTextFontStyleID, "Regular");
  VKUsageTestSetNumber(own, kVKUseTextFillColor, 201, false);
  // This run's own dictionary is replaced below by the one of the first run, giving the order
  // shared, own, shared. The third run therefore has to resolve to Bold 9 in red again after the
  // second has set Regular 30 in blue.
  model_.addRun(story_, 3, 40, 20, 30);
  static_cast<VKAttributesRun *>(story_->record.characterRuns->objectAtIndex(2))
      ->record.attributes = VKRef<VKBinaryDict>::retain(shared);
  frameOf(story_, 500, 0);

  VKCollectUsedFonts(model_.document(), 0);
  ASSERT_NE(usedArimo(), nullptr);
  ASSERT_TRUE(usedArimo()->styles);
  // Bold comes from the shared dictionary and Regular from the other; the third run repeats Bold
  // and must not add another entry.
  EXPECT_EQ(usedArimo()->styles->count(), 2);
  EXPECT_EQ(usedArimo()->smallestSize, 9);
  EXPECT_EQ(usedArimo()->largestSize, 30);
  // Checks only that each style is in the list, since the order in which they were added does not
  // matter here.
  EXPECT_GE(usedArimo()->styles->indexOfObject(model_.styleOf(family_, 0)), 0);
  EXPECT_GE(usedArimo()->styles->indexOfObject(model_.styleOf(family_, 1)), 0);
  EXPECT_TRUE(VKColorUsageHasBit(&red->record.usage, 14));
  EXPECT_TRUE(VKColorUsageHasBit(&blue->record.usage, 14));
}

// Runs listed out of text order are still read in text order: a character
// run takes the attributes of the one before it in the text.
TEST_F(TextUsage, CharacterRunsListedOutOfOrderAreReadInTextOrder) {
  VKStyle *style = model_.addStyle(3, 40, 0);
  VKUsageTestSetNumber(style->record.attributes.get(), kTextAppliedFontID, 70, false);
  // Sets a size but no font style, so it can be Bold only by inheriting from the run at 0 to 10,
  // which is added after it.
  VKBinaryDict *later = model_.addRun(story_, 3, 40, 10, 20);
  VKUsageTestSetNumber(later, kTextPointSizeID, 30, true);
  VKBinaryDict *earlier = model_.addRun(story_, 3, 40, 0, 10);
  VKUsageTestSetString(earlier, kTextFontStyleID, "Bold");
  VKUsageTestSetNumber(earlier, kTextPointSizeID, 9, true);
  frameOf(story_, 500, 0);

  VKCollectUsedFonts(model_.document(), 0);
  const VKFontUsage &bold = model_.styleOf(family_, 1)->record.usage;
  EXPECT_EQ(bold.smallestSize, 9);
  // The size 30 shows the inheritance: had the runs been read as listed, 30 would have been met
  // before anything set Bold.
  EXPECT_EQ(bold.largestSize, 30);
}

// A use at size 0 clears the smallest size of its family, and the next use
// at a size sets it again, also when that use repeats one the scan made
// before, in the same story or in another story of the spread.
TEST_F(TextUsage, RepeatedUseSetsTheFamilySizeThatAUseAtSizeZeroCleared) {
  VKStyle *style = model_.addStyle(3, 40, 0);
  VKUsageTestSetNumber(style->record.attributes.get(), kTextAppliedFontID, 70, false);
  VKUsageTestSetString(style->record.attributes.get(), kTextFontStyleID, "Regular");
  VKBinaryDict *sized = model_.addRun(story_, 3, 40, 0, 10);
  VKUsageTestSetNumber(sized, kTextPointSizeID, 10, true);
  VKUsageTestSetNumber(model_.addRun(story_, 3, 40, 10, 20), kTextPointSizeID, 0, true);
  frameOf(story_, 500, 0);
  VKStory *second = model_.addStory(901);
  // Gives the second story the same font, style and size as the first run of the first story, so
  // it repeats a use that the same scan has already made.
  VKUsageTestSetNumber(model_.addRun(second, 3, 40, 0, 10), kTextPointSizeID, 10, true);
  frameOf(second, 501, 0);

  struct Case {
    const char *name;
    bool sameStory;  // the third run repeats the first in its story, else in the second story
  };
  for (const Case &row : {Case{"same story", true}, Case{"next story", false}}) {
    SCOPED_TRACE(row.name);
    // Both cases share one model, so the ranges and the list left by the case before are cleared
    // first. Otherwise an old 10 could hide a range that the current scan failed to set.
    family_->record.usage = {};
    model_.styleOf(family_, 0)->record.usage = {};
    if (model_.rec->usedFonts != nullptr) model_.rec->usedFonts->removeAllObjects();
    VKArray *runs = story_->record.characterRuns.get();
    if (row.sameStory && runs->count() == 2) {
      // In this case the first story reads 10, 0, 10. The new run takes the dictionary of the
      // first run, so its use is an exact repeat.
      model_.addRun(story_, 3, 40, 20, 30);
      static_cast<VKAttributesRun *>(runs->objectAtIndex(2))->record.attributes =
          VKRef<VKBinaryDict>::retain(sized);
    } else if (!row.sameStory && runs->count() == 3) {
      // Takes the third run away again, so the first story ends at size 0 and only the second
      // story can bring back the 10.
      runs->removeObjectAtIndex(2);
    }
    VKCollectItemsUsage(model_.rec, model_.items);
    // If the repeated use were skipped as already made, the smallest size would stay at the 0 that
    // the middle run left.
    EXPECT_EQ(family_->record.usage.smallestSize, 10);
    EXPECT_EQ(family_->record.usage.largestSize, 10);
  }
}

// A style met again after another one gives its runs its whole chain's
// values again, a based-on style without attributes the Black fill among
// them; and each paragraph starts from the defaults, whatever the
// character runs of the paragraph before set.
TEST_F(TextUsage, StylesMetAgainAndNewParagraphsGiveTheirOwnValues) {
  VKColorData *red = model_.addSwatch(200, "Red");
  VKColorData *green = model_.addSwatch(202, "Green");
  VKStyle *root = model_.addStyle(3, 40, 0);
  VKUsageTestSetNumber(root->record.attributes.get(), kTextAppliedFontID, 70, false);
  VKUsageTestSetString(root->record.attributes.get(), kTextFontStyleID, "Regular");
  VKUsageTestSetNumber(root->record.attributes.get(), kVKUseTextFillColor, 200, false);
  VKStyle *empty = model_.addStyle(3, 41, 40);
  // Leaves the style with no dictionary at all, which is not the same as an empty one: a null
  // dictionary sets the Black fill, and here that replaces the root's red in the middle of the
  // chain.
  empty->record.attributes = {};
  VKStyle *regular = model_.addStyle(3, 42, 41);
  // Through its chain this style resolves to Regular, Black and size 12.
  VKUsageTestSetNumber(regular->record.attributes.get(), kTextPointSizeID, 12, true);
  VKStyle *bold = model_.addStyle(3, 43, 0);
  VKUsageTestSetNumber(bold->record.attributes.get(), kTextAppliedFontID, 70, false);
  VKUsageTestSetString(bold->record.attributes.get(), kTextFontStyleID, "Bold");
  VKUsageTestSetNumber(bold->record.attributes.get(), kTextPointSizeID, 20, true);
  VKStyle *plain = model_.addStyle(3, 44, 0);
  model_.addStyle(1, 30, 0);
  // The first paragraph covers 0 to 15 and the second 15 to 25, so the last character run is the
  // only one that starts from fresh defaults.
  model_.addRun(story_, 1, 30, 0, 15);
  model_.addRun(story_, 1, 30, 15, 25);
  model_.addRun(story_, 3, 42, 0, 5);
  VKBinaryDict *stroked = model_.addRun(story_, 3, 43, 5, 10);
  VKUsageTestSetNumber(stroked, kStrokeColor, 200, false);
  VKUsageTestSetNumber(stroked, kStrokeWeight, 1, true);
  // Returns to style 42 after the bold run. It must get Regular back from the chain and not keep
  // Bold, while its own size 14 overrides the style's 12.
  VKUsageTestSetNumber(model_.addRun(story_, 3, 42, 10, 15), kTextPointSizeID, 14, true);
  // The next paragraph: a style that sets nothing, a stroke colour without
  // a weight and a size of its own.
  VKBinaryDict *unweighted = model_.addRun(story_, 3, 44, 15, 25);
  // The bold run set a stroke weight of 1. If that weight lasted into this paragraph, green would
  // count as a stroke colour and the last check would fail.
  VKUsageTestSetNumber(unweighted, kStrokeColor, 202, false);
  // No font is set in this paragraph. Were the family carried over from the one before, 30 would
  // show up as a largest size instead of 14 or 20.
  VKUsageTestSetNumber(unweighted, kTextPointSizeID, 30, true);
  frameOf(story_, 500, 0);

  VKCollectUsedFonts(model_.document(), 0);
  for (VKStyle *marked : {root, empty, regular, bold, plain})
    EXPECT_EQ(marked->record.usageFlags, kVKStyleUsed);
  const VKFontUsage &regularUse = model_.styleOf(family_, 0)->record.usage;
  const VKFontUsage &boldUse = model_.styleOf(family_, 1)->record.usage;
  EXPECT_EQ(regularUse.smallestSize, 12);
  EXPECT_EQ(regularUse.largestSize, 14);
  EXPECT_EQ(boldUse.smallestSize, 20);
  EXPECT_EQ(boldUse.largestSize, 20);
  // The root's red fill gives way to the Black of the style without
  // attributes; red is only the stroke of the bold run.
  auto *black = static_cast<VKColorData *>(model_.rec->swatches->objectForKey(11));
  EXPECT_TRUE(VKColorUsageHasBit(&black->record.usage, 14));
  EXPECT_FALSE(VKColorUsageHasBit(&red->record.usage, 14));
  EXPECT_TRUE(VKColorUsageHasBit(&red->record.usage, 18));
  EXPECT_FALSE(VKColorUsageHasBit(&green->record.usage, kVKColorUsedBit));
}

// Styles 40 and 41 are based on each other. The scan has to stop once it comes back to a style it
// has met, having marked both; without that stop the test would never return.
TEST_F(TextUsage, BasedOnCycleEnds) {
  VKStyle *first = model_.addStyle(3, 40, 41);
  VKStyle *second = model_.addStyle(3, 41, 40);
  model_.addRun(story_, 3, 40, 0, 10);
  frameOf(story_, 500, 0);
  VKCollectUsedFonts(model_.document(), 0);
  EXPECT_EQ(first->record.usageFlags, kVKStyleUsed);
  EXPECT_EQ(second->record.usageFlags, kVKStyleUsed);
}

TEST_F(TextUsage, ThreadedStoryCountsOnceThroughItsFirstFrame) {
  VKStory *threaded = model_.addStory(901);
  model_.addStyle(3, 40, 0);
  VKBinaryDict *run = model_.addRun(threaded, 3, 40, 0, 10);
  VKUsageTestSetNumber(run, kTextAppliedFontID, 70, false);
  frameOf(threaded, 501, 500);  // only a later frame of the thread is on the page
  VKCollectUsedFonts(model_.document(), 0);
  // Nothing is recorded, although the run sets a font, because frame 501 names 500 as the one
  // before it.
  EXPECT_EQ(usedArimo(), nullptr);

  // Now the first frame of the thread is on the page too, and the same story counts.
  frameOf(threaded, 500, 0);
  VKCollectUsedFonts(model_.document(), 0);
  EXPECT_NE(usedArimo(), nullptr);
}

// Attributes pass from one character run to the next within a paragraph, but a run that names no
// style is left out altogether.
TEST_F(TextUsage, RunsWithoutStyleCountForNothingAndCharacterRunsKeepEarlierAttributes) {
  VKColorData *red = model_.addSwatch(200, "Red");
  VKColorData *green = model_.addSwatch(202, "Green");
  model_.addStyle(1, 30, 0);
  model_.addStyle(3, 40, 0);
  model_.addRun(story_, 1, 30, 0, 20);
  VKBinaryDict *first = model_.addRun(story_, 3, 40, 0, 5);
  VKUsageTestSetNumber(first, kTextUnderlineID, 1, false);
  VKUsageTestSetNumber(first, kUnderlineColor, 200, false);
  VKUsageTestSetNumber(first, kStrokeColor, 200, false);
  VKUsageTestSetNumber(first, kStrokeWeight, 1, true);
  model_.addRun(story_, 3, 40, 5, 10);
  // Without attributes of its own the run is filled Black; the underline stays on.
  static_cast<VKAttributesRun *>(story_->record.characterRuns->objectAtIndex(1))
      ->record.attributes = {};
  // Style id 0 names no style, so the green fill set here must leave no mark even though the run
  // covers text.
  VKBinaryDict *unstyled = model_.addRun(story_, 3, 0, 10, 20);
  VKUsageTestSetNumber(unstyled, kVKUseTextFillColor, 202, false);
  frameOf(story_, 500, 0);

  VKCollectUsedFonts(model_.document(), 0);
  EXPECT_TRUE(VKColorUsageHasBit(&red->record.usage, 22));
  EXPECT_TRUE(VKColorUsageHasBit(&red->record.usage, 18));
  auto *black = static_cast<VKColorData *>(model_.rec->swatches->objectForKey(11));
  EXPECT_TRUE(VKColorUsageHasBit(&black->record.usage, 14));
  EXPECT_FALSE(VKColorUsageHasBit(&green->record.usage, kVKColorUsedBit));
}

// Covers both forms an anchor box can take. Its item field holds a plain VKObject, so the scan has
// to tell a single page item from an array of them.
TEST_F(TextUsage, AnchoredItemsAreScanned) {
  VKColorData *red = model_.addSwatch(200, "Red");
  model_.addStyle(3, 40, 0);
  model_.addRun(story_, 3, 40, 0, 1);
  VKPageItem *anchored = model_.makeItem(12, 700);
  VKUsageTestSetNumber(anchored->record.attributes.get(), kFillColorID, 200, false);
  story_->record.inlineBoxes = VKRef<VKArray>::adopt(new VKArray());
  auto box = VKRef<VKAnchorBox>::adopt(new VKAnchorBox());
  // The box takes a reference of its own with retain, whereas adopt, used for the objects made
  // with new, takes over the reference that new returned.
  box->record.item = VKRef<VKObject>::retain(anchored);
  story_->record.inlineBoxes->addObject(box.get());
  // An anchor box may hold its items in a list.
  VKColorData *blue = model_.addSwatch(201, "Blue");
  VKPageItem *listed = model_.makeItem(12, 701);
  VKUsageTestSetNumber(listed->record.attributes.get(), kFillColorID, 201, false);
  auto listBox = VKRef<VKAnchorBox>::adopt(new VKAnchorBox());
  auto items = VKRef<VKArray>::adopt(new VKArray());
  items->addObject(listed);
  listBox->record.item = VKRef<VKObject>::retain(items.get());
  story_->record.inlineBoxes->addObject(listBox.get());
  frameOf(story_, 500, 0);

  VKCollectUsedFonts(model_.document(), 0);
  EXPECT_TRUE(VKColorUsageHasBit(&red->record.usage, 2));
  EXPECT_TRUE(VKColorUsageHasBit(&blue->record.usage, 2));
}

// Three cells: a text cell filled with overprint, a cell covered by its
// neighbour's span, and a graphic cell whose item counts instead of it.
TEST_F(TextUsage, CellsCountTheirFillOrTheirItems) {
  VKColorData *red = model_.addSwatch(200, "Red");
  VKColorData *blue = model_.addSwatch(201, "Blue");
  VKColorData *green = model_.addSwatch(202, "Green");
  VKColorData *gray = model_.addSwatch(203, "Gray");
  model_.addStyle(3, 40, 0);
  model_.addRun(story_, 3, 40, 0, 1);
  auto table = VKRef<VKTable>::adopt(new VKTable());
  // The counts are set before the grid is made, giving one row of three cells at indexes 0 to 2.
  // The assertion ends the test if that fails, before cellAt is used.
  table->record.BodyRowCount = 1;
  table->record.ColumnCount = 3;
  ASSERT_EQ(VKMakeTableGrid(table.get()), 0);
  const int32_t fills[] = {200, 201, 202};
  for (int32_t index = 0; index < 3; ++index) {
    VKTableCellRec *cell = table->cellAt(index);
    cell->column = index;
    cell->attributes.fill.color = fills[index];
    cell->attributes.fill.tint = -1;
  }
  table->cellAt(0)->cellAttributes = new VKBinaryDict();
  VKUsageTestSetNumber(table->cellAt(0)->cellAttributes, 46649, 1, false);
  // The covered cell still stores its blue fill; the state bit alone keeps that fill from
  // counting.
  table->cellAt(1)->state |= kVKCellCoveredBySpan;
  VKPageItem *inCell = model_.makeItem(12, 702);
  VKUsageTestSetNumber(inCell->record.attributes.get(), kFillColorID, 203, false);
  // With page items in the cell, the gray fill of the item counts and the cell's own green does
  // not.
  table->cellAt(2)->pageItems = new VKArray();
  table->cellAt(2)->pageItems->addObject(inCell);
  story_->record.tables = VKRef<VKArray>::adopt(new VKArray());
  story_->record.tables->addObject(table.get());
  frameOf(story_, 500, 0);

  VKCollectUsedFonts(model_.document(), 0);
  for (int bit : {1, 2, 3, 34}) EXPECT_TRUE(VKColorUsageHasBit(&red->record.usage, bit)) << bit;
  EXPECT_FALSE(VKColorUsageHasBit(&blue->record.usage, kVKColorUsedBit));
  EXPECT_FALSE(VKColorUsageHasBit(&green->record.usage, kVKColorUsedBit));
  EXPECT_TRUE(VKColorUsageHasBit(&gray->record.usage, 2));
}

// The fill starts as 200 so that finding Black proves it was written. The paragraph record is null
// as well, which the function has to accept.
TEST_F(TextUsage, NullDictionaryGivesTheBlackFill) {
  VKCharAttribs character;
  character.fillColor = 200;
  VKReadUsageTextAttributes(model_.rec, nullptr, nullptr, &character);
  EXPECT_EQ(character.fillColor, VKUsageTestModel::kBlackID);
}

// The working records take each attribute's number as VKGetAttribute reads
// it, whatever the type of its value; a value that is no number reads as 0.
TEST(TextUsageValues, RecordsTakeTheNumbersVKGetAttributeReads) {
  // One row for each attribute type: word is a union, and type says which of its members is to be
  // read.
  struct Case {
    const char *name;
    int16_t type;
    VKAttributeWord word;
  };
  VKAttributeWord boolean{};
  boolean.byte = 1;
  VKAttributeWord shortInteger{};
  shortInteger.int16 = -7;
  VKAttributeWord integer{};
  integer.int32 = 200;
  VKAttributeWord pair{};
  pair.pair[0] = 31;
  pair.pair[1] = 5;
  VKAttributeWord real{};
  real.real = 9.75;
  VKAttributeWord point{};
  point.real = 4.5;
  const Case cases[] = {
      {"boolean", kVKAttributeTypeBoolean, boolean}, {"int16", kVKAttributeTypeInt16, shortInteger},
      {"int32", kVKAttributeTypeInt32, integer},     {"pair", kVKAttributeTypeIntPair, pair},
      {"double", kVKAttributeTypeDouble, real},      {"point", kVKAttributeTypePoint, point},
      {"present", kVKAttributeTypePresent, {}},
  };
  VKUsageTestModel model;
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    auto dictionary = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    // Stores the same value under a size and a colour, because one ends up in a record field that
    // keeps fractions and the other in an integer field.
    for (const int32_t id : {kTextPointSizeID, static_cast<int32_t>(kVKUseTextFillColor)}) {
      auto attribute = VKRef<VKAttribute>::adopt(new VKAttribute());
      attribute->attributeValue.attributeId = id;
      attribute->attributeValue.type = row.type;
      attribute->attributeValue.value = row.word;
      dictionary->setObjectForKey(attribute.get(), id, kVKValueTypeObject, 0);
    }
    // Starting from -1 tells a value that was never written from the 0 that a value without a
    // number reads as.
    double size = -1;
    double fill = -1;
    ASSERT_NE(VKGetAttribute(dictionary.get(), kTextPointSizeID, &size), nullptr);
    ASSERT_NE(VKGetAttribute(dictionary.get(), kVKUseTextFillColor, &fill), nullptr);
    VKCharAttribs character;
    character.pointSize = -1;
    character.fillColor = -1;
    VKReadUsageTextAttributes(model.rec, dictionary.get(), nullptr, &character);
    EXPECT_EQ(character.pointSize, size);
    // The fill is compared after the cast, which drops the fraction: a value read as 9.75 is
    // expected as 9 here, while the point size above must keep 9.75.
    EXPECT_EQ(character.fillColor, static_cast<int32_t>(fill));
  }
}

}  // namespace
