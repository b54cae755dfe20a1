/*
 * Checks the stock colour functions first on a bare list variable and then on a document's record.
 * The fixture starts with no list, so the first lookup or addition has to build it, and the tests
 * then look at both the returned values and the objects in the list. Ids, positions and counts are
 * tied together, so the expected numbers depend on the order of the calls within a test.
 */
#include "engine/model/swatches/VKStockColor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocumentData.h"

namespace {

using RGB = std::array<uint16_t, 3>;

class VKStockColorList : public ::testing::Test {
 protected:
  ~VKStockColorList() override { VKReleaseAndNull(&list_); }

  RGB rgbOf(int32_t stockID, int32_t *found) {
    RGB rgb = {1, 2, 3};
    *found = VKGetStockColorRGB(&list_, stockID, rgb.data());
    return rgb;
  }

  // GoogleTest makes a new fixture object for each test, so every test starts without a list.
  VKArray *list_ = nullptr;
};

TEST_F(VKStockColorList, BuildsTheNamedColoursOnFirstUse) {
  int32_t found = 0;
  // Id 31 is row 31 - 24 = 7 of the table, and asking for it is what builds the list.
  EXPECT_EQ(rgbOf(31, &found), (RGB{32767, 32767, 32767}));
  EXPECT_EQ(found, 1);
  ASSERT_NE(list_, nullptr);
  ASSERT_EQ(list_->count(), 37);

  const struct {
    int32_t id;
    const char *name;
    RGB rgb;
  } cases[] = {
      {24, "Light Blue", {20315, 39321, 65535}},
      {25, "Red", {65535, 0, 0}},
      {43, "Brick Red", {39321, 0, 0}},
      {60, "White", {65535, 65535, 65535}},
  };
  for (const auto &c : cases) {
    const auto *color = dynamic_cast<VKStockColor *>(list_->objectAtIndex(c.id - 24));
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->stockID, c.id);
    EXPECT_EQ(color->reservedID, -1);
    EXPECT_STREQ(color->name, c.name);
    EXPECT_EQ((RGB{color->rgb[0], color->rgb[1], color->rgb[2]}), c.rgb);
    EXPECT_EQ(rgbOf(c.id, &found), c.rgb);
  }
}

TEST_F(VKStockColorList, UnknownIdsGiveAColourDerivedFromTheId) {
  int32_t found = 1;
  const RGB lightBlue = {20315, 39321, 65535};
  // 61 - 24 = 37, which wraps to position 0; 62 wraps to position 1. Id 23 gives -1, which must
  // wrap to the last position, 36, and not stay negative.
  EXPECT_EQ(rgbOf(61, &found), lightBlue);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(rgbOf(62, &found), (RGB{65535, 0, 0}));
  EXPECT_EQ(rgbOf(23, &found), (RGB{65535, 65535, 65535}));
  // At the ends of the int32 range only repeatability is checked; the lowest id less 24 does not
  // fit in 32 bits.
  EXPECT_EQ(rgbOf(-2147483647 - 1, &found), rgbOf(-2147483647 - 1, &found));
  EXPECT_EQ(rgbOf(2147483647, &found), rgbOf(2147483647, &found));
}

TEST_F(VKStockColorList, AddedColoursAreFoundByValueButNamedOnesNever) {
  const RGB red = {65535, 0, 0};
  EXPECT_EQ(VKFindStockColorByRGB(&list_, red.data()), 0);
  // The named red does not count as a match, so a 38th colour is appended and gets 2048 + 38 =
  // 2086. Adding it again must return the same id.
  EXPECT_EQ(VKAddStockColor(&list_, red.data()), 2086);
  EXPECT_EQ(VKAddStockColor(&list_, red.data()), 2086);
  const RGB teal = {1, 2, 3};
  EXPECT_EQ(VKAddStockColor(&list_, teal.data()), 2087);
  EXPECT_EQ(VKFindStockColorByRGB(&list_, teal.data()), 2087);
  ASSERT_EQ(list_->count(), 39);

  const auto *added = dynamic_cast<VKStockColor *>(list_->objectAtIndex(37));
  EXPECT_STREQ(added->name, "");
  EXPECT_EQ(added->reservedID, -1);
  int32_t found = 0;
  EXPECT_EQ(rgbOf(2087, &found), teal);
  EXPECT_EQ(found, 1);

  // Rebuilding drops the added colours.
  VKBuildStockColors(&list_);
  EXPECT_EQ(list_->count(), 37);
  EXPECT_EQ(VKFindStockColorByRGB(&list_, teal.data()), 0);
  rgbOf(2087, &found);
  EXPECT_EQ(found, 0);
}

TEST(VKStockColorDocument, WorksOnTheDocumentsList) {
  VKRef<VKDocumentData> document = VKRef<VKDocumentData>::adopt(new VKDocumentData());
  VKDocumentDataRec *record = document->record();
  const RGB added = {7, 8, 9};
  // Searching does not build a list; the addition after it does.
  EXPECT_EQ(VKFindStockColorByRGB(record, added.data()), 0);
  EXPECT_EQ(VKAddStockColor(record, added.data()), 2086);
  ASSERT_NE(record->stockColors, nullptr);
  EXPECT_EQ(VKFindStockColorByRGB(record, added.data()), 2086);
  RGB rgb = {};
  EXPECT_EQ(VKGetStockColorRGB(record, 2086, rgb.data()), 1);
  EXPECT_EQ(rgb, added);
  VKBuildStockColors(record);
  EXPECT_EQ(record->stockColors->count(), 37);
  VKReleaseDocumentDataObjects(record);
  EXPECT_EQ(record->stockColors, nullptr);
}

}  // namespace
