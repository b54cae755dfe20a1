#include "app/gtk/DesktopRunner.h"

#include <atomic>
#include <map>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include <gtk/gtk.h>
#include <gtkmm.h>

#include "app/document/Document.h"
#include "app/document/MainSecondaryViewController.h"
#include "app/document/URLObserver.h"
#include "app/export/ConversionViewController.h"
#include "app/glyphs/GlyphEditorHandOff.h"
#include "app/gtk/GioURLObserver.h"
#include "app/gtk/GtkPrinter.h"
#include "app/gtk/GtkUI.h"
#include "app/gtk/PreferencesWindowGtk.h"
#include "app/gtk/StartWindows.h"
#include "app/shell/EditionChoice.h"
#include "app/shell/URLSchemeExport.h"
#include "app/start/HelpActions.h"
#include "app/start/NoticeWindow.h"
#include "app/start/StartUI.h"
#include "app/ui/HeadlessUI.h"
#include "app/ui/Printer.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "platform/dispatch/GLibMainLoop.h"
#include "platform/net/HTTPClient.h"

namespace desktop {

namespace {

using ardix::platform::GLibMainLoop;
namespace MainQueue = ardix::platform::MainQueue;

std::vector<std::string> gProcessArguments = {"ardix"};

// The launch options of a command line, this process's or a second
// instance's; relative paths are taken from the sender's folder.
LaunchOptions optionsFromCommandLine(const Glib::RefPtr<Gio::ApplicationCommandLine> &commandLine) {
  int count = 0;
  char **argv = commandLine->get_arguments(count);
  std::vector<std::string> arguments;
  for (int index = 1; index < count; ++index) arguments.emplace_back(argv[index]);
  const std::string program = count > 0 ? argv[0] : "";
  g_strfreev(argv);
  LaunchOptions options = LaunchOptions::parse(chooseEdition(program, arguments).arguments);
  const std::string folder = commandLine->get_cwd();
  for (std::string &item : options.items) {
    const bool hasScheme = item.find("://") != std::string::npos || item.rfind("file:", 0) == 0;
    if (!hasScheme && !folder.empty() && !item.empty() && item[0] != '/' && item[0] != '~') {
      item = folder + "/" + item;
    }
  }
  return options;
}

// The controller of the document window in front: the active one among
// the documents' windows (isActive tells, when given), else the one opened
// last; null without documents.
std::shared_ptr<DocumentViewController> frontDocumentController(
    const std::function<bool(const ui::WindowId &)> &isActive) {
  const auto documents = DocumentController::documents();
  std::shared_ptr<DocumentViewController> last;
  for (const auto &document : documents) {
    auto controller = document->documentViewController();
    if (!controller || controller->window() == nullptr) continue;
    if (isActive && isActive(controller->window()->id())) return controller;
    last = controller;
  }
  return last;
}

// The application's actions, on the application (and so on D-Bus).
void addActions(const Glib::RefPtr<Gio::Application> &application,
                std::function<bool(const ui::WindowId &)> isActive = nullptr) {
  AppDelegate &delegate = AppDelegate::shared();
  // The front document window's exports through the save chooser.
  application->add_action("exportidml", [isActive] {
    if (auto controller = frontDocumentController(isActive)) controller->exportAsIDML();
  });
  application->add_action("exportpdf", [isActive] {
    if (auto controller = frontDocumentController(isActive)) controller->exportAsPDF();
  });
  application->add_action("exportsheet", [isActive] {
    if (auto controller = frontDocumentController(isActive)) controller->exportDocument();
  });
  // The open-in commands, enabled while they can reach an application.
  struct OpenInAction {
    const char *name;
    const char *targetKey;
    void (DocumentViewController::*command)();
  };
  static const OpenInAction openInActions[] = {
      {"openinindesign", "indesign", &DocumentViewController::openInInDesign},
      {"openinquarkxpress", "quarkxpress", &DocumentViewController::openInQuarkXPress},
      {"openinacrobat", "acrobat", &DocumentViewController::openInAcrobat},
      {"openinillustrator", "illustrator", &DocumentViewController::openInIllustrator},
      {"openinpublisher", "publisher", &DocumentViewController::openInPublisher}};
  auto openInStates = std::make_shared<std::map<std::string, bool>>();
  std::vector<std::pair<Glib::RefPtr<Gio::SimpleAction>, const OpenInAction *>> openIn;
  for (const OpenInAction &action : openInActions) {
    auto made = application->add_action(action.name, [isActive, command = action.command] {
      if (auto controller = frontDocumentController(isActive)) ((*controller).*command)();
    });
    openIn.emplace_back(made, &action);
  }
  const auto updateOpenIn = [openIn, openInStates, isActive] {
    auto controller = frontDocumentController(isActive);
    for (const auto &[action, entry] : openIn) {
      const bool enabled = controller && controller->openInCommandEnabled(entry->targetKey);
      action->set_enabled(enabled);
      auto known = openInStates->find(entry->name);
      if (known == openInStates->end() || known->second != enabled) {
        (*openInStates)[entry->name] = enabled;
        ui::log("menuState", {{"action", std::string(entry->name)}, {"enabled", enabled}});
      }
    }
  };
  // On the desktop only: installations come and go with its entries.
  if (auto desktopApplication = std::dynamic_pointer_cast<Gtk::Application>(application)) {
    desktopApplication->property_active_window().signal_changed().connect(updateOpenIn);
    Glib::signal_timeout().connect_seconds(
        [updateOpenIn] {
          updateOpenIn();
          return true;
        },
        3);
    updateOpenIn();
  }
  // The front document window's inspector and printing.
  application->add_action("documentinfo", [isActive] {
    if (auto controller = frontDocumentController(isActive)) controller->showDocumentInspector();
  });
  application->add_action("print", [isActive] {
    if (auto controller = frontDocumentController(isActive)) {
      if (auto document = controller->document()) document->printDocument();
    }
  });
  // The thumbnail strip's side: radio items whose state follows the check
  // marks every window shares ("" when none is checked).
  const auto positionState = [] {
    const auto states = MainSecondaryViewController::positionMenuStates();
    const char *names[] = {"top", "right", "bottom", "left"};
    for (size_t index = 0; index < states.size(); ++index) {
      if (states[index]) return Glib::ustring(names[index]);
    }
    return Glib::ustring("window");
  };
  auto position = Gio::SimpleAction::create_radio_string("thumbnailposition", positionState());
  position->signal_activate().connect([isActive](const Glib::VariantBase &value) {
    const auto side = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
    if (auto controller = frontDocumentController(isActive)) {
      controller->thumbnailPositionChosen("thumbnails_" + side);
    }
  });
  application->add_action(position);
  MainSecondaryViewController::setPositionMenuObserver([position, positionState] {
    position->set_state(Glib::Variant<Glib::ustring>::create(positionState()));
  });
  application->add_action("about", [&delegate] { delegate.about(); });
  application->add_action("open", [&delegate] { delegate.openDocument(); });
  application->add_action("convert", [&delegate] { delegate.openAndConvert("convert2IDML"); });
  application->add_action("preferences", [&delegate] { delegate.showPreferences(std::nullopt); });
  application->add_action("getstarted", [&delegate] { delegate.showGetStartedWindow(); });
  // The glyph editor's item: enabled while the active window's document
  // had missing glyphs (any document's when no window is active).
  const auto activeWindow = [] {
    auto *desktop = dynamic_cast<desktop::GtkUI *>(&ui::current());
    return desktop != nullptr ? desktop->activeWindowId() : std::string();
  };
  auto glyphEditor = application->add_action("showGlyphEditor", [activeWindow] {
    GlyphEditorHandOff::showGlyphEditorForWindow(activeWindow());
  });
  const auto updateGlyphEditor = [glyphEditor, activeWindow] {
    const std::string window = activeWindow();
    const bool enabled = GlyphEditorHandOff::canShowGlyphEditorForWindow(window);
    if (enabled != glyphEditor->get_enabled()) {
      ui::log(
          "menuState",
          {{"action", std::string("showGlyphEditor")}, {"enabled", enabled}, {"window", window}});
    }
    glyphEditor->set_enabled(enabled);
  };
  GlyphEditorHandOff::setMissingGlyphsObserver(updateGlyphEditor);
  if (auto desktopApplication = std::dynamic_pointer_cast<Gtk::Application>(application)) {
    desktopApplication->property_active_window().signal_changed().connect(updateGlyphEditor);
  }
  // A tab brought to the front changes the active document without a window
  // change.
  if (auto *desktop = dynamic_cast<desktop::GtkUI *>(&ui::current())) {
    desktop->addShownObserver(updateGlyphEditor);
    desktop->addShownObserver(updateOpenIn);
  }
  updateGlyphEditor();
  application->add_action("quit", [application] { application->quit(); });
  application->add_action("manual", [] { HelpActions::showManual(); });
  application->add_action("tutorials", [] { HelpActions::showTutorials(); });
  application->add_action("checkforupdate", [] { HelpActions::checkForUpdate(); });
  application->add_action("support", [] { AppSupport::contactSupport(std::nullopt); });
  application->add_action("featurerequest",
                          [] { HelpActions::openSupportRequest(std::nullopt, true); });
  application->add_action("evrith", [] { HelpActions::showEvrith(); });
  application->add_action("resetonboarding", [] { HelpActions::resetOnboarding(); });
}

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
      auto entry = Gio::MenuItem::create(item.title, item.action.empty() ? "" : "app." + item.action);
      if (!item.accelerator.empty()) entry->set_attribute_value("accel", Glib::Variant<Glib::ustring>::create(item.accelerator));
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
    item->set_action_and_target("app.thumbnailposition", Glib::Variant<Glib::ustring>::create(side));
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

std::vector<char *> argvOf(std::vector<std::string> &arguments) {
  std::vector<char *> argv;
  for (std::string &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

// Waits, inside a command line's handling, until the conversion windows,
// downloads and status reports the command started have ended; the loop
// keeps running meanwhile (sibling editions' reports arrive through it).
void waitForConversions() {
  GMainContext *context = g_main_context_default();
  // Document windows without a screen close themselves once loaded; the
  // conversions they start (a cancelled preview's) are waited for too.
  while (DocumentController::openDocumentCount() > 0 ||
         ConversionViewController::openConversionWindowCount() > 0 ||
         URLSchemeExport::pendingDownloads() > 0) {
    g_main_context_iteration(context, TRUE);
  }
  ardix::platform::net::WaitForPendingTransfers(std::chrono::seconds(60));
  while (MainQueue::drain() > 0) {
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
    addActions(application, [&gtkUI](const ui::WindowId &id) {
      return gtkUI && gtkUI->isWindowActive(id);
    });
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
  std::vector<std::string> arguments = gProcessArguments;
  std::vector<char *> argv = argvOf(arguments);
  const int status = application->run(static_cast<int>(arguments.size()), argv.data());
  window.reset();
  return status;
}

int runHeadless(const LaunchOptions &launch) {
  auto application = Gio::Application::create(AppIdentity::applicationIdentifier(),
                                               Gio::Application::Flags::HANDLES_COMMAND_LINE);
  AppDelegate &delegate = AppDelegate::shared();
  GLibMainLoop loop;
  application->signal_startup().connect([&] {
    MainQueue::setMainThread();
    MainQueue::attach(&loop);
    URLObserver::setMaker(makeGioURLObserver);
    ui::setCurrent(ui::HeadlessUI::fromEnvironment(std::cerr));
    ui::setCurrentPrinter(std::make_shared<ui::PDFFilePrinter>());
    delegate.applicationWillFinishLaunching(launch);
    addActions(application);
    delegate.applicationDidFinishLaunching();
  });
  application->signal_command_line().connect(
      [&](const Glib::RefPtr<Gio::ApplicationCommandLine> &commandLine) -> int {
        const LaunchOptions options = optionsFromCommandLine(commandLine);
        if (options.saveDocument) {
          const std::string reply = delegate.handleSaveDocumentCommand(options);
          commandLine->print(reply + "\n");
          if (!commandLine->is_remote()) waitForConversions();
          return reply == "false" ? 1 : 0;
        }
        if (options.items.empty() && !options.resetPreferences) {
          AppDelegate::printUsage(std::cout);
          return 0;
        }
        const int status = delegate.handleCommandLine(options);
        // This process's own command line ends when its conversions have;
        // another instance's (a sibling's status report) at once.
        if (!commandLine->is_remote()) {
          waitForConversions();
        }
        // Work handed to the main queue by the command (alerts from other
        // threads) runs before the process ends.
        while (MainQueue::drain() > 0) {
        }
        return status;
      },
      false);
  application->signal_shutdown().connect([&] {
    DocumentController::closeAllDocuments();
    MainQueue::detach();
    DocumentController::waitForReads(std::chrono::seconds(30));
    URLObserver::setMaker(nullptr);
  });
  std::vector<std::string> arguments = gProcessArguments;
  std::vector<char *> argv = argvOf(arguments);
  return application->run(static_cast<int>(arguments.size()), argv.data());
}

bool displayAvailable(const LaunchOptions &options) {
  if (options.headless) return false;
  const char *x11 = std::getenv("DISPLAY");
  const char *wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) return false;
  return gtk_init_check();
}

}  // namespace

void setProcessArguments(const std::vector<std::string> &arguments) {
  if (!arguments.empty()) gProcessArguments = arguments;
}

int run(const LaunchOptions &options) {
  if (displayAvailable(options)) return runGui(options);
  if (options.gui) {
    std::cerr << AppIdentity::urlScheme() << ": no display: running without windows\n";
  }
  return runHeadless(options);
}

}  // namespace desktop

static_assert(std::is_same_v<decltype(&ardix_desktop_run), desktop::ModuleEntry>);

extern "C" int ardix_desktop_run(const std::vector<std::string> *processArguments,
                                 const LaunchOptions *options) {
  desktop::setProcessArguments(*processArguments);
  return desktop::run(*options);
}
