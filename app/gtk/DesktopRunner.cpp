/*
 * Runs the application with GTK windows when a display can be opened, and otherwise passes the
 * options to the runner without windows. In runGui the signals of one Gtk::Application drive
 * everything: startup installs the GTK side of the shared UI, printer, preferences and observer
 * hooks and builds the menu; each command line, from this process or a later one, becomes options
 * for the delegate; shutdown closes the open work and takes the hooks out again. Startup has to
 * come first, because the command line handler uses the window and the hooks made there.
 */
#include "app/gtk/DesktopRunner.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include <gtk/gtk.h>
#include <gtkmm.h>

#include "app/document/Document.h"
#include "app/document/URLObserver.h"
#include "app/export/ConversionViewController.h"
#include "app/gtk/GtkPrinter.h"
#include "app/gtk/GtkUI.h"
#include "app/gtk/PreferencesWindowGtk.h"
#include "app/gtk/StartWindows.h"
#include "app/gtk/headless/GioURLObserver.h"
#include "app/gtk/headless/HeadlessRunner.h"
#include "app/shell/MainMenu.h"
#include "app/start/NoticeWindow.h"
#include "app/start/StartUI.h"
#include "app/ui/Printer.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "platform/Beep.h"
#include "platform/dispatch/GLibMainLoop.h"

namespace desktop {

namespace {

using ardix::platform::GLibMainLoop;
namespace MainQueue = ardix::platform::MainQueue;

// The adjusted main menu as the toolkit's menu; the application menu's Hide
// item has no counterpart here.
Glib::RefPtr<Gio::Menu> toolkitMenu(const std::vector<MenuItem> &items) {
  // Submenus are built by recursion, so the result has the nesting of the item tree. It is a copy:
  // later changes to the items do not reach it.
  auto menu = Gio::Menu::create();
  for (const MenuItem &item : items) {
    if (item.tag == 14103) continue;
    if (item.submenu) {
      // A menu the adjustment emptied is left out.
      if (!item.submenu->empty()) menu->append_submenu(item.title, toolkitMenu(*item.submenu));
    } else {
      // An action such as "about" becomes "app.about", the prefix under which GTK finds the
      // application's own actions. An item without an action stays in the menu with an empty
      // action name.
      auto entry =
          Gio::MenuItem::create(item.title, item.action.empty() ? "" : "app." + item.action);
      // This puts the key into the menu entry; setAccelerators binds the same key on the
      // application.
      if (!item.accelerator.empty())
        entry->set_attribute_value("accel", Glib::Variant<Glib::ustring>::create(item.accelerator));
      menu->append_item(entry);
    }
  }
  return menu;
}

// The items of a menu of the adjusted main menu, as a labelled section.
Glib::RefPtr<Gio::Menu> menuSection(std::vector<MenuItem> &items, int64_t tag) {
  // A tag that is not found, or an item without a submenu, gives an empty menu, so callers can
  // append to the result without a check.
  MenuItem *found = MainMenu::findItem(items, tag);
  return found != nullptr && found->submenu ? toolkitMenu(*found->submenu) : Gio::Menu::create();
}

// The menu of the document windows' menu button, in sections as GNOME's
// applications have them: File, Edit, View, Window and Help, holding the
// main menu's items and the document window's commands.
Glib::RefPtr<Gio::Menu> windowMenu(std::vector<MenuItem> items) {
  // The list was passed by value, so the lookups, which take a modifiable list, work on this
  // function's own copy.
  std::vector<MenuItem> &menus = items;
  auto file = menuSection(menus, 7113);
  file->append("Print\u2026", "app.print");
  file->append("Close Tab", "app.closetab");
  auto edit = menuSection(menus, 1113111);
  edit->append("Preferences\u2026", "app.preferences");
  auto view = Gio::Menu::create();
  view->append("Document Inspector", "app.documentinfo");
  view->append("Show Thumbnails", "app.thumbnails");
  auto thumbnails = Gio::Menu::create();
  const std::pair<const char *, const char *> sides[] = {
      {"Top", "top"}, {"Right", "right"}, {"Bottom", "bottom"}, {"Left", "left"}};
  for (const auto &[title, side] : sides) {
    // The four entries share one action and differ in its target: choosing "Left" activates
    // thumbnailposition with the string "left".
    auto item = Gio::MenuItem::create(title, "");
    item->set_action_and_target("app.thumbnailposition",
                                Glib::Variant<Glib::ustring>::create(side));
    thumbnails->append_item(item);
  }
  view->append_submenu("Thumbnails", thumbnails);
  view->append("Zoom In", "app.zoomin");
  view->append("Zoom Out", "app.zoomout");
  view->append("Actual Size", "app.zoomactual");
  view->append("Fit Page", "app.zoomfitpage");
  view->append("Fit Spread", "app.zoomfitspread");
  view->append("Previous Spread", "app.spreadup");
  view->append("Next Spread", "app.spreaddown");
  auto window = Gio::Menu::create();
  window->append("Keyboard Shortcuts", "app.shortcuts");
  // The menu with tag 0, or an empty one, is only the starting point; a top-level menu titled
  // "Help" replaces it in the loop below.
  auto help = menuSection(menus, 0);
  for (MenuItem &item : menus) {
    if (item.submenu && item.title == "Help") help = toolkitMenu(*item.submenu);
  }
  // The application menu's About and Quit close the menu, as GNOME's do.
  if (MenuItem *application = MainMenu::findItem(menus, 17112101771);
      application != nullptr && application->submenu) {
    for (const MenuItem &item : *application->submenu) {
      if (item.action == "about") help->append(item.title, "app.about");
      if (item.action == "quit") file->append(item.title, "app.quit");
    }
  }
  auto menu = Gio::Menu::create();
  const std::pair<const char *, Glib::RefPtr<Gio::Menu>> sections[] = {
      {"File", file}, {"Edit", edit}, {"View", view}, {"Window", window}, {"Help", help}};
  for (const auto &[title, section] : sections) {
    // The first four sections received fixed entries above, so only Help can be empty here; it is
    // then left out together with its heading.
    if (section->get_n_items() > 0) menu->append_section(title, section);
  }
  return menu;
}

// The keys of the document windows besides the menu items' own.
const std::pair<const char *, std::vector<Glib::ustring>> kWindowKeys[] = {
    {"app.print", {"<Control>p"}},
    {"app.documentinfo", {"<Control>i"}},
    {"app.closetab", {"<Control>w"}},
    {"app.thumbnails", {"F9", "<Control>t"}},
    {"app.zoomin", {"<Control>plus", "<Control>equal", "<Control>KP_Add"}},
    {"app.zoomout", {"<Control>minus", "<Control>KP_Subtract"}},
    {"app.zoomactual", {"<Control>0", "<Control>KP_0"}},
    {"app.shortcuts", {"<Control>question"}},
};

// The keyboard shortcuts window: every key of the document windows, by
// section.
const char *const kShortcutsWindow = R"(<interface>
  <object class="GtkShortcutsWindow" id="shortcuts">
    <property name="modal">1</property>
    <child>
      <object class="GtkShortcutsSection">
        <property name="section-name">document</property>
        <child>
          <object class="GtkShortcutsGroup">
            <property name="title">Documents</property>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Open…</property><property name="accelerator">&lt;Control&gt;o</property>
            </object></child>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Convert to IDML…</property><property name="accelerator">&lt;Control&gt;&lt;Shift&gt;o</property>
            </object></child>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Export as IDML…</property><property name="accelerator">&lt;Control&gt;e</property>
            </object></child>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Export as PDF…</property><property name="accelerator">&lt;Control&gt;&lt;Shift&gt;e</property>
            </object></child>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Export…</property><property name="accelerator">&lt;Control&gt;&lt;Alt&gt;e</property>
            </object></child>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Print…</property><property name="accelerator">&lt;Control&gt;p</property>
            </object></child>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Document Inspector</property><property name="accelerator">&lt;Control&gt;i</property>
            </object></child>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Close Tab</property><property name="accelerator">&lt;Control&gt;w</property>
            </object></child>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Quit</property><property name="accelerator">&lt;Control&gt;q</property>
            </object></child>
          </object>
        </child>
        <child>
          <object class="GtkShortcutsGroup">
            <property name="title">View</property>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Zoom In</property><property name="accelerator">&lt;Control&gt;plus</property>
            </object></child>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Zoom Out</property><property name="accelerator">&lt;Control&gt;minus</property>
            </object></child>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Actual Size</property><property name="accelerator">&lt;Control&gt;0</property>
            </object></child>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Show Thumbnails</property><property name="accelerator">F9 &lt;Control&gt;t</property>
            </object></child>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Previous and Next Spread</property><property name="accelerator">Page_Up Page_Down</property>
            </object></child>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">First and Last Page</property><property name="accelerator">Home End</property>
            </object></child>
          </object>
        </child>
        <child>
          <object class="GtkShortcutsGroup">
            <property name="title">General</property>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Main Menu</property><property name="accelerator">F10</property>
            </object></child>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Preferences</property><property name="accelerator">&lt;Control&gt;comma</property>
            </object></child>
            <child><object class="GtkShortcutsShortcut">
              <property name="title">Keyboard Shortcuts</property><property name="accelerator">&lt;Control&gt;question</property>
            </object></child>
          </object>
        </child>
      </object>
    </child>
  </object>
</interface>)";

void showShortcutsWindow(const Glib::RefPtr<Gtk::Application> &application) {
  static Gtk::Window *shown = nullptr;  // one window, kept for the process
  if (shown == nullptr) {
    // A top-level window outlives the builder that made it, so the static pointer stays good after
    // this block.
    auto builder = Gtk::Builder::create_from_string(kShortcutsWindow);
    shown = builder->get_widget<Gtk::Window>("shortcuts");
    // The pointer is still null in this case, so the next call tries to build the window again.
    if (shown == nullptr) return;
    shown->set_title("Keyboard Shortcuts");
    // Closing only hides the window. Were it destroyed, the static pointer would dangle at the
    // next call.
    shown->set_hide_on_close(true);
    application->add_window(*shown);
  }
  // The parent is set anew at each call, since another window may be active by now. When the
  // shortcuts window is itself the active one it is skipped, as a window cannot be its own parent.
  if (Gtk::Window *active = application->get_active_window(); active != nullptr && active != shown)
    shown->set_transient_for(*active);
  ui::log("window", {{"title", std::string("Keyboard Shortcuts")}});
  shown->present();
}

// The engine's system alert sounds on the display. Any thread may ask for
// it; the display is only touched from the main loop.
void soundAlert() {
  g_idle_add(
      [](gpointer) -> gboolean {
        // Without a default display there is no sound, but the alert is still logged.
        if (GdkDisplay *display = gdk_display_get_default()) gdk_display_beep(display);
        ui::log("alert");
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

void setAccelerators(const Glib::RefPtr<Gtk::Application> &application,
                     const std::vector<MenuItem> &items) {
  // The tree is walked depth first. Setting keys for an action replaces the ones it had, so when
  // two items share an action, the item visited last decides.
  for (const MenuItem &item : items) {
    if (item.submenu) setAccelerators(application, *item.submenu);
    if (!item.action.empty() && !item.accelerator.empty()) {
      application->set_accels_for_action("app." + item.action, {item.accelerator});
    }
  }
}

int runGui(const LaunchOptions &launch) {
  // With this flag GApplication delivers the arguments of every start, including those of later
  // processes, to the running instance through the command line signal.
  auto application = Gtk::Application::create(AppIdentity::applicationIdentifier(),
                                              Gio::Application::Flags::HANDLES_COMMAND_LINE);
  AppDelegate &delegate = AppDelegate::shared();
  GLibMainLoop loop;
  // The handlers below hold these locals by reference. That works because they run inside
  // application->run, which returns before this function does.
  std::unique_ptr<Gtk::ApplicationWindow> window;
  std::shared_ptr<GtkUI> gtkUI;
  bool firstCommandLine = true;

  application->signal_startup().connect([&] {
    // The queue learns its thread and its loop before the UI objects and the delegate are set up,
    // so that work they queue has a loop to run on.
    MainQueue::setMainThread();
    MainQueue::attach(&loop);
    ardix::platform::SetBeepHandler(soundAlert);
    URLObserver::setMaker(makeGioURLObserver);
    gtkUI = std::make_shared<GtkUI>(application);
    // The UI, the start windows, the printer and the preferences factory are in place before the
    // delegate's first launch step, so whatever that step asks of them goes to GTK.
    ui::setCurrent(gtkUI);
    start::setCurrent(std::make_shared<StartWindows>(application));
    ui::setCurrentPrinter(std::make_shared<GtkPrinter>(application));
    prefs::setPreferencesViewFactory(gtkPreferencesViewFactory(application, gtkUI));
    delegate.applicationWillFinishLaunching(launch);
    delegate.setConversionStarter([](const std::string &path) {
      ConversionViewController::presentConversion(path, std::nullopt, ConversionTypeIDML,
                                                  DSConversionOptions(), nullptr, std::nullopt);
    });
    // The callback holds its own reference to the application; shutdown sets the callback to null.
    ConversionViewController::setTerminate([application] { application->quit(); });
    WindowHooks hooks;
    // gtkUI is read at the time of the call, and an empty id is returned while there is none.
    hooks.frontWindow = [&gtkUI](const std::function<bool(const ui::WindowId &)> &accept) {
      return gtkUI ? gtkUI->frontWindow(accept) : ui::WindowId();
    };
    // The current UI is looked up at each call instead of being captured; if it is not the GTK
    // one, the id is an empty string.
    hooks.activeWindow = [] {
      auto *desktop = dynamic_cast<desktop::GtkUI *>(&ui::current());
      return desktop != nullptr ? desktop->activeWindowId() : std::string();
    };
    hooks.watchActiveWindow = [application](std::function<void()> observer) {
      application->property_active_window().signal_changed().connect(std::move(observer));
    };
    hooks.addShownObserver = [desktop = gtkUI](std::function<void()> observer) {
      desktop->addShownObserver(std::move(observer));
    };
    addActions(application, hooks);
    application->add_action("shortcuts", [application] { showShortcutsWindow(application); });
    // No menu bar: the windows' header bars hold the menu button.
    auto menu = windowMenu(delegate.mainMenu().items);
    // One menu model serves the document windows and the application's own window. It was built
    // after applicationWillFinishLaunching, from the main menu as it stood then.
    gtkUI->setWindowMenu(menu);
    setAccelerators(application, delegate.mainMenu().items);
    // Has to follow setAccelerators: an action named in both places ends up with the keys of this
    // table, because the later call replaces the earlier one.
    for (const auto &[action, keys] : kWindowKeys) application->set_accels_for_action(action, keys);
    window = std::make_unique<Gtk::ApplicationWindow>();
    window->set_title(AppIdentity::productName());
    window->set_default_size(480, 320);
    {
      auto *header = Gtk::make_managed<Gtk::HeaderBar>();
      auto *button = Gtk::make_managed<Gtk::MenuButton>();
      button->set_icon_name("open-menu-symbolic");
      button->set_tooltip_text("Main Menu");
      // A primary menu button is the one GTK opens with F10, the key that the shortcuts window
      // lists for the main menu.
      button->set_primary(true);
      button->set_menu_model(menu);
      header->pack_end(*button);
      window->set_titlebar(*header);
    }
    auto *label = Gtk::make_managed<Gtk::Label>(
        "Open a document with Open\u2026 in the menu (Ctrl+O), or convert one with Convert to "
        "IDML\u2026 (Ctrl+Shift+O)");
    label->set_wrap(true);
    label->set_margin(24);
    window->set_child(*label);
    // A window of the application that takes the focus makes it active:
    // questions that waited for the user are asked then.
    application->signal_window_added().connect([&delegate](Gtk::Window *added) {
      added->property_is_active().signal_changed().connect([&delegate, added] {
        if (added->is_active()) delegate.applicationDidBecomeActive();
      });
    });
    // Added after the handler above is connected, so that this window's focus is watched like that
    // of the others.
    application->add_window(*window);
    ui::log("window", {{"title", AppIdentity::productName()}});
    delegate.applicationDidFinishLaunching();
  });
  // The false at the end connects this ahead of the toolkit's default handler, which would
  // otherwise run first. The value returned becomes the exit status of the process that sent the
  // command line.
  application->signal_command_line().connect(
      [&](const Glib::RefPtr<Gio::ApplicationCommandLine> &commandLine) -> int {
        const LaunchOptions options = optionsFromCommandLine(commandLine);
        // The first command line is the one that started this process, and its options already
        // reached the delegate in startup. A reset is therefore prompted for here only when a
        // later command line asks for it.
        if (!firstCommandLine && options.resetPreferences) {
          delegate.promptResetPreferences(options.fullReset);
        }
        firstCommandLine = false;
        // Checked before anything is opened or saved, so a refused launch ends with status 1 and
        // shows no window from here.
        if (delegate.launchRefused()) return 1;
        if (options.saveDocument) {
          // A script's save command: the reply goes to the caller's output.
          const std::string reply = delegate.handleSaveDocumentCommand(options);
          commandLine->print(reply + "\n");
          // Started only for the command, this instance has nothing open:
          // it ends with its answer.
          if (!commandLine->is_remote() && DocumentController::openDocumentCount() == 0) {
            application->quit();
          }
          // The reply text doubles as the result: exactly "false" gives status 1, anything else 0.
          return reply == "false" ? 1 : 0;
        }
        // A command that opens documents shows them, not the application's
        // own window (which comes up when none of them opened); another
        // instance's such command returns at once: they are opened once the
        // loop is idle, so that an alert about a file (a damaged one) does
        // not keep that command waiting for its answer. URLs and
        // conversions still answer with their status.
        const bool onlyDocuments =
            !options.items.empty() && !options.convertToIDML && !options.resetPreferences &&
            std::none_of(options.items.begin(), options.items.end(), [](const std::string &item) {
              return item.find("://") != std::string::npos || item.rfind("file:", 0) == 0;
            });
        // URLs, conversions, resets and a start without items need the application's own window,
        // which is shown before they are handled.
        if (!onlyDocuments) window->present();
        if (commandLine->is_remote() && onlyDocuments) {
          // The options are copied into the callback because this handler has returned by the time
          // it runs; the delegate and the window outlast the loop, so references do for them.
          Glib::signal_idle().connect_once([&delegate, &window, options] {
            delegate.applicationDidBecomeActive();
            delegate.handleCommandLine(options);
            if (DocumentController::openDocumentCount() == 0) window->present();
          });
          // The status is fixed before the documents are tried, so 0 here means accepted, not
          // opened.
          return 0;
        }
        delegate.applicationDidBecomeActive();
        const int status = delegate.handleCommandLine(options);
        // Asked only after the command was handled, when the count tells whether a document came
        // up.
        if (onlyDocuments && DocumentController::openDocumentCount() == 0) window->present();
        return status;
      },
      false);
  application->signal_shutdown().connect([&] {
    // The order matters from here on: the terminate callback goes first, so that closing the
    // windows cannot call quit through it, then windows and documents are closed, then the queue
    // is detached, and only then are the workers waited for.
    ConversionViewController::setTerminate(nullptr);
    ConversionViewController::closeAllWindows();
    DocumentController::closeAllDocuments();
    // The waits below block the main thread, which runs no queued work meanwhile. Detaching first
    // keeps the workers from depending on a loop that no longer turns.
    MainQueue::detach();
    // Reads still running were cancelled; none waits for the loop now.
    DocumentController::waitForReads(std::chrono::seconds(30));
    // So were the conversions of windows still converting.
    ConversionViewController::waitForRunningWork(std::chrono::seconds(30));
    URLObserver::setMaker(nullptr);
    releaseNoticeWindow();
    // The shared preferences controller goes before the factory and the UI it works with are taken
    // away.
    prefs::PreferencesWindowController::resetShared();
    prefs::setPreferencesViewFactory(nullptr);
    start::setCurrent(nullptr);
    ui::setCurrent(nullptr);
    ui::setCurrentPrinter(nullptr);
  });
  // The vector stays in a named local until run has returned, since argv is a list of raw pointers
  // made from its strings.
  std::vector<std::string> arguments = processArguments();
  std::vector<char *> argv = argvOf(arguments);
  const int status = application->run(static_cast<int>(arguments.size()), argv.data());
  ardix::platform::SetBeepHandler(nullptr);
  // The window is destroyed once the loop has ended, while the application object still exists.
  window.reset();
  return status;
}

bool displayAvailable(const LaunchOptions &options) {
  if (options.headless) return false;
  const char *x11 = std::getenv("DISPLAY");
  const char *wayland = std::getenv("WAYLAND_DISPLAY");
  // An empty variable counts as unset: DISPLAY="" with no WAYLAND_DISPLAY gives false, while one
  // non-empty name is enough to go on.
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) return false;
  // A name alone does not prove a working display. This call tries to open it and reports failure
  // instead of ending the process, so run can still fall back. It also initialises GTK, which is
  // why the cheaper tests come first.
  return gtk_init_check();
}

}  // namespace

int run(const LaunchOptions &options) {
  if (displayAvailable(options)) return runGui(options);
  return runWithoutWindows(options);
}

}  // namespace desktop

// The program finds the entry by name after loading the module and calls it through ModuleEntry,
// where no compiler compares the two types. A changed signature stops the build here instead.
static_assert(std::is_same_v<decltype(&ardix_desktop_run), desktop::ModuleEntry>);

extern "C" int ardix_desktop_run(const std::vector<std::string> *processArguments,
                                 const LaunchOptions *options) {
  // The arguments are stored before run, because runGui reads them back to start the application.
  // Both pointers must be non-null, as they are dereferenced unchecked.
  desktop::setProcessArguments(*processArguments);
  return desktop::run(*options);
}
