/*
 * Turns the text of a command URL into an action: scheme, host and origin are checked in turn,
 * then a switch hands the parsed URL to the code for that command. Handlers take their parameters
 * from the query or the path and act on the URLSchemeTarget passed in. Export commands go on to
 * URLSchemeExport, and status updates go to VelkConversionController without involving the target.
 * A failed check returns false at once, and no state is kept between calls.
 */
#include "app/shell/URLSchemeManager.h"

#include <algorithm>
#include <limits>

#include "app/export/VelkConversionController.h"
#include "app/shell/FileValidator.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "app/values/URLComponents.h"
#include "platform/UTF8.h"

namespace URLSchemeManager {

namespace {

// A parameter that is present and percent-decodes.
std::optional<std::string> decodedParameter(const std::map<std::string, std::string> &parameters,
                                            const std::string &name) {
  const auto found = parameters.find(name);
  if (found == parameters.end()) return std::nullopt;
  // A value that does not decode comes back as none, so callers cannot tell it from an absent one.
  return percentDecoded(found->second);
}

bool handleOpenCommand(const URLComponents &url, URLSchemeTarget &target) {
  if (!url.query) return false;
  const auto parameters = parseQueryString(*url.query);
  const std::optional<std::string> filePath = decodedParameter(parameters, "filepath");
  if (!filePath) return false;
  const std::string path = FileValidator::expandTilde(*filePath);
  // The layout is handed over before the file is opened, so the target already has it when
  // openFile runs. It is passed even when absent.
  target.setLayoutForFile(path, decodedParameter(parameters, "layoutName"));
  return target.openFile(path);
}

// Takes the first non-empty segment of the path as the tab name: "/privacy/x" gives an empty
// segment at 0, then "privacy" from 1 to 8, and the rest is ignored.
bool handlePreferencesCommand(const URLComponents &url, URLSchemeTarget &target) {
  std::string first;
  size_t start = 0;
  while (start <= url.path.size()) {
    const size_t end = std::min(url.path.find('/', start), url.path.size());
    if (end > start) {
      first = url.path.substr(start, end - start);
      break;
    }
    // When no slash is left, end equals the path's size, so this step moves start past it and ends
    // the loop.
    start = end + 1;
  }
  if (first.empty()) return false;
  const auto &tabs = preferenceTabs();
  // The comparison is case-sensitive, unlike that of the host: "generalEV" matches, "generalev"
  // does not. An unknown tab refuses the URL and shows no window.
  if (std::find(tabs.begin(), tabs.end(), first) == tabs.end()) return false;
  target.showPreferences(first);
  return true;
}

// Needs a destination and a known status; progress, progress text and token are optional.
bool handleStatusUpdateCommand(const URLComponents &url) {
  if (!url.query) return false;
  const auto parameters = parseQueryString(*url.query);
  const std::optional<std::string> destination = decodedParameter(parameters, "destinationPath");
  if (!destination) return false;
  const std::optional<std::string> status = decodedParameter(parameters, "status");
  if (!status) return false;
  const std::optional<StatusUpdateKind> kind = statusUpdateKindFromText(*status);
  if (!kind) return false;
  std::optional<int32_t> progress;
  // A progress that is no valid number is dropped, and the update still goes out without it.
  if (const auto text = decodedParameter(parameters, "progress")) progress = parseProgress(*text);
  const std::optional<std::string> progressText = decodedParameter(parameters, "progresstext");
  const std::string path = FileValidator::expandTilde(*destination);
  // The log gets the expanded path and just those optional fields that are present. The token is
  // passed to the dispatch below but not logged.
  ui::LogFields fields = {{"destinationPath", path}, {"status", std::string(rawValue(*kind))}};
  if (progress) fields.emplace_back("progress", static_cast<int64_t>(*progress));
  if (progressText) fields.emplace_back("progresstext", *progressText);
  ui::log("statusUpdate", fields);
  VelkConversionController::dispatchStatusUpdate(path, *kind, progress, progressText,
                                                 decodedParameter(parameters, "token"));
  return true;
}

bool run(const std::string &text, const URLComponents &url, Origin origin,
         URLSchemeTarget &target) {
  // Only the URL's side is lower-cased, so this relies on urlScheme() being lower case already.
  if (!url.scheme || ardix::platform::ASCIILowerCase(*url.scheme) != AppIdentity::urlScheme())
    return false;
  if (!url.authority || url.authority->empty()) return false;
  const std::optional<URLSchemeCommand> command = commandFromHost(*url.authority);
  if (!command) return false;
  // Lists what web content may run, so a newly added command is refused for it until named here.
  // The test stands before the switch, so no handler starts for a refused command.
  if (origin == Origin::webContent && *command != URLSchemeCommand::preferences &&
      *command != URLSchemeCommand::getStarted) {
    return false;
  }
  switch (*command) {
    case URLSchemeCommand::open:
      return handleOpenCommand(url, target);
    case URLSchemeCommand::preferences:
      return handlePreferencesCommand(url, target);
    case URLSchemeCommand::getStarted:
      target.showGetStartedWindow();
      return true;
    case URLSchemeCommand::statusUpdate:
      return handleStatusUpdateCommand(url);
    // Both commands share one handler, which tells them apart by the command text passed along.
    case URLSchemeCommand::exportCommand:
    case URLSchemeCommand::openAndExport:
      return URLSchemeExport::handleExportCommand(text, url, rawValue(*command), target);
    case URLSchemeCommand::downloadAndExport:
      return URLSchemeExport::handleDownloadAndExportCommand(text, url, target);
    case URLSchemeCommand::scriptInstaller:
      // Not accepted: there is no script installer on this platform (the
      // applications it installs scripts for do not exist on Linux).
      return false;
  }
  return false;
}

}  // namespace

// These texts must stay lower case, because commandFromHost lower-cases the host before comparing;
// a capital here would make the command unreachable.
const char *rawValue(URLSchemeCommand command) {
  switch (command) {
    case URLSchemeCommand::open:
      return "open";
    case URLSchemeCommand::openAndExport:
      return "openandexport";
    case URLSchemeCommand::exportCommand:
      return "export";
    case URLSchemeCommand::downloadAndExport:
      return "downloadandexport";
    case URLSchemeCommand::preferences:
      return "preferences";
    case URLSchemeCommand::getStarted:
      return "getstarted";
    case URLSchemeCommand::scriptInstaller:
      return "scriptinstaller";
    case URLSchemeCommand::statusUpdate:
      return "statusupdate";
  }
  return "";
}

std::optional<URLSchemeCommand> commandFromHost(const std::string &host) {
  const std::string lower = ardix::platform::ASCIILowerCase(host);
  // A new command must be added to this list as well as to rawValue, or its host is never
  // recognised.
  for (URLSchemeCommand command :
       {URLSchemeCommand::open, URLSchemeCommand::openAndExport, URLSchemeCommand::exportCommand,
        URLSchemeCommand::downloadAndExport, URLSchemeCommand::preferences,
        URLSchemeCommand::getStarted, URLSchemeCommand::scriptInstaller,
        URLSchemeCommand::statusUpdate}) {
    if (lower == rawValue(command)) return command;
  }
  return std::nullopt;
}

const std::vector<std::string> &preferenceTabs() {
  static const std::vector<std::string> tabs = {"general",   "generalEV", "automation",
                                                "idml",      "open_in",   "privacy",
                                                "inventory", "package",   "report"};
  return tabs;
}

std::map<std::string, std::string> parseQueryString(const std::string &query) {
  std::map<std::string, std::string> parameters;
  size_t start = 0;
  while (start <= query.size()) {
    const size_t end = std::min(query.find('&', start), query.size());
    const std::string piece = query.substr(start, end - start);
    const size_t equals = piece.find('=');
    // "a=1" and "a=" are kept, the latter with an empty value; "a" and "a=1=2" are dropped. A
    // value containing "=" must therefore arrive with it percent-encoded.
    if (equals != std::string::npos && piece.find('=', equals + 1) == std::string::npos) {
      parameters[piece.substr(0, equals)] = piece.substr(equals + 1);
    }
    start = end + 1;
  }
  return parameters;
}

std::optional<int32_t> parseProgress(const std::string &text) {
  size_t index = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    index = 1;
  }
  // Rejects empty text and a lone sign.
  if (index == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; index < text.size(); ++index) {
    if (text[index] < '0' || text[index] > '9') return std::nullopt;
    value = value * 10 + (text[index] - '0');
    // Allows one more than the largest int32_t, 2147483648, because "-2147483648" is valid and the
    // sign is applied later. Stopping here also keeps value far from overflowing 64 bits, however
    // long the text.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  // Catches what the looser bound let through: "2147483648" without a minus sign.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

// The command is inserted as given, with no escaping.
std::string commandURL(const std::string &command) {
  return AppIdentity::urlScheme() + "://" + command + "/";
}

// Checks the scheme alone, so true does not mean that processURL would accept the URL.
bool isOwnSchemeURL(const std::string &text) {
  const auto url = URLComponents::parse(text);
  return url && url->scheme &&
         ardix::platform::ASCIILowerCase(*url->scheme) == AppIdentity::urlScheme();
}

bool processURL(const std::string &url, Origin origin, URLSchemeTarget &target) {
  const std::optional<URLComponents> components = URLComponents::parse(url);
  // The original text travels with the parsed form because the export handlers take both.
  return components && run(url, *components, origin, target);
}

}  // namespace URLSchemeManager
