/*
 * Drives conversion windows without a screen, worker threads or real time. The fixture's services
 * record titles, statuses and status URLs and run conversions in place, while delayed work waits
 * on a main queue whose clock moves only through advance(). The tests present a window, let the
 * queue run and read the records, or skip the conversion and call the delegate's methods
 * themselves. The count of open windows, the terminate callback and the current UI belong to the
 * whole process, so tests compare with an earlier count or close leftover windows first, and reset
 * the callback and the UI they set.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/export/ConversionViewController.h"
#include "app/open_in/OpenInWorker.h"
#include "app/ui/HeadlessUI.h"
#include "app/ui/UILog.h"
#include "app/values/MainQueue.h"
#include "testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;

// What a window showed.
struct Shown {
  std::string title;
  // Kept as a history, so back() is the latest status; the title and the button text hold just
  // their last value.
  std::vector<std::string> statuses;
  std::string button;
  bool shown = false;
  bool closed = false;
};

// Writes what it is told into a record the fixture holds too, so a test can read it however long
// the controller keeps its view.
class FakeWindow : public ui::ConversionWindow {
 public:
  FakeWindow(std::shared_ptr<Shown> shown, bool visible)
      : shown_(std::move(shown)), visible_(visible) {}
  ui::WindowId id() const override { return "conversion-test"; }
  void setTitle(const std::string &title) override { shown_->title = title; }
  void setStatus(const std::string &text) override { shown_->statuses.push_back(text); }
  void setProgress(double) override {}
  void setButtonTitle(const std::string &title) override { shown_->button = title; }
  void show() override { shown_->shown = true; }
  // Depends on show() having been called and on the fixture's visible_; close() does not turn it
  // back to false.
  bool isShown() const override { return shown_->shown && visible_; }
  void close() override { shown_->closed = true; }

 private:
  std::shared_ptr<Shown> shown_;
  bool visible_;
};

// A worker whose opens fail a number of times, then succeed.
class FlakyWorker : public OpenInWorker {
 public:
  explicit FlakyWorker(int failures) : failures_(failures) {}
  std::string appName() const override { return "Layout App"; }
  bool openFile(const std::string &) override {
    ++attempts;
    // The counter is raised before the comparison: with 3 failures, tries 1 to 3 give false (3 > 3
    // does not hold) and try 4 gives true.
    return attempts > failures_;
  }
  int attempts = 0;

 private:
  int failures_;
};

class ConversionWindowTest : public ::testing::Test {
 protected:
  // The functions capture the fixture and the queue goes in by address, so the result is usable
  // only while the fixture lives. Each call also sets skipNextRun_ again, so call it once for each
  // window, right where the window is presented.
  ConversionWindowServices services(bool runConversions = true) {
    ConversionWindowServices result;
    result.queue = &queue_;
    result.transport.open = [this](const std::string &url) { reports_.push_back(url); };
    result.transport.put = [this](ardix::platform::net::PutRequest request) {
      puts_.push_back(std::move(request));
    };
    // shown_ and visible_ are read when the window is made, so a test that wants a fresh record
    // replaces shown_ before presenting. The callback passed in is dropped; tests call
    // buttonClicked() directly.
    result.makeWindow = [this](std::function<void()>) {
      return std::make_unique<FakeWindow>(shown_, visible_);
    };
    // The conversion runs in place; a window that converts nothing only
    // runs the later work (opening the result).
    skipNextRun_ = !runConversions;
    result.runConversion = [this](std::function<void()> work) {
      // Swallows a single run and clears itself. The window then stays as if its conversion were
      // still going, until the test calls conversionFinished or conversionCanceled.
      if (skipNextRun_) {
        skipNextRun_ = false;
        return;
      }
      work();
    };
    return result;
  }
  // Time stands still between calls, so a delay such as the 5 seconds before closing passes only
  // when a test moves the clock.
  void advance(double seconds) {
    now_ += seconds;
    queue_.runDue();
  }
  std::vector<std::string> statusWords() const {
    std::vector<std::string> words;
    for (const std::string &url : reports_) {
      // The 7 skips "status=" itself, so "status=update&..." gives "update". The "status/" in the
      // test URLs does not match, having no equals sign. If no '&' follows, the length is huge and
      // substr stops at the end of the string.
      const size_t at = url.find("status=");
      words.push_back(url.substr(at + 7, url.find('&', at) - at - 7));
    }
    return words;
  }

  ardix::testing::TemporaryDirectory folder_;
  ardix::testing::ScopedEnvironmentVariable uiLog_{"ARDIX_UI_LOG", nullptr};
  // In seconds, and declared before queue_ so that it has its value before the queue's clock can
  // read it. Only differences matter to the tests.
  double now_ = 1000;
  MainQueue queue_{[this] { return now_; }};
  std::shared_ptr<Shown> shown_ = std::make_shared<Shown>();
  bool visible_ = true;
  bool skipNextRun_ = false;
  std::vector<std::string> reports_;
  std::vector<ardix::platform::net::PutRequest> puts_;
};

TEST_F(ConversionWindowTest, AWindowWithAStatusURLConvertsHiddenAndReports) {
  const fs::path source =
      fs::path(ARDIX_CORPUS_DIR) / "pdf" / "sample-files-libreoffice-writer-trivial.pdf";
  if (!fs::exists(source)) GTEST_SKIP() << "no corpus at " << source;
  // Windows of other tests may still be counted, so the test compares with this number and not
  // with 0.
  const int64_t before = ConversionViewController::openConversionWindowCount();
  const std::string destination = (folder_.path() / "out.idml").string();
  auto window = ConversionViewController::presentConversion(
      source.string(), destination, ConversionTypeIDML, {}, nullptr,
      std::string("testapp://status/"), services());
  queue_.runDue();
  EXPECT_FALSE(shown_->shown);
  EXPECT_EQ(shown_->title, "Convert - sample-files-libreoffice-writer-trivial.pdf");
  EXPECT_EQ(window->successCount(), 1);
  // The window is counted out once its run has ended, although it closes only later, as the checks
  // below show.
  EXPECT_EQ(ConversionViewController::openConversionWindowCount(), before);
  ASSERT_GE(reports_.size(), 2u);
  // One update (the clock stands still), then the success.
  EXPECT_EQ(statusWords(), (std::vector<std::string>{"update", "success"}));
  // The report carries the path percent-encoded, so the expected text goes through the same
  // encoding.
  EXPECT_NE(reports_.back().find("destinationPath=" + statusPercentEncoded(destination)),
            std::string::npos);
  EXPECT_EQ(shown_->button, "Close");
  // The two steps straddle the 5 second delay: still open at 4.9, closed at 5.1.
  advance(4.9);
  EXPECT_FALSE(shown_->closed);
  advance(0.2);
  EXPECT_TRUE(shown_->closed);
}

TEST_F(ConversionWindowTest, FailuresReportTheirTitleAndKeepTheWindow) {
  // An unreadable source, and an existing file of another kind where the
  // output would go, which is left as it is.
  const fs::path existing = folder_.path() / "notes.txt";
  std::ofstream(existing) << "keep me";
  const fs::path source = folder_.path() / "a.pdf";
  std::ofstream(source) << "%PDF-1.4\n";
  const struct {
    std::string source;
    std::string destination;
    const char *title;
  } cases[] = {{(folder_.path() / "missing.pdf").string(), (folder_.path() / "m.idml").string(),
                "CANNOT%20READ"},
               {source.string(), existing.string(), "CANNOT%20CREATE"}};
  for (const auto &item : cases) {
    reports_.clear();
    // The previous case's window stays open with its own record, so a new one keeps the statuses
    // of the two cases apart.
    shown_ = std::make_shared<Shown>();
    auto window = ConversionViewController::presentConversion(
        item.source, item.destination, ConversionTypeIDML, {}, nullptr,
        std::string("testapp://status/"), services());
    queue_.runDue();
    EXPECT_EQ(window->failedCount(), 1);
    // The error is the only report: both cases fail before a progress update goes out.
    ASSERT_EQ(reports_.size(), 1u) << item.source;
    EXPECT_NE(reports_[0].find("status=error"), std::string::npos);
    EXPECT_NE(reports_[0].find(std::string("progresstext=") + item.title), std::string::npos)
        << reports_[0];
    EXPECT_EQ(shown_->statuses.back(), "Conversion Failed!");
    // Twice the delay after which a successful or cancelled window closes; one with a failure has
    // to stay.
    advance(10);
    EXPECT_FALSE(shown_->closed);
  }
  // Read back from disk, since a failure reported after the file had been truncated would pass the
  // checks above.
  std::ifstream kept(existing);
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "keep me");
}

TEST_F(ConversionWindowTest, AFailedOpenOffersTheAlertUntilTheOpenSucceeds) {
  std::ostringstream requests;
  // One answer for each failed open. Tries 1 to 3 fail and each raises an alert answered with a
  // new try; try 4 succeeds, which gives the 4 attempts and 3 alerts expected below.
  std::deque<std::string> answers(3, R"({"button": "Try to Open Again"})");
  ui::setCurrent(std::make_shared<ui::HeadlessUI>(requests, answers));
  const fs::path result = folder_.path() / "a.idml";
  std::ofstream(result) << "x";
  std::ofstream(folder_.path() / "a.pdf") << "%PDF-1.4\n";
  auto worker = std::make_shared<FlakyWorker>(3);
  auto window = ConversionViewController::presentConversion((folder_.path() / "a.pdf").string(),
                                                            result.string(), ConversionTypeIDML, {},
                                                            worker, std::nullopt, services(false));
  // The conversion itself was skipped, so the test announces its end; this is what leads the
  // window to open the result with the worker.
  window->conversionFinished(result.string().c_str(), ConversionTypeIDML);
  // New tries come through the queue, so the clock has to move between them. The limit of 20
  // steps, 4 seconds in all, ends the loop even if the fourth try never comes.
  for (int step = 0; step < 20 && worker->attempts < 4; ++step) advance(0.2);
  ui::setCurrent(nullptr);
  EXPECT_EQ(worker->attempts, 4);
  const std::string lines = requests.str();
  size_t alerts = 0;
  // The worker's name has a plain space, but the alert shows it with a no-break space (U+00A0) and
  // ends in a single ellipsis character, so plain text would not match.
  const std::string alert = "\"message\":\"Failed to Open in Layout\u00A0App\u2026\"";
  for (size_t at = lines.find(alert); at != std::string::npos; at = lines.find(alert, at + 1)) {
    ++alerts;
  }
  EXPECT_EQ(alerts, 3u) << lines;
  EXPECT_NE(lines.find("Reveal Layout\u00A0App in File Manager"), std::string::npos);
  EXPECT_EQ(shown_->statuses.back(), "Conversion Finished!");
}

TEST_F(ConversionWindowTest, TheFailedOpenAlertAnswersItsKeys) {
  struct Case {
    std::string key;
    int attempts;   // tries of the worker, the first one included
    bool revealed;  // the result shown in the file manager
    bool movedOn;   // the window went on to "Conversion Finished!"
  };
  const Case cases[] = {
      {"escape", 1, false, false},  // Escape dismisses, never "Try to Open Again"
      {"s", 1, true, true},
      {"x", 2, false, false},  // no button has it: the default answer, a new try
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    std::ostringstream requests;
    // The first answer presses the key, the second dismisses an alert that comes back. For "x",
    // try 1 fails, the key falls to the default answer, try 2 fails and "Dismiss" ends it: 2
    // attempts.
    std::deque<std::string> answers = {R"({"key": ")" + c.key + R"("})",
                                       R"({"button": "Dismiss"})"};
    ui::setCurrent(std::make_shared<ui::HeadlessUI>(requests, answers));
    const fs::path uiLog = folder_.path() / ("ui-" + c.key + ".log");
    ui::setLogPath(uiLog.string());
    const fs::path result = folder_.path() / "a.idml";
    std::ofstream(result) << "x";
    std::ofstream(folder_.path() / "a.pdf") << "%PDF-1.4\n";
    // More failures than any case has tries, so no open succeeds and the window can move on only
    // through the answer given.
    auto worker = std::make_shared<FlakyWorker>(5);
    auto window = ConversionViewController::presentConversion(
        (folder_.path() / "a.pdf").string(), result.string(), ConversionTypeIDML, {}, worker,
        std::nullopt, services(false));
    window->conversionFinished(result.string().c_str(), ConversionTypeIDML);
    // Runs all 20 steps without stopping early, so that a try too many would show in the count.
    for (int step = 0; step < 20; ++step) advance(0.2);
    ui::setCurrent(nullptr);
    ui::setLogPath("");
    std::ifstream logged(uiLog);
    const std::string events((std::istreambuf_iterator<char>(logged)),
                             std::istreambuf_iterator<char>());
    const std::string lines = requests.str();
    // Pins the keys in the order of the buttons; "x" is not among them, which is why that case
    // gets the default answer.
    EXPECT_NE(lines.find(R"("keyEquivalents":["","s","c","escape"])"), std::string::npos) << lines;
    EXPECT_EQ(worker->attempts, c.attempts);
    // Reveals are looked up in the UI log, whereas the alerts are read from the request stream.
    EXPECT_EQ(events.find(R"("event":"reveal")") != std::string::npos, c.revealed) << events;
    EXPECT_EQ(shown_->statuses.back() == "Conversion Finished!", c.movedOn);
    // The cases share one record, so a window left open by a dismissed alert could still add a
    // status to the next case's.
    ConversionViewController::closeAllWindows();
    queue_.runDue();
  }
}

TEST_F(ConversionWindowTest, ACancelEndsTheWindowAndCountsItOut) {
  const int64_t before = ConversionViewController::openConversionWindowCount();
  std::ofstream(folder_.path() / "a.pdf") << "%PDF-1.4\n";
  auto window = ConversionViewController::presentConversion(
      (folder_.path() / "a.pdf").string(), (folder_.path() / "a.idml").string(), ConversionTypeIDML,
      {}, nullptr, std::string("testapp://status/"), services(false));
  EXPECT_EQ(ConversionViewController::openConversionWindowCount(), before + 1);
  // With a conversion under way the button only asks for a stop. The work sees this through
  // shouldCancel() and answers with conversionCanceled(), which the test calls in its place.
  window->buttonClicked();
  EXPECT_TRUE(window->shouldCancel());
  window->conversionCanceled(ConversionTypeIDML);
  EXPECT_EQ(ConversionViewController::openConversionWindowCount(), before);
  EXPECT_EQ(shown_->statuses.back(), "Conversion Canceled!");
  // Nothing was converted, so no update precedes the cancel.
  EXPECT_EQ(statusWords(), std::vector<std::string>{"cancel"});
  advance(5.1);
  EXPECT_TRUE(shown_->closed);
}

// A window on screen told to end the application with its conversions
// keeps "Conversion Finished!" up for its 5 s: the application ends when the
// window closes, not when the run ends.
TEST_F(ConversionWindowTest, AShownWindowEndsTheApplicationWhenItCloses) {
  const fs::path source =
      fs::path(ARDIX_CORPUS_DIR) / "pdf" / "sample-files-libreoffice-writer-trivial.pdf";
  if (!fs::exists(source)) GTEST_SKIP() << "no corpus at " << source;
  // Windows other tests left open close first: this one is the last.
  ConversionViewController::closeAllWindows();
  queue_.runDue();
  ASSERT_EQ(ConversionViewController::openConversionWindowCount(), 0);
  int terminated = 0;
  // Counts the calls instead of quitting. It refers to a local variable, so it has to be cleared
  // before the test returns.
  ConversionViewController::setTerminate([&terminated] { ++terminated; });
  DSConversionOptions options;
  options.set("closeOnCompletion", int64_t{1});
  // No status URL is given here, which is what puts the window on screen; with one it would stay
  // hidden.
  auto window = ConversionViewController::presentConversion(
      source.string(), (folder_.path() / "out.idml").string(), ConversionTypeIDML, options, nullptr,
      std::nullopt, services());
  queue_.runDue();
  EXPECT_TRUE(shown_->shown);
  EXPECT_EQ(window->successCount(), 1);
  EXPECT_EQ(shown_->statuses.back(), "Conversion Finished!");
  advance(4.9);
  EXPECT_EQ(terminated, 0);
  EXPECT_FALSE(shown_->closed);
  advance(0.2);
  EXPECT_TRUE(shown_->closed);
  EXPECT_EQ(ConversionViewController::openConversionWindowCount(), 0);
  EXPECT_EQ(terminated, 1);
  ConversionViewController::setTerminate(nullptr);
}

// Closing the last conversion window ends the application only when no
// other window of it is on screen.
TEST_F(ConversionWindowTest, ClosingTheLastWindowEndsTheApplicationOnlyWithoutOtherWindows) {
  // Answers the question about other windows with a value fixed by the case, so both outcomes can
  // be tested without real windows.
  struct WindowsUI : ui::HeadlessUI {
    WindowsUI(std::ostream &errors, bool onScreen) : HeadlessUI(errors, {}), onScreen(onScreen) {}
    bool hasOtherWindowsOnScreen(const ui::WindowId &) override { return onScreen; }
    bool onScreen;
  };
  for (bool otherWindow : {true, false}) {
    SCOPED_TRACE(otherWindow);
    ConversionViewController::closeAllWindows();
    queue_.runDue();
    ASSERT_EQ(ConversionViewController::openConversionWindowCount(), 0);
    std::ostringstream requests;
    ui::setCurrent(std::make_shared<WindowsUI>(requests, otherWindow));
    int terminated = 0;
    ConversionViewController::setTerminate([&terminated] { ++terminated; });
    DSConversionOptions options;
    options.set("closeOnCompletion", int64_t{1});
    // An unreadable source fails at once; the window stays until closed.
    auto window = ConversionViewController::presentConversion(
        (folder_.path() / "missing.pdf").string(), (folder_.path() / "out.idml").string(),
        ConversionTypeIDML, options, nullptr, std::nullopt, services());
    queue_.runDue();
    // The run is over and has failed, but its window is still open, so the application must not
    // have ended yet.
    EXPECT_EQ(terminated, 0);
    window->buttonClicked();  // nothing runs: the button closes the window
    queue_.runDue();
    EXPECT_EQ(ConversionViewController::openConversionWindowCount(), 0);
    // The last conversion window is gone in both passes. Another window on screen keeps the
    // application running, with 0 calls; without one there is exactly 1.
    EXPECT_EQ(terminated, otherWindow ? 0 : 1);
    // The next pass starts by closing windows, and the callback refers to this pass's counter, so
    // it is removed first.
    ConversionViewController::setTerminate(nullptr);
    ui::setCurrent(nullptr);
  }
}

}  // namespace
