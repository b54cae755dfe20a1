#pragma once

// The URL commands that convert a file without user interaction:
// "export" (in a conversion window), "openandexport" (opens the file in a
// document window, which exports it beside the source once it is read) and
// "downloadandexport" (downloads the file first, then exports it like
// "export").

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bridge/conversion/DSConversionOptions.h"
#include "bridge/conversion/outputs/ConversionType.h"

class OpenInWorker;
class URLSchemeTarget;
class URLComponents;

// What "export" asks the conversion window to do.
struct ExportRequest {
  std::string source;
  std::optional<std::string> destination;
  ConversionType type = ConversionTypeIDML;
  DSConversionOptions options;
  std::shared_ptr<OpenInWorker> worker;
  std::optional<std::string> statusUpdatesURL;
};

namespace URLSchemeExport {

// The output a "format" word names ("idml", "pdf", "tiff", "png", "jpg" or
// "jpeg", "gif", "json", "txt", "rtf", "docx", "html"; case ignored).
std::optional<ConversionType> conversionTypeForFormat(const std::string &word);

// The conversion options of an export URL's parameters (still encoded).
DSConversionOptions conversionOptions(const std::map<std::string, std::string> &parameters,
                                      ConversionType type);

// A private folder (mode 0700) under $XDG_CACHE_HOME/ardix/ (else
// ~/.cache/ardix/); none when it cannot be made or is not the user's own.
std::optional<std::string> privateCacheFolder(const std::string &name);

// A download's file name: one path component without "/", NUL or control
// characters, not starting with "." or "-", at most 200 bytes; "download"
// when nothing is left.
std::string sanitisedFileName(const std::string &name);
// The name a download is stored under: the sanitised name without its own
// extension, followed by "." and the extension of the document type it was
// recognised as (so never ".desktop" or another launcher type).
std::string downloadFileName(const std::string &name, const std::string &extension);

// A "filepath" or "destinationPath" of a URL, when it may be read or
// written: absolute after "~" expansion, without a ".." component, strictly
// inside the user's home folder, the on-open export folder of the settings
// or this application's own download and export folders, and below that
// folder neither hidden nor inside a hidden folder (links resolved first).
// The resolved path, or none with the reason in `reason`.
std::optional<std::string> permittedURLPath(const std::string &text, std::string *reason = nullptr);
// The desktop entry file of an "appURL": a desktop ID (never a path) that
// the desktop resolves from its applications folders, outside this
// application's own cache folder. None with the reason in `reason`.
std::optional<std::string> installedApplicationEntry(const std::string &desktopID,
                                                     std::string *reason = nullptr);

// "export", "openandexport" and the re-dispatched "downloadandexport".
bool handleExportCommand(const std::string &url, const URLComponents &components,
                         const std::string &command, URLSchemeTarget &target);
// Starts the download and answers at once.
bool handleDownloadAndExportCommand(const std::string &url, const URLComponents &components,
                                    URLSchemeTarget &target);

// Downloads not yet handed on.
int pendingDownloads();
// Downloads that failed, or whose export was refused, in this process.
int failedDownloads();

}  // namespace URLSchemeExport
