#pragma once

// Switches the numeric locale to German (decimal comma) for its lifetime,
// compiling that locale into a temporary folder when the system lacks it.

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ardix::testing {

class GermanNumericLocale {
 public:
  GermanNumericLocale() {
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
      active_ = true;
      return;
    }
    folder_ = std::filesystem::temp_directory_path() / ("ardix-locale-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    std::string command =
        "localedef -i de_DE -f UTF-8 -c '" + folder_.string() + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
    setenv("LOCPATH", folder_.c_str(), 1);
    active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  }
  ~GermanNumericLocale() {
    std::setlocale(LC_NUMERIC, "C");
    if (!folder_.empty()) {
      unsetenv("LOCPATH");
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }
  bool active() const { return active_; }

 private:
  std::filesystem::path folder_;
  bool active_ = false;
};

}  // namespace ardix::testing
