/*
 * Runs the HTTP client against a small server on the loopback interface and checks what reaches
 * the wire, the disk and the caller. A test gives LoopbackServer one canned reply, makes a
 * transfer to its URL, then reads the TransferResult and, where the request matters, the text the
 * server received. Downloads go to a folder made for the running process, fetches go to a string,
 * and the URL rule is checked with no server. Refused or failed transfers are checked for what
 * they leave behind as well as for their result.
 */
#include "platform/net/HTTPClient.h"

#include "testing/LoopbackHTTPServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace ardix::platform::net;
namespace fs = std::filesystem;

using ardix::testing::answer;
using ardix::testing::LoopbackServer;

// Gives a test an empty folder to download into and removes it with its content afterwards, so a
// file left by one test cannot make the next one fail.
class HTTPClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folders.
    folder_ = fs::temp_directory_path() / ("ardix-net-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST(HTTPClientURLTest, HttpsAnywhereAndPlainHttpOnlyToThisMachine) {
  const std::pair<const char *, bool> cases[] = {
      {"https://example.com/a.pdf", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://127.5.0.1/x", true},
      {"http://localhost/x", true},
      {"http://[::1]:80/x", true},
      {"http://example.com/a.pdf", false},
      {"http://127.0.0.1.example.com/", false},
      {"ftp://127.0.0.1/x", false},
      {"file:///etc/passwd", false},
      {"data:text/plain,hello", false},
      {"not a url", false},
      {"https://", false},
  };
  for (const auto &[url, allowed] : cases) EXPECT_EQ(IsAllowedURL(url), allowed) << url;
}

TEST_F(HTTPClientTest, DownloadStoresTheBodyInANewPrivateFile) {
  LoopbackServer server(answer("200 OK", "%PDF-1.4 body"));
  const std::string target = (folder_ / "a.pdf").string();
  const TransferResult result = DownloadToFile(server.url("/a.pdf"), target);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.contentType, "application/pdf");
  std::ifstream file(target);
  std::stringstream body;
  body << file.rdbuf();
  EXPECT_EQ(body.str(), "%PDF-1.4 body");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode; 0600 leaves reading and writing to the owner
  // and nothing to group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // rfind with position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(server.received().rfind("GET /a.pdf HTTP/1.1\r\n", 0), 0u);

  // A second download to the same name replaces nothing.
  EXPECT_FALSE(DownloadToFile(server.url("/a.pdf"), target).ok);
}

TEST_F(HTTPClientTest, FailedDownloadsLeaveNoFile) {
  const std::string target = (folder_ / "b.pdf").string();
  {
    LoopbackServer server(answer("404 Not Found", "none"));
    EXPECT_FALSE(DownloadToFile(server.url("/b.pdf"), target).ok);
    EXPECT_FALSE(fs::exists(target));
  }
  {
    // The body of 4096 bytes passes the cap of 1000, so the transfer has to fail although the
    // status is 200, and what was already written has to go.
    LoopbackServer server(answer("200 OK", std::string(4096, 'x')));
    TransferLimits limits;
    limits.maximumBytes = 1000;
    const TransferResult result = DownloadToFile(server.url("/b.pdf"), target, limits);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(fs::exists(target));
  }
  {
    // A redirect to plain http is not followed.
    LoopbackServer server(answer("302 Found", "", "Location: http://127.0.0.1:1/elsewhere\r\n"));
    EXPECT_FALSE(DownloadToFile(server.url("/b.pdf"), target).ok);
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_FALSE(DownloadToFile("http://example.com/b.pdf", target).ok);
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(HTTPClientTest, PutSendsHeadersAndBodyAndFollowsNoRedirect) {
  {
    LoopbackServer server(answer("200 OK", ""));
    PutRequest request;
    request.url = server.url("/status");
    request.headers = {{"API-Key", "k"}};
    request.body = R"({"status": "success"})";
    const TransferResult result = Put(request);
    EXPECT_TRUE(result.ok) << result.error;
    const std::string sent = server.received();
    EXPECT_EQ(sent.rfind("PUT /status HTTP/1.1\r\n", 0), 0u) << sent;
    EXPECT_NE(sent.find("\r\nAPI-Key: k\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
    // The body has to be the last thing sent, unchanged, so the tail of the request with the
    // body's length is compared with it.
    EXPECT_EQ(sent.substr(sent.size() - request.body.size()), request.body);
  }
  {
    LoopbackServer server(
        answer("307 Temporary Redirect", "", "Location: https://example.com/\r\n"));
    PutRequest request;
    request.url = server.url("/status");
    const TransferResult result = Put(request);
    EXPECT_FALSE(result.ok);
    // The redirect counts as a failure, yet its status still reaches the caller.
    EXPECT_EQ(result.httpStatus, 307);
  }
  PutRequest forged;
  forged.url = "http://127.0.0.1:1/";
  // Written out as it stands, the CR LF inside the value would end the API-Key line and start a
  // second header, X-Other.
  forged.headers = {{"API-Key", "k\r\nX-Other: 1"}};
  EXPECT_FALSE(Put(forged).ok);
}

TEST_F(HTTPClientTest, AsynchronousPutsAreAwaited) {
  LoopbackServer server(answer("200 OK", ""));
  // The callbacks capture both locals by reference and may run on another thread, so the count is
  // changed and read under the mutex, and the wait has to come before the final check.
  std::mutex mutex;
  int finished = 0;
  for (int index = 0; index < 3; ++index) {
    PutRequest request;
    request.url = server.url("/n" + std::to_string(index));
    PutAsync(request, [&](const TransferResult &result) {
      std::lock_guard lock(mutex);
      if (result.ok) ++finished;
    });
  }
  ASSERT_TRUE(WaitForPendingTransfers(std::chrono::seconds(30)));
  std::lock_guard lock(mutex);
  EXPECT_EQ(finished, 3);
}

}  // namespace

namespace {

TEST(HTTPClientFetchTest, KeepsTheBodyInMemoryWithinTheCap) {
  using namespace ardix::platform::net;
  using ardix::testing::answer;
  using ardix::testing::LoopbackServer;
  {
    LoopbackServer server(answer("200 OK", "{\"notifications\": []}"));
    std::string body;
    const TransferResult result = Fetch(server.url("/feed.json"), body);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(body, "{\"notifications\": []}");
    EXPECT_EQ(server.received().rfind("GET /feed.json HTTP/1.1\r\n", 0), 0u);
  }
  {
    LoopbackServer server(answer("500 Internal Server Error", "oops"));
    std::string body;
    EXPECT_FALSE(Fetch(server.url("/feed.json"), body).ok);
  }
  {
    LoopbackServer server(answer("200 OK", std::string(5000, 'x')));
    TransferLimits limits;
    limits.maximumBytes = 1000;
    std::string body;
    EXPECT_FALSE(Fetch(server.url("/feed.json"), body, limits).ok);
    // A capped fetch may leave part of the body in the string, but no more than the 1000 bytes
    // allowed.
    EXPECT_LE(body.size(), 1000u);
  }
  std::string body;
  EXPECT_FALSE(Fetch("http://example.com/feed.json", body).ok);
}

}  // namespace
