#pragma once

// The document inspector on the desktop: a popover beside the document
// view with a "Detach" button, and the small window the inspector moves
// into, transient for the document window.

#include <gtkmm.h>

#include <memory>
#include <string>

#include "app/ui/InspectorPresenter.h"
#include "app/ui/UI.h"

namespace desktop {

// owner: the window id of the document the inspector shows, which its
// detached window's menu keys act on (see inspectorOwner).
std::unique_ptr<ui::InspectorPresenter> makeGtkInspectorPresenter(
    ui::InspectorPresenterDelegate &delegate, Gtk::Widget &anchor, Gtk::Window &documentWindow,
    const ui::WindowId &owner);

// The document window id a detached inspector window belongs to; empty for
// any other window.
ui::WindowId inspectorOwner(const Gtk::Window &window);

}  // namespace desktop
