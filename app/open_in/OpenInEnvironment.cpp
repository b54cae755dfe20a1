/*
 * Answers questions about installed applications from two sources, the installation settings and
 * the desktop entries. A bundle identifier is turned into a target key, that key's setting is
 * parsed into desktop IDs, and each ID that resolves to an entry file becomes one application URL.
 * Names, launch checks, starts and file defaults go straight to the platform layer.
 * DesktopOpenInEnvironment keeps no state of its own and parses the setting again on each query;
 * the only shared state is the process-wide environment pointer, guarded by a mutex.
 */
#include "app/open_in/OpenInEnvironment.h"

#include <mutex>
#include <utility>

#include "app/open_in/ApplicationWorkers.h"
#include "app/values/UserDefaults.h"
#include "platform/launch/DesktopLaunch.h"

namespace {

std::mutex sharedMutex;
std::shared_ptr<const OpenInEnvironment> sharedEnvironment;

// Text of nothing but blanks gives an empty string, which the parser relies on to drop blank
// entries and missing IDs.
std::string trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The setting's entries for the target key, each resolved to the file of
// its desktop entry; entries that name no entry are left out.
struct ResolvedInstallation {
  std::string path;
  std::optional<std::string> shortVersion;
};

// Keeps the setting's order, and an ID listed twice gives two results.
std::vector<ResolvedInstallation> installations(const std::string &targetKey) {
  std::vector<ResolvedInstallation> result;
  const std::optional<std::string> setting =
      UserDefaults::standard().stringForKey("openInInstallations_" + targetKey);
  if (!setting) return result;
  for (const InstallationSettingEntry &entry : parseInstallationSetting(*setting)) {
    std::optional<std::string> path = ardix::platform::DesktopEntryPathForID(entry.desktopID);
    if (path) result.push_back({*path, entry.shortVersion});
  }
  return result;
}

}  // namespace

std::vector<InstallationSettingEntry> parseInstallationSetting(const std::string &text) {
  std::vector<InstallationSettingEntry> entries;
  size_t start = 0;
  // A text that ends in a separator leaves start equal to the size. substr still accepts that and
  // gives an empty piece, which is skipped, and the loop then ends because no further separator is
  // found.
  while (start <= text.size()) {
    const size_t end = text.find_first_of(";\n", start);
    const std::string piece =
        trimmed(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!piece.empty()) {
      // Only the first "=" splits: "a.desktop = 19.2" gives the ID "a.desktop" and the version
      // "19.2". Without "=" the substr below runs to the end, so the whole piece is the ID.
      // "a.desktop=" has a version that is present but empty, and "=19.2" is dropped for want of
      // an ID.
      const size_t equals = piece.find('=');
      InstallationSettingEntry entry;
      entry.desktopID = trimmed(piece.substr(0, equals));
      if (equals != std::string::npos) entry.shortVersion = trimmed(piece.substr(equals + 1));
      if (!entry.desktopID.empty()) entries.push_back(std::move(entry));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return entries;
}

std::shared_ptr<const OpenInEnvironment> OpenInEnvironment::shared() {
  std::lock_guard<std::mutex> lock(sharedMutex);
  // Made on first use, and made anew if setShared was given null.
  if (!sharedEnvironment) sharedEnvironment = std::make_shared<DesktopOpenInEnvironment>();
  return sharedEnvironment;
}

// Holders of the previous environment keep it alive and go on using it; only later calls of
// shared() see the new one.
void OpenInEnvironment::setShared(std::shared_ptr<const OpenInEnvironment> environment) {
  std::lock_guard<std::mutex> lock(sharedMutex);
  sharedEnvironment = std::move(environment);
}

std::optional<std::vector<std::string>> DesktopOpenInEnvironment::applicationURLs(
    const std::string &bundleIdentifier) const {
  const std::optional<std::string> key = targetKeyForBundleIdentifier(bundleIdentifier);
  if (!key) return std::nullopt;
  std::vector<std::string> urls;
  for (const ResolvedInstallation &installation : installations(*key)) {
    urls.push_back(installation.path);
  }
  // An empty list becomes none, so a caller that gets a value may take front() at once, as
  // applicationURLForBundleIdentifier does.
  if (urls.empty()) return std::nullopt;
  return urls;
}

std::optional<std::string> DesktopOpenInEnvironment::bundleName(
    const std::string &applicationURL) const {
  std::optional<ardix::platform::DesktopEntry> entry =
      ardix::platform::ReadDesktopEntry(applicationURL);
  if (!entry) return std::nullopt;
  return entry->name;
}

std::optional<std::string> DesktopOpenInEnvironment::bundleShortVersionString(
    const std::string &applicationURL) const {
  // The version the setting gives the entry, under whichever target lists it.
  for (const std::string &key : applicationTargetKeys()) {
    for (const ResolvedInstallation &installation : installations(key)) {
      // The first match ends the search even when its entry has no version; targets later in the
      // key order are not asked.
      if (installation.path == applicationURL) return installation.shortVersion;
    }
  }
  return std::nullopt;
}

std::optional<std::string> DesktopOpenInEnvironment::applicationURLForBundleIdentifier(
    const std::string &bundleIdentifier) const {
  std::optional<std::vector<std::string>> urls = applicationURLs(bundleIdentifier);
  if (!urls) return std::nullopt;
  return urls->front();
}

bool DesktopOpenInEnvironment::canLaunch(const std::string &applicationURL) const {
  return ardix::platform::CanLaunchDesktopEntry(applicationURL);
}

OpenInLaunchResult DesktopOpenInEnvironment::launch(
    const std::string &applicationURL, const std::vector<std::string> &filePaths) const {
  const ardix::platform::LaunchOutcome outcome =
      ardix::platform::LaunchDesktopEntry(applicationURL, filePaths);
  return {outcome.launched, outcome.errorMessage};
}

std::string DesktopOpenInEnvironment::describeLaunch(
    const std::string &applicationURL, const std::vector<std::string> &filePaths) const {
  return ardix::platform::DescribeLaunch(applicationURL, filePaths);
}

std::optional<std::string> DesktopOpenInEnvironment::defaultApplicationForFile(
    const std::string &path) const {
  return ardix::platform::DefaultApplicationForFile(path);
}
