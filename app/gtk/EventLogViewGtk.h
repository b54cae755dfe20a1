#pragma once

// The event-log sheet on GTK 4: a modal window over its document window with
// the status icon of the worst level (theme icons), the summary message, a
// sortable Gtk::ColumnView of the problems and the buttons "Send to
// Support" and Continue (or Close).

#include <memory>

#include <gtkmm.h>

class EventLogViewController;

namespace desktop {

void presentGtkEventLog(std::shared_ptr<EventLogViewController> controller, Gtk::Window *parent);

}  // namespace desktop
