/*
 * Checks what a status report looks like when it goes out and how often updates may go. The first
 * two tests pass hand-built reports to statusOpenURL and statusPutRequest and compare the URL,
 * header and JSON body that come back. The last drives a StatusReporter with made-up times and a
 * transport that only records, so no program is opened and no test waits for a real clock.
 */
#include "app/export/StatusUpdates.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Leaves documentType and pageCount at 0; a test that needs them in the PUT body sets them
// afterwards.
StatusReport report(const std::string &status, const std::string &text, const std::string &path) {
  StatusReport value;
  value.status = status;
  value.text = text;
  value.destinationPath = path;
  return value;
}

TEST(StatusUpdatesTest, OpenVariantAppendsTheEncodedQuery) {
  struct Case {
    const char *statusURL;
    StatusReport report;
    const char *expected;
  };
  // The second URL already has a query, so the report is joined with "&"; the other two have none
  // and get "?". An empty text still yields "progresstext=".
  const Case cases[] = {
      {"belvo://statusupdate/", report("update", "Writing", "/Out/A B.idml"),
       "belvo://statusupdate/"
       "?status=update&destinationPath=%2FOut%2FA%20B.idml&progresstext=Writing"},
      {"testapp://status/?job=1", report("success", "", "/a.idml"),
       "testapp://status/?job=1&status=success&destinationPath=%2Fa.idml&progresstext="},
      // "&" and "=" in a path or text forge no query item.
      {"x://s/", report("error", "CANNOT READ", "/a&status=success=b.idml"),
       "x://s/"
       "?status=error&destinationPath=%2Fa%26status%3Dsuccess%3Db.idml&progresstext=CANNOT%20READ"},
  };
  for (const Case &item : cases) {
    EXPECT_EQ(statusOpenURL(item.statusURL, item.report).value_or("none"), item.expected);
  }
  EXPECT_FALSE(statusOpenURL("no url at all", report("update", "", "/a")));
}

TEST(StatusUpdatesTest, PutGoesToTheEndpointWithTheKeyAsHeader) {
  StatusReport success = report("success", "", "/Out/a b.idml");
  success.documentType = 7;
  success.pageCount = 12;
  // The query's own status=old must give way to the report's status, job must pass through, and
  // method and API-Key must stay out of the body.
  const auto request =
      statusPutRequest("https://example.com/hook?method=put&API-Key=k&job=17&status=old", success);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->url, "https://example.com/hook");
  ASSERT_EQ(request->headers.size(), 1u);
  EXPECT_EQ(request->headers[0], (std::pair<std::string, std::string>("API-Key", "k")));
  // Comparing parsed JSON makes the order of keys irrelevant. The page count is expected as the
  // string "12", and the path stays percent-encoded inside the body.
  const nlohmann::json body = nlohmann::json::parse(request->body);
  EXPECT_EQ(body, nlohmann::json({{"job", "17"},
                                  {"status", "success"},
                                  {"destinationPath", "%2FOut%2Fa%20b.idml"},
                                  {"document_type", "pdf"},
                                  {"page_count", "12"},
                                  {"progresstext", ""}}));

  // Without a key nothing is sent; a source of type 0 keeps the query's
  // document_type.
  EXPECT_FALSE(statusPutRequest("https://example.com/hook?method=put&job=17", success));
  EXPECT_FALSE(statusPutRequest("https://example.com/hook", success));
  const auto unknown = statusPutRequest(
      "https://example.com/hook?method=put&API-Key=k&document_type=x", report("update", "", "/a"));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(nlohmann::json::parse(unknown->body).value("document_type", ""), "x");
  EXPECT_FALSE(nlohmann::json::parse(unknown->body).contains("page_count"));
}

TEST(StatusUpdatesTest, UpdatesGoOutAtMostEveryTwoSeconds) {
  std::vector<std::string> opened;
  StatusReporter::Transport transport;
  transport.open = [&opened](const std::string &url) { opened.push_back(url); };
  StatusReporter reporter(std::string("x://s/"), 100.0, transport);
  int slots = 0;
  for (double now = 100.0; now < 105.0; now += 0.5) slots += reporter.takeUpdateSlot(now) ? 1 : 0;
  EXPECT_EQ(slots, 3);  // at 100, 102 and 104
  // Without a status URL no slot is granted, although 10 lies well past the start time 0, and send
  // opens nothing.
  StatusReporter silent(std::nullopt, 0, transport);
  EXPECT_FALSE(silent.takeUpdateSlot(10));
  silent.send(report("success", "", "/a"));
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(statusUpdateKindFromText("SUCCESS"), StatusUpdateKind::success);
  EXPECT_FALSE(statusUpdateKindFromText("Done"));
}

}  // namespace
