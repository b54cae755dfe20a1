#pragma once

// Start-up of the application without a display: the files named after the
// process argument "-convertToIDML" are converted at once to IDML, each as
// the conversion window converts it, with the window's texts written to the
// terminal.

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

namespace AppDelegate {

// Chooses the edition from the program path and "--edition NAME" (exit
// status 2 for an unknown name), registers the settings, then answers
// "--edition-info" with the edition's JSON or runs the application.
int start(const std::string &programPath, const std::vector<std::string> &arguments,
          std::ostream &out, std::ostream &errors, const std::atomic<bool> *cancelRequest);

// Runs the application for the process arguments (without the program name
// and the edition choice) and gives the process exit status: 0 only when
// every conversion finished.
int run(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &errors,
        const std::atomic<bool> *cancelRequest);

}  // namespace AppDelegate
