#pragma once

// The scrolling of a list that sits inside a scrolling pane: with the
// setting "inventoryAdvancedScroll" on, a mostly vertical wheel step that
// would move the list past its top or bottom goes to the enclosing pane
// instead, so that the pane scrolls on where the list ends.

namespace NestedScroll {

// Where the list stands: the top of its visible part, the visible height
// and the height of its content (points), and whether it has a horizontal
// scroll bar (which shifts its top to -28).
struct ListState {
  double visibleTop = 0;
  double visibleHeight = 0;
  double contentHeight = 0;
  bool hasHorizontalScroller = false;
};

// Whether the wheel step (dx, dy; dy > 0 scrolls up) goes to the enclosing
// pane; `advanced` is the setting.
bool passesToEnclosing(bool advanced, double dx, double dy, const ListState &list);
// The same, reading the setting.
bool passesToEnclosing(double dx, double dy, const ListState &list);

}  // namespace NestedScroll
