#pragma once

// Printing through GTK's print dialog: each page is drawn on a platform
// canvas over the print context's cairo context.

#include <gtkmm.h>

#include "app/ui/Printer.h"

namespace desktop {

class GtkUI;

class GtkPrinter : public ui::Printer {
 public:
  explicit GtkPrinter(Glib::RefPtr<Gtk::Application> application);
  ui::PrintResult print(const ui::PrintJob &job, const ui::WindowId &window) override;

 private:
  Glib::RefPtr<Gtk::Application> application_;
};

}  // namespace desktop
