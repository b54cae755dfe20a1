/*
 * Runs one print job through GTK's print dialog and reports whether it was printed, cancelled or
 * failed. The job supplies its page count, page sizes and drawing as data and callbacks; GTK calls
 * back for each page's setup and then for its drawing while the operation runs. Everything happens
 * inside one blocking call, so the callbacks can use the caller's job directly. The outcome is
 * logged and then returned.
 */
#include "app/gtk/GtkPrinter.h"

#include "app/ui/UILog.h"
#include "platform/canvas/Canvas.h"

namespace desktop {

GtkPrinter::GtkPrinter(Glib::RefPtr<Gtk::Application> application)
    : application_(std::move(application)) {}

// No asynchronous running is allowed on the operation, so run() returns only when it is over. That
// is why the handlers may hold job by reference.
ui::PrintResult GtkPrinter::print(const ui::PrintJob &job, const ui::WindowId &window) {
  auto operation = Gtk::PrintOperation::create();
  operation->set_job_name(job.title);
  // GTK demands a page count above zero. A job of 0 pages is therefore announced as 1, and the
  // draw handler leaves that sheet blank.
  operation->set_n_pages(std::max(job.pageCount, 1));
  operation->set_unit(Gtk::Unit::POINTS);
  // Pages are drawn from the sheet's corner (no margins); the dialog offers
  // copies, range, paper, orientation, scale, preview and printing to a file.
  operation->set_use_full_page(true);
  operation->set_embed_page_setup(true);
  if (job.pageSize && job.pageCount > 0) {
    // The first page's size serves as the default setup until the request handler gives each page
    // its own.
    const auto [width, height] = job.pageSize(0);
    auto setup = Gtk::PageSetup::create();
    setup->set_paper_size(Gtk::PaperSize("page", "page", width, height, Gtk::Unit::POINTS));
    setup->set_orientation(width > height ? Gtk::PageOrientation::LANDSCAPE
                                          : Gtk::PageOrientation::PORTRAIT);
    setup->set_top_margin(0, Gtk::Unit::POINTS);
    setup->set_bottom_margin(0, Gtk::Unit::POINTS);
    setup->set_left_margin(0, Gtk::Unit::POINTS);
    setup->set_right_margin(0, Gtk::Unit::POINTS);
    operation->set_default_page_setup(setup);
  }
  operation->signal_request_page_setup().connect([&job](const Glib::RefPtr<Gtk::PrintContext> &,
                                                        int page,
                                                        const Glib::RefPtr<Gtk::PageSetup> &setup) {
    if (!job.pageSize) return;
    const auto [width, height] = job.pageSize(page);
    setup->set_paper_size(Gtk::PaperSize("page", "page", width, height, Gtk::Unit::POINTS));
    setup->set_orientation(width > height ? Gtk::PageOrientation::LANDSCAPE
                                          : Gtk::PageOrientation::PORTRAIT);
  });
  operation->signal_draw_page().connect(
      [&job](const Glib::RefPtr<Gtk::PrintContext> &context, int page) {
        // Page numbers start at 0, so page 0 of an empty job already fails this test and nothing
        // asks the job for a page it lacks.
        if (!job.drawPage || page >= job.pageCount) return;
        ardix::platform::Canvas canvas(context->get_cairo_context()->cobj());
        job.drawPage(canvas, page);
      });
  // Without an active window the dialog runs with no parent.
  Gtk::Window *parent = application_ ? application_->get_active_window() : nullptr;
  Gtk::PrintOperation::Result result = Gtk::PrintOperation::Result::ERROR;
  try {
    result = parent != nullptr ? operation->run(Gtk::PrintOperation::Action::PRINT_DIALOG, *parent)
                               : operation->run(Gtk::PrintOperation::Action::PRINT_DIALOG);
  } catch (const Glib::Error &) {
    // An exception from run() ends as failed, so the caller gets an answer and the log gets its
    // entry either way.
    result = Gtk::PrintOperation::Result::ERROR;
  }
  const ui::PrintResult answer =
      result == Gtk::PrintOperation::Result::APPLY    ? ui::PrintResult::printed
      : result == Gtk::PrintOperation::Result::CANCEL ? ui::PrintResult::canceled
                                                      : ui::PrintResult::failed;
  ui::log("print", {{"title", job.title},
                    {"pages", static_cast<int64_t>(job.pageCount)},
                    {"window", window},
                    {"printed", answer == ui::PrintResult::printed}});
  return answer;
}

}  // namespace desktop
