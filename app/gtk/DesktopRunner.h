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

}  // namespace desktop
