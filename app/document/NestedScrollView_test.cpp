#include "app/document/NestedScrollView.h"

#include <gtest/gtest.h>

namespace {

TEST(NestedScroll, WheelStepsPassOnlyAtTheListsEnds) {
  using NestedScroll::ListState;
  const ListState atTop{0, 100, 400, false};
  const ListState middle{150, 100, 400, false};
  const ListState atBottom{300, 100, 400, false};
  const ListState shortList{0, 100, 60, false};
  const ListState scrollerTop{-28, 100, 400, true};
  const ListState scrollerBelowTop{0, 100, 400, true};
  struct Case {
    bool advanced;
    double dx, dy;
    ListState list;
    bool passes;
  };
  const Case cases[] = {
      {true, 0, 1, atTop, true},    // up at the top: the pane scrolls
      {true, 0, -1, atTop, false},  // down at the top: the list scrolls
      {true, 0, 1, middle, false},
      {true, 0, -1, middle, false},
      {true, 0, -1, atBottom, true},
      {true, 0, 1, atBottom, false},
      {true, 0, 1, shortList, true},  // a short list passes every vertical step
      {true, 0, -1, shortList, true},
      {true, 3, 1, atTop, false},   // mostly horizontal: the list's own
      {true, 1, 1, atTop, false},   // not mostly vertical
      {false, 0, 1, atTop, false},  // setting off: never passes
      {false, 0, -1, shortList, false},
      {true, 0, 1, scrollerTop, true},
      {true, 0, 1, scrollerBelowTop, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(NestedScroll::passesToEnclosing(c.advanced, c.dx, c.dy, c.list), c.passes)
        << c.advanced << " " << c.dx << "," << c.dy << " top " << c.list.visibleTop;
  }
}

}  // namespace
