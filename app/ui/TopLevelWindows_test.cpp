#include <gtest/gtest.h>

#include "app/ui/TopLevelWindows.h"

namespace {

// Two documents as tabs of one top-level window, a third in its own: the
// tab shown stands for the shared window, whichever was registered first.
TEST(TopLevelWindowsTest, TheTabShownStandsForItsWindow) {
  int tabs = 0;
  int own = 0;
  ui::TopLevelWindows windows;
  windows.set("A", &tabs);
  EXPECT_EQ(windows.shown(&tabs), "A");
  windows.set("B", &tabs);
  windows.set("C", &own);
  // B was added last and nothing was shown yet: the new tab is in front.
  EXPECT_EQ(windows.shown(&tabs), "B");
  windows.setShown("A");
  EXPECT_EQ(windows.shown(&tabs), "A");
  EXPECT_TRUE(windows.isShown("A"));
  EXPECT_FALSE(windows.isShown("B"));
  EXPECT_TRUE(windows.isShown("C"));
  windows.setShown("B");
  EXPECT_EQ(windows.shown(&tabs), "B");
  EXPECT_FALSE(windows.isShown("A"));
  EXPECT_EQ(windows.shown(&own), "C");

  // The tab shown closes: the other one stands for the window again.
  windows.set("B", nullptr);
  EXPECT_EQ(windows.shown(&tabs), "A");
  EXPECT_TRUE(windows.isShown("A"));
  EXPECT_EQ(windows.topLevel("B"), nullptr);
  windows.set("A", nullptr);
  EXPECT_EQ(windows.shown(&tabs), "");
  EXPECT_FALSE(windows.isShown("A"));
  EXPECT_EQ(windows.shown(nullptr), "");
  // Unknown names change nothing.
  windows.setShown("Z");
  EXPECT_EQ(windows.shown(&own), "C");
}

}  // namespace
