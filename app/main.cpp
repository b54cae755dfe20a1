// Command-line entry point of Ardix and of its sibling editions.

#include <atomic>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/shell/AppDelegate.h"

namespace {

std::atomic<bool> cancelRequested{false};

void requestCancel(int) { cancelRequested.store(true); }

}  // namespace

int main(int argc, char **argv) {
  std::signal(SIGINT, requestCancel);
  std::signal(SIGTERM, requestCancel);
  const std::string programPath = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return AppDelegate::start(programPath, arguments, std::cout, std::cerr, &cancelRequested);
}
