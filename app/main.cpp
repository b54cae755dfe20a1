// Command-line entry point of Ardix.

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
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return AppDelegate::run(arguments, std::cout, std::cerr, &cancelRequested);
}
