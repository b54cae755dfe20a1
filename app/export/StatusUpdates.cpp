/*
 * Sends the state of a conversion to an address supplied from outside. The address itself picks
 * the way: with "method=put" in it the report becomes a PUT request with a JSON body, otherwise it
 * is added to the query and the URL is opened by the desktop's handler for its scheme. Both
 * builders return nothing for an address they cannot use, and send then drops the report. The
 * limit on frequency is separate: takeUpdateSlot grants a slot, while send itself does not check
 * the time.
 */
#include "app/export/StatusUpdates.h"

#include <iostream>
#include <map>

#include "app/shell/URLUtilities.h"
#include "app/ui/UILog.h"
#include "app/values/DocumentTypeNames.h"
#include "app/values/JSONText.h"
#include "app/values/URLComponents.h"
#include "engine/model/VKDocumentTypes.h"
#include "platform/UTF8.h"
#include "platform/launch/DesktopLaunch.h"

namespace {

constexpr double kUpdateInterval = 2.0;

}  // namespace

const char *rawValue(StatusUpdateKind kind) {
  switch (kind) {
    case StatusUpdateKind::update:
      return "Update";
    case StatusUpdateKind::success:
      return "Success";
    case StatusUpdateKind::cancel:
      return "Cancel";
    case StatusUpdateKind::error:
      return "Error";
  }
  return "";
}

// Compares without regard to ASCII case, so "SUCCESS" and "success" give the same kind; a text
// that names none gives no value.
std::optional<StatusUpdateKind> statusUpdateKindFromText(const std::string &text) {
  const std::string lower = ardix::platform::ASCIILowerCase(text);
  for (StatusUpdateKind kind : {StatusUpdateKind::update, StatusUpdateKind::success,
                                StatusUpdateKind::cancel, StatusUpdateKind::error}) {
    if (ardix::platform::ASCIILowerCase(rawValue(kind)) == lower) return kind;
  }
  return std::nullopt;
}

std::string statusPercentEncoded(const std::string &text) { return percentEncoded(text, ""); }

std::optional<std::string> statusOpenURL(const std::string &statusURL, const StatusReport &report) {
  // An address that already has a query is continued: "app:x?id=7" gets "&status=" and "app:x"
  // gets "?status=".
  const char *separator = statusURL.find('?') != std::string::npos ? "&" : "?";
  const std::string url = statusURL + separator + "status=" + report.status +
                          "&destinationPath=" + statusPercentEncoded(report.destinationPath) +
                          "&progresstext=" + statusPercentEncoded(report.text);
  const std::optional<URLComponents> parsed = URLComponents::parse(url);
  if (!parsed || !parsed->scheme) return std::nullopt;
  return url;
}

std::optional<ardix::platform::net::PutRequest> statusPutRequest(const std::string &statusURL,
                                                                 const StatusReport &report) {
  const size_t question = statusURL.find('?');
  // The endpoint is the text before the first "?" (empty pieces left out).
  size_t start = statusURL.find_first_not_of('?');
  if (start == std::string::npos) return std::nullopt;
  // For "a/b?c=1" this gives "a/b". Without a "?" the length is cut to the end of the text, and
  // the next line then refuses the address, as it can hold no key.
  const std::string endpoint = statusURL.substr(start, statusURL.find('?', start) - start);
  if (question == std::string::npos) return std::nullopt;
  std::optional<std::map<std::string, std::string>> items = queryParameters(statusURL);
  if (!items) return std::nullopt;
  const auto key = items->find("API-Key");
  if (key == items->end()) return std::nullopt;
  const std::string apiKey = key->second;
  // The key travels in the request header alone, so it must leave the items before they are
  // written into the body.
  items->erase(key);
  const std::optional<URLComponents> endpointURL = URLComponents::parse(endpoint);
  if (!endpointURL || !endpointURL->scheme) return std::nullopt;

  // This item only selects the transport. The other query items stay and go into the body, where
  // the report's values replace those of the same name.
  items->erase("method");
  (*items)["status"] = report.status;
  (*items)["destinationPath"] = statusPercentEncoded(report.destinationPath);
  // An unknown type leaves a document_type from the address as it is; a known type without an
  // extension removes it, so that the body does not name a different type.
  if (report.documentType != kVKDocumentTypeUnknown) {
    if (const auto extension = DocumentType::fileExtension(report.documentType)) {
      (*items)["document_type"] = *extension;
    } else {
      items->erase("document_type");
    }
  }
  if (report.pageCount > 0) (*items)["page_count"] = std::to_string(report.pageCount);
  (*items)["progresstext"] = statusPercentEncoded(report.text);

  // One item a line; invalid UTF-8 in a query value is replaced.
  std::string body = "{";
  // Begins as a bare line break and gains its comma after the first item, so none trails before
  // the closing brace. The map yields the items sorted by name.
  const char *separator = "\n";
  for (const auto &[name, value] : *items) {
    body += separator;
    body += "    " + jsonQuoted(name) + ": " + jsonQuoted(value);
    separator = ",\n";
  }
  body += items->empty() ? "}" : "\n}";
  ardix::platform::net::PutRequest request;
  request.url = endpoint;
  request.headers = {{"API-Key", apiKey}};
  request.body = std::move(body);
  return request;
}

// Connects the reporter to the desktop and the network. Failures are written to the error stream
// and do not come back to send, so a report that fails is not repeated here.
StatusReporter::Transport StatusReporter::desktopTransport() {
  Transport transport;
  transport.open = [](const std::string &url) {
    const auto outcome = ardix::platform::OpenURIWithSchemeHandler(url);
    ui::log("statusReport", {{"url", url}, {"opened", outcome.launched}});
    if (!outcome.launched) {
      std::cerr << "Error handleStatusUpdate: " << outcome.errorMessage << "\n";
    }
  };
  transport.put = [](ardix::platform::net::PutRequest request) {
    // The endpoint alone is logged: the key stays out of every log.
    ui::log("statusReport", {{"put", request.url}});
    ardix::platform::net::PutAsync(
        std::move(request), [](const ardix::platform::net::TransferResult &result) {
          if (!result.ok) {
            std::cerr << "Error handleStatusUpdate: " << result.error << "\n";
          }
        });
  };
  return transport;
}

// The next update is due at the given time itself, so the first request for a slot is granted
// without waiting.
StatusReporter::StatusReporter(std::optional<std::string> statusURL, double now,
                               Transport transport)
    : statusURL_(std::move(statusURL)),
      nextExternalUpdate_(now),
      transport_(std::move(transport)) {}

// Grants at most one update per interval, counted from the moment of the grant: a slot taken at
// 10.0 refuses 11.9 and allows 12.0. A granted slot is used up even if nothing is sent. The
// caller's times must come from the same clock as the constructor's.
bool StatusReporter::takeUpdateSlot(double now) {
  if (!statusURL_ || now < nextExternalUpdate_) return false;
  nextExternalUpdate_ = now + kUpdateInterval;
  return true;
}

void StatusReporter::send(const StatusReport &report) {
  if (!statusURL_) return;
  // Searches the whole address for this exact lower-case text. Once it is found, a request that
  // cannot be built is dropped and not tried as a URL to open.
  if (statusURL_->find("method=put") != std::string::npos) {
    std::optional<ardix::platform::net::PutRequest> request = statusPutRequest(*statusURL_, report);
    if (request && transport_.put) transport_.put(std::move(*request));
    return;
  }
  const std::optional<std::string> url = statusOpenURL(*statusURL_, report);
  if (url && transport_.open) transport_.open(*url);
}
