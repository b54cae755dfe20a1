#pragma once

// The document inspector on the desktop: a popover beside the document
// view with a "Detach" button, and the small window the inspector moves
// into, transient for the document window.

#include <gtkmm.h>

#include <memory>

#include "app/ui/InspectorPresenter.h"

namespace desktop {

std::unique_ptr<ui::InspectorPresenter> makeGtkInspectorPresenter(
    ui::InspectorPresenterDelegate &delegate, Gtk::Widget &anchor, Gtk::Window &documentWindow);

}  // namespace desktop
