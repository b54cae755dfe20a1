/*
 * Runs the launch functions against real desktop entries whose program is a small shell script
 * that logs the arguments it receives. Each test gets a fresh folder from SetUp, writes entries
 * into it with entry(), launches or queries them, and compares the outcome with what logLines()
 * reads back from the log. The started program runs on its own after a launch returns, so the log
 * has to be polled. TearDown removes the folder with all that a test put there.
 */
#include "platform/launch/DesktopLaunch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace ardix::platform {
namespace {

namespace fs = std::filesystem;

// A folder with a viewer program that appends each of its arguments, one a
// line, to a log, and desktop entries that run it.
class DesktopLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process ID keeps test programs that run side by side out of each other's folder;
    // leftovers of an earlier run with the same ID are removed first.
    folder_ = fs::temp_directory_path() / ("ardix-launch-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    log_ = folder_ / "log";
    viewer_ = folder_ / "viewer.sh";
    // The temporary stream closes at the end of the statement, so the script is complete before
    // anything runs it. "$@" in quotes keeps an argument with blanks whole, and printf '%s\n'
    // writes it unchanged even when it holds a percent sign or a backslash.
    std::ofstream(viewer_)
        << "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\" >> '"
        << log_.string() << "'; done\n";
    fs::permissions(viewer_, fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string entry(const std::string &name, const std::string &exec) {
    const fs::path path = folder_ / name;
    // The French name is there to show that ReadDesktopEntry returns the plain Name whatever the
    // locale.
    std::ofstream(path)
        << "[Desktop Entry]\nType=Application\nName=Test Viewer\nName[fr]=Visionneuse\n"
        << "Exec=" << exec << "\n";
    return path.string();
  }
  // The log's lines once it has `count` of them (or what it has after a
  // generous wait).
  std::vector<std::string> logLines(size_t count) const {
    std::vector<std::string> lines;
    // 400 attempts 50 ms apart wait about 20 seconds at most; each one reads the whole file again,
    // as the viewer may still be appending.
    for (int attempt = 0; attempt < 400; ++attempt) {
      lines.clear();
      std::ifstream input(log_);
      std::string line;
      while (std::getline(input, line)) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return lines;
  }

  fs::path folder_;
  fs::path log_;
  fs::path viewer_;
};

TEST_F(DesktopLaunchTest, ReadsEntriesAndTellsWhetherTheyCanStart) {
  const std::string viewer = entry("viewer.desktop", viewer_.string() + " %F");
  const std::optional<DesktopEntry> read = ReadDesktopEntry(viewer);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->name, "Test Viewer");
  EXPECT_EQ(read->id, "viewer.desktop");
  EXPECT_EQ(read->executable, viewer_.string());
  EXPECT_TRUE(CanLaunchDesktopEntry(viewer));
  // A bare program name has to be looked up on PATH, unlike the viewer's absolute path.
  EXPECT_TRUE(CanLaunchDesktopEntry(entry("true.desktop", "true %f")));
  EXPECT_FALSE(CanLaunchDesktopEntry(entry("nothing.desktop", "no-such-program-of-ardix %f")));
  EXPECT_FALSE(CanLaunchDesktopEntry((folder_ / "missing.desktop").string()));
  EXPECT_FALSE(ReadDesktopEntry((folder_ / "missing.desktop").string()));
  std::ofstream(folder_ / "broken.desktop") << "not a desktop entry";
  EXPECT_FALSE(ReadDesktopEntry((folder_ / "broken.desktop").string()));
  EXPECT_FALSE(DesktopEntryPathForID("../viewer.desktop"));
  EXPECT_FALSE(DesktopEntryPathForID("no-such-entry-of-ardix.desktop"));
}

TEST_F(DesktopLaunchTest, FileNamesArriveAsOneUnchangedArgumentEach) {
  const std::string viewer = entry("viewer.desktop", viewer_.string() + " %F");
  // A blank, double quotes, a name that looks like an option, and shell syntax that would create
  // the file "pwned" if a shell ever evaluated it.
  const std::vector<std::string> files = {
      (folder_ / "a b.pdf").string(), (folder_ / "say \"hi\".pdf").string(),
      (folder_ / "-rf").string(), (folder_ / "$(touch pwned);'x'.pdf").string()};
  for (const std::string &file : files) std::ofstream(file) << "x";
  const LaunchOutcome outcome = LaunchDesktopEntry(viewer, files);
  ASSERT_TRUE(outcome.launched) << outcome.errorMessage;
  EXPECT_EQ(logLines(files.size()), files);
  // A shell could have run in the test's folder or in the current one, so both are checked.
  EXPECT_FALSE(fs::exists(folder_ / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(DesktopLaunchTest, AMissingEntryOrProgramFailsWithAMessage) {
  LaunchOutcome outcome = LaunchDesktopEntry((folder_ / "gone.desktop").string(), {"/tmp/x.pdf"});
  EXPECT_FALSE(outcome.launched);
  EXPECT_NE(outcome.errorMessage.find("gone.desktop"), std::string::npos);
  // Here the entry itself exists and only its program is absent, the second way to fail.
  outcome = LaunchDesktopEntry(entry("broken.desktop", (folder_ / "absent.sh").string() + " %f"),
                               {"/tmp/x.pdf"});
  EXPECT_FALSE(outcome.launched);
  EXPECT_FALSE(outcome.errorMessage.empty());
}

TEST_F(DesktopLaunchTest, URIsWithSchemeHandlersAndURIArguments) {
  // Files, web pages, inline data and unregistered schemes are never opened.
  for (const char *uri : {"file:///etc/passwd", "http://example.com/", "HTTPS://example.com/",
                          "data:text/plain,x", "ardixnohandler://status/?a=1", "no uri"}) {
    EXPECT_FALSE(OpenURIWithSchemeHandler(uri).launched) << uri;
  }
  const std::string viewer = entry("viewer.desktop", viewer_.string() + " %U");
  // The escapes %2F and %20 must reach the program still encoded, and ? and & untouched.
  const std::string uri = "testapp://status/?status=success&destinationPath=%2Fa%20b";
  ASSERT_TRUE(LaunchDesktopEntryWithURIs(viewer, {uri}).launched);
  EXPECT_EQ(logLines(1), std::vector<std::string>{uri});
}

TEST_F(DesktopLaunchTest, URIsAndDescriptions) {
  EXPECT_EQ(FileURIForPath("/a b/c\"d#.pdf"), "file:///a%20b/c%22d%23.pdf");
  const std::string viewer = entry("viewer.desktop", viewer_.string() + " %F");
  EXPECT_EQ(DescribeLaunch(viewer, {"/x/a b.pdf", "/x/-c.pdf"}),
            "viewer.desktop file:///x/a%20b.pdf file:///x/-c.pdf");
  EXPECT_EQ(DescribeLaunch("/nowhere/gone.desktop", {}), "gone.desktop");
  EXPECT_FALSE(ContentTypeOfFile((folder_ / "missing.pdf").string()));
  std::ofstream(folder_ / "file.pdf") << "%PDF-1.4\n";
  // Without the shared MIME database the type cannot be relied on, so the check is left out there.
  if (fs::exists("/usr/share/mime/mime.cache")) {
    EXPECT_EQ(ContentTypeOfFile((folder_ / "file.pdf").string()), "application/pdf");
  }
}

}  // namespace
}  // namespace ardix::platform
