/*
 * Decides for each scroll event over a list inside a scrolling pane whether the list or the pane
 * moves. A capture-phase handler measures the list, asks NestedScroll::passesToEnclosing, and
 * either leaves the event to the list or moves the pane's vertical adjustment itself. The test
 * window nests such a list between two tall labels and logs both positions whenever either
 * changes.
 */
#include "app/gtk/NestedScrollViewGtk.h"

#include <algorithm>
#include <string>

#include "app/document/NestedScrollView.h"
#include "app/ui/UILog.h"

namespace desktop {

NestedListScroll::NestedListScroll() {
  auto controller = Gtk::EventControllerScroll::create();
  controller->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES);
  // Before the scrolled window's own handling.
  controller->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  controller->signal_scroll().connect(sigc::mem_fun(*this, &NestedListScroll::scrolled), false);
  add_controller(controller);
}

// The nearest scrolled window among the ancestors. The first call stores the result, even a null
// one, so the list must already sit in its final place by then.
Gtk::ScrolledWindow *NestedListScroll::containingScrollView() {
  if (!lookedUp_) {
    lookedUp_ = true;
    for (Gtk::Widget *parent = get_parent(); parent != nullptr; parent = parent->get_parent()) {
      if (auto *scroll = dynamic_cast<Gtk::ScrolledWindow *>(parent)) {
        containing_ = scroll;
        break;
      }
    }
  }
  return containing_;
}

// Returning false leaves the event to the list's own scrolling; true consumes it, so the list
// stays put.
bool NestedListScroll::scrolled(double dx, double dy) {
  auto adjustment = get_vadjustment();
  NestedScroll::ListState list;
  // Measured from the adjustment's lower bound, so the top of the content counts as 0.
  list.visibleTop = adjustment->get_value() - adjustment->get_lower();
  list.visibleHeight = adjustment->get_page_size();
  list.contentHeight = adjustment->get_upper() - adjustment->get_lower();
  list.hasHorizontalScroller = false;  // the toolkit's scroll bars overlay the content
  // The toolkit's dy grows downwards; upward wheel steps are negative.
  if (!NestedScroll::passesToEnclosing(dx, -dy, list)) return false;
  if (Gtk::ScrolledWindow *pane = containingScrollView()) {
    auto outer = pane->get_vadjustment();
    // At least 50 units per step: with an increment of 40, a dy of 1 moves the pane by 50. From
    // 30, a dy of -1 would give -20, which the clamp holds at a lower bound of 0.
    const double step = std::max(outer->get_step_increment(), 50.0);
    outer->set_value(std::clamp(outer->get_value() + dy * step, outer->get_lower(),
                                outer->get_upper() - outer->get_page_size()));
  }
  return true;  // without a pane the step is dropped
}

int runNestedScrollTestWindow(int rows) {
  auto application = Gtk::Application::create("", Gio::Application::Flags::NON_UNIQUE);
  application->signal_activate().connect([application, rows] {
    auto *window = new Gtk::Window();
    window->set_title("Nested Scroll Test");
    window->set_default_size(400, 400);
    auto *pane = Gtk::make_managed<Gtk::ScrolledWindow>();
    auto *column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    auto *above = Gtk::make_managed<Gtk::Label>("above");
    above->set_size_request(-1, 100);
    auto *list = Gtk::make_managed<NestedListScroll>();
    list->set_size_request(-1, 150);
    list->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    auto *rowsBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    for (int row = 0; row < rows; ++row) {
      auto *label = Gtk::make_managed<Gtk::Label>("Row " + std::to_string(row + 1));
      label->set_size_request(-1, 30);
      rowsBox->append(*label);
    }
    list->set_child(*rowsBox);
    auto *below = Gtk::make_managed<Gtk::Label>("below");
    below->set_size_request(-1, 800);
    column->append(*above);
    column->append(*list);
    column->append(*below);
    pane->set_child(*column);
    window->set_child(*pane);
    const auto report = [pane, list] {
      ui::log("nestedScroll", {{"pane", pane->get_vadjustment()->get_value()},
                               {"list", list->get_vadjustment()->get_value()}});
    };
    pane->get_vadjustment()->signal_value_changed().connect(report);
    list->get_vadjustment()->signal_value_changed().connect(report);
    // The pane starts a little down, so that it can scroll both ways.
    pane->get_vadjustment()->signal_changed().connect([pane, report] {
      static bool placed = false;
      if (placed || pane->get_vadjustment()->get_upper() < 500) return;
      placed = true;
      // This already logs one position through the value handler, ahead of the ready entry.
      pane->get_vadjustment()->set_value(50);
      ui::log("nestedScrollReady", {});
      report();
    });
    // The application runs for as long as it holds a window, so deleting this one ends run().
    application->add_window(*window);
    window->signal_close_request().connect(
        [window] {
          delete window;
          return true;
        },
        false);
    window->present();
  });
  return application->run(0, nullptr);
}

}  // namespace desktop
