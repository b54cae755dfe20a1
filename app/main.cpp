// Command-line entry point of Ardix and of its sibling editions.
//
// The program holds everything but the application's road, which it loads
// from a module only when that road is taken: converting on the terminal
// and printing the edition load neither the toolkit's libraries nor GIO's
// C++ ones.

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/export/Interruption.h"
#include "app/gtk/DesktopRunner.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ConversionBatch.h"
#include "engine/foundation/strings/VKPrintableText.h"
#include "platform/text/InstalledFonts.h"

namespace {

std::atomic<bool> cancelRequested{false};

std::vector<std::string> processArguments;

// The program prints file names, URLs and words of documents: a control
// character among them reaches the terminal escaped. The buffers live as
// long as the process (static destructors may still print).
void escapeControlCharactersInOutput() {
  static auto *output = new VKPrintableStreamBuffer(std::cout.rdbuf());
  static auto *error = new VKPrintableStreamBuffer(std::cerr.rdbuf());
  static auto *log = new VKPrintableStreamBuffer(std::clog.rdbuf());
  std::cout.rdbuf(output);
  std::cerr.rdbuf(error);
  std::clog.rdbuf(log);
}

// Where a module may be, first found wins: beside the program (the build
// tree), then where the install puts it relative to the program.
std::vector<std::filesystem::path> moduleCandidates(const char *fileName) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path folder = program.parent_path();
  return {folder / fileName,
          (folder / ARDIX_DESKTOP_MODULE_FROM_BINDIR / fileName).lexically_normal()};
}

// Loads the module (all its symbols bound at once, so that a module that
// does not fit this program fails here, with its reason, rather than
// midway) and hands the options to its entry. The module stays loaded: the
// toolkit cannot be unloaded.
int runModule(const char *fileName, const char *entryName, const LaunchOptions &options) {
  std::string reasons;
  for (const std::filesystem::path &candidate : moduleCandidates(fileName)) {
    std::error_code error;
    if (!std::filesystem::exists(candidate, error)) continue;
    void *module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char *reason = ::dlerror();
      reasons += "\n  " + std::string(reason != nullptr ? reason : candidate.string());
      continue;
    }
    auto entry = reinterpret_cast<desktop::ModuleEntry>(::dlsym(module, entryName));
    if (entry == nullptr) {
      reasons += "\n  " + candidate.string() + ": no " + entryName;
      ::dlclose(module);
      continue;
    }
    return entry(&processArguments, &options);
  }
  std::cerr << "ardix: cannot load " << fileName << ", which runs the application"
            << (reasons.empty() ? std::string(": not beside the program nor in its library folder")
                                : ":" + reasons)
            << "\n";
  return 1;
}

bool displayNamed() {
  const char *x11 = std::getenv("DISPLAY");
  const char *wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// The application: with a display named, the desktop module (which falls
// back to running without windows when the display cannot be opened);
// otherwise the smaller module of the application without windows.
int runApplication(const LaunchOptions &options) {
  if (!options.headless && displayNamed()) {
    return runModule(desktop::kModuleFileName, desktop::kModuleEntryName, options);
  }
  return runModule(desktop::kHeadlessModuleFileName, desktop::kHeadlessModuleEntryName, options);
}

// Blocks up to the largest size the allocator would come to serve from the
// heap on its own are served from it and kept after they are freed, rather
// than mapped and faulted in anew each time. The heap is not made present
// ahead: most conversions are small, and making 8 MiB present cost a
// one-page conversion more than the page faults it saved. The allocator's
// own settings, when given, still decide.
void prepareConversionHeap() {
  constexpr int kLargestHeapBlock = 32 << 20;
  for (const char *setting :
       {"MALLOC_MMAP_THRESHOLD_", "MALLOC_TRIM_THRESHOLD_", "MALLOC_TOP_PAD_", "GLIBC_TUNABLES"}) {
    if (std::getenv(setting) != nullptr) return;
  }
  ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  ::mallopt(M_TRIM_THRESHOLD, 2 * kLargestHeapBlock);
}

}  // namespace

int main(int argc, char **argv) {
  // A bounded number of allocator arenas (ConversionBatch.h): a long
  // document keeps about 13 MiB more resident than with two, and converts
  // about a tenth faster. MALLOC_ARENA_MAX still decides when set.
  if (std::getenv("MALLOC_ARENA_MAX") == nullptr)
    ::mallopt(M_ARENA_MAX, ConversionBatch::kSingleConversionArenas);
  escapeControlCharactersInOutput();
  const std::string programPath = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  processArguments.assign(argv, argv + argc);
  // The installed-font lookups answer from the user's cache what earlier
  // runs asked, so that most runs never load the font configuration.
  if (const auto file = ardix::platform::DefaultInstalledFontAnswersFile()) {
    ardix::platform::KeepInstalledFontAnswersIn(*file);
  }
  // The terminal road and the application without windows stop their
  // conversions on an interrupt and leave no partial output; the desktop's
  // loop ends the usual way.
  const auto given = [&](const char *option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
  };
  const bool terminalRoad = given("-convertToIDML") && !given("--gui");
  if (terminalRoad) {
    AppDelegate::setProcessEndsAfterStart(true);
    prepareConversionHeap();
  }
  if (terminalRoad || given("--headless") || !displayNamed()) {
    Interruption::install(&cancelRequested);
  }
  return Interruption::finish(AppDelegate::start(programPath, arguments, std::cout, std::cerr,
                                                 &cancelRequested, runApplication));
}
