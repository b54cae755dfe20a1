/*
 * Tests the start-up code: notices, help actions, hint pages, popups, drops, the agreement and the
 * start window. Many tests drive the real classes with a headless UI and then read what was asked
 * of it from a log file in a temporary folder. Time is handed in where it matters, as a fixed
 * moment for notices and a hand-driven clock for popups. The current UI, the log path, the main
 * queue and the popup registry are shared by the whole process, so the fixture sets or clears them
 * around a test.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/AppDelegate.h"
#include "app/shell/FileValidator.h"
#include "app/shell/VelkAppTool.h"
#include "app/start/AgreementWindow.h"
#include "app/start/GetStartedWindow.h"
#include "app/start/HelpActions.h"
#include "app/start/InfoPopup.h"
#include "app/start/NoticeWindow.h"
#include "app/start/NotificationManager.h"
#include "app/start/Onboarding.h"
#include "app/start/StartUI.h"
#include "app/ui/HeadlessUI.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "app/values/MainQueue.h"
#include "app/values/Settings.h"
#include "app/values/URLComponents.h"
#include "app/values/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "testing/LoopbackHTTPServer.h"
#include "testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::ScopedEnvironmentVariable;
using ardix::testing::TemporaryDirectory;
using Notice = NotificationManager::Notification;

// The default bytes begin like a PDF; the drop test passes plain text for the file that has to be
// refused.
void touch(const fs::path &path, const std::string &bytes = "%PDF-1.4\n") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Fresh settings, a UI log and a headless UI with scripted answers.
class StartTest : public ::testing::Test {
 protected:
  StartTest()
      : home_("HOME", folder_.path().string().c_str()),
        config_("XDG_CONFIG_HOME", (folder_.path() / "config").string().c_str()) {}

  void SetUp() override {
    // The queue is reset and this thread named its main thread before a UI or the application
    // delegate comes into use.
    ardix::platform::MainQueue::reset();
    ardix::platform::MainQueue::setMainThread();
    ui::setLogPath((folder_.path() / "ui.log").string());
    useAnswers({});
    AppDelegate::shared().reset();
  }
  void TearDown() override {
    // Null makes start::current() build the default headless UI again, so the next test does not
    // meet this one's.
    start::setCurrent(nullptr);
    ui::setCurrent(nullptr);
    ui::setLogPath("");
    AppDelegate::shared().reset();
    InfoPopupController::resetRegistry();
    ardix::platform::MainQueue::reset();
  }

  void useAnswers(std::deque<std::string> answers) {
    // A new UI on each call, so answers not yet used are gone, while the log file goes on growing.
    ui::setCurrent(std::make_shared<ui::HeadlessUI>(requests_, std::move(answers)));
  }

  // Reads the whole log of the test, so counts include the lines of earlier steps. A line must
  // hold all the texts, in any order; a missing file gives no lines.
  std::vector<std::string> logLines(std::initializer_list<std::string> texts) const {
    std::vector<std::string> lines;
    std::ifstream file(folder_.path() / "ui.log");
    for (std::string line; std::getline(file, line);) {
      bool all = true;
      for (const std::string &text : texts) all = all && line.find(text) != std::string::npos;
      if (all) lines.push_back(line);
    }
    return lines;
  }

  // A manager over stores of this test, at build 120 and a fixed moment.
  NotificationManager manager(std::time_t now = 1'700'000'000, int64_t build = 120) {
    NotificationManager::Environment environment;
    // Managers made within one test share these stores, and with them the run count and the
    // ignored notices.
    environment.standard = &standard_;
    environment.secondary = &secondary_;
    environment.buildNumber = build;
    environment.shortVersion = "2025.1";
    environment.now = [now] { return now; };
    // Records the chosen address in place of a window, so a test can tell what was presented and
    // how often.
    environment.present = [this](NotificationManager &shown) {
      presented_.push_back(shown.notificationToShow()->mURL);
    };
    return NotificationManager(environment);
  }

  // Local time cut to the minute, the form the feed's dates have in these tests. Moments within
  // the same minute give the same text.
  static std::string minute(std::time_t moment) {
    char text[32];
    std::tm parts{};
    localtime_r(&moment, &parts);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
  }

  // The order of these members matters: the folder has to exist before the variables that point
  // into it, and both come before the stores. Destruction runs the other way, so the environment
  // is restored before the folder object goes.
  TemporaryDirectory folder_;
  ScopedEnvironmentVariable home_;
  ScopedEnvironmentVariable config_;
  std::ostringstream requests_;
  UserDefaults standard_{"com.norvane.test"};
  UserDefaults secondary_{"com.norvane.test.secondary"};
  std::vector<std::string> presented_;
};

TEST_F(StartTest, FeedChoiceRanksAndFiltersNotices) {
  const std::time_t now = 1'700'000'000;
  struct Case {
    const char *name;
    std::string feed;
    // The launch on which the feed arrives, counted from 1.
    int launches;
    std::optional<std::string> shown;  // the chosen notice's address
  };
  // The moment is 20 seconds into its minute, as 1700000000 % 60 = 20. Cut to the minute, the end
  // date therefore lies 80 seconds back and the start date 20 seconds back.
  const std::string past = minute(now - 60);
  const std::string thisMinute = minute(now - now % 60);
  const Case cases[] = {
      {"higher id wins",
       R"({"notifications":[{"id":5,"url":"https://n.test/5"},{"id":3,"url":"https://n.test/3"}]})",
       1, "https://n.test/5"},
      {"equal ids: the later",
       R"({"notifications":[{"id":5,"url":"https://n.test/a"},{"id":5,"url":"https://n.test/b"}]})",
       1, "https://n.test/b"},
      {"advertisements never",
       R"({"notifications":[{"id":5,"url":"https://n.test/5","isad":true}]})", 1, std::nullopt},
      {"minruns 3 on the second launch",
       R"({"notifications":[{"id":5,"url":"https://n.test/5","minruns":3}]})", 2, std::nullopt},
      {"minruns 3 on the third launch",
       R"({"notifications":[{"id":5,"url":"https://n.test/5","minruns":3}]})", 3,
       "https://n.test/5"},
      {"ended a minute ago",
       R"({"notifications":[{"id":5,"url":"https://n.test/5","enddate":")" + past + R"("}]})", 1,
       std::nullopt},
      {"starts this minute",
       R"({"notifications":[{"id":5,"url":"https://n.test/5","startdate":")" + thisMinute +
           R"("}]})",
       1, "https://n.test/5"},
      {"unreadable date skips the entry",
       R"({"notifications":[{"id":5,"url":"https://n.test/5","enddate":"tomorrow"}]})", 1,
       std::nullopt},
      {"builds outside the range",
       R"({"notifications":[{"id":5,"url":"https://n.test/5","minversion":121},{"id":4,"url":"https://n.test/4","maxversion":119}]})",
       1, std::nullopt},
      {"a text id is skipped, the others count",
       R"({"notifications":[{"id":"7","url":"https://n.test/7"},{"id":2,"url":"https://n.test/2"}]})",
       1, "https://n.test/2"},
      {"no usable url", R"({"notifications":[{"id":9,"url":"no url"},{"id":8}]})", 1, std::nullopt},
  };
  for (const Case &test : cases) {
    // The run count is kept in this store, so each case starts from none.
    secondary_.resetStoredValues();
    // Making a manager counts as a launch. For 3 launches the loop makes two and drops them, and
    // the manager under test is the third; for 1 the loop does nothing.
    for (int launch = 1; launch < test.launches; ++launch) manager(now);
    presented_.clear();
    NotificationManager notices = manager(now);
    ASSERT_EQ(notices.runCount(), test.launches) << test.name;
    notices.parseNotifications(test.feed);
    if (test.shown) {
      ASSERT_EQ(presented_.size(), 1u) << test.name;
      EXPECT_EQ(presented_.front(), *test.shown) << test.name;
    } else {
      EXPECT_TRUE(presented_.empty()) << test.name;
    }
  }
}

TEST_F(StartTest, FeedAnnouncesTheNewestReleaseWhateverIsShown) {
  NotificationManager notices = manager();
  // The builds are 7, 12 and abc. The last is no number and 12 is the highest, so entry 2 is the
  // release although, as an advertisement, it is not one to show.
  notices.parseNotifications(R"({"notifications":[{"id":1,"url":"https://n.test/r?build=7"},)"
                             R"({"id":2,"url":"https://n.test/r?build=12","isad":true},)"
                             R"({"id":3,"url":"https://n.test/r?build=abc"}]})");
  ASSERT_TRUE(notices.currentRelease());
  EXPECT_EQ(notices.currentRelease()->buildNumber, 12);
  EXPECT_EQ(notices.currentRelease()->notification.mId, 2);

  EXPECT_EQ(NotificationManager::announcedBuild("https://n.test/r?build=12&x=1"), 12);
  // Only a query that begins with the build announces a release.
  EXPECT_EQ(NotificationManager::announcedBuild("https://n.test/r?x=1&build=5"), std::nullopt);
  // A sign is read as part of the number, while an empty value is no build at all.
  EXPECT_EQ(NotificationManager::announcedBuild("https://n.test/r?build=-3"), -3);
  EXPECT_EQ(NotificationManager::announcedBuild("https://n.test/r?build="), std::nullopt);
  EXPECT_EQ(NotificationManager::announcedBuild("https://n.test/r"), std::nullopt);
}

TEST_F(StartTest, IgnoredNoticesStayHiddenAndBrokenFeedsChooseNothing) {
  NotificationManager notices = manager();
  // Ignoring writes to the secondary store; a mark set by hand in the standard one hides its
  // notice just as well.
  notices.ignoreNotification(Notice{5, "https://n.test/5"});
  EXPECT_TRUE(secondary_.boolForKey("ignoreNotificationId_5"));
  standard_.set("ignoreNotificationId_6", SettingValue(true));
  notices.parseNotifications(
      R"({"notifications":[{"id":5,"url":"https://n.test/5"},{"id":6,"url":"https://n.test/6"}]})");
  EXPECT_TRUE(presented_.empty());

  // Only the first feed is broken JSON, and it prints the single message expected below. The
  // others parse but have the wrong shape and are dropped in silence; a bare number among the
  // entries discards even the good entry beside it.
  testing::internal::CaptureStdout();
  for (const char *feed : {"{not json", "[]", R"({"notifications":{}})",
                           R"({"notifications":[1,{"id":1,"url":"https://n.test/1"}]})", "7"}) {
    NotificationManager other = manager();
    other.parseNotifications(std::string(feed));
    EXPECT_TRUE(other.notifications().empty()) << feed;
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error parsing notification content\n");
  EXPECT_TRUE(presented_.empty());
  // A request that failed chooses nothing; so does a version that is none.
  NotificationManager failed = manager();
  failed.parseNotifications(std::nullopt);
  NotificationManager::Environment unversioned;
  unversioned.secondary = &secondary_;
  unversioned.buildNumber = 120;
  unversioned.shortVersion = "beta";
  NotificationManager noVersion(unversioned);
  noVersion.parseNotifications(
      std::string(R"({"notifications":[{"id":1,"url":"https://n.test/1"}]})"));
  // This environment has no `present`, so the manager itself is asked for its choice.
  EXPECT_FALSE(noVersion.notificationToShow());
}

TEST_F(StartTest, FeedIsFetchedFromTheNoticesServerOnly) {
  EXPECT_EQ(NotificationManager::feedURL(), std::nullopt);
  ardix::testing::LoopbackServer server(
      ardix::testing::answer("200 OK", R"({"notifications":[{"id":1,"url":"https://n.test/1"}]})"));
  const std::string base = server.url("");
  // The setting ends in a slash, and the address expected below still has just one where the path
  // begins.
  UserDefaults::standard().set("noticesServer", SettingValue(base + "/"));
  const std::optional<std::string> url = NotificationManager::feedURL();
  ASSERT_TRUE(url);
  EXPECT_EQ(*url, base + "/notifications/ardix/main.json");
  const std::optional<std::string> body = NotificationManager::download(*url);
  ASSERT_TRUE(body);
  // rfind with position 0 finds the text only at the very start, so this checks the request line.
  EXPECT_EQ(server.received().rfind("GET /notifications/ardix/main.json HTTP/1.1\r\n", 0), 0u);
  EXPECT_EQ(NotificationManager::readFeed(*body)->size(), 1u);
  // Plain http elsewhere than this machine is never asked.
  EXPECT_EQ(NotificationManager::download("http://example.com/main.json"), std::nullopt);
  UserDefaults::standard().removeObject("noticesServer");
}

TEST_F(StartTest, NoticeWindowLinksFollowTheirRule) {
  NotificationManager notices = manager();
  notices.setNotificationToShow(Notice{5, "https://n.test/5"});
  presentNoticeWindow(notices);
  NotificationViewController *window = currentNoticeWindow();
  ASSERT_NE(window, nullptr);
  // The first argument tells a clicked link from a load by the page itself; a true result lets the
  // window load the address.
  EXPECT_TRUE(window->decidePolicy(false, std::string("https://n.test/5")));  // the first load
  EXPECT_TRUE(window->decidePolicy(true, std::nullopt));

  // The own scheme runs the command and opens no browser.
  EXPECT_FALSE(
      window->decidePolicy(true, std::string("ardix://preferences/general?optional=true")));
  EXPECT_EQ(logLines({"showPreferences(general)"}).size(), 1u);
  EXPECT_TRUE(logLines({"openURI"}).empty());
  // A command web content may not run is dropped, not opened.
  window->decidePolicy(true, std::string("ardix://open/?filepath=/etc/passwd&optional=true"));
  EXPECT_TRUE(logLines({"openURI"}).empty());
  EXPECT_TRUE(logLines({"application:openFile:"}).empty());
  // "optional=true": opened, the notice stays eligible.
  window->decidePolicy(true, std::string("https://n.test/offer?optional=true"));
  EXPECT_EQ(logLines({"openURI", "offer?optional=true"}).size(), 1u);
  EXPECT_FALSE(secondary_.boolForKey("ignoreNotificationId_5"));
  // Closing alone is no dismissal: the notice is not marked as ignored and may come up again.
  window->closeWindow();
  EXPECT_FALSE(secondary_.boolForKey("ignoreNotificationId_5"));
  // A plain link: opened, dismissed for good, closed.
  window->decidePolicy(true, std::string("https://n.test/buy"));
  EXPECT_TRUE(secondary_.boolForKey("ignoreNotificationId_5"));
  // One line comes from closeWindow() above and one from the plain link.
  EXPECT_EQ(logLines({"noticeWindow", "closed"}).size(), 2u);
}

TEST_F(StartTest, UpdateCheckComparesTheAnnouncedBuild) {
  // The application's build is ARDIX_BUILD_NUMBER (1 unless configured).
  const int64_t build = *AppIdentity::bundleBuildNumber();
  struct Case {
    int64_t release;
    const char *expect;
  };
  // Measured against the configured build, so the cases hold for other numbers too: with build 1
  // the releases are 1, 0 and 2.
  const Case cases[] = {{build, "You are up-to-date!"},
                        {build - 1, "You are running a Pre-Release!"},
                        {build + 1, "noticeWindow"}};
  for (const Case &test : cases) {
    NotificationManager notices = manager(1'700'000'000, build);
    const std::string url = "https://n.test/r?build=" + std::to_string(test.release);
    // Marked as an advertisement, so parsing presents nothing by itself. The release is still
    // recorded, and what is presented afterwards comes from the update check.
    notices.parseNotifications(R"({"notifications":[{"id":1,"url":")" + url +
                               R"(","isad":true}]})");
    presented_.clear();
    HelpActions::checkForUpdate(&notices);
    if (test.release > build) {
      EXPECT_EQ(presented_, std::vector<std::string>{url});
    } else {
      // The log spans all the cases, but each of these alert texts belongs to one case, so one
      // line is expected.
      EXPECT_EQ(logLines({"\"event\":\"alert\"", test.expect}).size(), 1u) << test.expect;
    }
  }
  // "Time Traveler" answers to its key "t".
  EXPECT_EQ(logLines({"Pre-Release!", R"("keyEquivalents":["","t"])"}).size(), 1u);
  // No feed: the release notes on the notices server.
  UserDefaults::standard().set("noticesServer", SettingValue(std::string("https://news.test")));
  HelpActions::checkForUpdate(nullptr);
  EXPECT_EQ(logLines({"openURI", "https://news.test/notifications/ardix/release_notes/"}).size(),
            1u);
  UserDefaults::standard().removeObject("noticesServer");
}

TEST_F(StartTest, SupportRequestQueryAndUpdateOffer) {
  // The slash that ends the site's address and the one that starts the path come out as a single
  // slash, and the error code turns to capitals.
  const std::string url = HelpActions::supportRequestURL(
      "https://maker.test/", std::string("read_fail"), false, "Linux 12");
  ASSERT_EQ(url.rfind("https://maker.test/support/ticket/?", 0), 0u);
  const std::string query = url.substr(url.find('?') + 1);
  EXPECT_EQ(query.find_first_of("{} "), std::string::npos);
  // One decoding has to restore the plain query, with its spaces and braces.
  const std::optional<std::string> decoded = percentDecoded(query);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded,
            "product=Ardix&productVersion=" + AppIdentity::bundleShortVersion().value_or("") +
                "&platform=Linux 12&problemDescription={Ardix Error: READ_FAIL}&src=Ardix");
  const std::string feature =
      HelpActions::supportRequestURL("https://maker.test", std::nullopt, true, "Linux 12");
  // The request type is encoded on its own and once more with the whole query: its space becomes
  // %20 and then %2520, so one decoding still leaves %20.
  EXPECT_NE(feature.find("problemType=Feature%2520Request"), std::string::npos);

  EXPECT_EQ(HelpActions::platformName("NAME=\"Debian\"\nVERSION_ID=\"12\"\n"), "Linux 12");
  EXPECT_EQ(HelpActions::platformName("NAME=Arch\n"), "Linux");

  // A newer release is offered first; "Continue" goes on to the form (which
  // without a maker's site says so).
  NotificationManager notices = manager(1'700'000'000, 1);
  // Far above the build of 1 given to this manager, so it counts as newer.
  notices.parseNotifications(
      std::string(R"({"notifications":[{"id":1,"url":"https://n.test/r?build=999999"}]})"));
  useAnswers({R"({"button": "Continue"})"});
  HelpActions::contactSupport(std::string("read_fail"), &notices);
  EXPECT_EQ(logLines({"An Update is available", "Download Update"}).size(), 1u);
  EXPECT_EQ(logLines({"\"alert\"", "No Web Address"}).size(), 1u);
  useAnswers({R"({"button": "Download Update\u2026"})"});
  HelpActions::contactSupport(std::nullopt, &notices);
  EXPECT_EQ(logLines({"openURI", "https://n.test/r?build=999999"}).size(), 1u);
}

TEST_F(StartTest, ResetOnboardingEmptiesOnlyTheOnboardingStore) {
  UserDefaults::onboarding().set(SavePathPrefsOnboardingVC::kShownKey, SettingValue(true));
  // Named like an onboarding key and kept all the same, since the reset goes by store and not by
  // name.
  UserDefaults::standard().set("onboarding_keep", SettingValue(true));
  UserDefaults::secondary().set("runCount", SettingValue(int64_t{4}));
  HelpActions::resetOnboarding();
  EXPECT_FALSE(UserDefaults::onboarding().boolForKey(SavePathPrefsOnboardingVC::kShownKey));
  EXPECT_TRUE(UserDefaults::standard().boolForKey("onboarding_keep"));
  EXPECT_EQ(UserDefaults::secondary().integerForKey("runCount"), 4);
}

TEST_F(StartTest, OnboardingDescriptionsConvertToMarkup) {
  // Pairs of HTML and the expected markup. In the list case an empty line parts the two lists, and
  // the numbers start at 1. In the head case the no-break space at the end stays, because finish()
  // trims only line breaks. In the unclosed case the end of b closes the i inside it first.
  const std::pair<const char *, const char *> cases[] = {
      {"<p>One</p><p>Two</p>", "One\n\nTwo"},
      {"Save <b>here</b> or <i>there</i> &amp; <strong>now</strong>",
       "Save <b>here</b> or <i>there</i> &amp; <b>now</b>"},
      {"<ul><li>A</li><li>B</li></ul><ol><li>C</li><li>D</li></ol>",
       "\u2022 A\n\u2022 B\n\n1. C\n2. D"},
      {"See <a href=\"ardix://preferences/general?x=1&amp;y=2\">the settings</a>.",
       "See <a href=\"ardix://preferences/general?x=1&amp;y=2\">the settings</a>."},
      {"<head><style>p{}</style></head>a<br>b &lt;c&gt; &#233;&nbsp;",
       "a\nb &lt;c&gt; \u00e9\u00a0"},
      {"<b>open <i>both</b> unclosed", "<b>open <i>both</i></b> unclosed"},
      {"tail <", "tail &lt;"},
  };
  for (const auto &[html, markup] : cases) {
    EXPECT_EQ(OnboardingViewController::markupFromHTML(html), markup) << html;
  }
  EXPECT_EQ(OnboardingViewController::descriptionFromHTML("x", "#FFFFFF"),
            "<span font_family=\"Helvetica\" font_size=\"10pt\" foreground=\"#FFFFFF\">x</span>");
}

TEST_F(StartTest, OnboardingPageLinksBoxAndSavePathSheet) {
  OnboardingViewController page;
  EXPECT_TRUE(page.helpButtonHidden());
  page.prefKey = "onboarding_open_in";
  // A key alone is not enough: the box is off, so nothing is stored.
  page.close();
  EXPECT_FALSE(UserDefaults::standard().object("onboarding_open_in"));
  page.dontShowAgain = true;
  page.close();
  EXPECT_TRUE(UserDefaults::standard().boolForKey("onboarding_open_in"));

  EXPECT_TRUE(page.clickedOnLink("ardix://preferences/automation"));
  EXPECT_EQ(logLines({"showPreferences(automation)"}).size(), 1u);
  // False means that the desktop was asked to open the link, not that the click failed.
  EXPECT_FALSE(page.clickedOnLink("https://maker.test/page"));
  EXPECT_EQ(logLines({"openURI", "https://maker.test/page"}).size(), 1u);

  int shown = 0;
  // The first call marks the sheet as shown, so the second returns without running its callback.
  EXPECT_TRUE(SavePathPrefsOnboardingVC::presentIfNeeded([&shown] { ++shown; }));
  EXPECT_FALSE(SavePathPrefsOnboardingVC::presentIfNeeded([&shown] { ++shown; }));
  EXPECT_EQ(shown, 1);
  // The sheet: About opens the general preferences' page (here: no maker
  // site, so the alert that says so) and the sheet stays until Continue.
  useAnswers({R"({"button": "About"})", R"({"button": "Continue"})"});
  SavePathPrefsOnboardingVC::present(std::nullopt);
  useAnswers({R"({"button": "About"})", R"({"button": "Continue"})"});
  // The headless UI answers a sheet before present() returns, so the log can be read straight
  // after.
  SavePathPrefsOnboardingVC::present(std::string("document-1"));
  // Only the sheet of a window carries this name, once before About and once after; the modal pair
  // appears in the count of four below.
  EXPECT_EQ(logLines({"\"event\":\"alert\"", "Where Exports Are Saved", "document-1"}).size(), 2u);
  // Twice modal, twice as a sheet of the window.
  const auto sheets = logLines({"\"event\":\"alert\"", "Where Exports Are Saved"});
  ASSERT_EQ(sheets.size(), 4u);
  EXPECT_NE(sheets[0].find(R"("buttons":["Continue","About"])"), std::string::npos);
  // One alert for each press of About.
  EXPECT_EQ(logLines({"\"event\":\"alert\"", "No Web Address"}).size(), 2u);
}

// A panel that records what it was asked; slides take their time on the
// queue.
class RecordingPanel : public InfoPopupPanel {
 public:
  RecordingPanel(MainQueue &queue, std::vector<std::string> &events)
      : queue_(queue), events_(events) {}
  void update(const InfoPopupVC &popup) override {
    events_.push_back("update:" + popup.message() + (popup.helpButtonHidden() ? "" : "+help"));
  }
  void setProgress(double, double) override {}
  void slideIn(double) override { events_.push_back("in"); }
  void slideOut(double seconds, std::function<void()> done) override {
    events_.push_back("out");
    // The end of the slide waits in the test's own queue, so `done` does not run until the test
    // has moved the clock far enough.
    queue_.postAfter(seconds, [this, done] {
      events_.push_back("gone");
      done();
    });
  }

 private:
  MainQueue &queue_;
  std::vector<std::string> &events_;
};

TEST_F(StartTest, PopupsCountDownAndRunTheirActionOnce) {
  double clock = 0;
  // Time is this variable, so no step of the test waits for real seconds.
  MainQueue queue([&clock] { return clock; });
  std::vector<std::string> events;
  auto advance = [&](double seconds) {
    // Steps of a tick, so that each tick sees its own moment.
    for (double until = clock + seconds; clock < until - 1e-9;) {
      // The 1e-9 in the loop's condition absorbs the rounding of many additions of 0.1, which
      // could otherwise cause one step too many.
      clock += 0.1;
      queue.runDue();
    }
  };
  // Without a speed the duration is 0, as checked at the end; a slow one leaves a stretch in which
  // the slide-out is still under way.
  UserDefaults::standard().set("documentViewScrollSpeed", SettingValue(std::string("Slow")));
  InfoPopupController &controller = InfoPopupController::controllerForURL(
      "file:///docs/a.pdf", [&] { return std::make_unique<RecordingPanel>(queue, events); }, queue);
  InfoPopupController::post("file:///docs/b.pdf", std::nullopt, std::string("elsewhere"));
  // The post named another document, and having a controller does not yet make a popup: that takes
  // a post for its own document.
  EXPECT_EQ(controller.popup(), nullptr);

  InfoPopupContent content;
  content.message = "Estimated preview";
  content.helpLink = "https://maker.test/help";
  // When both are given, the message inside the content wins over the separate one.
  InfoPopupController::post("file:///docs/a.pdf", content, std::string("message"));
  InfoPopupVC *popup = controller.popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->message(), "Estimated preview");
  EXPECT_FALSE(popup->helpButtonHidden());
  // Steps are whole tenths, so 9.95 seconds take 100 of them and leave the clock at about 10.0,
  // with the countdown still on.
  advance(9.95);
  EXPECT_TRUE(popup->isCounting());
  advance(0.2);  // the 101st tick finds the maximum reached
  EXPECT_FALSE(popup->isCounting());
  // Time enough for the slide-out to end; the steps in between must not start a second one.
  advance(5);
  EXPECT_EQ(std::count(events.begin(), events.end(), "out"), 1);  // started once
  EXPECT_FALSE(popup->isUp());

  int ran = 0;
  InfoPopupContent action;
  action.message = "Copied";
  action.actionText = "Undo";
  action.action = [&ran] { ++ran; };
  // The popup already made takes over the new content, and its help button goes because this
  // content has no link.
  InfoPopupController::post("file:///docs/a.pdf", action, std::nullopt);
  EXPECT_TRUE(popup->helpButtonHidden());
  advance(1);
  popup->clickedActionButton();
  EXPECT_EQ(ran, 0);  // after the slide-out
  advance(2.1);
  EXPECT_EQ(ran, 1);
  // Longer than the countdown of about 10 seconds, so an action run again by the timed closing
  // would be noticed.
  advance(12);
  EXPECT_EQ(ran, 1);
  UserDefaults::standard().removeObject("documentViewScrollSpeed");
  EXPECT_EQ(InfoPopupVC::animationDuration(std::nullopt), 0);
  EXPECT_EQ(InfoPopupVC::animationDuration(std::string("Very Fast")), 0.25);
}

// A notice posted from a reading thread waits for the main thread: the
// panel is made and shown only when the main queue runs.
TEST_F(StartTest, PopupsPostedFromAnotherThreadShowOnTheMainThread) {
  double clock = 0;
  MainQueue queue([&clock] { return clock; });
  std::vector<std::string> events;
  std::thread::id panelThread;
  InfoPopupController &controller = InfoPopupController::controllerForURL(
      "file:///docs/a.pdf",
      [&] {
        // The factory notes the thread it is called on, to be compared with the main one below.
        panelThread = std::this_thread::get_id();
        return std::make_unique<RecordingPanel>(queue, events);
      },
      queue);
  std::thread reading([] {
    InfoPopupController::post("file:///docs/a.pdf", std::nullopt, std::string("From a thread"));
  });
  // Joined before the checks, so the post has certainly been made and a missing popup means that
  // it waits in the queue.
  reading.join();
  EXPECT_EQ(controller.popup(), nullptr);
  EXPECT_TRUE(events.empty());
  EXPECT_GT(queue.runDue(), 0);
  ASSERT_NE(controller.popup(), nullptr);
  EXPECT_EQ(panelThread, std::this_thread::get_id());
  EXPECT_EQ(controller.popup()->message(), "From a thread");
  EXPECT_TRUE(controller.popup()->isUp());
  EXPECT_EQ(std::count(events.begin(), events.end(), "in"), 1);

  // A notice still queued when its controller goes is dropped.
  std::thread late([] {
    InfoPopupController::post("file:///docs/a.pdf", std::nullopt, std::string("Too late"));
  });
  late.join();
  // Ends the controller while a notice for it is still queued. The reference `controller` must not
  // be used from here on, and the job run below has to do without it too.
  InfoPopupController::resetRegistry();
  queue.runDue();
}

TEST_F(StartTest, DropsJudgeTheFirstItemAndOpenEveryDocument) {
  touch(folder_.path() / "docs" / "a.pdf");
  touch(folder_.path() / "docs" / "b.pdf");
  touch(folder_.path() / "note.txt", "plain text\n");
  touch(folder_.path() / "c.pdf");
  DragAndDropView view;
  std::vector<std::string> opened;
  view.setOpenFiles([&opened](const std::vector<std::string> &paths) { opened = paths; });
  const std::string folder = "file://" + (folder_.path() / "docs").string();
  const std::string text = "file://" + (folder_.path() / "note.txt").string();
  const std::string pdf = "file://" + (folder_.path() / "c.pdf").string();

  // Entering takes plain paths, while the drop below brings a URI list with a comment line and
  // CRLF line ends.
  ASSERT_EQ(view.draggingEntered({(folder_.path() / "docs").string()}),
            DragAndDropView::Operation::copy);
  EXPECT_TRUE(view.doHighlight());
  EXPECT_TRUE(view.performDragOperation("# a comment\r\n" + folder + "\r\n"));
  // A folder is listed in no fixed order, so the paths are sorted before they are compared.
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{(folder_.path() / "docs" / "a.pdf").string(),
                                              (folder_.path() / "docs" / "b.pdf").string()}));
  EXPECT_FALSE(view.doHighlight());

  opened.clear();
  const std::vector<std::string> textFirst = FileValidator::pathsOfURIList(text + "\r\n" + pdf);
  EXPECT_EQ(view.draggingEntered(textFirst), DragAndDropView::Operation::none);
  EXPECT_FALSE(view.doHighlight());
  // The refused first item decides for the whole drop, so the PDF behind it is not opened either.
  EXPECT_FALSE(view.performDragOperation(text + "\r\n" + pdf));
  EXPECT_TRUE(opened.empty());

  view.draggingEntered({(folder_.path() / "c.pdf").string()});
  EXPECT_EQ(view.dragText().rfind("Document Type: ", 0), 0u);
  view.draggingExited();
  EXPECT_FALSE(view.doHighlight());
}

TEST_F(StartTest, AccessoryTextNamesTheTypeWithNoBreakSpaces) {
  // The minor part supplies the digits behind the point: 5 gives 1.5 and 12 gives 1.12, while 10
  // gives 1.10, which equals 1.1.
  const std::pair<std::pair<int64_t, int64_t>, double> numbers[] = {
      {{1, 5}, 1.5}, {{1, 12}, 1.12}, {{1, 10}, 1.1}, {{7, 0}, 7.0}};
  for (const auto &[parts, number] : numbers) {
    EXPECT_DOUBLE_EQ(OpenPanelAccessoryVC::versionNumber(parts.first, parts.second), number);
  }
  EXPECT_EQ(OpenPanelAccessoryVC::showDocumentType(std::nullopt, false), "Document Type: ");
  EXPECT_EQ(OpenPanelAccessoryVC::showDocumentType(std::nullopt, true),
            "Document Type: [Multiple Files Selected]");
  const std::optional<VersionEnum> pdf = VersionEnum::from(7, 1.7);
  ASSERT_TRUE(pdf);
  const std::string text = OpenPanelAccessoryVC::showDocumentType(pdf, false);
  // The search starts behind the label, whose own spaces are ordinary ones.
  EXPECT_EQ(text.find(' ', std::string("Document Type: ").size()), std::string::npos);
  EXPECT_NE(text.find("\u00A0"), std::string::npos);
}

// Answers the agreement window as a user would.
class AgreeingUI : public start::StartUI {
 public:
  explicit AgreeingUI(bool agree) : agree_(agree) {}
  bool showsWindows() const override { return true; }
  void runAgreement(AgreementViewController &controller) override {
    ++shown;
    // A file handed over meanwhile waits for the answer.
    LaunchOptions options;
    options.items = {waiting};
    // Called before the answer is given, so the file meets an application still held up by the
    // agreement. The status is kept for the test to check.
    waitingStatus = AppDelegate::shared().handleCommandLine(options);
    if (agree_) {
      controller.agree();
    } else {
      controller.disagree();
    }
  }
  // Only counts, so the code after it runs on and the launch has to stop by itself.
  void terminate() override { ++terminated; }
  int shown = 0;
  int terminated = 0;
  // Stays at -1 unless runAgreement() was reached, so a 0 shows that the file was handed over and
  // accepted.
  int waitingStatus = -1;
  std::string waiting;

 private:
  bool agree_;
};

TEST_F(StartTest, AgreementGatesTheLaunch) {
  touch(folder_.path() / "queued.pdf");
  Settings::registerLaunchDefaults();
  // Without windows the agreement is skipped and the flag left alone.
  EXPECT_TRUE(
      AgreementController::show("hasShownEULAWindow", "EULA", false, std::nullopt, std::nullopt));
  // There is no value at all, not even false, so a skipped agreement is not recorded as an answer.
  EXPECT_FALSE(UserDefaults::secondary().object("hasShownEULAWindow"));
  ASSERT_TRUE(AgreementController::resourcePath("EULA"));

  auto disagreeing = std::make_shared<AgreeingUI>(false);
  disagreeing->waiting = (folder_.path() / "queued.pdf").string();
  start::setCurrent(disagreeing);
  // After Disagree the launch goes no further: the waiting file is not opened, neither the flag
  // nor a run count is written, and no start window shows.
  AppDelegate::shared().applicationDidFinishLaunching();
  EXPECT_EQ(disagreeing->terminated, 1);
  EXPECT_EQ(disagreeing->waitingStatus, 0);
  EXPECT_TRUE(logLines({"application:openFile:"}).empty());
  EXPECT_FALSE(UserDefaults::secondary().object("hasShownEULAWindow"));
  EXPECT_FALSE(UserDefaults::secondary().object("runCount"));
  EXPECT_TRUE(logLines({"Get Started"}).empty());

  // Clears the refused launch, so that the next one starts afresh in the same process.
  AppDelegate::shared().reset();
  auto agreeing = std::make_shared<AgreeingUI>(true);
  agreeing->waiting = disagreeing->waiting;
  start::setCurrent(agreeing);
  AppDelegate::shared().applicationDidFinishLaunching();
  EXPECT_EQ(agreeing->shown, 1);
  EXPECT_TRUE(UserDefaults::secondary().boolForKey("hasShownEULAWindow"));
  // One line although the file was handed over in both launches: what waited in the refused one is
  // not opened later.
  EXPECT_EQ(logLines({"application:openFile:", "queued.pdf"}).size(), 1u);
  // AgreeingUI does not override showStartWindow(), so the line comes from the headless default in
  // its base class.
  EXPECT_EQ(logLines({"\"window\"", "Get Started"}).size(), 1u);

  // Agreed once: never again; a true flag in the standard store counts too.
  EXPECT_TRUE(
      AgreementController::show("hasShownEULAWindow", "EULA", false, std::nullopt, std::nullopt));
  UserDefaults::standard().set("otherAgreement", SettingValue(true));
  EXPECT_TRUE(
      AgreementController::show("otherAgreement", "EULA", false, std::nullopt, std::nullopt));
  EXPECT_EQ(agreeing->shown, 1);

  AgreementViewController simple;
  simple.isSimpleContinue = true;
  simple.applySimpleContinue();
  EXPECT_EQ(simple.agreeButtonTitle(), "Continue");
  EXPECT_FALSE(simple.showsSecondaryButtons());
}

TEST_F(StartTest, StartWindowLabelAndPage) {
  EXPECT_EQ(GetStartedViewController::fileTypesLabel(),
            "Supported File Types: PDF (Portable Document Format)");
  EXPECT_EQ(GetStartedViewController::startPageURL(), std::nullopt);
  UserDefaults::standard().set("noticesServer", SettingValue(std::string("https://news.test")));
  EXPECT_EQ(GetStartedViewController::startPageURL(),
            "https://news.test/notifications/ardix/get_started.php?build=" +
                std::to_string(*AppIdentity::bundleBuildNumber()));
  // The same server over plain http gives no start page at all.
  UserDefaults::standard().set("noticesServer", SettingValue(std::string("http://news.test")));
  EXPECT_EQ(GetStartedViewController::startPageURL(), std::nullopt);
  UserDefaults::standard().removeObject("noticesServer");

  GetStartedViewController &controller = GetStartedViewController::shared();
  EXPECT_TRUE(controller.decidePolicy(false, std::string("https://news.test/start")));
  // The own scheme runs nothing and never reaches the desktop (which would
  // hand it back as a command).
  EXPECT_FALSE(controller.decidePolicy(true, std::string("ardix://preferences/general")));
  EXPECT_TRUE(logLines({"showPreferences"}).empty());
  EXPECT_FALSE(controller.decidePolicy(true, std::string("ardix://open/?filepath=/etc/passwd")));
  EXPECT_TRUE(logLines({"openURI"}).empty());
  // False keeps the start page where it is, while the link itself goes to the desktop.
  EXPECT_FALSE(controller.decidePolicy(true, std::string("https://news.test/tips")));
  EXPECT_EQ(logLines({"openURI", "https://news.test/tips"}).size(), 1u);
}

}  // namespace
