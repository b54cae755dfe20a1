#include "app/gtk/DesktopRunner.h"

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
#include "app/start/NoticeWindow.h"
#include "app/start/StartUI.h"
#include "app/ui/Printer.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "platform/dispatch/GLibMainLoop.h"

namespace desktop {

namespace {

using ardix::platform::GLibMainLoop;
namespace MainQueue = ardix::platform::MainQueue;

// The adjusted main menu as the toolkit's menu; the application menu's Hide
// item has no counterpart here.
Glib::RefPtr<Gio::Menu> toolkitMenu(const std::vector<MenuItem> &items) {
  auto menu = Gio::Menu::create();
  for (const MenuItem &item : items) {
    if (item.tag == 14103) continue;
    if (item.submenu) {
      // A menu the adjustment emptied is left out.
      if (!item.submenu->empty()) menu->append_submenu(item.title, toolkitMenu(*item.submenu));
    } else {
      auto entry =
          Gio::MenuItem::create(item.title, item.action.empty() ? "" : "app." + item.action);
      if (!item.accelerator.empty())
        entry->set_attribute_value("accel", Glib::Variant<Glib::ustring>::create(item.accelerator));
      menu->append_item(entry);
    }
  }
  return menu;
}

// The document windows' menu: the inspector, the side of the thumbnail
// strip and printing.
Glib::RefPtr<Gio::Menu> documentViewMenu() {
  auto menu = Gio::Menu::create();
  menu->append("Document Inspector", "app.documentinfo");
  auto thumbnails = Gio::Menu::create();
  const std::pair<const char *, const char *> sides[] = {
      {"Top", "top"}, {"Right", "right"}, {"Bottom", "bottom"}, {"Left", "left"}};
  for (const auto &[title, side] : sides) {
    auto item = Gio::MenuItem::create(title, "");
    item->set_action_and_target("app.thumbnailposition",
                                Glib::Variant<Glib::ustring>::create(side));
    thumbnails->append_item(item);
  }
  menu->append_submenu("Thumbnails", thumbnails);
  menu->append("Print…", "app.print");
  return menu;
}

void setAccelerators(const Glib::RefPtr<Gtk::Application> &application,
                     const std::vector<MenuItem> &items) {
  for (const MenuItem &item : items) {
    if (item.submenu) setAccelerators(application, *item.submenu);
    if (!item.action.empty() && !item.accelerator.empty()) {
      application->set_accels_for_action("app." + item.action, {item.accelerator});
    }
  }
}

int runGui(const LaunchOptions &launch) {
  auto application = Gtk::Application::create(AppIdentity::applicationIdentifier(),
                                              Gio::Application::Flags::HANDLES_COMMAND_LINE);
  AppDelegate &delegate = AppDelegate::shared();
  GLibMainLoop loop;
  std::unique_ptr<Gtk::ApplicationWindow> window;
  std::shared_ptr<GtkUI> gtkUI;
  bool firstCommandLine = true;

  application->signal_startup().connect([&] {
    MainQueue::setMainThread();
    MainQueue::attach(&loop);
    URLObserver::setMaker(makeGioURLObserver);
    gtkUI = std::make_shared<GtkUI>(application);
    ui::setCurrent(gtkUI);
    start::setCurrent(std::make_shared<StartWindows>(application));
    ui::setCurrentPrinter(std::make_shared<GtkPrinter>(application));
    prefs::setPreferencesViewFactory(gtkPreferencesViewFactory(application, gtkUI));
    delegate.applicationWillFinishLaunching(launch);
    delegate.setConversionStarter([](const std::string &path) {
      ConversionViewController::presentConversion(path, std::nullopt, ConversionTypeIDML,
                                                  DSConversionOptions(), nullptr, std::nullopt);
    });
    ConversionViewController::setTerminate([application] { application->quit(); });
    WindowHooks hooks;
    hooks.isActive = [&gtkUI](const ui::WindowId &id) {
      return gtkUI && gtkUI->isWindowActive(id);
    };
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
    auto menubar = toolkitMenu(delegate.mainMenu().items);
    menubar->append_submenu("View", documentViewMenu());
    application->set_menubar(menubar);
    application->set_accels_for_action("app.print", {"<Control>p"});
    application->set_accels_for_action("app.documentinfo", {"<Control>i"});
    setAccelerators(application, delegate.mainMenu().items);
    window = std::make_unique<Gtk::ApplicationWindow>();
    window->set_title(AppIdentity::productName());
    window->set_default_size(480, 320);
    window->set_show_menubar(true);
    auto *label = Gtk::make_managed<Gtk::Label>(
        "Open a document with File \u203a Open\u2026, or convert one with File \u203a Convert to "
        "IDML\u2026");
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
    application->add_window(*window);
    ui::log("window", {{"title", AppIdentity::productName()}});
    delegate.applicationDidFinishLaunching();
  });
  application->signal_command_line().connect(
      [&](const Glib::RefPtr<Gio::ApplicationCommandLine> &commandLine) -> int {
        const LaunchOptions options = optionsFromCommandLine(commandLine);
        if (!firstCommandLine && options.resetPreferences) {
          delegate.promptResetPreferences(options.fullReset);
        }
        firstCommandLine = false;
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
          return reply == "false" ? 1 : 0;
        }
        window->present();
        delegate.applicationDidBecomeActive();
        return delegate.handleCommandLine(options);
      },
      false);
  application->signal_shutdown().connect([&] {
    ConversionViewController::setTerminate(nullptr);
    ConversionViewController::closeAllWindows();
    DocumentController::closeAllDocuments();
    MainQueue::detach();
    // Reads still running were cancelled; none waits for the loop now.
    DocumentController::waitForReads(std::chrono::seconds(30));
    URLObserver::setMaker(nullptr);
    releaseNoticeWindow();
    prefs::PreferencesWindowController::resetShared();
    prefs::setPreferencesViewFactory(nullptr);
    start::setCurrent(nullptr);
    ui::setCurrent(nullptr);
    ui::setCurrentPrinter(nullptr);
  });
  std::vector<std::string> arguments = processArguments();
  std::vector<char *> argv = argvOf(arguments);
  const int status = application->run(static_cast<int>(arguments.size()), argv.data());
  window.reset();
  return status;
}

bool displayAvailable(const LaunchOptions &options) {
  if (options.headless) return false;
  const char *x11 = std::getenv("DISPLAY");
  const char *wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) return false;
  return gtk_init_check();
}

}  // namespace

int run(const LaunchOptions &options) {
  if (displayAvailable(options)) return runGui(options);
  return runWithoutWindows(options);
}

}  // namespace desktop

static_assert(std::is_same_v<decltype(&ardix_desktop_run), desktop::ModuleEntry>);

extern "C" int ardix_desktop_run(const std::vector<std::string> *processArguments,
                                 const LaunchOptions *options) {
  desktop::setProcessArguments(*processArguments);
  return desktop::run(*options);
}
