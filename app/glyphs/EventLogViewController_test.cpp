/*
 * Exercises the event-log sheet's controller without a real window: its message, status image and
 * button title, the table's sorting and cells, the report text and the Continue path. Each test
 * builds problems with a chosen level, time and parameter text, hands them to a controller and
 * reads the results back. The fixture installs a headless UI that records requests in a stream and
 * takes scripted answers, which only the last test needs, as it goes through presentEventLog.
 */
#include "app/glyphs/EventLogViewController.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/ui/HeadlessUI.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "app/values/DocumentErrorTexts.h"
#include "app/values/UserDefaults.h"
#include "engine/model/VKDocumentError.h"
#include "testing/ScopedEnvironment.h"

namespace {

using ardix::testing::ScopedEnvironmentVariable;
using ardix::testing::TemporaryDirectory;

// A problem of the level, id and parameters, recorded `seconds` after a
// fixed time.
DSDocumentError problem(int32_t level, int64_t seconds, const char *parameters = "p",
                        int32_t type = 1) {
  auto error = VKRef<vkReader::VKDocumentError>::adopt(
      new vkReader::VKDocumentError(type, level, 1, nullptr));
  DSDocumentError made(error.get());
  made.parameters = parameters;
  made.timestamp = std::chrono::system_clock::from_time_t(1700000000 + seconds);
  return made;
}

class EventLogTest : public ::testing::Test {
 protected:
  // config_ is built from folder_.path(), so folder_ must stay declared before it; members are
  // initialized in declaration order. While the fixture lives, the user's configuration directory
  // points into the temporary folder.
  EventLogTest() : config_("XDG_CONFIG_HOME", (folder_.path() / "config").string().c_str()) {}
  void SetUp() override { ui::setCurrent(std::make_shared<ui::HeadlessUI>(requests_, answers_)); }
  void TearDown() override { ui::setCurrent(nullptr); }

  TemporaryDirectory folder_;
  ScopedEnvironmentVariable config_;
  std::ostringstream requests_;
  std::deque<std::string> answers_;
};

TEST_F(EventLogTest, MessageImageAndButtonByTheProblems) {
  const std::string app = AppIdentity::productName();
  EventLogViewController one({problem(1, 0)}, nullptr);
  EXPECT_EQ(one.statusImage(), statusImage(1));
  EXPECT_EQ(one.message(),
            "While processing the file, " + app +
                " encountered an issue that may lead to preview or conversion problems. Please "
                "review the message below and proceed with caution.\n\nPlease send your Document "
                "File along with this Report to Norvane Support for further assistance.");
  EXPECT_EQ(one.buttonTitle(), "Continue");

  // The highest level sits in the middle, so neither the first nor the last problem can pass for
  // the worst one.
  EventLogViewController three({problem(0, 0), problem(2, 1), problem(1, 2)}, nullptr);
  EXPECT_EQ(three.highestErrorLevel(), 2);
  EXPECT_EQ(three.statusImage(), statusImage(2));
  EXPECT_NE(three.message().find("encountered 3 issues that"), std::string::npos);
  EXPECT_NE(three.message().find("review the messages below"), std::string::npos);

  // One level above 3 is enough to switch the whole sheet to the failure wording and the Close
  // title, though the other two problems are milder.
  EventLogViewController failed({problem(1, 0), problem(4, 1), problem(2, 2)}, nullptr);
  EXPECT_EQ(failed.highestErrorLevel(), 4);
  EXPECT_EQ(failed.message(),
            "While attempting to process the file, " + app +
                " encountered the following errors that prevented the file from being "
                "processed.\n\nPlease send your Document File along with this Report to Norvane "
                "Support for further assistance.");
  EXPECT_EQ(failed.buttonTitle(), "Close");

  EventLogViewController none({}, nullptr);
  EXPECT_FALSE(none.highestErrorLevel());
  EXPECT_FALSE(none.statusImage());
}

TEST_F(EventLogTest, SortingIsStableAndFollowsTheDirection) {
  // Levels 1, 2, 1, 2 with parameters naming their first position.
  EventLogViewController log(
      {problem(1, 30, "a"), problem(2, 10, "b"), problem(1, 20, "c"), problem(2, 40, "d")},
      nullptr);
  auto order = [&log] {
    std::string text;
    for (const DSDocumentError &error : log.documentErrors()) text += *error.parameters;
    return text;
  };
  log.sort("logLevel", true);
  EXPECT_EQ(order(), "acbd");
  // This sort starts from "acbd", not from the original order. Equal levels keep their sequence,
  // so b stays before d and a before c; reversing the ascending result would give "dbca" instead.
  log.sort("logLevel", false);
  EXPECT_EQ(order(), "bdac");
  // The times are a 30, b 10, c 20 and d 40, so the latest first gives "dacb".
  log.sort("timestamp", false);
  EXPECT_EQ(order(), "dacb");
  log.sort("logParameters", true);
  EXPECT_EQ(order(), "abcd");
  log.sort("", true);
  // Neither an empty nor an unknown key may disturb the order left by the sort before.
  log.sort("unknown", false);
  EXPECT_EQ(order(), "abcd");
}

TEST_F(EventLogTest, CellsReportAndButtons) {
  bool completed = false;
  EventLogViewController log({problem(1, 0, "first"), problem(3, 1, "second")},
                             [&completed] { completed = true; });
  const auto stamp = log.cell("timestamp", 0);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->text, EventLogViewController::timestampText(log.documentErrors()[0].timestamp));
  // Only the length is compared with a literal, because the hour and even the day depend on the
  // local time zone.
  EXPECT_EQ(stamp->text.size(), std::string("Nov 14, 2023 10:13:20 PM").size());
  EXPECT_TRUE(stamp->truncateAtStart);
  EXPECT_EQ(log.cell("logLevel", 1)->text, "CRITICAL");
  EXPECT_EQ(log.cell("logType", 1)->text, "PREVIEW");
  EXPECT_EQ(log.cell("logParameters", 1)->text, "second");
  EXPECT_EQ(log.cell("logParameters", 1)->toolTip, "second");
  EXPECT_EQ(log.cell("other", 1)->text, "");
  // Two problems fill rows 0 and 1, so row 2 is the first one beyond the list.
  EXPECT_FALSE(log.cell("logLevel", 2));
  // The same controller is asked again after the change, so the setting has to be read whenever a
  // cell is made, not once at construction.
  UserDefaults::standard().set("hideToolTips", true);
  EXPECT_FALSE(log.cell("logParameters", 1)->toolTip);
  UserDefaults::standard().removeObject("hideToolTips");

  EXPECT_EQ(log.report(), "Document Process Issues\r\n" + description(log.documentErrors()[0]) +
                              "\r\n" + description(log.documentErrors()[1]));
  bool dismissed = false;
  log.dismiss = [&dismissed] { dismissed = true; };
  log.clickedContinue();
  EXPECT_TRUE(dismissed);
  EXPECT_TRUE(completed);
}

TEST_F(EventLogTest, WithoutADisplayTheSheetIsLoggedAndContinues) {
  bool completed = false;
  // A line for a later question stays for it.
  answers_ = {R"({"button": "Convert"})"};
  // Runs a second time to install a headless UI made after the answers were filled in.
  SetUp();
  presentEventLog({problem(2, 0)}, "w", [&completed] { completed = true; });
  // The flag is checked straight after the call, so without a display the completion must have run
  // before presentEventLog returns.
  EXPECT_TRUE(completed);
  EXPECT_NE(requests_.str().find("\"event\":\"eventLog\""), std::string::npos);
  EXPECT_NE(requests_.str().find("\"button\":\"Continue\""), std::string::npos);
}

}  // namespace
