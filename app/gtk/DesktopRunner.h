#pragma once

// The desktop road of the application: with a display each edition is a
// single-instance GTK application under its own application id (a second
// process hands its command line to the running one and exits with the
// command's status); without a display, or with "--headless", the same
// controllers run on the headless UI as a GIO application with the same id,
// and the process exits when its work is done.

#include <string>
#include <vector>

#include "app/shell/AppDelegate.h"

namespace desktop {

// The process's own arguments (program name first), which the application
// hands to a running instance. Set once by main.
void setProcessArguments(const std::vector<std::string> &arguments);

int run(const LaunchOptions &options);

// The desktop road is built as two modules, so that the terminal road
// starts without loading the toolkit's libraries: "ardix-desktop.so" (run
// above: windows, or without a display the application without them) and
// "ardix-headless.so" (the application without windows alone, on GIO,
// which the program loads when no display is named or "--headless" is
// given). The program looks the entry up after loading a module and calls
// it with its own arguments (program name first) and the parsed options.
inline constexpr char kModuleFileName[] = "ardix-desktop.so";
inline constexpr char kModuleEntryName[] = "ardix_desktop_run";
inline constexpr char kHeadlessModuleFileName[] = "ardix-headless.so";
inline constexpr char kHeadlessModuleEntryName[] = "ardix_headless_run";
using ModuleEntry = int (*)(const std::vector<std::string> *processArguments,
                            const LaunchOptions *options);

}  // namespace desktop

extern "C" int ardix_desktop_run(const std::vector<std::string> *processArguments,
                                 const LaunchOptions *options);
extern "C" int ardix_headless_run(const std::vector<std::string> *processArguments,
                                  const LaunchOptions *options);
