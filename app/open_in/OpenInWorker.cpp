/*
 * Holds what the workers share: a table of installed versions, the choice of a copy, and the
 * opening of files. For a scan, clearInstallations empties the table, recordInstallation adds one
 * copy at a time, and finishScan publishes the versions and selects the highest. Opening runs from
 * open through openFiles and openFile to launchOnQueue, which starts the first copy of the
 * selected version on one process-wide queue with a time limit. The two static functions at the
 * end go from a file to its default application and from an application to a worker.
 */
#include "app/open_in/OpenInWorker.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>

#include "app/open_in/ApplicationWorkers.h"
#include "app/open_in/OpenInUserDefinedWorker.h"
#include "app/shell/FileValidator.h"
#include "app/shell/URLUtilities.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/launch/DesktopLaunch.h"

namespace {

// Every start of every worker goes through this queue, one at a time.
ardix::platform::SerialQueue &launchQueue() {
  // The queue is never deleted, so a start that outlasts its caller's wait does not find the queue
  // destroyed while the process exits.
  static auto *queue = new ardix::platform::SerialQueue("openInWorkerQueue");
  return *queue;
}

// The whole text must be a number that fits: "12" gives 12, while "12a", an empty text and an
// overflowing number give none. from_chars does not take a leading "+", so it is stepped over
// first.
std::optional<int64_t> decimalInteger(const std::string &text) {
  const char *begin = text.data();
  const char *end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;
  int64_t value = 0;
  const auto result = std::from_chars(begin, end, value);
  if (begin == end || result.ec != std::errc() || result.ptr != end) return std::nullopt;
  if (begin != text.data() && *begin == '-') return std::nullopt;  // "+-3"
  return value;
}

// The entries of a folder whose names do not start with "." (hidden ones
// such as ".DS_Store" are no documents); none when it cannot be listed.
std::optional<std::vector<std::filesystem::path>> visibleEntries(const std::string &folder) {
  std::error_code error;
  std::filesystem::directory_iterator entry(folder, error);
  if (error) return std::nullopt;
  std::vector<std::filesystem::path> entries;
  for (; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    if (error) return std::nullopt;
    const std::string name = entry->path().filename().string();
    if (!name.empty() && name[0] != '.') entries.push_back(entry->path());
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops before its own
  // check runs; the error has to be looked at again here, or a partly read folder would pass as
  // complete.
  if (error) return std::nullopt;
  return entries;
}

// Whole seconds are shortened and the rest stays exact: 2000 gives "2 s", 1500 gives "1500 ms".
std::string durationText(std::chrono::milliseconds duration) {
  if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
  return std::to_string(duration.count()) + " ms";
}

void logAutomationError(const std::string &record) {
  std::cerr << "Automation error: " << record << "\n";
}

}  // namespace

// The shared environment is taken once, at construction, so a later setShared does not reach
// workers that already exist.
OpenInWorker::OpenInWorker(std::shared_ptr<const OpenInEnvironment> environment)
    : environment_(environment ? std::move(environment) : OpenInEnvironment::shared()) {}

// Without an identifier the worker's first one is used. Sorting makes the result independent of
// the order in which the environment lists the copies.
std::optional<std::vector<std::string>> OpenInWorker::applicationURLs(
    const std::optional<std::string> &bundleIdentifier) const {
  std::string identifier;
  if (bundleIdentifier) {
    identifier = *bundleIdentifier;
  } else {
    const std::vector<std::string> identifiers = bundleIdentifiers();
    if (identifiers.empty()) return std::nullopt;
    identifier = identifiers.front();
  }
  std::optional<std::vector<std::string>> urls = environment_->applicationURLs(identifier);
  if (!urls) return std::nullopt;
  std::stable_sort(urls->begin(), urls->end());
  return urls;
}

void OpenInWorker::clearInstallations() {
  suppressDialogs = false;
  version.reset();
  versions.clear();
  versionUrls.clear();
  error.reset();
  errorMessage.reset();
}

// Collects into the caller's list, while the URLs go straight into versionUrls, so both must start
// empty for a scan. Only the first copy of a version is sure to be the newest: copies 19.1, 19.2,
// 19.0 and 19.1.5 filed under one version end up as 19.2, 19.1, 19.0, 19.1.5. Copies of equal
// version keep the order in which they were found.
void OpenInWorker::recordInstallation(std::vector<VersionEnum> &found, const std::string &url,
                                      const VersionEnum &versionCase) {
  const double key = versionCase.version();
  if (std::find(found.begin(), found.end(), versionCase) == found.end()) {
    found.push_back(versionCase);
    versionUrls[key] = {url};
    return;
  }
  // A further copy of a version found before: newer than the current first
  // copy goes first, else last; without bundle versions to compare it is
  // dropped. Only the first copy is compared with.
  const std::optional<BundleVersion> newcomer = bundleVersion(url);
  if (!newcomer) return;
  std::vector<std::string> &copies = versionUrls[key];
  if (copies.empty()) return;
  // The same copy can be reported more than once, for example under two bundle identifiers; it is
  // listed once.
  if (std::find(copies.begin(), copies.end(), url) != copies.end()) return;
  const std::optional<BundleVersion> first = bundleVersion(copies.front());
  // A first copy without a readable version stays the only one, as nothing can be compared with
  // it.
  if (!first) return;
  if (*first < *newcomer) {
    copies.insert(copies.begin(), url);
  } else {
    copies.push_back(url);
  }
}

// Highest version first, so that front() is the default choice. When nothing was found, version is
// left as it was, which is none after clearInstallations.
void OpenInWorker::finishScan(std::vector<VersionEnum> found) {
  std::stable_sort(found.begin(), found.end(), [](const VersionEnum &a, const VersionEnum &b) {
    return a.version() > b.version();
  });
  versions = std::move(found);
  if (!versions.empty()) version = versions.front();
}

// The base recognises no application, so workerForApplicationURL passes over a worker that does
// not override this.
std::optional<VersionEnum> OpenInWorker::versionOfApplication(const std::string &) const {
  return std::nullopt;
}

// The reverse of applicationURLForVersion: finds the version under which the URL was recorded, in
// any place of its list. It compares the text exactly, so another spelling of the same path counts
// as unknown.
std::optional<VersionEnum> OpenInWorker::recordedVersion(VersionFamily family,
                                                         const std::string &applicationURL) const {
  for (const auto &[key, urls] : versionUrls) {
    if (std::find(urls.begin(), urls.end(), applicationURL) != urls.end()) {
      return VersionEnum::fromRawValue(family, key);
    }
  }
  return VersionEnum::unknown(family);
}

std::optional<VersionEnum> OpenInWorker::defaultApplicationVersion() const {
  for (const std::string &identifier : bundleIdentifiers()) {
    std::optional<std::string> url = environment_->applicationURLForBundleIdentifier(identifier);
    // The first identifier with a preferred copy decides, even if that copy's version is not
    // recognised; later identifiers are not tried then.
    if (url) return versionOfApplication(*url);
  }
  return std::nullopt;
}

bool OpenInWorker::hasVersionAtLeast(const VersionEnum &requested) const {
  return std::any_of(versions.begin(), versions.end(), [&](const VersionEnum &installed) {
    return requested.version() <= installed.version();
  });
}

bool OpenInWorker::hasVersionExactly(const VersionEnum &requested) const {
  return std::any_of(versions.begin(), versions.end(), [&](const VersionEnum &installed) {
    return requested.version() == installed.version();
  });
}

// Without a request the selected version counts. The number must match a key exactly: with only 19
// recorded, a request for 18 gives none, although hasVersionAtLeast would accept it.
std::optional<std::string> OpenInWorker::applicationURLForVersion(
    const std::optional<VersionEnum> &requested) const {
  const std::optional<VersionEnum> chosen = requested ? requested : version;
  if (!chosen) return std::nullopt;
  const auto entry = versionUrls.find(chosen->version());
  if (entry == versionUrls.end() || entry->second.empty()) return std::nullopt;
  return entry->second.front();
}

bool OpenInWorker::canLaunch(const std::optional<VersionEnum> &requested) const {
  const std::optional<std::string> url = applicationURLForVersion(requested);
  return url && environment_->canLaunch(*url);
}

std::optional<std::string> OpenInWorker::openScript(const std::string &path) const {
  const std::optional<std::string> url = applicationURLForVersion();
  if (!url) return std::nullopt;
  return environment_->describeLaunch(*url, {path});
}

void OpenInWorker::recordFailure(const std::string &message) {
  logAutomationError(message);
  errorMessage = message;
  // The kind of error is read from the message text, so a change to that wording in the launch
  // layer would turn modalDialogOpen into general.
  error = message.find("modal dialog or alert is active") != std::string::npos
              ? OpenInWorkerError::modalDialogOpen
              : OpenInWorkerError::general;
}

// Blocks the caller until the start has finished or launchTimeout has passed. False after a
// timeout does not mean that nothing opens, since the job may still complete later.
bool OpenInWorker::launchOnQueue(const std::string &applicationURL,
                                 const std::vector<std::string> &filePaths) {
  // The job owns everything it touches: a caller that stops waiting leaves
  // it to finish on the queue.
  auto result = std::make_shared<OpenInLaunchResult>();
  // A copy of the pointer is captured instead of this, because the worker may be gone by the time
  // a late job runs.
  std::shared_ptr<const OpenInEnvironment> environment = environment_;
  const ardix::platform::SerialQueueResult waited = launchQueue().runSync(
      [result, environment, applicationURL, filePaths] {
        *result = environment->launch(applicationURL, filePaths);
      },
      launchTimeout);
  // This test comes before any look at the result: after a timeout the job may still be writing to
  // it.
  if (waited == ardix::platform::SerialQueueResult::timedOut) {
    recordFailure("The application did not start within " + durationText(launchTimeout) + ": " +
                  environment_->describeLaunch(applicationURL, filePaths));
    return false;
  }
  if (!result->launched) {
    recordFailure(result->errorMessage.empty() ? "The application could not be started"
                                               : result->errorMessage);
    return false;
  }
  return true;
}

// The two refusals before the start are only logged and leave error and errorMessage unchanged;
// those are set once launchOnQueue fails.
bool OpenInWorker::openFile(const std::string &path) {
  if (!canLaunch(version)) {
    logAutomationError("{Error = \"Application can NOT be launched: " +
                       (version ? version->displayName() : std::string()) + "\"}");
    return false;
  }
  const std::optional<std::string> description = openScript(path);
  const std::optional<std::string> url = applicationURLForVersion();
  // The description is not used for the start. It acts as a check, so an openScript override that
  // returns none keeps the file from being opened.
  if (!description || !url) {
    logAutomationError("{Error = \"Error preparing Script\"}");
    return false;
  }
  return launchOnQueue(*url, {path});
}

// Pages given as 10, 2, 1 come out as 1, 2, 10: 2 moves before 10, then 1 moves before both.
// Sorting by name could put 10 before 2. Files with the same page number keep the order in which
// they were given.
std::vector<std::string> OpenInWorker::sortedInPageOrder(
    const std::vector<std::string> &filePaths) {
  struct Keyed {
    std::string path;
    std::optional<int64_t> page;
    std::string url;
  };
  std::vector<Keyed> keyed;
  for (const std::string &path : filePaths) {
    keyed.push_back({path, pageNumberFromFileName(path), ardix::platform::FileURIForPath(path)});
  }
  const auto before = [](const Keyed &a, const Keyed &b) {
    // Page numbers count only when both files have one; a numbered file is compared with an
    // unnumbered one by URI.
    if (a.page && b.page) return *a.page < *b.page;
    return a.url < b.url;
  };
  // Insertion sort: stable, and sound for an order that mixes page numbers
  // with names (which need not be transitive).
  for (size_t index = 1; index < keyed.size(); ++index) {
    size_t place = index;
    while (place > 0 && before(keyed[index], keyed[place - 1])) --place;
    if (place != index) {
      // The entry is moved out before erase shifts the later ones down. Since place is below
      // index, erasing does not change where it has to go in.
      Keyed moving = std::move(keyed[index]);
      keyed.erase(keyed.begin() + static_cast<std::ptrdiff_t>(index));
      keyed.insert(keyed.begin() + static_cast<std::ptrdiff_t>(place), std::move(moving));
    }
  }
  std::vector<std::string> sorted;
  for (Keyed &entry : keyed) sorted.push_back(std::move(entry.path));
  return sorted;
}

// Every file is tried even after a failure, with one start each. An empty list counts as failure,
// so opening a folder without visible entries returns false.
bool OpenInWorker::openFiles(const std::vector<std::string> &filePaths) {
  if (filePaths.empty()) return false;
  int failures = 0;
  for (const std::string &path : sortedInPageOrder(filePaths)) {
    if (!openFile(path)) ++failures;
  }
  return failures == 0;
}

// Takes the top level only. A visible subfolder is passed on as an entry like any file and is not
// searched. The call of openFiles is virtual, so a worker that starts once with all files does so
// for a folder too.
bool OpenInWorker::openFolderContents(const std::string &path) {
  const std::optional<std::vector<std::filesystem::path>> entries =
      visibleEntries(FileValidator::expandTilde(path));
  if (!entries) return false;
  std::vector<std::string> files;
  for (const std::filesystem::path &entry : *entries)
    files.push_back(FileValidator::absolutePath(entry.string()));
  return openFiles(files);
}

bool OpenInWorker::open(const std::string &path) {
  std::error_code error;
  // status follows symbolic links, so a link to a folder is opened as a folder, and a dangling
  // link counts as missing.
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return false;
  if (std::filesystem::is_directory(status)) return openFolderContents(path);
  return openFiles({FileValidator::absolutePath(path)});
}

std::optional<std::string> OpenInWorker::bundleShortVersionString(
    const std::string &applicationURL) const {
  return environment_->bundleShortVersionString(applicationURL);
}

std::optional<BundleVersion> OpenInWorker::bundleVersion(const std::string &applicationURL) const {
  return bundleVersionFromShortVersion(bundleShortVersionString(applicationURL));
}

// Takes up to four numbers and fills the rest with 0: "19.2" gives 19, 2, 0, 0. A piece that is no
// number counts as 0, so "19.b.3" gives 19, 0, 3, 0. Empty pieces are skipped before counting, so
// "19..2" equals "19.2". A text of dots alone, or an empty one, gives none.
std::optional<BundleVersion> OpenInWorker::bundleVersionFromShortVersion(
    const std::optional<std::string> &shortVersion) {
  if (!shortVersion) return std::nullopt;
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= shortVersion->size()) {
    const size_t dot = shortVersion->find('.', start);
    const std::string piece =
        shortVersion->substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!piece.empty()) pieces.push_back(piece);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (pieces.empty()) return std::nullopt;
  int64_t parts[4] = {0, 0, 0, 0};
  for (size_t index = 0; index < 4 && index < pieces.size(); ++index) {
    parts[index] = decimalInteger(pieces[index]).value_or(0);
  }
  return BundleVersion(parts[0], parts[1], parts[2], parts[3]);
}

// Only asks and starts nothing. A folder is judged by one visible entry; an empty or unreadable
// folder gives none.
std::optional<std::string> OpenInWorker::defaultApplicationURL(
    const std::string &path, std::shared_ptr<const OpenInEnvironment> environment) {
  if (!environment) environment = OpenInEnvironment::shared();
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return std::nullopt;
  std::string file = FileValidator::absolutePath(path);
  if (std::filesystem::is_directory(status)) {
    const std::optional<std::vector<std::filesystem::path>> entries = visibleEntries(file);
    if (!entries || entries->empty()) return std::nullopt;
    // The smallest path is taken because a folder is listed in no fixed order; the answer then
    // stays the same from call to call.
    file = std::min_element(entries->begin(), entries->end())->string();
  }
  return environment->defaultApplicationForFile(file);
}

// Asks the kinds in the order of kRecognisingWorkerKinds, and the first that recognises the
// application decides. An application that no kind claims gets the user-defined worker, so the
// result is never null.
std::shared_ptr<OpenInWorker> OpenInWorker::workerForApplicationURL(
    const std::string &applicationURL, std::shared_ptr<const OpenInEnvironment> environment) {
  if (!environment) environment = OpenInEnvironment::shared();
  for (ApplicationWorkerKind kind : kRecognisingWorkerKinds) {
    std::shared_ptr<OpenInWorker> worker = makeApplicationWorker(kind, environment);
    const std::optional<VersionEnum> found = worker->versionOfApplication(applicationURL);
    // No version, or one with a negative number, means this kind does not know the application, so
    // the next is asked.
    if (!found || found->version() < 0) continue;
    // The kind knows the application but has no such version in its own list. Selecting it would
    // leave applicationURLForVersion without a copy, so the search stops and the user-defined
    // worker takes the path directly.
    if (!worker->hasVersionExactly(*found)) break;
    // Replaces the worker's own default, the highest version, so that opening uses the version of
    // the given application.
    worker->version = found;
    return worker;
  }
  return std::make_shared<OpenInUserDefinedWorker>(applicationURL, environment);
}
