#pragma once

// Locales compiled with localedef into a folder of the tests' own, and the
// locale variables pointed at one of them for a scope (LOCPATH set, LANG
// chosen, LC_ALL and the single categories removed), so that tests never
// depend on the machine's own locales. Compiling takes seconds per locale,
// so the folder (in the temporary directory, per user) is kept between runs
// and shared by test programs running side by side: each locale is compiled
// into a private name and renamed into place.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "testing/ScopedEnvironment.h"

namespace ardix::testing {

class GeneratedLocales {
 public:
  // Names such as "en_US.UTF-8"; a name whose source localedef lacks is
  // left out (available() tells).
  explicit GeneratedLocales(std::initializer_list<const char *> names)
      : folder_(std::filesystem::temp_directory_path() /
                ("ardix-test-locales-" + std::to_string(getuid()))) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    for (const char *name : names) {
      const std::string full(name);
      const std::filesystem::path target = folder_ / full;
      if (std::filesystem::exists(target / "LC_PAPER")) {
        made_.push_back(full);
        continue;
      }
      const std::filesystem::path building =
          folder_ / (full + ".building-" + std::to_string(getpid()));
      const std::string source = full.substr(0, full.find('.'));
      const std::string command =
          "localedef -i " + source + " -f UTF-8 -c '" + building.string() + "' >/dev/null 2>&1";
      const int status = std::system(command.c_str());
      // localedef returns 1 for warnings it has overridden with -c.
      if (std::filesystem::exists(building / "LC_PAPER") && status != -1) {
        std::filesystem::rename(building, target, ignored);
      }
      std::filesystem::remove_all(building, ignored);
      if (std::filesystem::exists(target / "LC_PAPER")) made_.push_back(full);
    }
  }

  bool available(const std::string &name) const {
    for (const std::string &made : made_) {
      if (made == name) return true;
    }
    return false;
  }

  const std::filesystem::path &path() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::vector<std::string> made_;
};

// LANG = name with LOCPATH at the generated folder; the other locale
// variables are removed for the scope.
class ScopedLocale {
 public:
  ScopedLocale(const GeneratedLocales &locales, const char *name)
      : locpath_("LOCPATH", locales.path().c_str()),
        lang_("LANG", name),
        all_("LC_ALL", nullptr),
        paper_("LC_PAPER", nullptr),
        measurement_("LC_MEASUREMENT", nullptr) {}

 private:
  ScopedEnvironmentVariable locpath_;
  ScopedEnvironmentVariable lang_;
  ScopedEnvironmentVariable all_;
  ScopedEnvironmentVariable paper_;
  ScopedEnvironmentVariable measurement_;
};

// No locale named at all: the C library's defaults and the engine's own rules.
class ScopedNoLocale {
 public:
  ScopedNoLocale()
      : lang_("LANG", nullptr),
        all_("LC_ALL", nullptr),
        paper_("LC_PAPER", nullptr),
        measurement_("LC_MEASUREMENT", nullptr) {}

 private:
  ScopedEnvironmentVariable lang_;
  ScopedEnvironmentVariable all_;
  ScopedEnvironmentVariable paper_;
  ScopedEnvironmentVariable measurement_;
};

}  // namespace ardix::testing
