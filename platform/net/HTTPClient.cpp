/*
 * Runs HTTP GETs and PUTs on libcurl, whose functions curl() binds on first use. Each transfer
 * gets its handle from openTransfer, which turns away addresses that IsAllowedURL refuses, then
 * takes the shared options and its own, runs in the calling thread, and has finishResult turn
 * libcurl's code and the HTTP status into a TransferResult. A GET's body reaches a file or a
 * string through a callback that enforces the size cap. The async forms run the blocking ones on
 * detached threads and count them in gPending, which WaitForPendingTransfers watches.
 */
#include "platform/net/HTTPClient.h"

#include <curl/curl.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "platform/OnDemandLibrary.h"

namespace ardix::platform::net {

namespace {

// libcurl's functions, from the library opened when the first address is
// checked: most runs never use the network and need not load it.
struct Curl {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  // Strings that url_get allocates must go back through this one.
  decltype(&::curl_free) free = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
};

OnDemandLibrary &curlLibrary() {
  static OnDemandLibrary library(ARDIX_CURL_LIBRARY);
  return library;
}

// The functions, once libcurl is opened and initialised; null when it
// cannot be (curlLibrary().error() tells why).
const Curl *curl() {
  // Initialised once even when several worker threads arrive together, so curl_global_init runs a
  // single time here. A failure is kept as null and not tried again.
  static const Curl *const loaded = []() -> const Curl * {
    static Curl functions;
    OnDemandLibrary &library = curlLibrary();
    const bool bound = library.bind(functions.global_init, "curl_global_init") &&
                       library.bind(functions.easy_init, "curl_easy_init") &&
                       library.bind(functions.easy_cleanup, "curl_easy_cleanup") &&
                       library.bind(functions.easy_setopt, "curl_easy_setopt") &&
                       library.bind(functions.easy_getinfo, "curl_easy_getinfo") &&
                       library.bind(functions.easy_perform, "curl_easy_perform") &&
                       library.bind(functions.easy_strerror, "curl_easy_strerror") &&
                       library.bind(functions.free, "curl_free") &&
                       library.bind(functions.slist_append, "curl_slist_append") &&
                       library.bind(functions.slist_free_all, "curl_slist_free_all") &&
                       library.bind(functions.url, "curl_url") &&
                       library.bind(functions.url_cleanup, "curl_url_cleanup") &&
                       library.bind(functions.url_get, "curl_url_get") &&
                       library.bind(functions.url_set, "curl_url_set");
    // Binding stops at the first missing function; a half-filled table is never handed out.
    if (!bound) return nullptr;
    functions.global_init(CURL_GLOBAL_DEFAULT);
    return &functions;
  }();
  return loaded;
}

// The deleters below run only on what the loaded library made.
struct EasyDelete {
  void operator()(CURL *handle) const { curl()->easy_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyDelete>;

struct URLDelete {
  void operator()(CURLU *url) const { curl()->url_cleanup(url); }
};

struct HeaderListDelete {
  void operator()(curl_slist *list) const { curl()->slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDelete>;

// Returns a copy of one part of a parsed URL and frees libcurl's string; an absent part gives an
// empty string, which IsAllowedURL relies on for the host.
std::string part(CURLU *url, CURLUPart which) {
  char *text = nullptr;
  if (curl()->url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string result(text);
  curl()->free(text);
  return result;
}

bool isLoopbackHost(const std::string &host) {
  // libcurl gives an IPv6 host with its brackets.
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8 written as a dotted quad.
  unsigned parts[4];
  char rest = 0;
  if (std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3],
                  &rest) != 4) {
    return false;
  }
  return parts[0] == 127 && parts[1] < 256 && parts[2] < 256 && parts[3] < 256;
}

// Settings every transfer shares: the allowed protocols, no signals (the
// transfers run on worker threads), the time limits.
void setCommonOptions(CURL *handle, const std::string &url, std::chrono::seconds connect,
                      std::chrono::seconds total, char *errorBuffer) {
  // libcurl copies the URL. easy_setopt takes variable arguments, so numbers must be passed as
  // exactly the type the option reads: long, or curl_off_t for the _LARGE ones.
  curl()->easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl()->easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // Narrower than the line above: even a transfer that starts at a loopback http address can be
  // redirected only to https.
  curl()->easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl()->easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl()->easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connect.count()));
  curl()->easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(total.count()));
  curl()->easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
  // Emptied so that finishResult can tell whether libcurl wrote a message of its own.
  errorBuffer[0] = '\0';
}

// Callers that know a better reason, such as a full sink, must set result.error before this call;
// it is kept over libcurl's message when the transfer failed.
void finishResult(CURL *handle, CURLcode code, const char *errorBuffer, TransferResult &result) {
  // Read on failure too: an answer that breaks off after a 200 keeps that status, with ok still
  // false.
  curl()->easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.httpStatus);
  // This string belongs to the handle, so it is copied and not freed.
  char *contentType = nullptr;
  if (curl()->easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK &&
      contentType != nullptr) {
    result.contentType = contentType;
  }
  if (code != CURLE_OK) {
    if (result.error.empty()) {
      result.error = errorBuffer[0] != '\0' ? errorBuffer : curl()->easy_strerror(code);
    }
    return;
  }
  // To libcurl an answer such as 404 is a completed transfer, so the status needs its own check.
  if (result.httpStatus < 200 || result.httpStatus > 299) {
    result.error = "HTTP status " + std::to_string(result.httpStatus);
    return;
  }
  result.ok = true;
}

// The flags record why the callback stopped, as libcurl itself only sees that a write failed.
struct DownloadSink {
  int descriptor = -1;
  uint64_t written = 0;
  uint64_t maximum = 0;
  bool tooLarge = false;
  bool writeFailed = false;
};

// libcurl's write callback: returning anything but the full length makes the transfer fail.
size_t writeToFile(char *data, size_t size, size_t count, void *context) {
  auto *sink = static_cast<DownloadSink *>(context);
  const size_t length = size * count;
  // Checked before writing, so the file never exceeds the cap: with a maximum of 100 and 90
  // written, a piece of 20 is refused whole.
  if (sink->written + length > sink->maximum) {
    sink->tooLarge = true;
    return 0;  // stops the transfer
  }
  size_t done = 0;
  // write() may store only part of the piece, so the loop goes on from where it stopped. An
  // interrupted call is repeated; a result of 0 counts as failure, or the loop might never end.
  while (done < length) {
    const ssize_t wrote = ::write(sink->descriptor, data + done, length - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      sink->writeFailed = true;
      return 0;
    }
    done += static_cast<size_t>(wrote);
  }
  sink->written += length;
  return length;
}

// Borrows the caller's string, whose size doubles as the count of bytes received.
struct MemorySink {
  std::string *body = nullptr;
  uint64_t maximum = 0;
  bool tooLarge = false;
};

size_t writeToMemory(char *data, size_t size, size_t count, void *context) {
  auto *sink = static_cast<MemorySink *>(context);
  const size_t length = size * count;
  if (sink->body->size() + length > sink->maximum) {
    sink->tooLarge = true;
    return 0;  // stops the transfer
  }
  sink->body->append(data, length);
  return length;
}

// Claims the whole piece as handled. Without a write callback libcurl would print the answer's
// body to standard output.
size_t dropBody(char *, size_t size, size_t count, void *) { return size * count; }

// Borrows the body, which must stay unchanged until the transfer ends.
struct ReadSource {
  const std::string *body;
  size_t offset = 0;
};

size_t readBody(char *buffer, size_t size, size_t count, void *context) {
  auto *source = static_cast<ReadSource *>(context);
  // Never reads past the body: 10 bytes through a buffer of 4 go out as 4, 4 and 2, and a further
  // call returns 0, which means the end.
  const size_t length = std::min(size * count, source->body->size() - source->offset);
  std::memcpy(buffer, source->body->data() + source->offset, length);
  source->offset += length;
  return length;
}

// Guards gPending, the number of async transfers whose thread has not finished; gPendingChanged is
// signalled after each decrease.
std::mutex gPendingMutex;
std::condition_variable gPendingChanged;
int gPending = 0;

}  // namespace

bool IsAllowedURL(const std::string &url) {
  // Without libcurl no address can be read, nor reached.
  if (curl() == nullptr) return false;
  std::unique_ptr<CURLU, URLDelete> parsed(curl()->url());
  // With flags 0 libcurl guesses no scheme, so a bare "example.com" fails to parse and is refused.
  if (!parsed || curl()->url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return false;
  }
  const std::string scheme = part(parsed.get(), CURLUPART_SCHEME);
  const std::string host = part(parsed.get(), CURLUPART_HOST);
  if (host.empty()) return false;
  if (scheme == "https") return true;
  return scheme == "http" && isLoopbackHost(host);
}

namespace {

// A transfer handle for an allowed address, or none with result.error set.
Easy openTransfer(const std::string &url, TransferResult &result) {
  // Tested before the address, because IsAllowedURL also returns false without libcurl and the
  // message would then blame the URL.
  if (curl() == nullptr) {
    result.error = "no transfers: " + curlLibrary().error();
    return Easy();
  }
  if (!IsAllowedURL(url)) {
    result.error = "not an https address";
    return Easy();
  }
  Easy handle(curl()->easy_init());
  if (!handle) result.error = "no transfer";
  return handle;
}

// A GET that follows up to the limits' redirects and hands the body to
// writer, refusing answers larger than the limits allow.
void setGetOptions(CURL *handle, const TransferLimits &limits, curl_write_callback writer,
                   void *sink) {
  curl()->easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl()->easy_setopt(handle, CURLOPT_FOLLOWLOCATION, limits.maximumRedirects > 0 ? 1L : 0L);
  curl()->easy_setopt(handle, CURLOPT_MAXREDIRS, limits.maximumRedirects);
  // Lets libcurl give up early when the server announces a larger body. The sinks count for
  // themselves, since an answer need not state its size.
  curl()->easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                      static_cast<curl_off_t>(limits.maximumBytes));
  curl()->easy_setopt(handle, CURLOPT_WRITEFUNCTION, writer);
  curl()->easy_setopt(handle, CURLOPT_WRITEDATA, sink);
}

}  // namespace

TransferResult DownloadToFile(const std::string &url, const std::string &filePath,
                              const TransferLimits &limits) {
  TransferResult result;
  Easy handle = openTransfer(url, result);
  if (!handle) return result;
  DownloadSink sink;
  sink.maximum = limits.maximumBytes;
  // O_EXCL makes the open fail if anything exists at the path. That failure returns before the
  // unlink below, so a file that was already there is not removed.
  sink.descriptor = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (sink.descriptor < 0) {
    result.error = std::string("cannot create the file: ") + std::strerror(errno);
    return result;
  }
  char errorBuffer[CURL_ERROR_SIZE];
  setCommonOptions(handle.get(), url, limits.connectTimeout, limits.totalTimeout, errorBuffer);
  setGetOptions(handle.get(), limits, writeToFile, &sink);
  const CURLcode code = curl()->easy_perform(handle.get());
  // Both reasons must be in place before finishResult, which would otherwise report libcurl's
  // general write error.
  if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) result.error = "the file is too large";
  if (sink.writeFailed) result.error = "cannot write the file";
  finishResult(handle.get(), code, errorBuffer, result);
  result.bytes = sink.written;
  // Some file systems report a failed write only at close, so a success can still be withdrawn
  // here; an earlier error keeps its text.
  if (::close(sink.descriptor) != 0 && result.ok) {
    result.ok = false;
    result.error = "cannot write the file";
  }
  // This also removes the body of an answer such as 404, which was written before the status was
  // judged.
  if (!result.ok) ::unlink(filePath.c_str());
  return result;
}

TransferResult Fetch(const std::string &url, std::string &body, const TransferLimits &limits) {
  TransferResult result;
  // Cleared before the address is checked, so a refused URL leaves no old content behind.
  body.clear();
  Easy handle = openTransfer(url, result);
  if (!handle) return result;
  MemorySink sink;
  sink.body = &body;
  sink.maximum = limits.maximumBytes;
  char errorBuffer[CURL_ERROR_SIZE];
  setCommonOptions(handle.get(), url, limits.connectTimeout, limits.totalTimeout, errorBuffer);
  setGetOptions(handle.get(), limits, writeToMemory, &sink);
  const CURLcode code = curl()->easy_perform(handle.get());
  if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) result.error = "the answer is too large";
  finishResult(handle.get(), code, errorBuffer, result);
  result.bytes = body.size();
  return result;
}

TransferResult Put(const PutRequest &request) {
  TransferResult result;
  Easy handle = openTransfer(request.url, result);
  if (!handle) return result;
  HeaderList headers(
      curl()->slist_append(nullptr, ("Content-Type: " + request.contentType).c_str()));
  for (const auto &[name, value] : request.headers) {
    // A header line cannot carry a line break: it would start another one.
    if (name.find_first_of("\r\n:") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos) {
      result.error = "a header holds a line break";
      return result;
    }
    // On failure slist_append returns null and leaves the old list intact, still owned by
    // `headers`.
    curl_slist *longer = curl()->slist_append(headers.get(), (name + ": " + value).c_str());
    if (longer == nullptr) {
      result.error = "no memory for the headers";
      return result;
    }
    // The returned list contains the old one, usually with the same head, so ownership is given up
    // first; a plain reset would free the nodes still in use.
    headers.release();
    headers.reset(longer);
  }
  // libcurl sends "Expect: 100-continue" for larger bodies; no server here
  // needs the round trip.
  curl_slist *longer = curl()->slist_append(headers.get(), "Expect:");
  // An "Expect:" with no value removes that header. If there is no memory for it the PUT goes
  // ahead with the list as it is.
  if (longer != nullptr) {
    headers.release();
    headers.reset(longer);
  }
  char errorBuffer[CURL_ERROR_SIZE];
  setCommonOptions(handle.get(), request.url, request.timeout, request.timeout, errorBuffer);
  ReadSource source{&request.body};
  curl()->easy_setopt(handle.get(), CURLOPT_UPLOAD, 1L);
  // A redirect is therefore a failure: a 302 ends as "HTTP status 302".
  curl()->easy_setopt(handle.get(), CURLOPT_FOLLOWLOCATION, 0L);
  curl()->easy_setopt(handle.get(), CURLOPT_READFUNCTION, readBody);
  curl()->easy_setopt(handle.get(), CURLOPT_READDATA, &source);
  // With the size known, libcurl can state a Content-Length up front.
  curl()->easy_setopt(handle.get(), CURLOPT_INFILESIZE_LARGE,
                      static_cast<curl_off_t>(request.body.size()));
  curl()->easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
  curl()->easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, dropBody);
  const CURLcode code = curl()->easy_perform(handle.get());
  finishResult(handle.get(), code, errorBuffer, result);
  return result;
}

void PutAsync(PutRequest request, std::function<void(const TransferResult &)> done) {
  {
    // Counted before the thread starts, so a wait that follows this call at once already sees the
    // transfer.
    std::lock_guard lock(gPendingMutex);
    ++gPending;
  }
  std::thread([request = std::move(request), done = std::move(done)] {
    const TransferResult result = Put(request);
    // Called before the count drops and without the lock, so once WaitForPendingTransfers returns
    // true the callbacks have returned as well. A callback must not wait itself: its own transfer
    // still counts, and the wait would last until the timeout.
    if (done) done(result);
    std::lock_guard lock(gPendingMutex);
    --gPending;
    gPendingChanged.notify_all();
  }).detach();
}

void FetchAsync(std::string url, std::function<void(std::optional<std::string>)> done,
                const TransferLimits &limits) {
  {
    std::lock_guard lock(gPendingMutex);
    ++gPending;
  }
  // The thread owns its copies of the URL, callback and limits, as the caller may be gone before
  // it ends.
  std::thread([url = std::move(url), done = std::move(done), limits] {
    std::string body;
    const TransferResult result = Fetch(url, body, limits);
    // A partial body from a failed GET is dropped here, unlike in Fetch, which leaves it with the
    // caller.
    if (done) done(result.ok ? std::optional<std::string>(std::move(body)) : std::nullopt);
    std::lock_guard lock(gPendingMutex);
    --gPending;
    gPendingChanged.notify_all();
  }).detach();
}

bool WaitForPendingTransfers(std::chrono::milliseconds timeout) {
  std::unique_lock lock(gPendingMutex);
  // Returns true at once when nothing is pending. The wait releases the mutex, which the workers
  // need to lower the count.
  return gPendingChanged.wait_for(lock, timeout, [] { return gPending == 0; });
}

}  // namespace ardix::platform::net
