#pragma once

// The application without windows (no display, or "--headless"): the same
// controllers on the headless UI, as a GIO application under the edition's
// id, and what it shares with the desktop road: the application's actions,
// the reading of a command line and the wait for the work it started. It
// uses GIO only, so that it runs without loading the toolkit.

#include <functional>
#include <string>
#include <vector>

#include <giomm.h>

#include "app/shell/AppDelegate.h"
#include "app/ui/UI.h"

namespace desktop {

// The process's own arguments (program name first), which the application
// hands to a running instance.
const std::vector<std::string> &processArguments();

// The launch options of a command line, this process's or a second
// instance's; relative paths are taken from the sender's folder.
LaunchOptions optionsFromCommandLine(const Glib::RefPtr<Gio::ApplicationCommandLine> &commandLine);

// The window in front among those `accept` takes ("" when none).
using FrontWindow =
    std::function<ui::WindowId(const std::function<bool(const ui::WindowId &)> &accept)>;

// What the desktop's windows add to the actions; all empty without windows.
struct WindowHooks {
  // The window the user works in: the shown tab of the active top-level
  // window, else the one shown or activated last. Commands of the front
  // document act on it.
  FrontWindow frontWindow;
  // The active window's id ("" when none).
  std::function<std::string()> activeWindow;
  // Calls the observer whenever another window becomes the active one.
  std::function<void(std::function<void()>)> watchActiveWindow;
  // Calls the observer whenever a window's shown document changes.
  std::function<void(std::function<void()>)> addShownObserver;
};

// The application's actions, on the application (and so on D-Bus).
void addActions(const Glib::RefPtr<Gio::Application> &application, const WindowHooks &hooks);

std::vector<char *> argvOf(std::vector<std::string> &arguments);

// Waits, inside a command line's handling, until the conversion windows,
// downloads and status reports the command started have ended.
void waitForConversions();

// The application without windows; with "--gui", says so first.
int runWithoutWindows(const LaunchOptions &options);

}  // namespace desktop
