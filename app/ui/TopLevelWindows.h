#pragma once

// The named windows of the desktop and the top-level windows that hold
// them. Several document windows share one top-level window while they are
// its tabs; only the tab shown stands for that top-level window, so that
// the menu items and actions of "the active window" act on the document
// the user sees. No toolkit types: a top-level window is an opaque handle.

#include <functional>
#include <string>
#include <vector>

#include "app/ui/UI.h"

namespace ui {

class TopLevelWindows {
 public:
  using Handle = const void *;

  // Registers the window under its top-level window (again: moves it);
  // a null top-level window removes it.
  void set(const WindowId &id, Handle topLevel);
  // The window's page became the one its top-level window shows.
  void setShown(const WindowId &id);
  // The top-level window that holds the window (null: none).
  Handle topLevel(const WindowId &id) const;
  // The window the top-level window shows: the one last shown, else the one
  // registered last; "" when it holds none.
  WindowId shown(Handle topLevel) const;
  // Whether the window is the one its top-level window shows.
  bool isShown(const WindowId &id) const;
  // The window the user works in, among those `accept` takes: the one the
  // active top-level window shows, else, of the windows their top-level
  // windows show, the one shown last (never shown: the newest); "" when
  // none is taken.
  WindowId front(Handle activeTopLevel, const std::function<bool(const WindowId &)> &accept) const;

 private:
  struct Entry {
    WindowId id;
    Handle topLevel;
    unsigned long long shownOrder;  // 0: never shown
  };
  std::vector<Entry> entries_;  // in registration order
  unsigned long long nextOrder_ = 1;
};

}  // namespace ui
