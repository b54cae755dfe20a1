// Command-line entry point of Ardix and of its sibling editions.
//
// The program holds everything but the desktop road, which it loads from
// its module only when that road is taken: converting on the terminal and
// printing the edition never load the toolkit's libraries.

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/gtk/DesktopRunner.h"
#include "app/shell/AppDelegate.h"

namespace {

std::atomic<bool> cancelRequested{false};

void requestCancel(int) { cancelRequested.store(true); }

std::vector<std::string> processArguments;

// Where the desktop module may be, first found wins: beside the program (the
// build tree), then where the install puts it relative to the program.
std::vector<std::filesystem::path> desktopModuleCandidates() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path folder = program.parent_path();
  return {folder / desktop::kModuleFileName,
          (folder / ARDIX_DESKTOP_MODULE_FROM_BINDIR / desktop::kModuleFileName).lexically_normal()};
}

// The desktop road: loads the module (all its symbols bound at once, so
// that a module that does not fit this program fails here, with its
// reason, rather than midway) and hands it the options. The module stays
// loaded: the toolkit cannot be unloaded.
int runDesktop(const LaunchOptions &options) {
  std::string reasons;
  for (const std::filesystem::path &candidate : desktopModuleCandidates()) {
    std::error_code error;
    if (!std::filesystem::exists(candidate, error)) continue;
    void *module = ::dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (module == nullptr) {
      const char *reason = ::dlerror();
      reasons += "\n  " + std::string(reason != nullptr ? reason : candidate.string());
      continue;
    }
    auto entry = reinterpret_cast<desktop::ModuleEntry>(::dlsym(module, desktop::kModuleEntryName));
    if (entry == nullptr) {
      reasons += "\n  " + candidate.string() + ": no " + desktop::kModuleEntryName;
      continue;
    }
    return entry(&processArguments, &options);
  }
  std::cerr << "ardix: cannot load " << desktop::kModuleFileName
            << ", which runs the application with or without windows"
            << (reasons.empty() ? std::string(": not beside the program nor in its library folder")
                                : ":" + reasons)
            << "\n";
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string programPath = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  processArguments.assign(argv, argv + argc);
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
                            runDesktop);
}
