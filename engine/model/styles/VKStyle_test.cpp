/*
 * Checks the ownership and the parent lookup of styles. The first tests build a style by hand,
 * release it and look at the counts of what it held; the fixture then fills a dictionary of styles
 * by id and walks VKBasedOnChain over it, including chains that loop. The last test follows a
 * release down through a table, its dictionary and one bullet.
 */
#include "engine/model/styles/VKStyle.h"

#include <gtest/gtest.h>

#include "engine/model/styles/VKBulletStyle.h"
#include "engine/model/styles/VKBulletsNumbering.h"
#include "engine/model/styles/VKCompositionSettings.h"
#include "engine/model/styles/VKLanguageSettings.h"
#include "engine/model/styles/VKStyleLists.h"
#include "engine/model/styles/VKStyleMapping.h"
#include "engine/model/styles/VKStyleSheets.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/styles/VKTOCStyle.h"
#include "testing/TrackedObject.h"

namespace {

TEST(Style, NewStyleHasNoListsAndNoSwitches) {
  auto *style = new VKStyle();
  EXPECT_EQ(style->record.childList.count, 0);
  EXPECT_FALSE(style->record.childList.ids);
  EXPECT_FALSE(style->record.parentLink.ids);
  EXPECT_TRUE(style->record.objectStyle.enableFlags.none());
  EXPECT_EQ(style->record.objectStyle.enableFlags.size(), 78u);
  style->release();
}

TEST(Style, ReleasingAStyleReleasesItsMembers) {
  // The tracked object raises this count when it is destroyed, which shows that the style held the
  // last reference to it.
  int destroyed = 0;
  auto *style = new VKStyle();
  style->record.Name = VKRef<VKString>::adopt(new VKString("Heading"));
  style->record.childList.ids = VKRef<VKData>::adopt(new VKData(4, 2, 0, 0, true));
  style->record.parentLink.ids = VKRef<VKData>::adopt(new VKData(4, 1, 0, 0, true));
  style->record.objectStyle.textFrameOptions =
      VKRef<VKObject>::adopt(new ardix::testing::TrackedObject(&destroyed));
  // The test keeps its own reference while the style retains a second one. After the style is
  // released the count must be back at 1, so the object can still be read and has to be released
  // here.
  auto *stops = new VKData(8, 1, 0, 0, true);
  style->record.objectStyle.transparency.groups[kVKTransparencyFill].gradientFeather.gradientStops =
      VKRef<VKData>::retain(stops);
  style->release();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(stops->retainCount(), 1);
  stops->release();
}

class BasedOnChains : public ::testing::Test {
 protected:
  void TearDown() override { styles_->release(); }

  // Returns a borrowed pointer: the style's own reference is given up at once, and the
  // dictionary's keeps it alive until TearDown.
  VKStyle *add(int32_t id, int32_t basedOn) {
    auto *style = new VKStyle();
    style->record.Self = id;
    style->record.BasedOn = basedOn;
    styles_->setObjectForKey(style, id, kVKValueTypeObject, 0);
    style->release();
    return style;
  }

  // Collects the ids in the order the chain yields them, nearest parent first and without the
  // starting style.
  std::vector<int32_t> chainOf(const VKStyle *style) {
    std::vector<int32_t> ids;
    for (const VKStyle *parent : VKBasedOnChain(styles_, style)) ids.push_back(parent->record.Self);
    return ids;
  }

  VKBinaryDict *styles_ = new VKBinaryDict();
};

TEST_F(BasedOnChains, FollowBasedOnToTheRoot) {
  add(1, 0);
  add(2, 1);
  VKStyle *c = add(3, 2);
  EXPECT_EQ(chainOf(c), (std::vector<int32_t>{2, 1}));
  // A style based on itself has no parents, and neither has one whose BasedOn id, here 99, is not
  // in the dictionary.
  EXPECT_TRUE(chainOf(add(4, 4)).empty());
  EXPECT_EQ(chainOf(add(5, 99)), std::vector<int32_t>{});
}

TEST_F(BasedOnChains, StopAtACycle) {
  VKStyle *a = add(10, 20);
  add(20, 30);
  add(30, 20);
  // From 10 the chain gives 20, then 30, whose parent 20 has already been given, so it ends there.
  EXPECT_EQ(chainOf(a), (std::vector<int32_t>{20, 30}));
  VKStyle *b = add(40, 50);
  add(50, 40);
  // Here the loop leads back to the starting style itself: 40 gives 50, and 40 is not listed as
  // its own ancestor.
  EXPECT_EQ(chainOf(b), std::vector<int32_t>{50});
}

TEST(BulletsNumbering, ReleasesItsBullets) {
  auto *table = new VKBulletsNumbering();
  table->record.bullets = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto *bullet = new VKABullet();
  bullet->record.BulletsFont = VKRef<VKString>::adopt(new VKString("Symbol"));
  bullet->record.BulletsFontStyle = VKRef<VKString>::adopt(new VKString("Regular"));
  VKString *style = bullet->record.BulletsFontStyle.get();
  // The extra reference lets the string outlive the bullet, so its count can be read after the
  // table is gone; 1 means every other holder let go.
  style->retain();
  table->record.bullets->setObjectForKey(bullet, 0, kVKValueTypeObject, 0);
  bullet->release();
  table->release();
  EXPECT_EQ(style->retainCount(), 1);
  style->release();
}

}  // namespace
