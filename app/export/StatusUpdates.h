#pragma once

// The status reports a conversion sends to the URL its caller named
// ("statusUpdatesUrl"): "update" (at most one every 2 seconds), "success",
// "error" (with the error's title) and "cancel". A URL holding "method=put"
// gets an HTTP PUT with the "API-Key" header and a JSON body; any other URL
// is extended with the report's query and handed to the application
// registered for its scheme.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/net/HTTPClient.h"

// The kinds of a report that comes back from a sibling edition.
enum class StatusUpdateKind { update, success, cancel, error };

// "Update", "Success", "Cancel", "Error".
const char *rawValue(StatusUpdateKind kind);
// The kind named by text, compared without regard to case.
std::optional<StatusUpdateKind> statusUpdateKindFromText(const std::string &text);

// The text with every byte outside the RFC 3986 unreserved characters
// percent-encoded, so that "&", "=" and "/" in a path forge no query item.
std::string statusPercentEncoded(const std::string &text);

struct StatusReport {
  std::string status;           // "update", "success", "error", "cancel"
  std::string text;             // progress text or error title
  std::string destinationPath;  // the conversion's destination
  uint32_t documentType = 0;    // of the source; 0 when unknown
  int32_t pageCount = 0;
};

// The status URL extended with "status=", "&destinationPath=" and
// "&progresstext=" (after "&" when it has a query, else "?"); none when the
// result is no URL.
std::optional<std::string> statusOpenURL(const std::string &statusURL, const StatusReport &report);
// The PUT of a report to a URL holding "method=put": to the part before the
// first "?", the query's "API-Key" as the header, and as the body the
// query's other items but "method" with the report's fields; none when the
// URL has no query, no "API-Key" or no endpoint.
std::optional<ardix::platform::net::PutRequest> statusPutRequest(const std::string &statusURL,
                                                                 const StatusReport &report);

// Sends the reports of one conversion window.
class StatusReporter {
 public:
  struct Transport {
    // Hands a URL to the application registered for its scheme.
    std::function<void(const std::string &url)> open;
    // Sends the PUT without waiting.
    std::function<void(ardix::platform::net::PutRequest request)> put;
  };
  // The transport of the desktop: platform/launch and platform/net.
  static Transport desktopTransport();

  // now: seconds on the clock the window's queue keeps.
  StatusReporter(std::optional<std::string> statusURL, double now, Transport transport);

  bool enabled() const { return statusURL_.has_value(); }
  const std::optional<std::string> &statusURL() const { return statusURL_; }
  // Whether an "update" may go out at `now` (none went out in the 2
  // seconds before); when it may, the next one waits 2 seconds from now.
  bool takeUpdateSlot(double now);
  // Sends the report at once.
  void send(const StatusReport &report);

 private:
  std::optional<std::string> statusURL_;
  double nextExternalUpdate_;
  Transport transport_;
};
