#pragma once

// Test helpers that change the process environment for one scope: an
// environment variable set or removed, and a temporary folder that is
// deleted again with everything in it.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace ardix::testing {

class ScopedEnvironmentVariable {
 public:
  // Sets `name` to `value`, or removes it when `value` is null.
  ScopedEnvironmentVariable(const char *name, const char *value) : name_(name) {
    if (const char *previous = std::getenv(name)) previous_ = previous;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable &) = delete;
  ScopedEnvironmentVariable &operator=(const ScopedEnvironmentVariable &) = delete;
  ~ScopedEnvironmentVariable() {
    if (previous_) {
      setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ardix-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  TemporaryDirectory(const TemporaryDirectory &) = delete;
  TemporaryDirectory &operator=(const TemporaryDirectory &) = delete;
  ~TemporaryDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path &path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Points XDG_CONFIG_HOME at a fresh temporary folder for one scope, so that
// settings written by a test never reach the user's own configuration.
class ScopedConfigurationHome {
 public:
  ScopedConfigurationHome() : variable_("XDG_CONFIG_HOME", folder_.path().c_str()) {}

  const std::filesystem::path &path() const { return folder_.path(); }

 private:
  TemporaryDirectory folder_;
  ScopedEnvironmentVariable variable_;
};

}  // namespace ardix::testing
