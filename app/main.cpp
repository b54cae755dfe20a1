// Command-line entry point of Ardix and of its sibling editions.

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/gtk/DesktopRunner.h"
#include "app/shell/AppDelegate.h"

namespace {

std::atomic<bool> cancelRequested{false};

void requestCancel(int) { cancelRequested.store(true); }

}  // namespace

int main(int argc, char **argv) {
  const std::string programPath = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  desktop::setProcessArguments(std::vector<std::string>(argv, argv + argc));
  // The terminal road stops its conversions on an interrupt; the desktop's
  // loop ends the usual way.
  const bool terminalRoad =
      std::find(arguments.begin(), arguments.end(), "-convertToIDML") != arguments.end() &&
      std::find(arguments.begin(), arguments.end(), "--gui") == arguments.end();
  if (terminalRoad) {
    std::signal(SIGINT, requestCancel);
    std::signal(SIGTERM, requestCancel);
  }
  return AppDelegate::start(programPath, arguments, std::cout, std::cerr, &cancelRequested,
                            desktop::run);
}
