#include "app/gtk/headless/HeadlessRunner.h"

#include <iostream>
#include <map>
#include <memory>
#include <type_traits>

#include <gio/gio.h>
#include <glib.h>

#include "app/document/Document.h"
#include "app/document/MainSecondaryViewController.h"
#include "app/document/URLObserver.h"
#include "app/export/ConversionViewController.h"
#include "app/glyphs/GlyphEditorHandOff.h"
#include "app/gtk/DesktopRunner.h"
#include "app/gtk/headless/GioURLObserver.h"
#include "app/shell/EditionChoice.h"
#include "app/shell/URLSchemeExport.h"
#include "app/start/HelpActions.h"
#include "app/ui/HeadlessUI.h"
#include "app/ui/Printer.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "app/values/SettingsHub.h"
#include "platform/dispatch/GLibMainLoop.h"
#include "platform/net/HTTPClient.h"

namespace desktop {

namespace {

using ardix::platform::GLibMainLoop;
namespace MainQueue = ardix::platform::MainQueue;

std::vector<std::string> gProcessArguments = {"ardix"};

// The controller of the document window in front: the one the desktop
// names (the shown tab of the active window, else the one shown last), else
// the one opened last; null without documents.
std::shared_ptr<DocumentViewController> frontDocumentController(const FrontWindow &frontWindow) {
  const auto documents = DocumentController::documents();
  std::map<ui::WindowId, std::shared_ptr<DocumentViewController>> windows;
  std::shared_ptr<DocumentViewController> last;
  for (const auto &document : documents) {
    auto controller = document->documentViewController();
    if (!controller || controller->window() == nullptr || controller->isWindowClosed()) continue;
    windows[controller->window()->id()] = controller;
    last = controller;
  }
  if (frontWindow) {
    const ui::WindowId front =
        frontWindow([&windows](const ui::WindowId &id) { return windows.count(id) > 0; });
    const auto found = windows.find(front);
    if (found != windows.end()) return found->second;
  }
  return last;
}

// The front document's controller for a command, which the UI log records
// with the window it acts on.
std::shared_ptr<DocumentViewController> commandTarget(const char *command,
                                                      const FrontWindow &frontWindow) {
  auto controller = frontDocumentController(frontWindow);
  if (controller) {
    ui::log("documentCommand",
            {{"action", std::string(command)}, {"window", controller->window()->id()}});
  }
  return controller;
}

// Runs the open-in menu's refresh when the desktop's applications or the
// open-in choices change.
struct OpenInRefresh {
  std::function<void()> refresh;
  GAppInfoMonitor *monitor;
  gulong changedHandler;
  int64_t settingsToken;
  ~OpenInRefresh() {
    SettingsHub::stopObserving(settingsToken);
    g_signal_handler_disconnect(monitor, changedHandler);
    g_object_unref(monitor);
  }
};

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
    addActions(application, {});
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
        const int64_t unfinishedBefore =
            ConversionViewController::unfinishedWindowConversionCount();
        const int failedDownloadsBefore = URLSchemeExport::failedDownloads();
        int status = delegate.handleCommandLine(options);
        // This process's own command line ends when its conversions have;
        // another instance's (a sibling's status report) at once. Its
        // status tells whether the work it started (downloads and
        // conversions) failed.
        if (!commandLine->is_remote()) {
          waitForConversions();
          if (status == 0 &&
              (ConversionViewController::unfinishedWindowConversionCount() > unfinishedBefore ||
               URLSchemeExport::failedDownloads() > failedDownloadsBefore)) {
            status = 1;
          }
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

}  // namespace

const std::vector<std::string> &processArguments() { return gProcessArguments; }

void setProcessArguments(const std::vector<std::string> &arguments) {
  if (!arguments.empty()) gProcessArguments = arguments;
}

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

void addActions(const Glib::RefPtr<Gio::Application> &application, const WindowHooks &hooks) {
  const FrontWindow front = hooks.frontWindow;
  AppDelegate &delegate = AppDelegate::shared();
  // The front document window's exports through the save chooser.
  application->add_action("exportidml", [front] {
    if (auto controller = commandTarget("exportidml", front)) controller->exports().exportAsIDML();
  });
  application->add_action("exportpdf", [front] {
    if (auto controller = commandTarget("exportpdf", front)) controller->exports().exportAsPDF();
  });
  application->add_action("exportsheet", [front] {
    if (auto controller = commandTarget("exportsheet", front))
      controller->exports().exportDocument();
  });
  // The open-in commands, enabled while they can reach an application. The
  // installations are scanned off the main thread: when another window
  // comes to the front, when the desktop's applications change and when an
  // open-in choice is stored.
  struct OpenInAction {
    const char *name;
    const char *targetKey;
    void (DocumentOpenInController::*command)();
  };
  static const OpenInAction openInActions[] = {
      {"openinindesign", "indesign", &DocumentOpenInController::openInInDesign},
      {"openinquarkxpress", "quarkxpress", &DocumentOpenInController::openInQuarkXPress},
      {"openinacrobat", "acrobat", &DocumentOpenInController::openInAcrobat},
      {"openinillustrator", "illustrator", &DocumentOpenInController::openInIllustrator},
      {"openinpublisher", "publisher", &DocumentOpenInController::openInPublisher}};
  auto openInStates = std::make_shared<std::map<std::string, bool>>();
  std::vector<std::pair<Glib::RefPtr<Gio::SimpleAction>, const OpenInAction *>> openIn;
  for (const OpenInAction &action : openInActions) {
    auto made =
        application->add_action(action.name, [front, name = action.name, command = action.command] {
          if (auto controller = commandTarget(name, front)) (controller->openIn().*command)();
        });
    openIn.emplace_back(made, &action);
  }
  // No states (no document window): all off.
  const auto applyOpenIn = [openIn,
                            openInStates](const DocumentOpenInController::OpenInStates *states) {
    for (const auto &[action, entry] : openIn) {
      bool enabled = false;
      if (states != nullptr) {
        auto found = states->find(entry->targetKey);
        enabled = found != states->end() && found->second;
      }
      action->set_enabled(enabled);
      auto known = openInStates->find(entry->name);
      if (known == openInStates->end() || known->second != enabled) {
        (*openInStates)[entry->name] = enabled;
        ui::log("menuState", {{"action", std::string(entry->name)}, {"enabled", enabled}});
      }
    }
  };
  const auto updateOpenIn = [applyOpenIn, front] {
    auto controller = frontDocumentController(front);
    if (!controller) {
      applyOpenIn(nullptr);
      return;
    }
    // What the window's last scan found shows at once; a new scan follows.
    if (const auto &known = controller->openIn().openInStates()) applyOpenIn(&*known);
    controller->openIn().refreshOpenInStates(
        [applyOpenIn, front](DocumentViewController &scanned,
                             const DocumentOpenInController::OpenInStates &states) {
          // Only while that window is still the front one.
          if (frontDocumentController(front).get() == &scanned) applyOpenIn(&states);
        });
  };
  // On the desktop only: installations come and go with its entries.
  if (hooks.watchActiveWindow) {
    hooks.watchActiveWindow(updateOpenIn);
    auto *monitor = new OpenInRefresh{updateOpenIn, g_app_info_monitor_get(), 0, 0};
    monitor->changedHandler = g_signal_connect(monitor->monitor, "changed",
                                               G_CALLBACK(+[](GAppInfoMonitor *, gpointer data) {
                                                 static_cast<OpenInRefresh *>(data)->refresh();
                                               }),
                                               monitor);
    monitor->settingsToken = SettingsHub::observe(
        "openInChoices", [monitor](const std::string &) { monitor->refresh(); });
    // Lives as long as the application.
    application->signal_shutdown().connect([monitor] { delete monitor; });
    updateOpenIn();
  }
  // The front document window's inspector and printing.
  application->add_action("documentinfo", [front] {
    if (auto controller = commandTarget("documentinfo", front))
      controller->inspector().showDocumentInspector();
  });
  application->add_action("print", [front] {
    if (auto controller = commandTarget("print", front)) {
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
  position->signal_activate().connect([front](const Glib::VariantBase &value) {
    const auto side = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
    if (auto controller = commandTarget("thumbnailposition", front)) {
      controller->windowEvents().thumbnailPositionChosen("thumbnails_" + side);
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
  // had missing glyphs (any document's when no window is active: a run
  // without a display shows no windows, and the command, sent over D-Bus,
  // still reaches the document that waits for its characters).
  const auto activeWindow = [windowId = hooks.activeWindow] {
    return windowId ? windowId() : std::string();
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
  if (hooks.watchActiveWindow) hooks.watchActiveWindow(updateGlyphEditor);
  // A tab brought to the front changes the active document without a window
  // change.
  if (hooks.addShownObserver) {
    hooks.addShownObserver(updateGlyphEditor);
    hooks.addShownObserver(updateOpenIn);
  }
  updateGlyphEditor();
  application->add_action("quit", [application] { application->quit(); });
  application->add_action("manual", [] { HelpActions::showManual(); });
  application->add_action("tutorials", [] { HelpActions::showTutorials(); });
  application->add_action("checkforupdate", [] { HelpActions::checkForUpdate(); });
  application->add_action("support", [] { HelpActions::showSupport(); });
  application->add_action("featurerequest", [] { HelpActions::showSupportFeatureRequest(); });
  application->add_action("evrith", [] { HelpActions::showEvrith(); });
  application->add_action("resetonboarding", [] { HelpActions::resetOnboarding(); });
}

std::vector<char *> argvOf(std::vector<std::string> &arguments) {
  std::vector<char *> argv;
  for (std::string &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

// The loop keeps running meanwhile (sibling editions' reports arrive
// through it).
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

int runWithoutWindows(const LaunchOptions &options) {
  if (options.gui) {
    std::cerr << AppIdentity::urlScheme() << ": no display: running without windows\n";
  }
  return runHeadless(options);
}

}  // namespace desktop

static_assert(std::is_same_v<decltype(&ardix_headless_run), desktop::ModuleEntry>);

extern "C" int ardix_headless_run(const std::vector<std::string> *processArguments,
                                  const LaunchOptions *options) {
  desktop::setProcessArguments(*processArguments);
  return desktop::runWithoutWindows(*options);
}
