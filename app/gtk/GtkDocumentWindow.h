#pragma once

// The document window on GTK: an info line and the layout pop-up above a
// scrolled drawing area that draws the page views, with the progress
// sheets laid over it. Keys, pointer and drags go to the window's delegate
// (Ctrl standing for Command).

#include <memory>

#include <gtkmm.h>

#include "app/ui/DocumentWindow.h"

namespace desktop {

class GtkUI;

std::unique_ptr<ui::DocumentWindow> makeGtkDocumentWindow(
    GtkUI &owner, Glib::RefPtr<Gtk::Application> application, ui::DocumentWindowDelegate &delegate);

}  // namespace desktop
