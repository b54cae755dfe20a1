#pragma once

// What the open-in workers ask of the desktop: the installed copies of an
// application (by the bundle identifier the workers know it by), each
// copy's name and short version, whether a copy can be started, starting
// one with files, and the application the desktop opens a file with.
//
// On this desktop an "application URL" is the path of a desktop entry.
// None of the named target applications has a build for it, so the
// desktop environment lists no installation by itself: the setting
// "openInInstallations_" followed by a worker's target key may list desktop
// IDs, separated by ";" or line breaks, each with an optional "=VERSION"
// ("org.example.Layout.desktop=19.2"). The entry's Name= is the copy's
// name and VERSION its short version.

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct OpenInLaunchResult {
  bool launched = false;
  std::string errorMessage;  // why not, when not launched
};

class OpenInEnvironment {
 public:
  virtual ~OpenInEnvironment() = default;

  // The application URLs of the copies registered under the bundle
  // identifier, in the environment's own order; none when there is none.
  virtual std::optional<std::vector<std::string>> applicationURLs(
      const std::string &bundleIdentifier) const = 0;
  // The name of the copy at the URL (its bundle name); none when unknown.
  virtual std::optional<std::string> bundleName(const std::string &applicationURL) const = 0;
  // Its short version text; none when it has none.
  virtual std::optional<std::string> bundleShortVersionString(
      const std::string &applicationURL) const = 0;
  // The copy the desktop prefers for the bundle identifier; none when none.
  virtual std::optional<std::string> applicationURLForBundleIdentifier(
      const std::string &bundleIdentifier) const = 0;
  // Whether the copy at the URL exists and its program can be started.
  virtual bool canLaunch(const std::string &applicationURL) const = 0;
  // Starts the copy at the URL once with all the files (paths).
  virtual OpenInLaunchResult launch(const std::string &applicationURL,
                                    const std::vector<std::string> &filePaths) const = 0;
  // What launch would do, as one line for logs ("viewer.desktop file:///a.pdf").
  virtual std::string describeLaunch(const std::string &applicationURL,
                                     const std::vector<std::string> &filePaths) const = 0;
  // The application URL of what the desktop opens the file with; none when
  // nothing opens it.
  virtual std::optional<std::string> defaultApplicationForFile(const std::string &path) const = 0;

  // The environment new workers use: the desktop's, unless replaced.
  static std::shared_ptr<const OpenInEnvironment> shared();
  static void setShared(std::shared_ptr<const OpenInEnvironment> environment);
};

// The desktop's environment, through GIO desktop entries and the
// installation settings of the standard store.
class DesktopOpenInEnvironment : public OpenInEnvironment {
 public:
  std::optional<std::vector<std::string>> applicationURLs(
      const std::string &bundleIdentifier) const override;
  std::optional<std::string> bundleName(const std::string &applicationURL) const override;
  std::optional<std::string> bundleShortVersionString(
      const std::string &applicationURL) const override;
  std::optional<std::string> applicationURLForBundleIdentifier(
      const std::string &bundleIdentifier) const override;
  bool canLaunch(const std::string &applicationURL) const override;
  OpenInLaunchResult launch(const std::string &applicationURL,
                            const std::vector<std::string> &filePaths) const override;
  std::string describeLaunch(const std::string &applicationURL,
                             const std::vector<std::string> &filePaths) const override;
  std::optional<std::string> defaultApplicationForFile(const std::string &path) const override;
};

// One entry of an installation setting: the desktop ID and the version
// after "=", when there is one. Blank entries are left out.
struct InstallationSettingEntry {
  std::string desktopID;
  std::optional<std::string> shortVersion;
};
std::vector<InstallationSettingEntry> parseInstallationSetting(const std::string &text);
