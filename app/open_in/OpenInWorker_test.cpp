/*
 * Checks the open-in workers against a desktop that lives in memory, so the tests need no
 * installed application and start no program. FakeEnvironment answers the workers' questions from
 * registered copies and takes down each start it is asked for; the tests compare the worker's
 * answers with that record. The first tests cover scanning, version reading and the choice of a
 * worker, and touch no files. The later ones use a fixture with a temporary folder per test,
 * because opening looks at real paths. Starts arrive on another thread than the test's, so the
 * record of starts and the hold that makes a start hang share one mutex.
 */
#include "app/open_in/OpenInWorker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "app/open_in/ApplicationWorkers.h"
#include "app/open_in/OpenInSystemDefaultWorker.h"
#include "app/open_in/OpenInUserDefinedWorker.h"

namespace {

// Installed copies and starts without a desktop: copies are registered by
// bundle identifier with a name and a short version; starts are recorded.
class FakeEnvironment : public OpenInEnvironment {
 public:
  struct Copy {
    std::string identifier;
    std::optional<std::string> name;
    std::optional<std::string> shortVersion;
  };
  struct Launch {
    std::string application;
    std::vector<std::string> files;
    // Taken inside launch(), so a test can compare it with its own thread and prove that the start
    // ran elsewhere.
    std::thread::id thread;
  };

  // Registers a copy for the scan; it does not make the copy startable, which needs its URL in
  // `launchable` too. Register before building a worker, since the scan runs in the worker's
  // constructor. Each URL should be added once: a second call replaces the data but lists the URL
  // twice.
  void add(const std::string &url, const std::string &identifier, std::optional<std::string> name,
           std::optional<std::string> shortVersion) {
    order_.push_back(url);
    copies_[url] = {identifier, std::move(name), std::move(shortVersion)};
  }

  // Answers in the order of registration and leaves sorting to the worker. No match gives none
  // rather than an empty list, which lets applicationURLForBundleIdentifier call back() without a
  // further check.
  std::optional<std::vector<std::string>> applicationURLs(
      const std::string &identifier) const override {
    std::vector<std::string> urls;
    for (const std::string &url : order_) {
      if (copies_.at(url).identifier == identifier) urls.push_back(url);
    }
    if (urls.empty()) return std::nullopt;
    return urls;
  }
  std::optional<std::string> bundleName(const std::string &url) const override {
    auto found = copies_.find(url);
    return found == copies_.end() ? std::nullopt : found->second.name;
  }
  std::optional<std::string> bundleShortVersionString(const std::string &url) const override {
    auto found = copies_.find(url);
    return found == copies_.end() ? std::nullopt : found->second.shortVersion;
  }
  std::optional<std::string> applicationURLForBundleIdentifier(
      const std::string &identifier) const override {
    auto urls = applicationURLs(identifier);
    if (!urls) return std::nullopt;
    return urls->back();
  }
  bool canLaunch(const std::string &url) const override { return launchable.count(url) > 0; }
  OpenInLaunchResult launch(const std::string &url,
                            const std::vector<std::string> &files) const override {
    // The lock covers the record, the wait and the lookup of the refusal. The start is recorded
    // before the wait, so one that hangs is counted as well.
    std::unique_lock<std::mutex> lock(mutex_);
    launches_.push_back({url, files, std::this_thread::get_id()});
    // Waiting gives the mutex up, so the test can still call launches() and release() while a
    // start hangs. The predicate lets a start pass at once when nothing is held and sends a
    // spurious wake-up back to waiting.
    released_.wait(lock, [&] { return !holding_; });
    auto refusal = refusals.find(url);
    if (refusal != refusals.end()) return {false, refusal->second};
    return {true, ""};
  }
  // Joins the application and its files with single spaces, the form that the openScript check in
  // FailuresKeepTheirMessages compares with.
  std::string describeLaunch(const std::string &url,
                             const std::vector<std::string> &files) const override {
    std::string text = url;
    for (const std::string &file : files) text += " " + file;
    return text;
  }
  std::optional<std::string> defaultApplicationForFile(const std::string &path) const override {
    // The key is the last extension with its dot and in its own case: "notes.txt" looks up ".txt",
    // and "A.PDF" would not find ".pdf".
    auto found = defaults.find(std::filesystem::path(path).extension().string());
    if (found == defaults.end()) return std::nullopt;
    return found->second;
  }

  // Returns a copy made under the lock, so a test can walk through it while a start on the queue
  // adds another entry.
  std::vector<Launch> launches() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return launches_;
  }
  // Makes later starts block inside launch() until release(). Each hold needs its release, or the
  // blocked start keeps the workers' serial queue busy for the tests that follow.
  void hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = true;
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = false;
    released_.notify_all();
  }

  // These three are set by the tests directly and are not covered by mutex_. Change them only
  // while no start is running, as launch() reads `refusals` on the queue's thread.
  std::set<std::string> launchable;
  std::map<std::string, std::string> refusals;  // application to error message
  std::map<std::string, std::string> defaults;  // extension to application

 private:
  std::vector<std::string> order_;
  std::map<std::string, Copy> copies_;
  // The environment is handed to the workers as const and launch() is a const override, so what a
  // start writes or locks has to be mutable.
  mutable std::mutex mutex_;
  mutable std::condition_variable released_;
  mutable std::vector<Launch> launches_;
  bool holding_ = false;
};

constexpr const char *kInDesign = "com.adobe.InDesign";

// Turns cases into their names, so that a failed comparison prints readable words and the expected
// lists can be written as plain strings.
std::vector<std::string> caseNames(const std::vector<VersionEnum> &versions) {
  std::vector<std::string> names;
  for (const VersionEnum &version : versions) names.push_back(version.caseName());
  return names;
}

// The copies are registered as 2022, 2024, 2023, an order that is neither rising nor falling, so
// the expected list can come from sorting by version number and not from the order of paths.
TEST(OpenInWorkerTest, ScanListsVersionsNewestFirst) {
  auto environment = std::make_shared<FakeEnvironment>();
  environment->add("/apps/a.desktop", kInDesign, "Adobe InDesign 2022", "17.0");
  environment->add("/apps/b.desktop", kInDesign, "Adobe InDesign 2024", "19.0");
  environment->add("/apps/c.desktop", kInDesign, "Adobe InDesign 2023", "18.0");
  OpenInInDesignWorker worker(environment);
  EXPECT_EQ(caseNames(worker.versions),
            (std::vector<std::string>{"ID_2024", "ID_2023", "ID_2022"}));
  ASSERT_TRUE(worker.version);
  EXPECT_STREQ(worker.version->caseName(), "ID_2024");
  // One side is made a std::string on purpose: EXPECT_EQ on two char pointers would compare
  // addresses instead of text.
  EXPECT_EQ(worker.versionOfApplication("/apps/c.desktop")->caseName(), std::string("ID_2023"));
  EXPECT_STREQ(worker.versionOfApplication("/apps/elsewhere.desktop")->caseName(), "UNKNOWN");
  EXPECT_EQ(worker.applicationURLForVersion(), "/apps/b.desktop");
  EXPECT_EQ(worker.applicationURLForVersion(VersionEnum::fromRawValue(VersionFamily::inDesign, 17)),
            "/apps/a.desktop");
  EXPECT_FALSE(
      worker.applicationURLForVersion(VersionEnum::fromRawValue(VersionFamily::inDesign, 16)));
  EXPECT_TRUE(worker.hasVersionAtLeast(*VersionEnum::fromRawValue(VersionFamily::inDesign, 19)));
  EXPECT_FALSE(worker.hasVersionAtLeast(*VersionEnum::fromRawValue(VersionFamily::inDesign, 20)));
  EXPECT_TRUE(worker.hasVersionExactly(*VersionEnum::fromRawValue(VersionFamily::inDesign, 18)));
  // The number 16 lies below the installed 17, 18 and 19, so "at least 16" would hold here while
  // "exactly 16" does not.
  EXPECT_FALSE(worker.hasVersionExactly(*VersionEnum::fromRawValue(VersionFamily::inDesign, 16)));
  // The desktop's preferred copy is the fake's last one.
  EXPECT_STREQ(worker.defaultApplicationVersion()->caseName(), "ID_2023");

  OpenInInDesignWorker empty(std::make_shared<FakeEnvironment>());
  EXPECT_TRUE(empty.versions.empty());
  EXPECT_FALSE(empty.version);
  EXPECT_FALSE(empty.defaultApplicationVersion());
}

// Shows how the copies of one version are ordered. In the second row 1.0.2 is newer than the first
// copy 1.0.0 and goes in front; 1.0.1 is then compared with 1.0.2 alone, is older and goes to the
// end, giving 1.0.2, 1.0.0, 1.0.1, which is not fully sorted. In the last two rows one side has no
// bundle version, and the further copy is dropped.
TEST(OpenInWorkerTest, FurtherCopiesOfAVersionAreComparedWithTheFirstOnly) {
  struct Row {
    std::vector<std::optional<std::string>> bundleVersions;  // in path order
    std::vector<std::string> expected;                       // the copies kept, by version
  };
  const Row rows[] = {
      {{"1.0.1", "1.0.0", "1.0.2"}, {"1.0.2", "1.0.1", "1.0.0"}},
      {{"1.0.0", "1.0.2", "1.0.1"}, {"1.0.2", "1.0.0", "1.0.1"}},
      {{"2.0", "2.0"}, {"2.0", "2.0"}},
      {{"1.0", std::nullopt}, {"1.0"}},
      {{std::nullopt, "3.0"}, {"none"}},
  };
  for (const Row &row : rows) {
    auto environment = std::make_shared<FakeEnvironment>();
    std::map<std::string, std::string> versionOf;
    for (size_t index = 0; index < row.bundleVersions.size(); ++index) {
      // The index in the name makes the sorted path order equal the row's order, as long as a row
      // has at most ten entries.
      const std::string url = "/apps/" + std::to_string(index) + ".desktop";
      environment->add(url, kInDesign, "Adobe InDesign 2024", row.bundleVersions[index]);
      versionOf[url] = row.bundleVersions[index].value_or("none");
    }
    OpenInInDesignWorker worker(environment);
    std::vector<std::string> kept;
    // Each copy is named for 2024, so they share the key 19 whatever their bundle version says.
    // at() throws when the scan recorded nothing, which fails the test instead of comparing an
    // empty list.
    for (const std::string &url : worker.versionUrls.at(19)) kept.push_back(versionOf[url]);
    EXPECT_EQ(kept, row.expected) << testing::PrintToString(row.expected);
  }
}

TEST(OpenInWorkerTest, BundleVersionReadsFourDecimalPieces) {
  struct Row {
    std::optional<std::string> text;
    std::optional<std::array<int64_t, 4>> expected;
  };
  const Row rows[] = {
      {"5", std::array<int64_t, 4>{5, 0, 0, 0}},
      {"19.0.1", std::array<int64_t, 4>{19, 0, 1, 0}},
      {"2.5", std::array<int64_t, 4>{2, 5, 0, 0}},
      {"7.5 beta", std::array<int64_t, 4>{7, 0, 0, 0}},
      {"1..2.3.4.5", std::array<int64_t, 4>{1, 2, 3, 4}},
      {"", std::nullopt},
      {"..", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Row &row : rows) {
    const std::optional<BundleVersion> version =
        OpenInWorker::bundleVersionFromShortVersion(row.text);
    if (!row.expected) {
      EXPECT_FALSE(version) << row.text.value_or("(none)");
      continue;
    }
    // Has to be an ASSERT: the checks below dereference the version, and a row with an expected
    // value but no result must end the test here.
    ASSERT_TRUE(version) << *row.text;
    EXPECT_EQ(version->major, (*row.expected)[0]);
    EXPECT_EQ(version->minor, (*row.expected)[1]);
    EXPECT_EQ(version->patch, (*row.expected)[2]);
    EXPECT_EQ(version->build, (*row.expected)[3]);
  }
}

TEST(OpenInWorkerTest, VersionRulesOfTheApplicationWorkers) {
  struct Row {
    const char *application;
    std::optional<std::string> name;
    std::optional<std::string> shortVersion;
    const char *expected;
  };
  // A name that matches a case wins over the short version: the name for 2024 with "1.0" still
  // gives ID_2024. Where the name settles nothing, the number decides: 7.5 and 7.9 both give CS5_5
  // (raw value 7.5), 7.4 gives CS5 (7), and 42 belongs to no case and gives UNKNOWN.
  const Row rows[] = {
      {"indesign", "Adobe InDesign 2024", "1.0", "ID_2024"},
      {"indesign", "InDesign", "19.2", "ID_2024"},
      {"indesign", "Adobe InDesign", "19.2", "ID_2024"},  // the name matches UNKNOWN
      {"indesign", "InDesign", "19.12", "ID_2024"},       // a minor of 10 or more adds nothing
      {"indesign", "InDesign", "7.5", "CS5_5"},
      {"indesign", "InDesign", "7.9", "CS5_5"},
      {"indesign", "InDesign", "7.4", "CS5"},
      {"indesign", "InDesign", "0.5", "IDML"},
      {"indesign", "InDesign", "42.0", "UNKNOWN"},
      {"indesign", "InDesign", std::nullopt, "UNKNOWN"},
      {"quarkxpress", "QuarkXPress", "20.1", "QuarkXPress2024"},
      {"quarkxpress", "QuarkXPress 2018", "20.1", "QuarkXPress2018"},
      {"quarkxpress", "Quark", "99", "UNKNOWN"},
      {"acrobat", "Adobe Acrobat DC", "24.0", "Acrobat_DC"},
      {"acrobat", "Acrobat Reader", "24.0", "UNKNOWN"},
      {"illustrator", "Adobe Illustrator 2024", std::nullopt, "AI_2024"},
      {"photoshop", "Adobe Photoshop 2023", std::nullopt, "PS_2023"},
      {"photoshop", "Adobe Photoshop (Beta)", std::nullopt, "PS_2024"},
      {"photoshop", "Adobe Photoshop", std::nullopt, "UNKNOWN"},
      {"publisher", std::nullopt, "1.10", "AFPublisher1_7"},
      {"publisher", std::nullopt, "1.6.5", "AFPublisher2"},
      {"publisher", std::nullopt, "2.3", "AFPublisher2"},
      {"publisher", std::nullopt, "0.9", "AFPublisher2"},
      {"publisher", std::nullopt, "2", "UNKNOWN"},
      {"publisher", std::nullopt, "2.x", "UNKNOWN"},
      {"publisher", std::nullopt, std::nullopt, "UNKNOWN"},
  };
  for (const Row &row : rows) {
    const std::string application = row.application;
    // A start value that the branches below replace. A new application word needs a branch of its
    // own, or its rows would be compared with this UNKNOWN.
    VersionEnum found = *VersionEnum::unknown(VersionFamily::inDesign);
    if (application == "indesign")
      found = InstallationVersion::inDesign(row.name, row.shortVersion);
    if (application == "quarkxpress") {
      found = InstallationVersion::quarkXPress(row.name, row.shortVersion);
    }
    if (application == "acrobat") found = InstallationVersion::acrobat(row.name);
    if (application == "illustrator") found = InstallationVersion::illustrator(row.name);
    if (application == "photoshop") found = InstallationVersion::photoshop(row.name);
    if (application == "publisher")
      found = InstallationVersion::affinityPublisher(row.shortVersion);
    EXPECT_STREQ(found.caseName(), row.expected)
        << application << " " << row.name.value_or("-") << " " << row.shortVersion.value_or("-");
  }
}

TEST(OpenInWorkerTest, ScansOfTheOtherWorkers) {
  // One environment serves all the workers of this test, so each has to pick its copies by bundle
  // identifier. The two publisher copies sit under different identifiers and still have to end up
  // in one list.
  auto environment = std::make_shared<FakeEnvironment>();
  environment->add("/apps/ps-beta.desktop", "com.adobe.photoshop", "Adobe Photoshop (Beta)",
                   "26.1");
  environment->add("/apps/ps.desktop", "com.adobe.photoshop", "Adobe Photoshop 2024", "25.0");
  environment->add("/apps/pub1.desktop", "com.seriflabs.affinitypublisher", "Affinity", "1.10");
  environment->add("/apps/pub2.desktop", "com.seriflabs.affinitypublisher2", "Affinity", "2.3");
  environment->add("/apps/acrobat.desktop", "com.adobe.Acrobat.Pro", "Acrobat Reader", "24");
  environment->add("/apps/acrobat-dc.desktop", "com.adobe.Acrobat.Pro", "Adobe Acrobat DC", "24");
  environment->add("/apps/quark.desktop", "com.quark.QuarkXPress", "QuarkXPress", "20.1");
  environment->add("/apps/ai.desktop", "com.adobe.illustrator", "Adobe Illustrator 2024", "28.0");

  // Both Photoshop copies are 2024, the newer bundle first.
  OpenInPhotoshopWorker photoshop(environment);
  EXPECT_EQ(caseNames(photoshop.versions), std::vector<std::string>{"PS_2024"});
  EXPECT_EQ(photoshop.versionUrls.at(25),
            (std::vector<std::string>{"/apps/ps-beta.desktop", "/apps/ps.desktop"}));
  // This worker answers none even for a copy its own scan recorded. That is why
  // workerForApplicationURL passes it over below and the copy ends at a worker of the kind
  // "userDefined".
  EXPECT_FALSE(photoshop.versionOfApplication("/apps/ps.desktop"));

  OpenInPublisherWorker publisher(environment);
  EXPECT_EQ(caseNames(publisher.versions),
            (std::vector<std::string>{"AFPublisher2", "AFPublisher1_7"}));

  // A copy whose name is no Acrobat name is UNKNOWN, last.
  OpenInAcrobatWorker acrobat(environment);
  EXPECT_EQ(caseNames(acrobat.versions), (std::vector<std::string>{"Acrobat_DC", "UNKNOWN"}));
  EXPECT_TRUE(acrobat.hasVersionAtLeast(*VersionEnum::fromRawValue(VersionFamily::acrobat, 14)));
  // Without an installed copy even the smallest numbered case, 1, is not reached.
  EXPECT_FALSE(OpenInAcrobatWorker(std::make_shared<FakeEnvironment>())
                   .hasVersionAtLeast(*VersionEnum::fromRawValue(VersionFamily::acrobat, 1)));

  OpenInQuarkXPressWorker quark(environment);
  EXPECT_EQ(caseNames(quark.versions), std::vector<std::string>{"QuarkXPress2024"});

  // The worker of an application: the recognising worker set to the copy's
  // version; Illustrator, Photoshop and unknown Acrobat copies go to a
  // worker for the chosen application.
  std::shared_ptr<OpenInWorker> forQuark =
      OpenInWorker::workerForApplicationURL("/apps/quark.desktop", environment);
  EXPECT_EQ(forQuark->targetKey(), "quarkxpress");
  EXPECT_STREQ(forQuark->version->caseName(), "QuarkXPress2024");
  std::shared_ptr<OpenInWorker> forPublisher =
      OpenInWorker::workerForApplicationURL("/apps/pub1.desktop", environment);
  EXPECT_EQ(forPublisher->targetKey(), "publisher");
  EXPECT_STREQ(forPublisher->version->caseName(), "AFPublisher1_7");
  // Four ways to be recognised by no worker: two copies whose workers do not answer for URLs, one
  // copy whose version is UNKNOWN, and one URL that was never registered. Each time the URL itself
  // has to come back as the copy to start.
  for (const char *url :
       {"/apps/ai.desktop", "/apps/ps.desktop", "/apps/acrobat.desktop", "/apps/editor.desktop"}) {
    std::shared_ptr<OpenInWorker> worker = OpenInWorker::workerForApplicationURL(url, environment);
    EXPECT_EQ(worker->targetKey(), "userDefined") << url;
    EXPECT_EQ(worker->applicationURLForVersion(), url);
  }
}

// Gives each test one startable copy, for 2024, and an empty folder of its own. A test that needs
// a failure changes the environment after this.
class OpenInWorkerOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_ = std::make_shared<FakeEnvironment>();
    environment_->add("/apps/id.desktop", kInDesign, "Adobe InDesign 2024", "19.0");
    environment_->launchable.insert("/apps/id.desktop");
    // The process number and the test's name keep apart test runs that go on at the same time.
    // Removing the folder first clears what an aborted run with the same number may have left.
    folder_ = std::filesystem::temp_directory_path() /
              ("ardix-open-in-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string touch(const std::string &name) {
    const std::filesystem::path path = folder_ / name;
    // The stream is a temporary and closes at the end of the statement, so the file is complete on
    // disk before its path is returned.
    std::ofstream(path) << "x";
    return path.string();
  }
  // Gives one string per start, with the names of its files joined by spaces. Two starts with one
  // file each and one start with two files therefore look different.
  std::vector<std::string> launchedNames() const {
    std::vector<std::string> names;
    for (const auto &launch : environment_->launches()) {
      std::string line;
      for (const std::string &file : launch.files) {
        line += (line.empty() ? "" : " ") + std::filesystem::path(file).filename().string();
      }
      names.push_back(line);
    }
    return names;
  }

  std::shared_ptr<FakeEnvironment> environment_;
  std::filesystem::path folder_;
};

// By text "fx_pg10" would come before "fx_pg2"; the expected order 1, 2, 10 needs the page numbers
// read as numbers. The hidden entry must cause no start.
TEST_F(OpenInWorkerOpenTest, FolderEntriesOpenInPageOrderOffTheCallersThread) {
  touch("fx_pg10.pdf");
  touch("fx_pg2.pdf");
  touch("fx_pg1.pdf");
  touch(".DS_Store");
  OpenInInDesignWorker worker(environment_);
  EXPECT_TRUE(worker.open(folder_.string()));
  EXPECT_EQ(launchedNames(), (std::vector<std::string>{"fx_pg1.pdf", "fx_pg2.pdf", "fx_pg10.pdf"}));
  for (const auto &launch : environment_->launches()) {
    EXPECT_EQ(launch.application, "/apps/id.desktop");
    EXPECT_NE(launch.thread, std::this_thread::get_id());
  }
}

TEST_F(OpenInWorkerOpenTest, PageOrderFallsBackToNames) {
  // The last path has "_pg3" in its folder and not in its file name, so it is ordered by URL;
  // "/d/" sorts before "/d_" because "/" has the smaller character code. The path given twice must
  // be kept twice.
  const std::vector<std::string> sorted = OpenInWorker::sortedInPageOrder(
      {"/d/b.pdf", "/d/x_pg10.png", "/d/a.pdf", "/d/x_pg2.png", "/d/x_pg2.png", "/d_pg3/c.pdf"});
  EXPECT_EQ(sorted, (std::vector<std::string>{"/d/a.pdf", "/d/b.pdf", "/d/x_pg2.png",
                                              "/d/x_pg2.png", "/d/x_pg10.png", "/d_pg3/c.pdf"}));
}

TEST_F(OpenInWorkerOpenTest, EmptyFolderAndMissingPathOpenNothing) {
  OpenInInDesignWorker worker(environment_);
  // An existing folder without entries is a failure too, in line with openFiles answering false
  // for an empty list.
  EXPECT_FALSE(worker.open(folder_.string()));
  EXPECT_FALSE(worker.open((folder_ / "missing.pdf").string()));
  EXPECT_FALSE(worker.openFiles({}));
  EXPECT_TRUE(environment_->launches().empty());
}

TEST_F(OpenInWorkerOpenTest, FailuresKeepTheirMessages) {
  const std::string file = touch("Book.idml");
  OpenInInDesignWorker worker(environment_);
  environment_->refusals["/apps/id.desktop"] = "A modal dialog or alert is active.";
  EXPECT_FALSE(worker.open(file));
  EXPECT_EQ(worker.error, OpenInWorker::OpenInWorkerError::modalDialogOpen);
  EXPECT_EQ(worker.errorMessage, "A modal dialog or alert is active.");

  // A copy that cannot start: no start, and the last message stays.
  environment_->launchable.clear();
  EXPECT_FALSE(worker.open(file));
  // Still the one start from the first attempt: the copy was turned down by canLaunch before
  // launch() was reached, so there is no new message either.
  EXPECT_EQ(environment_->launches().size(), 1u);
  EXPECT_EQ(worker.errorMessage, "A modal dialog or alert is active.");

  environment_->launchable.insert("/apps/id.desktop");
  environment_->refusals["/apps/id.desktop"] = "Failed to execute child process";
  EXPECT_FALSE(worker.openFile(file));
  // The same kind of refusal with another text gives another kind of error, so the kind is derived
  // from the message.
  EXPECT_EQ(worker.error, OpenInWorker::OpenInWorkerError::general);
  EXPECT_EQ(worker.errorMessage, "Failed to execute child process");

  environment_->refusals.clear();
  EXPECT_TRUE(worker.openFile(file));
  EXPECT_EQ(worker.openScript(file), "/apps/id.desktop " + file);
  EXPECT_FALSE(OpenInInDesignWorker(std::make_shared<FakeEnvironment>()).openScript(file));
}

TEST_F(OpenInWorkerOpenTest, AStartThatHangsTimesOut) {
  const std::string file = touch("Book.idml");
  OpenInInDesignWorker worker(environment_);
  worker.launchTimeout = std::chrono::milliseconds(200);
  // Must come before the start. The start then blocks inside launch() on the queue's thread while
  // the caller gives up after 200 ms, a limit chosen here to keep the test short.
  environment_->hold();
  EXPECT_FALSE(worker.openFile(file));
  ASSERT_TRUE(worker.errorMessage);
  EXPECT_NE(worker.errorMessage->find("did not start within 200 ms"), std::string::npos);
  // Needed before the next start: the queue is serial, so while the first start hangs the next one
  // could not begin and would time out as well.
  environment_->release();
  // The queue goes on with the next start.
  worker.launchTimeout = OpenInWorker::kLaunchTimeout;
  EXPECT_TRUE(worker.openFile(file));
}

TEST_F(OpenInWorkerOpenTest, ChosenApplicationAndSystemDefault) {
  const std::string page10 = touch("fx_pg10.pdf");
  const std::string page2 = touch("fx_pg2.pdf");
  const std::string text = touch("notes.txt");

  OpenInUserDefinedWorker chosen("/apps/viewer.desktop", environment_);
  EXPECT_EQ(chosen.appName(), "User Defined");
  EXPECT_STREQ(chosen.version->caseName(), "UserDefined");
  // The viewer is neither registered nor in `launchable`, so this success shows that the worker
  // for a chosen application starts it without asking for either.
  EXPECT_TRUE(chosen.openFiles({page10, page2}));
  // One start carries both files, already in page order although they were given as 10, 2.
  EXPECT_EQ(launchedNames(), std::vector<std::string>{"fx_pg2.pdf fx_pg10.pdf"});
  environment_->refusals["/apps/viewer.desktop"] = "No application entry at /apps/viewer.desktop";
  EXPECT_FALSE(chosen.openFile(page2));
  EXPECT_EQ(chosen.errorMessage, "No application entry at /apps/viewer.desktop");

  // One start per file; a file nothing opens fails the answer, not the rest.
  environment_->defaults[".pdf"] = "/apps/pdf.desktop";
  OpenInSystemDefaultWorker system(environment_);
  EXPECT_TRUE(system.versions.empty());
  EXPECT_FALSE(system.openFiles({page10, text, page2}));
  const std::vector<FakeEnvironment::Launch> launches = environment_->launches();
  // Two starts come from the chosen viewer, the second of them refused but still recorded, and two
  // from the system default worker. The text file has no default application and causes none, so
  // indexes 2 and 3 are the PDF pages in page order.
  ASSERT_EQ(launches.size(), 4u);
  EXPECT_EQ(launches[2].files, std::vector<std::string>{page2});
  EXPECT_EQ(launches[3].files, std::vector<std::string>{page10});
  EXPECT_EQ(launches[3].application, "/apps/pdf.desktop");
  // The first entry by name is "fx_pg10.pdf", so the folder takes the application registered for
  // ".pdf".
  EXPECT_EQ(OpenInWorker::defaultApplicationURL(folder_.string(), environment_),
            "/apps/pdf.desktop");
  EXPECT_FALSE(OpenInWorker::defaultApplicationURL(text, environment_));
  EXPECT_FALSE(OpenInWorker::defaultApplicationURL((folder_ / "none").string(), environment_));
}

}  // namespace
