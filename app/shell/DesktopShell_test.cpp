/*
 * Drives the desktop shell without a display and judges it by return values, by the files left
 * behind and by the lines the shell writes to a UI log. The fixture gives its tests a temporary
 * folder as home and settings folder and a headless UI that takes its answers from a script, then
 * tests count the log lines holding given texts. The log grows through a test, so later counts
 * include earlier lines and the order of steps matters. The UI, edition, application delegate and
 * main queue belong to the whole process, so they are set before each fixture test and put back
 * after it. URL commands run against a recording target where their arguments matter, and the menu
 * test works on plain model values without the fixture.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/Alerts.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DocumentRegistry.h"
#include "app/shell/FileValidator.h"
#include "app/shell/HelpHandler.h"
#include "app/shell/MainMenu.h"
#include "app/shell/URLSchemeManager.h"
#include "app/shell/VelkAppTool.h"
#include "app/ui/HeadlessUI.h"
#include "app/ui/Printer.h"
#include "app/ui/UILog.h"
#include "platform/canvas/Canvas.h"
#include "platform/dispatch/MainQueue.h"
#include "testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::ScopedEnvironmentVariable;
using ardix::testing::TemporaryDirectory;
namespace PlatformQueue = ardix::platform::MainQueue;

// Parent folders are made as needed and an existing file is overwritten. The default bytes are
// just a PDF header, which the tests rely on as enough for the shell to take the file as a PDF
// whatever its name; pass other bytes to get a file that is none.
void touch(const fs::path &path, const std::string &bytes = "%PDF-1.4\n") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the shell on a headless UI with scripted answers, a UI log of its own
// and fresh settings and home folders.
class ShellTest : public ::testing::Test {
 protected:
  // HOME points at the temporary folder, so a "~" that the shell expands becomes a path the tests
  // can predict: "~/x.pdf" is path("x.pdf").
  ShellTest()
      : home_("HOME", folder_.path().string().c_str()),
        config_("XDG_CONFIG_HOME", (folder_.path() / "config").string().c_str()) {}

  // The log path is set before the UI, so nothing is logged elsewhere. Declaring the test's thread
  // the main one lets alerts be answered within the call that shows them, which the tests rely on
  // when they read the log straight afterwards.
  void SetUp() override {
    PlatformQueue::reset();
    PlatformQueue::setMainThread();
    ui::setLogPath((folder_.path() / "ui.log").string());
    useAnswers({});
    AppDelegate::shared().reset();
  }
  // Runs even when an ASSERT ended the test early, so an edition switched by a test, its UI and
  // its queue do not reach the next one.
  void TearDown() override {
    ui::setCurrent(nullptr);
    ui::setLogPath("");
    AppDelegate::shared().reset();
    VelkAppTool::setCurrentApp(VelkAppTool::App::ardix);
    PlatformQueue::reset();
  }

  // Puts a new UI in place, dropping answers the previous one had left; the log is kept. Once the
  // script is empty an alert gets its default answer, so an empty list means "Continue" to the
  // alerts here.
  void useAnswers(std::deque<std::string> answers, ui::Modifiers modifiers = {}) {
    ui_ = std::make_shared<ui::HeadlessUI>(requests_, std::move(answers), modifiers);
    ui::setCurrent(ui_);
  }

  // The UI log's lines that contain every one of the texts.
  std::vector<std::string> logLines(std::initializer_list<std::string> texts) const {
    // The file is read from its start at each call, so a count covers the test so far, not the
    // time since the last call. A log not yet written gives no lines.
    std::vector<std::string> lines;
    std::ifstream file(folder_.path() / "ui.log");
    for (std::string line; std::getline(file, line);) {
      bool all = true;
      // The texts are plain substrings, matched in any order against the line as written, so
      // quotes around JSON keys and values must be given where they are meant to count.
      for (const std::string &text : texts) all = all && line.find(text) != std::string::npos;
      if (all) lines.push_back(line);
    }
    return lines;
  }

  fs::path path(const std::string &name) const { return folder_.path() / name; }

  // Declared before the two environment variables, as their initializers read its path; members
  // are destroyed in reverse, so the folder also outlasts the settings that name it.
  TemporaryDirectory folder_;
  ScopedEnvironmentVariable home_;
  ScopedEnvironmentVariable config_;
  // The UI holds on to this stream, which cannot be copied, so it is declared before ui_ and
  // destroyed after it.
  std::ostringstream requests_;
  std::shared_ptr<ui::HeadlessUI> ui_;
};

// Records what the URL commands ask of the application.
struct RecordingTarget : URLSchemeTarget {
  bool openFile(const std::string &path) override {
    opened.push_back(path);
    return openAnswer;
  }
  void setLayoutForFile(const std::string &path,
                        const std::optional<std::string> &layoutName) override {
    // An absent layout name is stored as an empty optional, so a request to remove the layout
    // leaves a trace that differs from the name set before.
    layouts[path] = layoutName;
  }
  void showPreferences(const std::optional<std::string> &tab) override {
    // A request without a tab is recorded as an empty string, so it still counts as a call.
    preferences.push_back(tab.value_or(""));
  }
  void showGetStartedWindow() override { ++getStarted; }

  // What openFile answers; set to false to play an application that refuses the file.
  bool openAnswer = true;
  std::vector<std::string> opened;
  std::map<std::string, std::optional<std::string>> layouts;
  std::vector<std::string> preferences;
  int getStarted = 0;
};

// Acceptance depends on the scheme, the host, the arguments and where the URL comes from. The host
// ignores case but a preferences tab does not, and web content may show windows yet may not open
// files.
TEST_F(ShellTest, URLCommandsRunOnlyForTheOwnSchemeAndKnownHosts) {
  using URLSchemeManager::Origin;
  // The last row shows that progress is optional: "5%25" decodes to "5%", which is no number, and
  // the update is accepted all the same. A missing destination path or an unknown status, by
  // contrast, refuses the command.
  struct Case {
    const char *url;
    Origin origin;
    bool accepted;
  } cases[] = {
      {"ardix://OPEN/?filepath=~/x.pdf", Origin::external, true},
      {"ardix://nothing/", Origin::external, false},
      {"ardix:preferences/general", Origin::external, false},
      {"https://open/?filepath=/x.pdf", Origin::external, false},
      {"belvo://preferences/general", Origin::external, false},
      {"ardix://preferences/general/more", Origin::external, true},
      {"ardix://preferences/General", Origin::external, false},
      {"ardix://preferences/", Origin::external, false},
      {"ardix://open/", Origin::external, false},
      {"ardix://open/?filepath=%zz", Origin::external, false},
      {"ardix://scriptinstaller/", Origin::external, false},
      {"ardix://export/?filepath=/x.pdf&format=IDML", Origin::external, false},
      {"ardix://getstarted/", Origin::webContent, true},
      {"ardix://preferences/idml", Origin::webContent, true},
      {"ardix://open/?filepath=/x.pdf", Origin::webContent, false},
      {"ardix://statusupdate/?destinationPath=/d&status=success", Origin::external, true},
      {"ardix://statusupdate/?destinationPath=/d&status=done", Origin::external, false},
      {"ardix://statusupdate/?status=Error", Origin::external, false},
      {"ardix://statusupdate/?destinationPath=/d&status=Update&progress=5%25", Origin::external,
       true},
  };
  for (const Case &test : cases) {
    // A new target for each row keeps one row's calls from showing up in another.
    RecordingTarget target;
    EXPECT_EQ(URLSchemeManager::processURL(test.url, test.origin, target), test.accepted)
        << test.url;
  }
  RecordingTarget target;
  ASSERT_TRUE(
      URLSchemeManager::processURL("ardix://OPEN/?filepath=~/x.pdf", Origin::external, target));
  // The "~" has been expanded to the home folder by the time the path reaches the target.
  EXPECT_EQ(target.opened, std::vector<std::string>{path("x.pdf").string()});
  ASSERT_TRUE(
      URLSchemeManager::processURL("ardix://preferences/general/more", Origin::external, target));
  // The first path component names the tab; "more" is dropped rather than making the URL invalid.
  EXPECT_EQ(target.preferences, std::vector<std::string>{"general"});
  // An open that the application refuses is refused.
  target.openAnswer = false;
  EXPECT_FALSE(
      URLSchemeManager::processURL("ardix://open/?filepath=/a.pdf", Origin::external, target));
}

// A repeated key takes its last value, so "/first.qxp" is never opened, and percent escapes are
// decoded before the target sees the path or the layout name.
TEST_F(ShellTest, OpenTakesTheLastFilePathAndKeepsOrRemovesTheLayout) {
  RecordingTarget target;
  ASSERT_TRUE(URLSchemeManager::processURL(
      "ardix://open/?filepath=/first.qxp&filepath=/second%20one.qxp&layoutName=Print%20A4",
      URLSchemeManager::Origin::external, target));
  EXPECT_EQ(target.opened, std::vector<std::string>{"/second one.qxp"});
  EXPECT_EQ(target.layouts["/second one.qxp"], std::optional<std::string>("Print A4"));
  ASSERT_TRUE(URLSchemeManager::processURL("ardix://open/?filepath=/second%20one.qxp",
                                           URLSchemeManager::Origin::external, target));
  // The entry held "Print A4" after the first URL, so finding it empty shows that a URL without
  // layoutName resets the layout instead of leaving it alone.
  EXPECT_EQ(target.layouts["/second one.qxp"], std::nullopt);
}

// The whole host must match, so "opens" finds nothing although it begins with a known command.
// Finding a command does not mean that it will run: the script installer is found here and refused
// by processURL.
TEST_F(ShellTest, CommandHostsAreLowerCasedBeforeTheLookUp) {
  using URLSchemeManager::URLSchemeCommand;
  EXPECT_EQ(URLSchemeManager::commandFromHost("OPEN"), URLSchemeCommand::open);
  EXPECT_EQ(URLSchemeManager::commandFromHost("DownloadAndExport"),
            URLSchemeCommand::downloadAndExport);
  EXPECT_EQ(URLSchemeManager::commandFromHost("scriptinstaller"),
            URLSchemeCommand::scriptInstaller);
  EXPECT_EQ(URLSchemeManager::commandFromHost("opens"), std::nullopt);
  EXPECT_EQ(URLSchemeManager::commandFromHost(""), std::nullopt);
  // Known, but with no installer here the command is not accepted.
  RecordingTarget target;
  EXPECT_FALSE(URLSchemeManager::processURL("ardix://scriptinstaller/",
                                            URLSchemeManager::Origin::external, target));
}

// Splitting comes before decoding. The empty piece, "c" without "=" and the piece with a second
// "=" are dropped, "b=" keeps an empty value, and the later "a=2" replaces "a=1".
TEST_F(ShellTest, QueriesAndProgressValues) {
  const auto raw =
      URLSchemeManager::parseQueryString("a=1&&statusUpdatesUrl=http://h/?x=1&b=&c&a=2");
  EXPECT_EQ(raw.count("statusUpdatesUrl"), 0u);
  EXPECT_EQ(raw.at("a"), "2");
  EXPECT_EQ(raw.at("b"), "");
  EXPECT_EQ(raw.count("c"), 0u);
  // With "=" and "&" escaped the address stays in one piece, and the parser hands it back still
  // escaped; decoding is left to whoever uses the value.
  const auto encoded =
      URLSchemeManager::parseQueryString("statusUpdatesUrl=http://h/?x%3D1%26y%3D2");
  EXPECT_EQ(encoded.at("statusUpdatesUrl"), "http://h/?x%3D1%26y%3D2");

  // The whole text must be a number, with an optional sign, that fits 32 signed bits: 2147483647
  // is read and 2147483648 is not, and a trailing space or "%" spoils the value instead of being
  // cut off.
  struct Case {
    const char *text;
    std::optional<int32_t> value;
  } cases[] = {{"5%", std::nullopt},
               {"-5", -5},
               {"+7", 7},
               {"", std::nullopt},
               {"-", std::nullopt},
               {"2147483647", 2147483647},
               {"-2147483648", INT32_MIN},
               {"2147483648", std::nullopt},
               {"1 ", std::nullopt}};
  for (const Case &test : cases) {
    EXPECT_EQ(URLSchemeManager::parseProgress(test.text), test.value) << test.text;
  }
  // The report reaches the (logged) dispatch with the progress read.
  RecordingTarget target;
  ASSERT_TRUE(URLSchemeManager::processURL(
      "ardix://statusupdate/?destinationPath=~/out&status=UPDATE&progress=-5&progresstext=Half",
      URLSchemeManager::Origin::external, target));
  // One line must hold the three texts together. "UPDATE" is logged in its canonical spelling
  // "Update", and the negative progress passes through unclamped.
  EXPECT_EQ(logLines({"statusUpdate", "\"progress\":-5", "\"status\":\"Update\""}).size(), 1u);
}

// With belvo as the edition, its own scheme gives exit code 0 and the ardix scheme gives 1, though
// the rest of the URL is the same.
TEST_F(ShellTest, EachEditionAnswersItsOwnScheme) {
  VelkAppTool::setCurrentApp(VelkAppTool::App::belvo);
  std::ostringstream out;
  std::ostringstream errors;
  EXPECT_EQ(AppDelegate::start("belvo", {"belvo://preferences/general"}, out, errors, nullptr), 0);
  EXPECT_EQ(logLines({"showPreferences(general)"}).size(), 1u);
  EXPECT_EQ(AppDelegate::start("belvo", {"ardix://preferences/general"}, out, errors, nullptr), 1);
  EXPECT_EQ(AppDelegate::start("ardix", {"ardix://nothing/"}, out, errors, nullptr), 1);
  // Checks that the failure is logged at all, without fixing how many lines it takes.
  EXPECT_NE(logLines({"processURL: FAILED", "ardix://nothing/"}).size(), 0u);
}

// The result is 0 when the items are taken and 1 when an item is refused, whether for its text,
// its URL form or a missing file.
TEST_F(ShellTest, CommandLineItemsAreURLsFilesOrDropped) {
  touch(path("docs/a.pdf"));
  AppDelegate &delegate = AppDelegate::shared();
  LaunchOptions options;
  options.items = {"file://" + path("docs/a.pdf").string(), path("docs").string()};
  EXPECT_EQ(delegate.handleCommandLine(options), 0);
  // Two lines for one file: the file URL and the folder holding it each open it, as opening once
  // holds within a folder and not across the items of a request.
  EXPECT_EQ(logLines({"openDocument", "a.pdf"}).size(), 2u);
  // The bytes 0xFF and 0xFE cannot occur in UTF-8, so this item is no valid text and is dropped.
  options.items = {std::string("/tmp/\xff\xfe.pdf")};
  EXPECT_EQ(delegate.handleCommandLine(options), 1);
  // The unescaped space makes this no URL. The count of one below also shows that the item before
  // it was refused without this message.
  options.items = {"ardix://open/?filepath=a b"};
  EXPECT_EQ(delegate.handleCommandLine(options), 1);
  EXPECT_EQ(logLines({"no URL"}).size(), 1u);
  options.items = {path("missing.pdf").string()};
  EXPECT_EQ(delegate.handleCommandLine(options), 1);
}

TEST_F(ShellTest, FoldersOpenEachDocumentOnceAndLinkCyclesEnd) {
  touch(path("in/one.pdf"));
  touch(path("in/two.pdf"));
  touch(path("in/notes.txt"), "words");
  touch(path("in/sub/three.pdf"));
  // The link leads from in/sub back to in, so a walk that followed it without remembering where it
  // had been would not end, or would open the files again.
  fs::create_directory_symlink(path("in"), path("in/sub/back"));
  EXPECT_TRUE(AppDelegate::shared().openFile(path("in").string()));
  EXPECT_EQ(logLines({"\"event\":\"openDocument\""}).size(), 3u);
  for (const char *name : {"one.pdf", "two.pdf", "three.pdf"}) {
    EXPECT_EQ(logLines({"\"event\":\"openDocument\"", name}).size(), 1u) << name;
  }
  // A path with "~" is taken as it stands by the existence check.
  EXPECT_FALSE(AppDelegate::shared().openFile("~/in/one.pdf"));
}

// The two files come in both orders below, so the opposite answers can only come from which one is
// first.
TEST_F(ShellTest, DragsAreJudgedByTheirFirstFile) {
  touch(path("a b.pdf"));
  touch(path("notes.txt"), "words");
  const std::string pdf = "file://" + path("a%20b.pdf").string();
  const std::string text = "file://" + path("notes.txt").string();
  // Lines starting with "#" are comments in a URI list and do not count as the first file.
  EXPECT_TRUE(FileValidator::isOpenableDrag("# dragged\r\n" + pdf + "\r\n" + text + "\r\n"));
  EXPECT_FALSE(FileValidator::isOpenableDrag(text + "\r\n" + pdf + "\r\n"));
  // A folder may be dragged without a look at what it contains; this one also holds a text file.
  EXPECT_TRUE(FileValidator::isOpenableDrag("file://" + folder_.path().string()));
  EXPECT_FALSE(FileValidator::isOpenableDrag("https://example.org/a.pdf"));
  EXPECT_FALSE(FileValidator::isOpenableDrag(""));
  // The web address is left out of the paths, "%20" becomes a space, and a bare newline separates
  // entries as well as the "\r\n" used above.
  EXPECT_EQ(FileValidator::pathsOfURIList(pdf + "\nhttps://x/y\n" + text),
            (std::vector<std::string>{path("a b.pdf").string(), path("notes.txt").string()}));
}

TEST_F(ShellTest, ManyDocumentsAreConfirmedFirst) {
  // Counts from 0 to 50 inclusive, which makes the 51 files that the alert must name.
  for (int index = 0; index <= 50; ++index) touch(path("many/" + std::to_string(index) + ".pdf"));
  useAnswers({R"({"button": "Cancel"})"});
  // Cancelling is an answer and not a failure: the call returns true although no document opens.
  EXPECT_TRUE(AppDelegate::shared().openFile(path("many").string()));
  EXPECT_EQ(logLines({"\"event\":\"alert\"", "Open 51 Documents?"}).size(), 1u);
  EXPECT_TRUE(logLines({"\"event\":\"openDocument\""}).empty());
}

TEST_F(ShellTest, ShiftConvertsAtOnce) {
  touch(path("a.pdf"));
  std::vector<std::string> converted;
  // The first modifier is the one that turns opening into converting; the starter set below
  // records the file in place of a real conversion.
  useAnswers({}, ui::Modifiers{true, false, false});
  AppDelegate::shared().setConversionStarter(
      [&](const std::string &file) { converted.push_back(file); });
  EXPECT_TRUE(AppDelegate::shared().openFile(path("a.pdf").string()));
  EXPECT_EQ(converted, std::vector<std::string>{path("a.pdf").string()});
  EXPECT_TRUE(logLines({"\"event\":\"openDocument\""}).empty());
}

// Convert mode belongs to the launch request and not to the process: once that request is handled,
// the same delegate opens documents again.
TEST_F(ShellTest, ConvertModeEndsWithItsRequest) {
  touch(path("a.pdf"));
  touch(path("b.pdf"));
  std::vector<std::string> converted;
  AppDelegate &delegate = AppDelegate::shared();
  delegate.setConversionStarter([&](const std::string &file) { converted.push_back(file); });
  LaunchOptions launch;
  launch.gui = true;
  launch.convertToIDML = true;
  launch.items = {path("a.pdf").string()};
  // The launch options are applied before the command line is handled, the order in which an
  // application start delivers them.
  delegate.applicationWillFinishLaunching(launch);
  EXPECT_EQ(delegate.handleCommandLine(launch), 0);
  EXPECT_EQ(converted, std::vector<std::string>{path("a.pdf").string()});
  // A later request to the running instance, and a file opened from the
  // menus, open their documents.
  LaunchOptions later;
  later.items = {path("b.pdf").string()};
  EXPECT_EQ(delegate.handleCommandLine(later), 0);
  EXPECT_TRUE(delegate.openFile(path("a.pdf").string()));
  // Still one, so neither later call converted. The a.pdf line counted below therefore comes from
  // openFile, not from the launch request.
  EXPECT_EQ(converted.size(), 1u);
  EXPECT_EQ(logLines({"\"event\":\"openDocument\"", "b.pdf"}).size(), 1u);
  EXPECT_EQ(logLines({"\"event\":\"openDocument\"", "a.pdf"}).size(), 1u);
}

TEST_F(ShellTest, UnreadableContentsAreToldAbout) {
  // Empty, random bytes: named as PDF files, but none.
  touch(path("empty.pdf"), "");
  std::string noise;
  // A fixed formula gives the same bytes on each run: the first is 13, the second (7919 + 13) %
  // 251 = 151, so the file cannot begin with "%PDF". The largest product, 4095 * 7919, stays well
  // within an int.
  for (int index = 0; index < 4096; ++index)
    noise.push_back(static_cast<char>((index * 7919 + 13) % 251));
  touch(path("noise.pdf"), noise);
  for (const char *name : {"empty.pdf", "noise.pdf"}) {
    EXPECT_FALSE(AppDelegate::shared().openFile(path(name).string())) << name;
    EXPECT_EQ(logLines({"\"alert\"", "Unable to Open File", name}).size(), 1u) << name;
  }
  EXPECT_TRUE(logLines({"\"event\":\"openDocument\""}).empty());
  // Nothing there, or a file of no type of the edition: the alert says so.
  touch(path("notes.txt"), "words");
  EXPECT_FALSE(AppDelegate::shared().openFile(path("missing.pdf").string()));
  EXPECT_FALSE(AppDelegate::shared().openFile(path("notes.txt").string()));
  // Two alerts from the loop above and two from here, as the log keeps the earlier lines.
  EXPECT_EQ(logLines({"\"alert\"", "Unable to Open File"}).size(), 4u);
  // The full stop after the name belongs to the alert's sentence, which tells this line from
  // others that mention the file.
  EXPECT_EQ(logLines({"\"alert\"", "No file or folder at ", "missing.pdf."}).size(), 1u);
  EXPECT_EQ(logLines({"\"alert\"", "notes.txt is damaged or no document that "}).size(), 1u);
}

// The answer comes from the name alone, as none of these files is created. It ignores case and
// follows the current edition, so the same ".qxd" name is accepted under one edition and refused
// under another.
TEST_F(ShellTest, EditionsTakeEveryExtensionOfTheirTypes) {
  // ".qxd" is as much QuarkXPress as ".qxp": no repair is offered for it.
  VelkAppTool::setCurrentApp(VelkAppTool::App::cantry);
  EXPECT_TRUE(DocumentRegistry::hasEditionExtension("/tmp/Brochure.qxd"));
  EXPECT_TRUE(DocumentRegistry::hasEditionExtension("/tmp/Brochure.QXP"));
  EXPECT_FALSE(DocumentRegistry::hasEditionExtension("/tmp/Brochure.pdf"));
  VelkAppTool::setCurrentApp(VelkAppTool::App::evrith);
  EXPECT_TRUE(DocumentRegistry::hasEditionExtension("/tmp/picture.tiff"));
  EXPECT_TRUE(DocumentRegistry::hasEditionExtension("/tmp/picture.jpeg"));
  VelkAppTool::setCurrentApp(VelkAppTool::App::ardix);
  EXPECT_FALSE(DocumentRegistry::hasEditionExtension("/tmp/Brochure.qxd"));
}

TEST_F(ShellTest, TheExtensionRepairRenamesAndReopens) {
  // A PDF without an extension: added after "Continue", then opened.
  touch(path("report"));
  // No answers are scripted, so the alert takes "Continue"; the call returns true since the
  // renamed file did open.
  EXPECT_TRUE(AppDelegate::shared().openFile(path("report").string()));
  EXPECT_EQ(logLines({"\"alert\"", "Missing File Extension",
                      "add the pdf file extension so the Adobe Portable Document Format (PDF) "
                      "file can be opened?"})
                .size(),
            1u);
  EXPECT_TRUE(fs::exists(path("report.pdf")));
  EXPECT_FALSE(fs::exists(path("report")));
  // The closing quote and brace tie the match to the end of the logged path, so it is the new name
  // that was opened.
  EXPECT_EQ(logLines({"\"event\":\"openDocument\"", "report.pdf\"}"}).size(), 1u);

  // A wrong extension: the offer to replace it, here declined.
  touch(path("letter.txt"));
  // Here the answer must be scripted, since the default would go ahead with the rename.
  useAnswers({R"({"button": "Cancel"})"});
  AppDelegate::shared().openFile(path("letter.txt").string());
  EXPECT_EQ(logLines({"Invalid File Extension",
                      "replace the invalid extension txt with pdf so the Adobe Portable Document "
                      "Format (PDF) file can be opened?"})
                .size(),
            1u);
  EXPECT_TRUE(fs::exists(path("letter.txt")));

  // An occupied target: nothing is replaced and nothing opens.
  touch(path("memo"));
  touch(path("memo.pdf"), "kept");
  // Clears the script so that the rename is agreed to; it then has to fail because memo.pdf
  // exists, and not because someone declined it.
  useAnswers({});
  AppDelegate::shared().handleFileOpenError(path("memo").string(), "refused");
  EXPECT_EQ(logLines({"Error Renaming File", "Could not rename the file memo to memo.pdf."}).size(),
            1u);
  std::ifstream kept(path("memo.pdf"));
  // The content, unlike the mere presence of the file, shows that the rename did not overwrite it.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
  EXPECT_TRUE(logLines({"\"event\":\"openDocument\"", "memo"}).empty());
}

TEST_F(ShellTest, RefusalsWithoutARepair) {
  // Right extension already: no repair offer.
  touch(path("right.pdf"));
  // The bytes and the extension agree, so renaming could not help and the caller's error text is
  // shown instead.
  AppDelegate::shared().handleFileOpenError(path("right.pdf").string(), "some error");
  EXPECT_EQ(logLines({"Unable to Open File", "some error"}).size(), 1u);
  EXPECT_TRUE(logLines({"File Extension"}).empty());
  // Unreadable: "Unable to Open File" with the error text.
  AppDelegate::shared().handleFileOpenError(path("gone").string(), "No such file");
  EXPECT_EQ(logLines({"Unable to Open File", "No such file"}).size(), 1u);
  // Not a type this edition opens: nothing at all.
  touch(path("story.txt"), "plain words");
  AppDelegate::shared().handleFileOpenError(path("story.txt").string(), "x");
  // The two alerts are those of right.pdf and gone, so story.txt added none.
  EXPECT_EQ(logLines({"\"event\":\"alert\""}).size(), 2u);
}

// A typed path is not expanded, unlike one in an open URL: "~/x.pdf" fails although x.pdf lies in
// the home folder, and the full path works.
TEST_F(ShellTest, TypedPathsAreTakenAsTheyStand) {
  touch(path("x.pdf"));
  // With the second and third modifiers held, openDocument asks for a typed path instead of
  // showing the file chooser, so the answer carries "text" and not "paths".
  useAnswers({R"({"text": "~/x.pdf"})"}, ui::Modifiers{false, true, true});
  AppDelegate::shared().openDocument();
  EXPECT_EQ(logLines({"\"event\":\"alert\"", "Please supply a File Path to open:"}).size(), 1u);
  EXPECT_EQ(logLines({"Error Opening File", "Unable to Open the File at: ~/x.pdf",
                      "Contact Norvane Support"})
                .size(),
            1u);
  // The raw strings join into {"text": "<folder>/x.pdf"}, the JSON form the scripted UI reads.
  useAnswers({R"({"text": ")" + path("x.pdf").string() + R"("})"},
             ui::Modifiers{false, true, true});
  AppDelegate::shared().openDocument();
  EXPECT_EQ(logLines({"\"event\":\"openDocument\"", "x.pdf"}).size(), 1u);
}

TEST_F(ShellTest, ChoosersOpenOrConvertTheChosenFiles) {
  touch(path("a.pdf"));
  touch(path("b.txt"), "words");
  // One answer stands for one chooser, here with two files picked. The text file is no document of
  // this edition, so one opening is expected from the two.
  useAnswers(
      {R"({"paths": [")" + path("a.pdf").string() + R"(", ")" + path("b.txt").string() + R"("]})"});
  AppDelegate::shared().openDocument();
  EXPECT_EQ(logLines({"\"event\":\"openDocument\""}).size(), 1u);
  std::vector<std::string> converted;
  AppDelegate::shared().setConversionStarter(
      [&](const std::string &file) { converted.push_back(file); });
  useAnswers({R"({"paths": [")" + path("a.pdf").string() + R"("]})"});
  // An unknown action returns before the chooser is shown, which leaves the single scripted answer
  // for the valid action that follows.
  AppDelegate::shared().openAndConvert("somethingElse");
  EXPECT_TRUE(logLines({"Choose a File to Convert"}).empty());
  AppDelegate::shared().openAndConvert("convert2IDML");
  EXPECT_EQ(
      logLines({"Choose a File to Convert", "Choose a supported File to convert to IDML"}).size(),
      1u);
  EXPECT_EQ(converted, std::vector<std::string>{path("a.pdf").string()});
}

TEST_F(ShellTest, AlertsAnswerAndRunOnTheMainLoopFromOtherThreads) {
  int64_t response = 0;
  showAlert(ui::AlertStyle::informational, "Hello", "", std::nullopt, std::nullopt, std::nullopt,
            [&](int64_t answer) { response = answer; });
  // The handler has already run when showAlert returns on the main thread; 1000 stands for the
  // first button, "Continue" when no title is given.
  EXPECT_EQ(response, 1000);
  EXPECT_EQ(logLines({"Hello", "\"buttons\":[\"Continue\"]"}).size(), 1u);
  // Without an anchor the key is absent from the log line, not merely empty.
  EXPECT_TRUE(logLines({"Hello", "helpAnchor"}).empty());
  showAlert(ui::AlertStyle::warning, "Helped", "", std::nullopt, std::nullopt,
            std::string("manualPrefsIDML"));
  EXPECT_EQ(logLines({"Helped", "\"helpAnchor\":\"manualPrefsIDML\""}).size(), 1u);

  // From a worker: returns at once, shown when the main loop runs.
  ardix::platform::PlainMainLoop loop;
  PlatformQueue::attach(&loop);
  std::atomic<int64_t> late{0};
  std::thread worker([&] {
    showAlert(ui::AlertStyle::critical, "Later", "", std::nullopt, std::nullopt, std::nullopt,
              [&](int64_t answer) { late = answer; });
  });
  // The join comes before the loop has run, so it would hang if showAlert waited for its answer on
  // a worker thread.
  worker.join();
  EXPECT_TRUE(logLines({"Later"}).empty());
  // One queued block is run, on this thread, and the handler with it, so the answer can be read
  // right after.
  EXPECT_EQ(PlatformQueue::drain(), 1);
  EXPECT_EQ(late.load(), 1000);
  EXPECT_EQ(logLines({"\"event\":\"alert\"", "Later"}).size(), 1u);
  // The loop is a local object, so the queue lets go of it before the test ends.
  PlatformQueue::detach();

  // The support variant: Continue gives 1000, the support button 1001.
  useAnswers({R"({"response": 1001})"});
  std::vector<int64_t> answers;
  // The script holds one answer: the first round takes 1001, and the second finds the script empty
  // and gets the default 1000.
  for (int round = 0; round < 2; ++round) {
    showAlertWithSupportButton("Failed", "", std::string("details"), std::nullopt, std::nullopt,
                               [&](int64_t answer) { answers.push_back(answer); });
  }
  EXPECT_EQ(answers, (std::vector<int64_t>{1001, 1000}));
}

// The product name is lower-cased in the path but keeps its case in "src". A year in the name, as
// in "Ardix 2025", becomes a path segment of its own and is joined with "-" in "src". A slash at
// the end of the base address is not doubled, and without a topic the language segment goes too.
TEST_F(ShellTest, HelpAnchorsAndDocumentationLinks) {
  EXPECT_EQ(DocumentationUtil::documentationURL("https://docs.example", "Ardix",
                                                DocumentationTopic::idml),
            "https://docs.example/docs/ardix/en/topic/idml?src=Ardix");
  EXPECT_EQ(DocumentationUtil::documentationURL("https://docs.example/", "Ardix 2025",
                                                DocumentationTopic::idml),
            "https://docs.example/docs/ardix/2025/en/topic/idml?src=Ardix-2025");
  EXPECT_EQ(DocumentationUtil::documentationURL("https://docs.example", "Ardix", std::nullopt),
            "https://docs.example/docs/ardix/?src=Ardix");
  // A topic added to or taken from the list needs this number changed with it.
  EXPECT_EQ(allDocumentationTopics().size(), 22u);
  EXPECT_STREQ(slug(DocumentationTopic::preflightModeOverview), "preflight-mode-overview");

  EXPECT_EQ(HelpHandler::documentationURL("prefsGeneral"), "ardix://preferences/general");
  EXPECT_EQ(HelpHandler::documentationURL("prefsAutomation"), "ardix://preferences/automation");
  // An anchor that is not known gives no URL and leaves a line in the log, so a misspelt one can
  // be found.
  EXPECT_EQ(HelpHandler::documentationURL("manualprefsidml"), std::nullopt);
  EXPECT_EQ(logLines({"Error: Unhandled helpAnchor - manualprefsidml"}).size(), 1u);
  // The own-scheme anchors run in this process.
  EXPECT_TRUE(HelpHandler::alertShowHelp("prefsGeneral"));
  EXPECT_EQ(logLines({"showPreferences(general)"}).size(), 1u);
  EXPECT_FALSE(HelpHandler::alertShowHelp("nothing"));
}

TEST_F(ShellTest, WithoutADisplayPrintingWritesAPDFFile) {
  ui::PDFFilePrinter printer(folder_.path().string());
  ui::PrintJob job;
  job.title = "a/b";
  job.pageCount = 2;
  // The pages differ in width, so the printer has to ask for the size of each page and cannot
  // reuse the first.
  job.pageSize = [](int32_t page) { return std::pair{200.0 + page * 100, 300.0}; };
  int drawn = 0;
  job.drawPage = [&](ardix::platform::Canvas &, int32_t) { ++drawn; };
  ASSERT_EQ(printer.print(job, "doc"), ui::PrintResult::printed);
  EXPECT_EQ(drawn, 2);
  // The title names a file in the folder, never another folder.
  EXPECT_EQ(printer.lastPath(), path("a_b.pdf").string());
  // Printing the same title again picks a numbered name, so the first file stays as it was.
  ASSERT_EQ(printer.print(job, "doc"), ui::PrintResult::printed);
  EXPECT_EQ(printer.lastPath(), path("a_b_1.pdf").string());
  std::ifstream file(path("a_b.pdf"), std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(file), {});
  // rfind with position 0 tests the start of the bytes, without searching the rest of the file.
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  // Read back by an independent tool where there is one.
  if (FILE *info = popen(("pdfinfo '" + path("a_b.pdf").string() + "' 2>/dev/null").c_str(), "r")) {
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, info) != nullptr) text += buffer;
    // The output is read to its end before pclose, whose status decides whether the text is worth
    // judging.
    if (pclose(info) == 0) {
      EXPECT_NE(text.find("Pages:           2"), std::string::npos) << text;
    }
  }
  EXPECT_EQ(logLines({"\"event\":\"print\"", "\"pages\":2", "\"written\":true"}).size(), 2u);
  // The folder does not exist and the printer does not make it, so the job fails instead of
  // writing elsewhere.
  ui::PDFFilePrinter nowhere((folder_.path() / "missing").string());
  EXPECT_EQ(nowhere.print(job, ""), ui::PrintResult::failed);
}

// The tags in menu order, so that comparing them checks which items are left and their order at
// once.
std::vector<int64_t> tags(const std::vector<MenuItem> &items) {
  std::vector<int64_t> found;
  for (const MenuItem &item : items) found.push_back(item.tag);
  return found;
}

// The adjustment puts the application's name into three titles, takes items out, and drops the
// View menu if that leaves it empty. The menu 1113111 is emptied but stays in the bar.
TEST(MainMenuTest, TheLaunchAdjustment) {
  MenuModel menu = MainMenu::defaultMenu();
  MainMenu::adjustMainMenu(menu, "Belvo");
  // Refers into the model, so it must not be used once menu is assigned anew below; the later
  // parts look their items up again.
  std::vector<MenuItem> &application = *MainMenu::findItem(menu.items, 17112101771)->submenu;
  EXPECT_EQ(MainMenu::findItem(application, 460117)->title, "About Belvo");
  EXPECT_EQ(MainMenu::findItem(application, 14103)->title, "Hide Belvo");
  EXPECT_EQ(MainMenu::findItem(application, 1117)->title, "Quit Belvo");
  for (int64_t tag : std::vector<int64_t>{11711317177003, 9437177003, 53944704}) {
    EXPECT_EQ(MainMenu::findItem(application, tag), nullptr) << tag;
  }
  EXPECT_EQ(MainMenu::findItem(menu.items, 9731647), nullptr);
  // The View menu held only the full-screen item, so it went too.
  EXPECT_EQ(MainMenu::findItem(menu.items, 70015), nullptr);
  EXPECT_TRUE(MainMenu::findItem(menu.items, 1113111)->submenu->empty());

  // With another entry the View menu stays.
  menu = MainMenu::defaultMenu();
  // The extra item goes in before the adjustment, as the View menu is judged by what remains after
  // the full-screen item is removed.
  MainMenu::findItem(menu.items, 70015)->submenu->push_back(MenuItem{5, "Zoom", "", "", "", {}});
  MainMenu::adjustMainMenu(menu, "Ardix");
  ASSERT_NE(MainMenu::findItem(menu.items, 70015), nullptr);
  EXPECT_EQ(tags(*MainMenu::findItem(menu.items, 70015)->submenu), std::vector<int64_t>{5});

  // Without 9731647 only the first steps run.
  menu = MainMenu::defaultMenu();
  // Erases by position; the ASSERT below stops the test if the default order changes and another
  // item was hit.
  menu.items.erase(menu.items.begin() + 3);
  ASSERT_EQ(MainMenu::findItem(menu.items, 9731647), nullptr);
  MainMenu::adjustMainMenu(menu, "Belvo");
  EXPECT_TRUE(MainMenu::findItem(menu.items, 1113111)->submenu->empty());
  // The full-screen item is still there and the titles below are unchanged, while the menu 1113111
  // is empty: emptying it comes before the look-up of 9731647, and renaming and removing come
  // after.
  EXPECT_EQ(tags(*MainMenu::findItem(menu.items, 70015)->submenu), std::vector<int64_t>{115463});
  std::vector<MenuItem> &unchanged = *MainMenu::findItem(menu.items, 17112101771)->submenu;
  EXPECT_EQ(MainMenu::findItem(unchanged, 460117)->title, "About Ardix");
  EXPECT_EQ(MainMenu::findItem(unchanged, 14103)->title, "Hide Ardix");
  EXPECT_NE(MainMenu::findItem(unchanged, 53944704), nullptr);
}

}  // namespace
