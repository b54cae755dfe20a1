/*
 * Presents the export sheet in a real GTK window and checks the text, mnemonic and measured size
 * of every tab label, then that dismissing the sheet removes its window. The test is skipped
 * without a display. The fixture points the home and configuration folders and the log at a
 * temporary folder, so a run leaves the user's own settings alone.
 */
#include "app/gtk/ExportSheetGtk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include <gtkmm.h>
#include <gtkmm/init.h>

#include "app/export/ExportSheet.h"
#include "app/ui/UILog.h"
#include "app/values/Settings.h"
#include "platform/dispatch/MainQueue.h"
#include "testing/ScopedEnvironment.h"

namespace {

using ardix::testing::ScopedEnvironmentVariable;
using ardix::testing::TemporaryDirectory;

// The toolkit, once per process; false without a display.
bool toolkitReady() {
  // The static is set by the first call, and later calls get the same answer, so GTK is set up
  // once at most.
  static const bool ready = [] {
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) return false;
    // gtk_init_check() reports failure where gtk_init() would end the process. The gtkmm internals
    // are set up by hand because no Gtk::Application is made.
    if (!gtk_init_check()) return false;
    Gtk::init_gtkmm_internals();
    return true;
  }();
  return ready;
}

// Runs the main loop until `done` or five seconds have gone.
template <typename Done>
bool iterateUntil(Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // FALSE makes the call return at once when nothing is pending; a blocking call could wait past
    // the deadline.
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

// Searches depth first, the widget itself before its children, and returns null when there is no
// notebook.
Gtk::Notebook *findNotebook(Gtk::Widget &widget) {
  if (auto *notebook = dynamic_cast<Gtk::Notebook *>(&widget)) return notebook;
  for (Gtk::Widget *child = widget.get_first_child(); child != nullptr;
       child = child->get_next_sibling()) {
    if (Gtk::Notebook *found = findNotebook(*child)) return found;
  }
  return nullptr;
}

class ExportSheetGtkTest : public ::testing::Test {
 protected:
  ExportSheetGtkTest()
      : home_("HOME", folder_.path().string().c_str()),
        config_("XDG_CONFIG_HOME", (folder_.path() / "config").string().c_str()) {}
  void SetUp() override {
    if (!toolkitReady()) GTEST_SKIP() << "no display";
    ardix::platform::MainQueue::reset();
    ardix::platform::MainQueue::setMainThread();
    ui::setLogPath((folder_.path() / "ui.log").string());
    Settings::registerLaunchDefaults();
  }
  void TearDown() override {
    ui::setLogPath("");
    ardix::platform::MainQueue::reset();
  }

  // Declared before the two variables because their values are built from its path; it is also
  // destroyed after them.
  TemporaryDirectory folder_;
  ScopedEnvironmentVariable home_;
  ScopedEnvironmentVariable config_;
};

// Each tab is as wide as its own text plus 50 points, so tabs of longer
// titles are wider; the mnemonics stay.
TEST_F(ExportSheetGtkTest, TabLabelsAreTheirTextWidthPlusFifty) {
  auto controller = ExportViewController::makeStandard({});
  controller->pageCountSource = []() -> std::optional<uint32_t> { return 3; };
  controller->viewDidLoad();
  desktop::presentGtkExportSheet(controller, nullptr);
  Gtk::Window *window = nullptr;
  // The sheet is presented without a return value, so its window is found by title.
  for (Gtk::Window *shown : Gtk::Window::list_toplevels()) {
    if (shown->get_title() == "Export") window = shown;
  }
  ASSERT_NE(window, nullptr);
  Gtk::Notebook *notebook = findNotebook(*window);
  ASSERT_NE(notebook, nullptr);
  ASSERT_EQ(notebook->get_n_pages(), static_cast<int>(exportTabLabels.size()));
  // Laid out on the screen.
  auto *first = dynamic_cast<Gtk::Label *>(notebook->get_tab_label(*notebook->get_nth_page(0)));
  ASSERT_NE(first, nullptr);
  // A label has width 0 until the main loop has laid the window out.
  ASSERT_TRUE(iterateUntil([first] { return first->get_width() > 0; }));

  std::set<int> widths;
  for (int page = 0; page < notebook->get_n_pages(); ++page) {
    auto *label =
        dynamic_cast<Gtk::Label *>(notebook->get_tab_label(*notebook->get_nth_page(page)));
    ASSERT_NE(label, nullptr) << page;
    const std::string title = exportTabLabels[static_cast<size_t>(page)];
    EXPECT_EQ(std::string(label->get_text()), title);
    EXPECT_TRUE(label->get_use_underline()) << title;
    EXPECT_NE(label->get_mnemonic_keyval(), GDK_KEY_VoidSymbol) << title;
    int textWidth = 0, textHeight = 0;
    label->get_layout()->get_pixel_size(textWidth, textHeight);
    int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
    label->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline,
                   naturalBaseline);
    // Text 30 pixels wide should ask for 80; the tolerance of 1 allows for rounding.
    EXPECT_NEAR(natural, textWidth + 50, 1) << title;
    EXPECT_GE(label->get_width(), natural) << title;
    // The height is the text's.
    label->measure(Gtk::Orientation::VERTICAL, natural, minimum, natural, minimumBaseline,
                   naturalBaseline);
    EXPECT_NEAR(natural, textHeight, 1) << title;
    widths.insert(label->get_width());
  }
  // At least two different widths show that the tabs are not simply made equal.
  EXPECT_GT(widths.size(), 1u);

  controller->dismiss();
  // dismiss deletes the window from an idle callback, so the loop has to run before it disappears
  // from the list.
  EXPECT_TRUE(iterateUntil([] {
    for (Gtk::Window *shown : Gtk::Window::list_toplevels()) {
      if (shown->get_title() == "Export") return false;
    }
    return true;
  }));
}

}  // namespace
