/*
 * Runs hand-offs against a pretend desktop and checks the events their delegates record. The
 * fixture installs an environment that collects the opened URLs and uses a queue whose clock is
 * now_, so ten minutes of silence pass by adding to a number. handOff starts a conversion and runs
 * the blocks it posted; the tests then send reports through dispatchStatusUpdate or move the clock
 * with advance. The environment and the list of hand-offs are global, so TearDown has to reset
 * them.
 */
#include "app/export/VelkConversionController.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/values/MainQueue.h"

namespace {

// Records what the hand-off tells its delegate.
class RecordingDelegate : public DSConversionDelegate {
 public:
  // The type given here is what the controller asks for when it looks for an edition: 7 is one
  // that evrith opens, 0 one that no edition takes.
  explicit RecordingDelegate(uint32_t type) : type_(type) {}
  void conversionProgressUpdate(uint32_t percent, const char *text) override {
    // A null text is recorded as "-", which keeps a missing text distinct from an empty one.
    events.push_back("progress " + std::to_string(percent) + " " + (text ? text : "-"));
  }
  void conversionProgressUpdateText(const char *text) override {
    events.push_back(std::string("text ") + text);
  }
  bool shouldCancel() override { return false; }
  void conversionFinished(const char *path, ConversionType) override {
    events.push_back(std::string("finished ") + path);
  }
  void conversionFinishedWithError(int64_t status, ConversionType) override {
    events.push_back("error " + std::to_string(status));
  }
  void conversionCanceled(ConversionType) override { events.push_back("canceled"); }
  uint32_t getDocumentType() override { return type_; }

  std::vector<std::string> events;

 private:
  uint32_t type_;
};

class VelkConversionControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VelkConversionController::Environment environment;
    // The callbacks read the fixture's members when called, so a test can change installed_ or
    // openSucceeds_ between hand-offs without setting the environment again.
    environment.installed = [this](VelkAppTool::App app) {
      return std::find(installed_.begin(), installed_.end(), app) != installed_.end();
    };
    environment.open = [this](VelkAppTool::App, const std::string &url) {
      opened_.push_back(url);
      return openSucceeds_;
    };
    environment.queue = &queue_;
    VelkConversionController::setEnvironment(environment);
  }
  // The recorded controllers still point to delegates that were locals of the test body.
  // Forgetting them keeps a report in a later test, which may reuse the same destination, from
  // reaching them.
  void TearDown() override { VelkConversionController::reset(); }

  // The tests ignore the returned reference; a hand-off that got as far as opening its URL is kept
  // alive by the controller's global list.
  VKRef<VelkConversionController> handOff(RecordingDelegate &delegate,
                                          const std::string &destination) {
    auto controller = VKRef<VelkConversionController>::adopt(new VelkConversionController(
        "/Docs/A B.pdf", destination, ConversionTypeIDML, {}, &delegate));
    controller->prepareConversion();
    // Runs the blocks prepareConversion posted: arming the silence timer and, when open failed,
    // reporting the error. Without this no timer would exist for advance to reach.
    queue_.runDue();
    return controller;
  }
  // Time moves in one jump, and then whatever has fallen due runs.
  void advance(double seconds) {
    now_ += seconds;
    queue_.runDue();
  }

  double now_ = 0;
  // Declared after now_, which its clock reads, so now_ exists before the queue and outlives it.
  MainQueue queue_{[this] { return now_; }};
  std::vector<VelkAppTool::App> installed_ = {VelkAppTool::App::evrith};
  std::vector<std::string> opened_;
  bool openSucceeds_ = true;
};

TEST_F(VelkConversionControllerTest, APDFGoesToTheFirstInstalledEditionThatOpensIt) {
  RecordingDelegate delegate(7);
  handOff(delegate, "/Out/A B.idml");
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0],
            "evrith://export/?filepath=%2FDocs%2FA%20B.pdf&destinationPath=%2FOut%2FA%20B.idml"
            "&format=IDML&statusUpdatesUrl=ardix%3A%2F%2Fstatusupdate%2F%3Ftoken%3D" +
                VelkConversionController::token());
  // Sixteen random bytes at two hex digits each.
  EXPECT_EQ(VelkConversionController::token().size(), 32u);
  EXPECT_EQ(delegate.events,
            std::vector<std::string>{"progress 5 Beginning the IDML Export Process in Evrith."});
}

TEST_F(VelkConversionControllerTest, NoEditionForTheTypeOrNoStartEndsWithMinus20) {
  RecordingDelegate unknown(0);
  handOff(unknown, "/Out/x.idml");
  // The error is the sole event: the progress of 5 is sent only once an edition and a URL have
  // been found.
  EXPECT_EQ(unknown.events, std::vector<std::string>{"error -20"});
  EXPECT_TRUE(opened_.empty());

  installed_.clear();
  RecordingDelegate uninstalled(7);
  handOff(uninstalled, "/Out/x.idml");
  EXPECT_EQ(uninstalled.events, std::vector<std::string>{"error -20"});

  installed_ = {VelkAppTool::App::evrith};
  openSucceeds_ = false;
  RecordingDelegate notStarted(7);
  handOff(notStarted, "/Out/x.idml");
  // Here the URL was formed, so the progress of 5 comes first and the error follows from the block
  // that handOff runs.
  ASSERT_EQ(notStarted.events.size(), 2u);
  EXPECT_EQ(notStarted.events[1], "error -20");
}

TEST_F(VelkConversionControllerTest, ReportsReachEveryHandOffOfTheirDestinationWithTheToken) {
  RecordingDelegate first(7);
  RecordingDelegate second(7);
  RecordingDelegate other(7);
  handOff(first, "/Out/a.idml");
  handOff(second, "/Out/a.idml");
  handOff(other, "/Out/b.idml");
  // All hand-offs of the process share one token, so the destination alone decides which of them a
  // report reaches.
  const std::string token = VelkConversionController::token();
  // Forged or stale reports change nothing.
  VelkConversionController::dispatchStatusUpdate("/Out/a.idml", StatusUpdateKind::success,
                                                 std::nullopt, std::nullopt, std::nullopt);
  VelkConversionController::dispatchStatusUpdate("/Out/a.idml", StatusUpdateKind::success,
                                                 std::nullopt, std::nullopt, std::string("bad"));
  // The one event is the progress from the start of the hand-off.
  EXPECT_EQ(first.events.size(), 1u);
  VelkConversionController::dispatchStatusUpdate("/Out/a.idml", StatusUpdateKind::update, 40,
                                                 std::string("Writing"), token);
  VelkConversionController::dispatchStatusUpdate("/Out/a.idml", StatusUpdateKind::update,
                                                 std::nullopt, std::string("Reading"), token);
  VelkConversionController::dispatchStatusUpdate("/Out/a.idml", StatusUpdateKind::success,
                                                 std::nullopt, std::nullopt, token);
  const std::vector<std::string> expected = {
      "progress 5 Beginning the IDML Export Process in Evrith.", "progress 40 Writing",
      "text Reading", "finished /Out/a.idml"};
  EXPECT_EQ(first.events, expected);
  EXPECT_EQ(second.events, expected);
  // The reports for a.idml must leave the hand-off to b.idml untouched.
  EXPECT_EQ(other.events.size(), 1u);
  VelkConversionController::dispatchStatusUpdate("/Out/b.idml", StatusUpdateKind::error,
                                                 std::nullopt, std::string("X"), token);
  // The delegate gets the fixed status; the report's text "X" is not passed on.
  EXPECT_EQ(other.events.back(), "error -20");
}

TEST_F(VelkConversionControllerTest, SilenceEndsAHandOffAfterTenMinutes) {
  RecordingDelegate quiet(7);
  RecordingDelegate talking(7);
  handOff(quiet, "/Out/q.idml");
  handOff(talking, "/Out/t.idml");
  // Both timers are due at 600. The report at 300 outdates talking's first timer and arms another,
  // due at 900.
  advance(300);
  VelkConversionController::dispatchStatusUpdate("/Out/t.idml", StatusUpdateKind::update, 50,
                                                 std::nullopt, VelkConversionController::token());
  // The clock reads 601: quiet's timer has ended it, while talking's first timer found a changed
  // count and did nothing.
  advance(301);
  EXPECT_EQ(quiet.events.back(), "error -20");
  EXPECT_EQ(talking.events.back(), "progress 50 -");
  // At 901 talking's second timer has fired, as no report came after the one at 300.
  advance(300);
  EXPECT_EQ(talking.events.back(), "error -20");
  // Ended hand-offs are not ended twice.
  advance(1200);
  // The opening progress and a single error.
  EXPECT_EQ(quiet.events.size(), 2u);
}

}  // namespace
