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

// The front window: the active top-level window's shown tab; without an
// active one (a command over D-Bus, another application in front) the tab
// or window shown last, never a tab hidden behind another.
TEST(TopLevelWindowsTest, TheFrontWindowIsTheOneShownLast) {
  int tabs = 0;
  int own = 0;
  int start = 0;  // a window that holds no document
  ui::TopLevelWindows windows;
  const auto documents = [](const ui::WindowId &id) { return id != "S"; };
  EXPECT_EQ(windows.front(nullptr, documents), "");
  windows.set("A", &tabs);
  windows.set("B", &tabs);
  windows.set("S", &start);
  // Nothing shown yet: the newest document.
  EXPECT_EQ(windows.front(nullptr, documents), "B");
  windows.setShown("B");
  windows.setShown("A");  // the user went back to the first tab
  EXPECT_EQ(windows.front(nullptr, documents), "A");
  EXPECT_EQ(windows.front(&tabs, documents), "A");
  // The start window is active: the document shown last stays in front.
  windows.setShown("S");
  EXPECT_EQ(windows.front(&start, documents), "A");
  windows.set("C", &own);
  windows.setShown("C");
  EXPECT_EQ(windows.front(nullptr, documents), "C");
  // The tab window is active again: its shown tab wins over C.
  EXPECT_EQ(windows.front(&tabs, documents), "A");
  // B was shown before A and is hidden behind it: never in front.
  windows.set("C", nullptr);
  EXPECT_EQ(windows.front(nullptr, documents), "A");
  windows.setShown("B");
  EXPECT_EQ(windows.front(nullptr, documents), "B");
}

}  // namespace
