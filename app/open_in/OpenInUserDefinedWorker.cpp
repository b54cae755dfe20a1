/*
 * Fits one chosen application into the version table of the base worker. The constructor registers
 * it as the only version with a single URL, and both open methods look that URL up again and hand
 * it to launchOnQueue.
 */
#include "app/open_in/OpenInUserDefinedWorker.h"

#include "platform/launch/DesktopLaunch.h"

namespace {

// A desktop ID names no folder; anything with a "/" is a path.
std::string entryPath(const std::string &application) {
  if (application.find('/') != std::string::npos) return application;
  return ardix::platform::DesktopEntryPathForID(application).value_or(application);
}

}  // namespace

OpenInUserDefinedWorker::OpenInUserDefinedWorker(
    const std::string &application, std::shared_ptr<const OpenInEnvironment> environment)
    : OpenInWorker(std::move(environment)) {
  const VersionEnum userDefined = VersionEnum::allCases(VersionFamily::userDefined).front();
  versions = {userDefined};
  // The key has to be the number that the selected version reports, since applicationURLForVersion
  // finds the copy by it.
  versionUrls[userDefined.version()] = {entryPath(application)};
  version = userDefined;
}

bool OpenInUserDefinedWorker::openFile(const std::string &path) {
  const std::optional<std::string> url = applicationURLForVersion();
  if (!url) return false;
  return launchOnQueue(*url, {path});
}

bool OpenInUserDefinedWorker::openFiles(const std::vector<std::string> &filePaths) {
  const std::optional<std::string> url = applicationURLForVersion();
  if (!url || filePaths.empty()) return false;
  return launchOnQueue(*url, sortedInPageOrder(filePaths));
}
