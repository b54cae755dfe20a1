#pragma once

// The preferences window on GTK 4: a stack of the panes with a switcher of
// tabs, hidden on close. Its widgets only mirror the panes' controllers.

#include <memory>

#include <gtkmm.h>

#include "app/preferences/PreferencesWindow.h"

namespace desktop {

class GtkUI;

// Makes the preferences window's widgets; the window is registered with the
// UI as "preferences", so that its alerts are sheets of it.
prefs::PreferencesViewFactory gtkPreferencesViewFactory(Glib::RefPtr<Gtk::Application> application,
                                                        std::shared_ptr<GtkUI> desktopUI);

}  // namespace desktop
