#pragma once

// A scrolled window for a list inside a scrolling pane: with
// "inventoryAdvancedScroll" on, a vertical wheel step at the list's top or
// bottom scrolls the enclosing scrolled window instead.
//
// The document window has no inventory panes, whose lists this is for: no
// window of the program stacks a list in a scrolling pane, so ardix-dev's
// test window (scripts/gui-nested-scroll.sh) is its only host until one does.

#include <gtkmm.h>

#include "app/gtk/NestedScrollTestWindow.h"

namespace desktop {

class NestedListScroll : public Gtk::ScrolledWindow {
 public:
  NestedListScroll();

 private:
  bool scrolled(double dx, double dy);
  // The nearest enclosing scrolled window, looked up once.
  Gtk::ScrolledWindow *containingScrollView();

  bool lookedUp_ = false;
  Gtk::ScrolledWindow *containing_ = nullptr;
};

}  // namespace desktop
