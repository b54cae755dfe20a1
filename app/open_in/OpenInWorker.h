#pragma once

// The base of the workers that open a file the system made (an IDML
// package, a PDF, page images, the source document) in another desktop
// application. One worker stands for one target application: made, it
// scans the installed copies of its application, tells them apart by
// version and keeps, per version, the preferred copy first. Opening starts
// the chosen copy with the file through the desktop; every start of every
// worker runs on one serial queue, one at a time and never on the main
// thread, and the caller waits for at most `launchTimeout`.
//
// Workers throw nothing: they answer with a truth value and keep the
// message of the last failed start in `error` and `errorMessage`.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/open_in/OpenInEnvironment.h"
#include "app/open_in/VersionEnum.h"
#include "app/values/BundleVersion.h"

class OpenInWorker {
 public:
  enum class OpenInWorkerError { modalDialogOpen, general };

  // The longest a caller waits for a start.
  static constexpr std::chrono::seconds kLaunchTimeout{30};

  explicit OpenInWorker(std::shared_ptr<const OpenInEnvironment> environment = nullptr);
  virtual ~OpenInWorker() = default;
  OpenInWorker(const OpenInWorker &) = delete;
  OpenInWorker &operator=(const OpenInWorker &) = delete;

  // Kept for callers; starting through the desktop shows no dialog of ours
  // either way.
  bool suppressDialogs = false;
  // The version this worker opens with: the newest installed one after the
  // scan, unless a caller chooses another.
  std::optional<VersionEnum> version;
  // The installed versions, one entry each, largest version number first.
  std::vector<VersionEnum> versions;
  // Per installed version number, the application URLs of its copies,
  // preferred copy first.
  std::map<double, std::vector<std::string>> versionUrls;
  // The kind and message of the last failed start that carried a message.
  std::optional<OpenInWorkerError> error;
  std::optional<std::string> errorMessage;
  std::chrono::milliseconds launchTimeout = kLaunchTimeout;

  // The target's display name, its bundle identifiers and the word that
  // names it in settings keys ("openIn_" + targetKey).
  virtual std::string appName() const { return ""; }
  virtual std::vector<std::string> bundleIdentifiers() const { return {}; }
  virtual std::string targetKey() const { return ""; }

  // The copies registered under the identifier (else the first of
  // bundleIdentifiers), sorted by path; none when there is none.
  std::optional<std::vector<std::string>> applicationURLs(
      const std::optional<std::string> &bundleIdentifier = std::nullopt) const;
  // The version the scan recorded for the copy at the URL (UNKNOWN when it
  // recorded none); the base answers none for every URL.
  virtual std::optional<VersionEnum> versionOfApplication(const std::string &applicationURL) const;
  // The version of the copy the desktop prefers for the first of the
  // bundle identifiers that has one.
  std::optional<VersionEnum> defaultApplicationVersion() const;
  // Whether some installed version is at least, or exactly, the version.
  virtual bool hasVersionAtLeast(const VersionEnum &requested) const;
  bool hasVersionExactly(const VersionEnum &requested) const;
  // The preferred copy of the version (else of `version`).
  std::optional<std::string> applicationURLForVersion(
      const std::optional<VersionEnum> &requested = std::nullopt) const;
  // Whether the preferred copy of the version (else of `version`) exists
  // and its program can be started.
  bool canLaunch(const std::optional<VersionEnum> &requested = std::nullopt) const;

  // What opening the path would start, for logs and tests; none without a
  // copy for `version`.
  virtual std::optional<std::string> openScript(const std::string &path) const;
  // Opens one document in the copy of `version`.
  virtual bool openFile(const std::string &path);
  // Opens the files one after the other in page order; true when the list
  // was not empty and none failed.
  virtual bool openFiles(const std::vector<std::string> &filePaths);
  // Opens a folder's entries (not its hidden ones; sub-folders are offered
  // as entries, not entered).
  bool openFolderContents(const std::string &path);
  // Opens a file, or a folder's entries; false for a path that does not
  // exist.
  bool open(const std::string &path);

  // The short version text of the copy at the URL, and its version read as
  // major, minor, patch and build.
  std::optional<std::string> bundleShortVersionString(const std::string &applicationURL) const;
  std::optional<BundleVersion> bundleVersion(const std::string &applicationURL) const;
  // "19.0.1" gives 19, 0, 1, 0; "2.5" gives 2, 5, 0, 0; a piece that is no
  // decimal integer counts 0 ("7.5 beta": 7, 0, 0, 0); none for none and
  // for a text without pieces ("", "..").
  static std::optional<BundleVersion> bundleVersionFromShortVersion(
      const std::optional<std::string> &shortVersion);

  // The application that the desktop opens the path with (a folder: its
  // first visible entry by name); none when the path does not exist or
  // nothing opens it.
  static std::optional<std::string> defaultApplicationURL(
      const std::string &path, std::shared_ptr<const OpenInEnvironment> environment = nullptr);
  // The worker of the application at the URL: the first application worker
  // that recognises it, set to its version, else a worker for that
  // application chosen by path.
  static std::shared_ptr<OpenInWorker> workerForApplicationURL(
      const std::string &applicationURL,
      std::shared_ptr<const OpenInEnvironment> environment = nullptr);

  // The page order the workers open several files in: by the page number
  // of "_pg" file names where both have one, else by the files' URLs; a
  // stable order.
  static std::vector<std::string> sortedInPageOrder(const std::vector<std::string> &filePaths);

 protected:
  const OpenInEnvironment &environment() const { return *environment_; }
  const std::shared_ptr<const OpenInEnvironment> &sharedEnvironment() const { return environment_; }

  // The installation scan: the copies of each identifier (sorted by path),
  // each given its version by `versionOf`; a further copy of a version is
  // kept before or after the first one by bundle version.
  template <typename VersionOf>
  void scanInstallations(const std::vector<std::string> &identifiers, VersionOf versionOf) {
    clearInstallations();
    std::vector<VersionEnum> found;
    for (const std::string &identifier : identifiers) {
      std::optional<std::vector<std::string>> urls = applicationURLs(identifier);
      if (!urls) continue;
      for (const std::string &url : *urls) recordInstallation(found, url, versionOf(url));
    }
    finishScan(std::move(found));
  }
  // The recorded version for the URL in `family` (the lookup of the
  // workers that recognise copies).
  std::optional<VersionEnum> recordedVersion(VersionFamily family,
                                             const std::string &applicationURL) const;
  // Starts the application with the files on the serial queue, waiting at
  // most launchTimeout, and records a failure's message.
  bool launchOnQueue(const std::string &applicationURL, const std::vector<std::string> &filePaths);

 private:
  void clearInstallations();
  void recordInstallation(std::vector<VersionEnum> &found, const std::string &url,
                          const VersionEnum &versionCase);
  void finishScan(std::vector<VersionEnum> found);
  void recordFailure(const std::string &message);

  std::shared_ptr<const OpenInEnvironment> environment_;
};
