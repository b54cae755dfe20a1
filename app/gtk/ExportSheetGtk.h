#pragma once

// The export sheet on GTK 4: a modal window over its document window with a
// Gtk::Notebook of the export kinds' panes, the post-export pane below it
// and the buttons Cancel and Export. The widgets mirror the controllers'
// state and report the user's changes to them.

#include <memory>

#include <gtkmm.h>

class ExportViewController;

namespace desktop {

void presentGtkExportSheet(std::shared_ptr<ExportViewController> controller, Gtk::Window *parent);

}  // namespace desktop
