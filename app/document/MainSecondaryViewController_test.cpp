#include "app/document/MainSecondaryViewController.h"

#include <gtest/gtest.h>

#include "app/ui/UILog.h"
#include "app/values/Settings.h"
#include "app/values/UserDefaults.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

using Position = MainSecondaryViewController::Position;
using ardix::testing::ScopedEnvironmentVariable;
using ardix::testing::TemporaryDirectory;

class ThumbnailSplitTest : public ::testing::Test {
 protected:
  ThumbnailSplitTest() : config_("XDG_CONFIG_HOME", (folder_.path() / "config").string().c_str()) {}
  void SetUp() override {
    Settings::registerLaunchDefaults();
    UserDefaults::standard().resetStoredValues();
  }
  // A window's split, loaded.
  std::unique_ptr<MainSecondaryViewController> window() {
    auto made = std::make_unique<MainSecondaryViewController>(nullptr, notifications_);
    made->viewDidLoad();
    return made;
  }

  TemporaryDirectory folder_;
  ScopedEnvironmentVariable config_;
  DocumentNotifications notifications_;
};

TEST_F(ThumbnailSplitTest, ChoosingASideMovesEveryWindow) {
  auto first = window();
  auto second = window();
  // Nothing stored: right, shown at the default size, and nothing stored
  // until the user chooses.
  EXPECT_EQ(first->position(), Position::right);
  EXPECT_DOUBLE_EQ(first->split().dividerPosition(), 1000.0 - 150.0);
  EXPECT_FALSE(UserDefaults::standard().object("thumbnailPositionValue"));
  // 0.54 of 1000 is 540, clamped to 300; both windows move left.
  first->changeThumbnailsPosition("thumbnails_left");
  for (auto *controller : {first.get(), second.get()}) {
    EXPECT_EQ(controller->position(), Position::left);
    EXPECT_TRUE(controller->split().stripFirst());
    EXPECT_TRUE(controller->split().isVertical());
    EXPECT_DOUBLE_EQ(controller->split().dividerPosition(), 300.0);
  }
  EXPECT_EQ(UserDefaults::standard().stringForKey("thumbnailPosition"), "left");
  EXPECT_EQ(MainSecondaryViewController::positionMenuStates(),
            (std::array<bool, 4>{false, false, false, true}));
  // A new window starts where the last choice left the strips.
  UserDefaults::standard().set("thumbnailPositionValue", 120.0);
  auto third = window();
  EXPECT_EQ(third->position(), Position::left);
  EXPECT_DOUBLE_EQ(third->split().dividerPosition(), 120.0);

  // Stacked below: the height decides.
  first->changeThumbnailsPosition("thumbnails_bottom");
  EXPECT_FALSE(second->split().isVertical());
  EXPECT_FALSE(second->split().stripFirst());
  EXPECT_DOUBLE_EQ(second->split().dividerPosition(), 700.0 - 120.0);
  // Unknown identifiers change nothing.
  first->changeThumbnailsPosition("thumbnails_");
  first->changeThumbnailsPosition("thumbnails_middle");
  EXPECT_EQ(second->position(), Position::bottom);
}

TEST_F(ThumbnailSplitTest, TheSideAWindowHasKeepsItsLayout) {
  auto first = window();  // right, at the default size
  auto second = window();
  second->split().setDividerPosition(850);  // dragged without the constraint
  UserDefaults::standard().set("thumbnailPositionValue", 200.0);
  first->changeThumbnailsPosition("thumbnails_right");
  EXPECT_DOUBLE_EQ(second->split().dividerPosition(), 850.0);
  EXPECT_EQ(MainSecondaryViewController::positionMenuStates(),
            (std::array<bool, 4>{false, true, false, false}));
}

TEST_F(ThumbnailSplitTest, DraggingTheDividerKeepsTheStripWithinItsLimits) {
  auto controller = window();  // right
  struct Case {
    double proposed, result, stored;
  };
  for (const Case &c :
       {Case{950, 950, 50}, Case{500, 700, 300}, Case{1000, 1000, 0}, Case{1040, 1000, 0}}) {
    EXPECT_DOUBLE_EQ(controller->constrainSplitPosition(c.proposed), c.result) << c.proposed;
    EXPECT_DOUBLE_EQ(UserDefaults::standard().doubleForKey("thumbnailPositionValue"), c.stored);
  }
  controller->setThumbnailPosition(Position::top, 0, false, true);
  EXPECT_DOUBLE_EQ(controller->constrainSplitPosition(450), 300.0);
  EXPECT_DOUBLE_EQ(controller->constrainSplitPosition(-5), 0.0);
  controller->setThumbnailPosition(Position::bottom, 0, false, true);
  EXPECT_DOUBLE_EQ(controller->constrainSplitPosition(600), 600.0);
  EXPECT_DOUBLE_EQ(UserDefaults::standard().doubleForKey("thumbnailPositionValue"), 100.0);
  // The minimum size when asked for.
  controller->setThumbnailPosition(Position::left, 0, true, true);
  EXPECT_DOUBLE_EQ(controller->split().dividerPosition(), 110.0);
}

TEST_F(ThumbnailSplitTest, TheWindowItemLaysOutLikeRightAndClearsTheMarks) {
  auto first = window();
  first->changeThumbnailsPosition("thumbnails_left");
  auto second = window();
  first->changeThumbnailsPosition("thumbnails_window");
  EXPECT_EQ(second->position(), Position::window);
  EXPECT_FALSE(second->split().stripFirst());
  EXPECT_DOUBLE_EQ(second->split().dividerPosition(), 700.0);
  EXPECT_EQ(MainSecondaryViewController::positionMenuStates(),
            (std::array<bool, 4>{false, false, false, false}));
  EXPECT_EQ(UserDefaults::standard().stringForKey("thumbnailPosition"), "window");
  // A stored text that names no side gives right.
  UserDefaults::standard().set("thumbnailPosition", std::string("diagonal"));
  EXPECT_EQ(window()->position(), Position::right);
}

// The Thumbnails item hides a shown strip and brings it back at the size it
// had; a strip collapsed by a drag comes back at the size it showed last.
TEST_F(ThumbnailSplitTest, TheThumbnailsItemHidesAndShowsTheStrip) {
  auto controller = window();  // right, 150
  controller->toggleThumbnails();
  EXPECT_DOUBLE_EQ(controller->stripSize(), 0.0);
  EXPECT_DOUBLE_EQ(UserDefaults::standard().doubleForKey("thumbnailPositionValue"), 0.0);
  controller->toggleThumbnails();
  EXPECT_DOUBLE_EQ(controller->stripSize(), 150.0);
  EXPECT_DOUBLE_EQ(controller->split().dividerPosition(), 850.0);
  EXPECT_DOUBLE_EQ(UserDefaults::standard().doubleForKey("thumbnailPositionValue"), 150.0);
  // Dragged to 220, then hidden: it comes back at 220, on the left too.
  controller->split().setDividerPosition(controller->constrainSplitPosition(780));
  controller->toggleThumbnails();
  controller->setThumbnailPosition(Position::left, 0, false, true);
  controller->toggleThumbnails();
  EXPECT_DOUBLE_EQ(controller->stripSize(), 220.0);
  EXPECT_DOUBLE_EQ(controller->split().dividerPosition(), 220.0);
  // A stored size of 0 (hidden by the user) stays hidden in a new window.
  controller->toggleThumbnails();
  EXPECT_DOUBLE_EQ(window()->stripSize(), 0.0);
}

}  // namespace
