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
  return percentDecoded(found->second);
}

bool handleOpen(const URLComponents &url, URLSchemeTarget &target) {
  if (!url.query) return false;
  const auto parameters = parseQueryString(*url.query);
  const std::optional<std::string> filePath = decodedParameter(parameters, "filepath");
  if (!filePath) return false;
  const std::string path = FileValidator::expandTilde(*filePath);
  target.setLayoutForFile(path, decodedParameter(parameters, "layoutName"));
  return target.openFile(path);
}

bool handlePreferences(const URLComponents &url, URLSchemeTarget &target) {
  std::string first;
  size_t start = 0;
  while (start <= url.path.size()) {
    const size_t end = std::min(url.path.find('/', start), url.path.size());
    if (end > start) {
      first = url.path.substr(start, end - start);
      break;
    }
    start = end + 1;
  }
  if (first.empty()) return false;
  const auto &tabs = preferenceTabs();
  if (std::find(tabs.begin(), tabs.end(), first) == tabs.end()) return false;
  target.showPreferences(first);
  return true;
}

bool handleStatusUpdate(const URLComponents &url) {
  if (!url.query) return false;
  const auto parameters = parseQueryString(*url.query);
  const std::optional<std::string> destination = decodedParameter(parameters, "destinationPath");
  if (!destination) return false;
  const std::optional<std::string> status = decodedParameter(parameters, "status");
  if (!status) return false;
  const std::optional<StatusUpdateKind> kind = statusUpdateKindFromText(*status);
  if (!kind) return false;
  std::optional<int32_t> progress;
  if (const auto text = decodedParameter(parameters, "progress")) progress = parseProgress(*text);
  const std::optional<std::string> progressText = decodedParameter(parameters, "progresstext");
  const std::string path = FileValidator::expandTilde(*destination);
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
  if (!url.scheme || ardix::platform::ASCIILowerCase(*url.scheme) != AppIdentity::urlScheme())
    return false;
  if (!url.authority || url.authority->empty()) return false;
  const std::string command = ardix::platform::ASCIILowerCase(*url.authority);
  if (origin == Origin::webContent && command != "preferences" && command != "getstarted") {
    return false;
  }
  if (command == "open") return handleOpen(url, target);
  if (command == "preferences") return handlePreferences(url, target);
  if (command == "getstarted") {
    target.showGetStartedWindow();
    return true;
  }
  if (command == "statusupdate") return handleStatusUpdate(url);
  if (command == "export" || command == "openandexport") {
    return URLSchemeExport::handleExportCommand(text, url, command, target);
  }
  if (command == "downloadandexport") {
    return URLSchemeExport::handleDownloadAndExportCommand(text, url, target);
  }
  // "scriptinstaller" has no installer on this platform.
  return false;
}

}  // namespace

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
  if (index == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; index < text.size(); ++index) {
    if (text[index] < '0' || text[index] > '9') return std::nullopt;
    value = value * 10 + (text[index] - '0');
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

std::string commandURL(const std::string &command) {
  return AppIdentity::urlScheme() + "://" + command + "/";
}

bool isOwnSchemeURL(const std::string &text) {
  const auto url = URLComponents::parse(text);
  return url && url->scheme &&
         ardix::platform::ASCIILowerCase(*url->scheme) == AppIdentity::urlScheme();
}

bool processURL(const std::string &url, Origin origin, URLSchemeTarget &target) {
  const std::optional<URLComponents> components = URLComponents::parse(url);
  return components && run(url, *components, origin, target);
}

}  // namespace URLSchemeManager
