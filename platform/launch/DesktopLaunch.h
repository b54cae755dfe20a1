#pragma once

// Desktop applications through GIO: their desktop entries (found by desktop
// ID along the XDG data folders, or given by path), the content type of a
// file and the application the desktop opens it with, and launching an
// entry with a list of files. A launch hands the files to GIO as a list of
// GFile objects, which expands the entry's Exec line into an argument
// vector and spawns it: no shell and no command text is ever made from a
// file name.

#include <optional>
#include <string>
#include <vector>

namespace ardix::platform {

struct DesktopEntry {
  std::string path;        // the entry's file
  std::string id;          // its desktop ID ("org.example.Viewer.desktop")
  std::string name;        // Name=, untranslated
  std::string executable;  // the program of its Exec line
};

// The file of the entry with that desktop ID in the user's and the system's
// applications folders; none when no such entry exists.
std::optional<std::string> DesktopEntryPathForID(const std::string &desktopID);
// The entry in the file at `path`; none when there is no file or it is no
// valid application entry.
std::optional<DesktopEntry> ReadDesktopEntry(const std::string &path);
// Whether the entry at `path` exists and its program is an executable file,
// found on PATH when the Exec line names it without a folder.
bool CanLaunchDesktopEntry(const std::string &path);

struct LaunchOutcome {
  bool launched = false;
  std::string errorMessage;  // why not, when not launched
};
// Starts the application of the entry at `path` once with all the files
// (an entry whose Exec line takes one file at a time is started once per
// file by GIO). Returns when the program has been started; it does not wait
// for it to end.
LaunchOutcome LaunchDesktopEntry(const std::string &path,
                                 const std::vector<std::string> &filePaths);

// Starts the application of the entry at `path` with the URIs as its
// arguments (an entry whose Exec line takes "%U" or "%u").
LaunchOutcome LaunchDesktopEntryWithURIs(const std::string &path,
                                         const std::vector<std::string> &uris);

// The entry file of the application registered for URLs of the scheme
// ("x-scheme-handler/" + scheme); none when there is none.
std::optional<std::string> DefaultApplicationForURIScheme(const std::string &scheme);
// Hands the URI to the application registered for its scheme. Never opens
// file:, http:, https: or data: URIs, nor a scheme nothing is registered
// for: those are not launched.
LaunchOutcome OpenURIWithSchemeHandler(const std::string &uri);

// Shows the file selected in the file manager (the desktop's
// org.freedesktop.FileManager1 service), else opens its folder with the
// folder's default application. False when neither was possible.
bool RevealInFileManager(const std::string &path);

// The content type of the file at `path`, by its name and its first bytes
// (the desktop's shared MIME database); none when the file cannot be read.
std::optional<std::string> ContentTypeOfFile(const std::string &path);
// The entry file of the application the desktop opens that content type
// with (mimeapps.list, then the entries that list the type); none when
// there is none or it has no entry file.
std::optional<std::string> DefaultApplicationForContentType(const std::string &contentType);
// The same for a file, by its content type.
std::optional<std::string> DefaultApplicationForFile(const std::string &path);

// The file: URI of an absolute path, each byte outside the unreserved set
// percent-encoded ("/a b" gives "file:///a%20b").
std::string FileURIForPath(const std::string &path);
// A one-line description of a launch for logs and tests: the entry's
// desktop ID (its file name when it has none) and the files' URIs,
// separated by blanks: "viewer.desktop file:///a.pdf file:///b%20c.pdf".
std::string DescribeLaunch(const std::string &entryPath, const std::vector<std::string> &filePaths);

// Moves the file or folder (with its contents) to the user's trash. False,
// with the reason in `error` when given, when there is no trash for it or
// the move failed; nothing is deleted then.
bool MoveToTrash(const std::string &path, std::string *error = nullptr);

}  // namespace ardix::platform
