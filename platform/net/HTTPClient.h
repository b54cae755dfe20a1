#pragma once

// HTTP transfers on libcurl, for the URL commands that download a document,
// the status reports sent to a caller and the notices feed: a GET into a
// file or into memory and a PUT with headers and a body. Only https URLs are used, and plain http
// to this machine (127.0.0.0/8, ::1, "localhost"), which tests serve from. A download follows at
// most a few redirects, each to https; a PUT follows none. Every transfer has a connection and a
// total time limit, and a download a size cap.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ardix::platform::net {

// Whether the URL may be fetched: https to any host, http only to a
// loopback address.
bool IsAllowedURL(const std::string &url);

struct TransferLimits {
  std::chrono::seconds connectTimeout{15};
  std::chrono::seconds totalTimeout{300};
  uint64_t maximumBytes = uint64_t{1} << 30;  // a download's body
  long maximumRedirects = 5;                  // a download's redirects
};

struct TransferResult {
  bool ok = false;          // a 2xx answer, wholly received
  long httpStatus = 0;      // 0 when no answer came
  std::string error;        // why not ok
  std::string contentType;  // the answer's Content-Type, when it named one
  uint64_t bytes = 0;       // a download's body size
};

// Stores the body of a GET in a new file at `filePath` (created with mode
// 0600; an existing file is never replaced). A failed download leaves no
// file behind.
TransferResult DownloadToFile(const std::string &url, const std::string &filePath,
                              const TransferLimits &limits = {});

struct PutRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // name, value
  std::string body;
  std::string contentType = "application/json";
  std::chrono::seconds timeout{30};
};

// A GET whose body is kept in memory (at most limits.maximumBytes; a
// larger body fails). `body` holds what arrived, also on failure.
TransferResult Fetch(const std::string &url, std::string &body, const TransferLimits &limits = {});

// The same on a thread of its own, returning at once; `done` gets the body
// (none when the GET failed) on that thread. WaitForPendingTransfers waits
// for these too.
void FetchAsync(std::string url, std::function<void(std::optional<std::string>)> done,
                const TransferLimits &limits);

// Sends the PUT and waits for the answer; the answer's body is dropped.
TransferResult Put(const PutRequest &request);

// Sends the PUT on a thread of its own and returns at once; `done` (may be
// null) gets the result on that thread. WaitForPendingTransfers waits for
// these.
void PutAsync(PutRequest request, std::function<void(const TransferResult &)> done);
// Waits until no transfer started by PutAsync or FetchAsync is running, for at most
// `timeout`; true when none is.
bool WaitForPendingTransfers(std::chrono::milliseconds timeout);

}  // namespace ardix::platform::net
