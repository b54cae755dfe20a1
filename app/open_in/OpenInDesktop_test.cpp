// The workers on a real desktop: a temporary XDG data and configuration
// folder holds "fake-viewer.desktop", whose program appends its process id
// and each argument to a log, and makes it the default for PDF files. GLib
// reads those folders once per process, so the checks run in a child
// process of this test program started with them in its environment.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "app/open_in/ApplicationWorkers.h"
#include "app/open_in/OpenInSystemDefaultWorker.h"
#include "app/open_in/OpenInUserDefinedWorker.h"
#include "app/values/UserDefaults.h"

namespace {

namespace fs = std::filesystem;

// Set only for the child process. Its presence makes the parent's test skip and the child's tests
// run, and its value is the prepared folder.
constexpr const char *kFolderVariable = "ARDIX_OPEN_IN_DESKTOP";

// The output of a command, or none when it fails.
std::optional<std::string> commandOutput(const std::string &command) {
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // The output has been read to its end, so the command cannot be stuck on a full pipe while
  // pclose waits for it. Any non-zero exit status discards the output.
  if (pclose(pipe) != 0) return std::nullopt;
  return output;
}

TEST(OpenInDesktopTest, WorkersStartTheDesktopsApplications) {
  if (std::getenv(kFolderVariable) != nullptr) GTEST_SKIP() << "inside the child";
  if (!commandOutput("command -v gio")) GTEST_SKIP() << "gio is missing";
  if (!fs::exists("/usr/share/mime/mime.cache")) GTEST_SKIP() << "no shared MIME database";
  // The process id keeps simultaneous runs apart; a folder left by an earlier process with the
  // same id is cleared first.
  const fs::path folder =
      fs::temp_directory_path() / ("ardix-open-in-desktop-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "data/applications");
  fs::create_directories(folder / "config");
  const fs::path viewer = folder / "fake-viewer.sh";
  // Writes one line per argument: the shell's process id, a tab, the argument. All arguments of
  // one start share the id, which is how starts() groups them. The temporary stream closes at the
  // end of the statement, so the script is complete before anything runs it.
  std::ofstream(viewer) << "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\t%s\\n' \"$$\" "
                           "\"$argument\" >> '"
                        << (folder / "log").string() << "'; done\n";
  fs::permissions(viewer, fs::perms::owner_all);
  // %F lets a single start take many files, so whether files arrive together or one by one depends
  // on the worker under test, not on this entry.
  std::ofstream(folder / "data/applications/fake-viewer.desktop")
      << "[Desktop Entry]\nType=Application\nName=Fake Viewer\nExec=" << viewer.string()
      << " %F\nMimeType=application/pdf;\n";
  std::ofstream(folder / "config/mimeapps.list")
      << "[Default Applications]\napplication/pdf=fake-viewer.desktop\n";

  // As a prefix of the shell command, these variables apply to that command alone and leave this
  // process's environment unchanged.
  const std::string environment = "XDG_DATA_HOME='" + (folder / "data").string() +
                                  "' XDG_CONFIG_HOME='" + (folder / "config").string() + "' ";
  const std::optional<std::string> mime = commandOutput(environment + "gio mime application/pdf");
  ASSERT_TRUE(mime);
  // "Default application for “application/pdf”: fake-viewer.desktop"
  const std::string firstLine = mime->substr(0, mime->find('\n'));
  // Confirms the prepared default through gio itself, so that a faulty setup shows up here and not
  // as a failing worker.
  EXPECT_NE(firstLine.find(": fake-viewer.desktop"), std::string::npos) << *mime;

  // The same program, only the child's tests, in the prepared desktop.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string childCommand = environment + kFolderVariable + "='" + folder.string() + "' '" +
                                   self + "' --gtest_filter='OpenInDesktopChildTest.*' 2>&1";
  FILE *pipe = popen(childCommand.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  // The number is that of the OpenInDesktopChildTest tests and has to change with them. Skipped
  // tests are not counted as passed, so this also catches a child that skipped everything and
  // still exited with 0.
  EXPECT_NE(output.find("[  PASSED  ] 5 tests"), std::string::npos) << output;
  fs::remove_all(folder);
}

// The checks that run in the child.
class OpenInDesktopChildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *folder = std::getenv(kFolderVariable);
    if (folder == nullptr) GTEST_SKIP() << "runs in the child of OpenInDesktopTest";
    folder_ = folder;
    // Each test has a folder named after itself. The log is shared by all of them, and starts()
    // uses this folder to pick out its own lines.
    documents_ = folder_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(documents_);
  }

  std::string touch(const std::string &name) {
    const fs::path path = documents_ / name;
    std::ofstream(path) << "%PDF-1.4\n%%EOF\n";
    return path.string();
  }
  // The viewer's starts, each its arguments, in the order they were made
  // (by process id), once the log holds `count` arguments of this test.
  std::vector<std::vector<std::string>> starts(size_t count) const {
    std::map<long, std::vector<std::string>> byProcess;
    // The viewer runs on its own after open() returns, so the log is polled: 400 attempts 50 ms
    // apart, about 20 seconds at most. After that, whatever was found is returned and the caller's
    // comparison fails.
    for (int attempt = 0; attempt < 400; ++attempt) {
      // Every attempt reads the log from the beginning, so results of the previous one would
      // otherwise be counted twice.
      byProcess.clear();
      size_t found = 0;
      std::ifstream input(folder_ / "log");
      std::string line;
      while (std::getline(input, line)) {
        const size_t tab = line.find('\t');
        const std::string argument = line.substr(tab + 1);
        // The added slash keeps out a folder whose name merely begins with this one's.
        if (argument.rfind(documents_.string() + "/", 0) != 0) continue;
        // The ids are map keys as numbers, since as text 1000 would sort before 999.
        byProcess[std::stol(line.substr(0, tab))].push_back(
            argument.substr(documents_.string().size() + 1));
        ++found;
      }
      if (found >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::vector<std::vector<std::string>> result;
    for (auto &[process, arguments] : byProcess) result.push_back(arguments);
    return result;
  }

  fs::path folder_;
  fs::path documents_;
};

using Starts = std::vector<std::vector<std::string>>;

// The names are made in neither order, and plain text order would put pg10 before pg2, so only a
// numeric comparison gives the expected result. Three lists of one argument mean three separate
// processes.
TEST_F(OpenInDesktopChildTest, SystemDefaultStartsOncePerVisibleFileInPageOrder) {
  touch("fx_pg10.pdf");
  touch("fx_pg2.pdf");
  touch("fx_pg1.pdf");
  touch(".hidden");
  OpenInSystemDefaultWorker worker;
  EXPECT_TRUE(worker.open(documents_.string()));
  EXPECT_EQ(starts(3), (Starts{{"fx_pg1.pdf"}, {"fx_pg2.pdf"}, {"fx_pg10.pdf"}}));
  EXPECT_EQ(OpenInWorker::defaultApplicationURL(documents_.string()),
            (folder_ / "data/applications/fake-viewer.desktop").string());
}

TEST_F(OpenInDesktopChildTest, UserDefinedStartsOnceWithAllFiles) {
  touch("fx_pg10.pdf");
  touch("fx_pg2.pdf");
  touch("fx_pg1.pdf");
  OpenInUserDefinedWorker worker("fake-viewer.desktop");
  EXPECT_TRUE(worker.open(documents_.string()));
  // One inner list with three names: a single process received all the files, in page order.
  EXPECT_EQ(starts(3), (Starts{{"fx_pg1.pdf", "fx_pg2.pdf", "fx_pg10.pdf"}}));
}

TEST_F(OpenInDesktopChildTest, AwkwardNamesArriveUnchanged) {
  // A space, double quotes and a leading dash: names that would be split, lose characters or pass
  // for an option if they went through a command line unquoted.
  const std::vector<std::string> names = {"a b.pdf", "say \"hi\".pdf", "-n.pdf"};
  std::vector<std::string> files;
  for (const std::string &name : names) files.push_back(touch(name));
  OpenInUserDefinedWorker worker((folder_ / "data/applications/fake-viewer.desktop").string());
  EXPECT_TRUE(worker.openFiles(files));
  const Starts got = starts(3);
  ASSERT_EQ(got.size(), 1u);
  // Compared without regard to order: only the names and how often each arrived matter here.
  EXPECT_EQ(std::multiset<std::string>(got[0].begin(), got[0].end()),
            std::multiset<std::string>(names.begin(), names.end()));
  // The script names the entry by its id even though the worker was made from a full path, and the
  // space in the file's name becomes %20 in the URL.
  EXPECT_EQ(worker.openScript(files[0]),
            "fake-viewer.desktop file://" + documents_.string() + "/a%20b.pdf");
}

TEST_F(OpenInDesktopChildTest, ARemovedEntryFailsWithItsMessage) {
  const fs::path entry = folder_ / "data/applications/gone.desktop";
  fs::copy_file(folder_ / "data/applications/fake-viewer.desktop", entry,
                fs::copy_options::overwrite_existing);
  OpenInUserDefinedWorker worker(entry.string());
  // Removed only after the worker has been made, so that the failure happens on opening and not in
  // the constructor.
  fs::remove(entry);
  EXPECT_FALSE(worker.open(touch("x.pdf")));
  ASSERT_TRUE(worker.errorMessage);
  EXPECT_NE(worker.errorMessage->find("gone.desktop"), std::string::npos);
  EXPECT_EQ(worker.error, OpenInWorker::OpenInWorkerError::general);
}

TEST_F(OpenInDesktopChildTest, InstallationsComeFromTheSetting) {
  // Must be set before the worker is made, because the scan runs in its constructor. The second
  // entry names no existing desktop file and is dropped, leaving one version.
  ASSERT_TRUE(UserDefaults::standard().set(
      "openInInstallations_indesign", std::string("fake-viewer.desktop=19.2; missing.desktop")));
  OpenInInDesignWorker inDesign;
  ASSERT_EQ(inDesign.versions.size(), 1u);
  // "Fake Viewer" is no InDesign name, so the short version decides: 19.2 is rounded down to 19,
  // the raw value of this case.
  EXPECT_STREQ(inDesign.version->caseName(), "ID_2024");
  EXPECT_TRUE(inDesign.canLaunch());
  EXPECT_TRUE(inDesign.open(touch("Book_pg1.pdf")));
  EXPECT_EQ(starts(1), (Starts{{"Book_pg1.pdf"}}));
  // The setting's key ends in one target's key, so the other workers do not see its installations.
  EXPECT_TRUE(OpenInQuarkXPressWorker().versions.empty());
  UserDefaults::standard().removeObject("openInInstallations_indesign");
}

TEST(InstallationSettingTest, EntriesAndVersions) {
  // Semicolons and line breaks both separate entries, and blanks around them are trimmed. The
  // empty entry and "=3", which has no id, are dropped, leaving a, b and c.
  const std::vector<InstallationSettingEntry> entries =
      parseInstallationSetting(" a.desktop=19.2 ;\nb.desktop;; =3\nc.desktop= ");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].desktopID, "a.desktop");
  EXPECT_EQ(entries[0].shortVersion, "19.2");
  EXPECT_EQ(entries[1].desktopID, "b.desktop");
  // An entry without "=" has no short version at all, whereas the one ending in "=" does have one.
  EXPECT_FALSE(entries[1].shortVersion);
  EXPECT_EQ(entries[2].shortVersion, "");
}

}  // namespace
