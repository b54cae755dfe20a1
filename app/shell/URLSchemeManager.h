#pragma once

// The commands of the application's URL scheme ("ardix://open/?filepath=…"):
// the host names the command, the query carries its parameters. Only URLs
// of this edition's own scheme run; links from web content (notices,
// onboarding pages) run only "preferences" and "getstarted". A web link
// whose host happens to be a command's name ("https://export/...") is a
// web page, not a command, and a page shown in a notice must not open,
// convert or download files for the user, so neither runs a command.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/URLSchemeExport.h"

class URLSchemeTarget {
 public:
  virtual ~URLSchemeTarget() = default;
  // Opens the files the path stands for; false when it stood for none.
  virtual bool openFile(const std::string &path) = 0;
  // The layout a multi-layout project opened by "open" shows.
  virtual void setLayoutForFile(const std::string &path,
                                const std::optional<std::string> &layoutName) = 0;
  virtual void showPreferences(const std::optional<std::string> &tab) = 0;
  virtual void showGetStartedWindow() = 0;
  // Converts in a conversion window ("export").
  virtual void presentConversion(ExportRequest request) { (void)request; }
  // Opens the file in a document window and exports it from there
  // ("openandexport"); false when refused.
  virtual bool openAndExport(const std::string &path, ConversionType type,
                             std::shared_ptr<OpenInWorker> worker) {
    (void)path, (void)type, (void)worker;
    return false;
  }
};

namespace URLSchemeManager {

// Where a URL comes from.
enum class Origin {
  external,     // another program, the command line, a second instance
  webContent,   // a link clicked in a notice or onboarding page
  application,  // the application's own help links
};

// The commands; each one's text is the URL host that names it.
enum class URLSchemeCommand {
  open,
  openAndExport,
  exportCommand,
  downloadAndExport,
  preferences,
  getStarted,
  scriptInstaller,
  statusUpdate,
};
// "open", "openandexport", "export", "downloadandexport", "preferences",
// "getstarted", "scriptinstaller", "statusupdate".
const char *rawValue(URLSchemeCommand command);
// The command a host names, compared after lower-casing; none for others.
std::optional<URLSchemeCommand> commandFromHost(const std::string &host);

// The preferences window's tabs, in order.
const std::vector<std::string> &preferenceTabs();

// Runs the command a URL names; true when it accepted the URL.
bool processURL(const std::string &url, Origin origin, URLSchemeTarget &target);
// The same for the shared application delegate.
bool processURL(const std::string &url, Origin origin);

// name=value pieces of a query split at "&" (still percent-encoded); pieces
// without exactly one "=" are ignored and a later name replaces an earlier.
std::map<std::string, std::string> parseQueryString(const std::string &query);
// A signed 32-bit decimal number: an optional sign and digits only.
std::optional<int32_t> parseProgress(const std::string &text);

// scheme, "://", command, "/".
std::string commandURL(const std::string &command);
// Whether the text is a URL of this edition's scheme.
bool isOwnSchemeURL(const std::string &text);

}  // namespace URLSchemeManager
