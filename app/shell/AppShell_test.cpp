/*
 * Checks the shell's helpers and the terminal road of the delegate from outside, through return
 * values, written text and what is left on disk. Files are made in temporary folders, because
 * conversions and unique names act beside the path they are given. The current edition is state of
 * the whole process: start changes it, and tests that switch it hold an EditionScope so that the
 * later ones run as ardix again. Calls to start choose an edition first, while runArdix goes
 * straight to run and so works in whatever edition is current.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/AppDelegate.h"
#include "app/shell/EditionChoice.h"
#include "app/shell/FileValidator.h"
#include "app/shell/URLUtilities.h"
#include "app/shell/VelkAppTool.h"
#include "app/values/AppIdentity.h"
#include "app/values/MainQueue.h"
#include "app/values/Settings.h"
#include "bridge/VelkErrorType.h"
#include "platform/MainBundle.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::TemporaryDirectory;

// Makes the parent folders as well, and replaces the content of a file that is already there.
// Binary mode keeps the bytes as given, which matters for the signatures the validator tests
// write; the default single byte makes the file non-empty.
void touch(const fs::path &path, const std::string &bytes = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A free path comes back unchanged. Otherwise the number goes before the extension and counts up
// past taken names: with report.idml and report_1.idml present the answer is report_2.idml.
TEST(URLUtilitiesTest, UniqueFilePathCountsUpFromOne) {
  TemporaryDirectory folder;
  const fs::path report = folder.path() / "report.idml";
  EXPECT_EQ(uniqueFilePath(report.string()), report.string());
  touch(report);
  touch(folder.path() / "report_1.idml");
  EXPECT_EQ(uniqueFilePath(report.string()), (folder.path() / "report_2.idml").string());
  // A folder takes up a name just as a file does, and a name without an extension gets the number
  // at its end.
  fs::create_directory(folder.path() / "Flyer_idml");
  EXPECT_EQ(uniqueFilePath((folder.path() / "Flyer_idml").string()),
            (folder.path() / "Flyer_idml_1").string());
}

// Unlike uniqueFilePath, this call also makes the folder it names. The first call therefore takes
// Flyer_idml itself, and with Flyer_idml_1 made by hand the second call has to settle on
// Flyer_idml_2.
TEST(URLUtilitiesTest, CreateUniqueFolderTakesTheNextFreeNumber) {
  TemporaryDirectory folder;
  const fs::path named = folder.path() / "Flyer_idml";
  EXPECT_EQ(createUniqueFolder(named.string()), named.string());
  fs::create_directory(folder.path() / "Flyer_idml_1");
  EXPECT_EQ(createUniqueFolder(named.string()), (folder.path() / "Flyer_idml_2").string());
  EXPECT_TRUE(fs::is_directory(folder.path() / "Flyer_idml_2"));
  EXPECT_EQ(uniqueFilePath((folder.path() / "notes").string()), (folder.path() / "notes").string());
  touch(folder.path() / "notes");
  EXPECT_EQ(uniqueFilePath((folder.path() / "notes").string()),
            (folder.path() / "notes_1").string());
  // Only the last folder of the path is created: with the parent absent there is no result, rather
  // than a chain of new folders.
  EXPECT_EQ(createUniqueFolder((folder.path() / "missing" / "x").string()), std::nullopt);
}

// The three helpers treat repeated and odd items differently. Setting an item appends it even when
// the name is present, queryParameters lets the last item of a name win and decodes the values,
// and queryValue takes the first one and leaves it encoded.
TEST(URLUtilitiesTest, Queries) {
  EXPECT_EQ(settingQueryItems("ardix://export?a=1", {{"a", std::string("2")}}),
            "ardix://export?a=1&a=2");
  // The slash stays as it is, while space, ampersand, equals sign, plus and hash are encoded; left
  // bare, the last four could be read as query syntax or as the start of a fragment.
  EXPECT_EQ(settingQueryItems("https://h.test/p", {{"path", std::string("/A B&C=D+E#")}}),
            "https://h.test/p?path=/A%20B%26C%3DD%2BE%23");
  EXPECT_EQ(settingQueryItems("not a url", {}), std::nullopt);

  using Parameters = std::map<std::string, std::string>;
  EXPECT_EQ(queryParameters("ardix://x?x=1&x=2"), (Parameters{{"x", "2"}}));
  // A later item without an equals sign takes back the earlier value, so x=1 followed by a bare x
  // leaves no x at all.
  EXPECT_EQ(queryParameters("ardix://x?x=1&x&y=%2Fa%20b"), (Parameters{{"y", "/a b"}}));
  // An empty query gives an empty map, but a URL without a question mark gives no map; callers can
  // tell the two apart.
  EXPECT_EQ(queryParameters("ardix://x?"), Parameters{});
  EXPECT_EQ(queryParameters("ardix://x"), std::nullopt);
  // One malformed percent escape voids the whole result, not just its own item.
  EXPECT_EQ(queryParameters("ardix://x?bad=%zz"), std::nullopt);

  EXPECT_EQ(queryValue("ardix://x?source=A&source=B", "source"), "A");
  // An empty value counts as no value, and so does one holding a second equals sign, as in
  // source=A=B below.
  EXPECT_EQ(queryValue("ardix://x?source=", "source"), std::nullopt);
  EXPECT_EQ(queryValue("ardix://x?=A&source=%2F", "source"), "%2F");
  EXPECT_EQ(queryValue("ardix://x?source=A=B", "source"), std::nullopt);
  EXPECT_EQ(queryValue("ardix://x", "source"), std::nullopt);
}

// The number is read from the file name alone, so _pg1 in the folder /a_pg1 does not disturb the 7
// of Book_pg7.tif. Two markers in one name give no number, dots before the digits are passed over,
// a minus sign is kept, and digits too large for int64_t give nothing instead of a clipped value.
TEST(URLUtilitiesTest, PageNumbersAndLinks) {
  const std::pair<const char *, std::optional<int64_t>> names[] = {
      {"Book_pg12.png", 12},          {"/out/Book_pg12_pg3.png", std::nullopt},
      {"Book.png", std::nullopt},     {"/a_pg1/Book_pg7.tif", 7},
      {"Book_pg..5.png", 5},          {"Book_pg.png", std::nullopt},
      {"Book_pg", std::nullopt},      {"Book_pg-2.png", -2},
      {"Book_pgx.png", std::nullopt}, {"Book_pg99999999999999999999.png", std::nullopt},
  };
  for (const auto &[name, number] : names) EXPECT_EQ(pageNumberFromFileName(name), number) << name;

  TemporaryDirectory folder;
  touch(folder.path() / "target.pdf");
  fs::create_symlink(folder.path() / "target.pdf", folder.path() / "alias.pdf");
  fs::create_symlink(folder.path() / "nowhere", folder.path() / "dangling.pdf");
  const std::string alias = (folder.path() / "alias.pdf").string();
  EXPECT_EQ(fileURL(alias, false), alias);
  // The expected side is made canonical too, since the temporary folder may itself be reached
  // through a link.
  EXPECT_EQ(fileURL(alias, true), fs::canonical(folder.path() / "target.pdf").string());
  const std::string dangling = (folder.path() / "dangling.pdf").string();
  // A link whose target is absent cannot be resolved, so its own path comes back even when
  // resolving was asked for.
  EXPECT_EQ(fileURL(dangling, true), dangling);
}

// The queue reads its time from the variable now, so the test moves the clock by hand instead of
// waiting. Scheduled at 100, the removal is not yet due at 104.9 and runs at exactly 105.
TEST(URLUtilitiesTest, LoResPreviewsAreRemovedFiveSecondsLaterOnlyWhenTheRunMadeThem) {
  TemporaryDirectory folder;
  double now = 100;
  MainQueue queue([&] { return now; });
  const fs::path previews = folder.path() / kLoResPreviewsFolderName;

  // The note has to be taken before the folder appears; taken later, it would record the run's own
  // previews as having been there before.
  const LoResPreviewsBefore before = noteLoResPreviewsFolder(folder.path().string());
  touch(previews / "image.jpg");
  scheduleLoResFolderRemoval(folder.path().string(), before, queue);
  now = 104.9;
  queue.runDue();
  EXPECT_TRUE(fs::exists(previews));
  now = 105;
  queue.runDue();
  EXPECT_FALSE(fs::exists(previews));

  // There before the run: left alone.
  fs::create_directory(previews);
  scheduleLoResFolderRemoval(folder.path().string(),
                             noteLoResPreviewsFolder(folder.path().string()), queue);
  now = 200;
  queue.runDue();
  EXPECT_TRUE(fs::exists(previews));
  // fs::remove deletes a folder only when it is empty, as this one is. It has to go so that touch
  // can make a regular file under the same name.
  fs::remove(previews);

  // A file of that name is never removed.
  touch(previews);
  // Both ways are tried on the regular file: the immediate removal here, and the scheduled one,
  // which has run by 300.
  removeLoResPreviewsFolder(folder.path().string());
  scheduleLoResFolderRemoval(folder.path().string(), LoResPreviewsBefore{}, queue);
  now = 300;
  queue.runDue();
  EXPECT_TRUE(fs::is_regular_file(previews));
}

// Restores the ardix edition after a test that runs as another.
struct EditionScope {
  // Being a destructor, this also runs when a failed ASSERT leaves the test early, so a failure
  // here does not change the edition for the tests that follow.
  ~EditionScope() { VelkAppTool::setCurrentApp(VelkAppTool::App::ardix); }
};

// "--edition" counts only as the very first argument; it then overrides the program name and is
// taken out together with its value. Further back it is passed on untouched. Names are matched
// exactly in lower case: a program called Belvo falls back to ardix, whereas "--edition Belvo" or
// a missing name gives no edition at all.
TEST(EditionTest, ChosenByFirstArgumentOrProgramName) {
  struct Case {
    const char *program;
    std::vector<std::string> arguments;
    std::optional<VelkAppTool::App> app;
    std::vector<std::string> rest;
  };
  using App = VelkAppTool::App;
  const Case cases[] = {
      {"/usr/bin/belvo", {"-convertToIDML", "a.pdf"}, App::belvo, {"-convertToIDML", "a.pdf"}},
      {"evrith", {}, App::evrith, {}},
      {"/x/ardix-dev", {}, App::ardix, {}},
      {"ardix_app_tests", {}, App::ardix, {}},
      {"/x/Belvo", {}, App::ardix, {}},
      {"ardix", {"--edition", "evrith", "--edition-info"}, App::evrith, {"--edition-info"}},
      {"belvo", {"--edition", "dorlen"}, App::dorlen, {}},
      {"ardix", {"--edition", "Belvo"}, std::nullopt, {}},
      {"ardix", {"--edition"}, std::nullopt, {}},
      {"ardix",
       {"-convertToIDML", "--edition", "belvo"},
       App::ardix,
       {"-convertToIDML", "--edition", "belvo"}},
  };
  for (const Case &c : cases) {
    const EditionChoice choice = chooseEdition(c.program, c.arguments);
    EXPECT_EQ(choice.app, c.app) << c.program;
    // After a refused choice the remaining arguments are left unchecked, so nothing may rely on
    // them.
    if (c.app) {
      EXPECT_EQ(choice.arguments, c.rest) << c.program;
    }
  }
}

TEST(EditionTest, IdentityOpenableTypesAndInfoFollowTheEdition) {
  EditionScope restore;
  using App = VelkAppTool::App;
  const std::pair<App, std::vector<uint32_t>> openable[] = {
      {App::ardix, {7}},
      {App::belvo, {2, 3}},
      {App::cantry, {4}},
      {App::evrith, {2, 4, 7, 6, 8, 9, 10, 11, 13, 14, 12, 15, 16, 17, 18, 3, 5, 24}},
  };
  // These lists are compared with their order, so reordering an edition's types fails here as well
  // as adding or dropping one.
  for (const auto &[app, types] : openable) {
    VelkAppTool::setCurrentApp(app);
    EXPECT_EQ(openableDocumentTypes(), types) << VelkAppTool::rawValue(app);
  }
  VelkAppTool::setCurrentApp(App::dorlen);
  std::vector<uint32_t> dorlen = openableDocumentTypes();
  // For dorlen only the members are fixed, not their order, hence the sort before comparing.
  std::sort(dorlen.begin(), dorlen.end());
  EXPECT_EQ(dorlen, (std::vector<uint32_t>{2, 4, 6, 7}));

  VelkAppTool::setCurrentApp(App::ardix);
  std::string prefix = AppIdentity::applicationIdentifier();
  // Guards the subtraction below: size_t is unsigned, so a shorter identifier would wrap round to
  // a huge size.
  ASSERT_GT(prefix.size(), 6u);
  prefix.resize(prefix.size() - 6);  // without ".ardix"
  VelkAppTool::setCurrentApp(App::belvo);
  EXPECT_EQ(AppIdentity::productName(), "Belvo");
  EXPECT_EQ(AppIdentity::urlScheme(), "belvo");
  EXPECT_EQ(AppIdentity::webFolderName(), "belvo");
  const std::string id = prefix + ".belvo";
  EXPECT_EQ(AppIdentity::applicationIdentifier(), id);
  EXPECT_EQ(Settings::secondarySuiteName(), id + ".secondary");
  EXPECT_EQ(Settings::onboardingSuiteName(), id + ".onboarding");
  // The defaults are fetched after the switch and have to carry the new edition's domain;
  // otherwise one edition would read and write another's settings.
  EXPECT_EQ(UserDefaults::standard().domain(), id);
  EXPECT_EQ(UserDefaults::secondary().domain(), id + ".secondary");
  const std::string info = editionInfoJSON();
  EXPECT_NE(info.find("\"openableDocumentTypes\": [2, 3]"), std::string::npos) << info;
}

TEST(EditionTest, StartExitsTwoForAnUnknownEditionAndPrintsInfo) {
  EditionScope restore;
  std::ostringstream out;
  std::ostringstream errors;
  EXPECT_EQ(AppDelegate::start("ardix", {"--edition", "Belvo"}, out, errors, nullptr), 2);
  EXPECT_NE(errors.str().find("Belvo"), std::string::npos);
  // Here the edition comes from the program's file name, as no "--edition" is given.
  EXPECT_EQ(AppDelegate::start("/bin/cantry", {"--edition-info"}, out, errors, nullptr), 0);
  EXPECT_NE(out.str().find("\"edition\": \"Cantry\""), std::string::npos) << out.str();
}

TEST(EditionTest, HelpAndVersionPrintAndExitZero) {
  EditionScope restore;
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--help"}, "Usage: belvo "},
      {{"-h"}, "Usage: belvo "},
      {{"--headless", "--help"}, "Usage: belvo "},
      {{"--version"}, "Belvo "}};
  // Fresh streams for each case keep one output from satisfying the next check. The "--headless
  // --help" case shows that help is answered even when it is not the first argument.
  for (const auto &[arguments, expected] : cases) {
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(AppDelegate::start("/usr/bin/belvo", arguments, out, errors, nullptr), 0)
        << arguments.back();
    EXPECT_NE(out.str().find(expected), std::string::npos) << out.str();
    EXPECT_EQ(errors.str(), "");
  }
  std::ostringstream version;
  std::ostringstream errors;
  AppDelegate::start("/usr/bin/belvo", {"--version"}, version, errors, nullptr);
  // Compares the whole output, so nothing else may be printed. AppIdentity is read after start,
  // which has left belvo as the current edition.
  EXPECT_EQ(version.str(), "Belvo " + AppIdentity::bundleShortVersion().value_or("") + "\n");
}

// The terminal road says why a file is not converted.
TEST(EditionTest, TerminalSaysWhyAFileIsNotConverted) {
  EditionScope restore;
  TemporaryDirectory folder;
  const fs::path empty = folder.path() / "empty.dat";
  std::ofstream(empty).close();
  const fs::path damaged = folder.path() / "damaged.dat";
  std::ofstream(damaged) << "not a document at all";
  const fs::path pdf =
      ardix::testing::corpusFile("pdf/sample-files-libreoffice-writer-trivial.pdf");
  std::vector<std::pair<std::string, std::string>> cases = {
      {(folder.path() / "missing.dat").string(), "no file or folder at "},
      {empty.string(), "empty.dat is empty"},
      {damaged.string(), "damaged.dat is damaged or no document that Cantry opens"}};
  // The PDF case needs the shared corpus; without it the other three cases still run.
  if (fs::exists(pdf)) {
    cases.push_back({pdf.string(), "(PDF) document, which opens in Ardix, not in Cantry"});
  }
  for (const auto &[path, expected] : cases) {
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(AppDelegate::start("/usr/bin/cantry", {"-convertToIDML", path}, out, errors, nullptr),
              1);
    EXPECT_NE(errors.str().find("Cantry: "), std::string::npos) << errors.str();
    EXPECT_NE(errors.str().find(expected), std::string::npos) << errors.str();
  }
  // The two entries are empty.dat and damaged.dat: no refused file may leave a destination folder,
  // and the missing one must not be created.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

TEST(EditionTest, BelvoRefusesAPDFAndDorlenConvertsIt) {
  EditionScope restore;
  const fs::path pdf =
      ardix::testing::corpusFile("pdf/sample-files-libreoffice-writer-trivial.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  TemporaryDirectory folder;
  const fs::path copy = folder.path() / "trivial.pdf";
  fs::copy_file(pdf, copy);
  std::ostringstream out;
  std::ostringstream errors;
  EXPECT_EQ(
      AppDelegate::start("/usr/bin/belvo", {"-convertToIDML", copy.string()}, out, errors, nullptr),
      1);
  // Must be counted before the dorlen run, which adds trivial_idml beside the copy.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
  EXPECT_EQ(AppDelegate::start("/usr/bin/dorlen", {"-convertToIDML", copy.string()}, out, errors,
                               nullptr),
            0)
      << out.str() << errors.str();
  EXPECT_TRUE(fs::is_regular_file(folder.path() / "trivial_idml" / "trivial.idml"));
}

// A document named by a relative path links its extracted images by
// absolute file URIs.
TEST(EditionTest, RelativePathsConvertWithAbsoluteLinks) {
  EditionScope restore;
  // Made absolute while the test still runs in its original folder; the relative name would lead
  // elsewhere after the change below.
  const fs::path sample = fs::absolute("samples/sample.pdf");
  if (!fs::exists(sample)) GTEST_SKIP() << "samples/sample.pdf is absent";
  TemporaryDirectory folder;
  fs::create_directory(folder.path() / "rel");
  fs::copy_file(sample, folder.path() / "rel" / "sample.pdf");
  const fs::path before = fs::current_path();
  fs::current_path(folder.path());
  std::ostringstream out;
  std::ostringstream errors;
  const int status = AppDelegate::start("/usr/bin/ardix", {"-convertToIDML", "rel/sample.pdf"}, out,
                                        errors, nullptr);
  // Restored before the first assertion, since a failed ASSERT returns at once and would leave
  // later tests in the temporary folder.
  fs::current_path(before);
  ASSERT_EQ(status, 0) << out.str() << errors.str();
  const fs::path package = folder.path() / "rel" / "sample_idml" / "sample.idml";
  ASSERT_TRUE(fs::is_regular_file(package));
  std::string spreads;
  // The package is a zip archive, and unzip -p writes the matching entries one after another to
  // the pipe. The quotes leave the pattern to unzip instead of the shell. If unzip cannot run,
  // spreads stays empty and the link check fails.
  if (FILE *pipe =
          popen(("unzip -p '" + package.string() + "' 'Spreads/*' 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    for (size_t count; (count = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      spreads.append(buffer, count);
    pclose(pipe);
  }
  const std::string link =
      "LinkResourceURI=\"file:" + (folder.path() / "rel" / "sample_idml").string();
  EXPECT_NE(spreads.find(link), std::string::npos) << link;
  // This is the form a link would take if the relative path were merely given a leading slash.
  EXPECT_EQ(spreads.find("LinkResourceURI=\"file:/rel/"), std::string::npos);
}

// Raw values are the capitalised product names, unlike the lower-case names that "--edition"
// accepts.
TEST(VelkAppToolTest, EditionsAndOpenableTypes) {
  EXPECT_FALSE(VelkAppTool::appFromRawValue("belvo"));
  EXPECT_EQ(VelkAppTool::appFromRawValue("Belvo"), VelkAppTool::App::belvo);
  const std::vector<uint32_t> dorlen = VelkAppTool::documentTypes(VelkAppTool::App::dorlen);
  EXPECT_EQ(dorlen.size(), 4u);
  EXPECT_NE(std::find(dorlen.begin(), dorlen.end(), 6u), dorlen.end());
  EXPECT_EQ(VelkAppTool::documentTypes(VelkAppTool::App::ardix), (std::vector<uint32_t>{7, 6}));
  // The answer depends on the current edition, which this test expects to be ardix without setting
  // it. The list is narrower than documentTypes for the same edition, which also holds 6.
  EXPECT_EQ(openableDocumentTypes(), (std::vector<uint32_t>{7}));
}

TEST(VelkErrorTypeTest, Titles) {
  EXPECT_STREQ(VelkErrorTitle(-21), "UNSUPPORTED EXPORT TYPE");
  EXPECT_STREQ(VelkErrorTitle(-22), "CANNOT READ");
  // Codes without a title of their own, positive or negative, share the general one.
  EXPECT_STREQ(VelkErrorTitle(1), "ERROR");
  EXPECT_STREQ(VelkErrorTitle(-200), "ERROR");
}

// Files are judged by content, not by extension: c.bin is found by its %PDF header. Hidden files
// and nested folders are included.
TEST(FileValidatorTest, FoldersAreSearchedForPDFsOnly) {
  TemporaryDirectory folder;
  touch(folder.path() / "a.pdf", "%PDF-1.4\n");
  touch(folder.path() / "inner" / ".hidden.pdf", "%PDF-1.4\n");
  touch(folder.path() / "inner" / "deeper" / "c.bin", "%PDF-1.7\n");
  touch(folder.path() / "notes.txt", "words");
  touch(folder.path() / "picture.png", "\x89PNG\r\n");
  std::vector<std::string> found = FileValidator::documentFiles(folder.path().string());
  // The order in which a folder lists its entries is not fixed, so the result is sorted before
  // comparing.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found,
            (std::vector<std::string>{(folder.path() / "a.pdf").string(),
                                      (folder.path() / "inner" / ".hidden.pdf").string(),
                                      (folder.path() / "inner" / "deeper" / "c.bin").string()}));
  EXPECT_TRUE(FileValidator::documentFiles((folder.path() / "notes.txt").string()).empty());
  EXPECT_TRUE(FileValidator::documentFiles((folder.path() / "missing").string()).empty());
}

// Only a leading "~/" stands for the home; "~other" is taken as an ordinary relative name. An
// absolute path is returned as given, with its dot segments kept.
TEST(FileValidatorTest, AbsolutePathsExpandTheHome) {
  ardix::testing::ScopedEnvironmentVariable home("HOME", "/home/reader");
  const std::string here = std::filesystem::current_path().string();
  const struct {
    const char *given;
    std::string expected;
  } cases[] = {
      {"~/books/a.pdf", "/home/reader/books/a.pdf"},
      {"/x/./y/../b.pdf", "/x/./y/../b.pdf"},
      {"rel/c.pdf", here + "/rel/c.pdf"},
      {"~other/d.pdf", here + "/~other/d.pdf"},
  };
  for (const auto &sample : cases)
    EXPECT_EQ(FileValidator::absolutePath(sample.given), sample.expected) << sample.given;
}

// Joins both streams, standard output first, so a check on the text does not depend on which
// stream carried it.
int runArdix(const std::vector<std::string> &arguments, std::string *output = nullptr) {
  std::ostringstream out;
  std::ostringstream errors;
  const int status = AppDelegate::run(arguments, out, errors, nullptr);
  if (output != nullptr) *output = out.str() + errors.str();
  return status;
}

// Having nothing to do is a success (0), the conversion option without a file is a usage error
// (2), and a file that could not be converted gives 1.
TEST(AppDelegateTest, ExitStatusOfTheConversionCommand) {
  TemporaryDirectory folder;
  touch(folder.path() / "notes.txt", "words");
  touch(folder.path() / "damaged.pdf", "%PDF-1.4\nnothing else\n");
  EXPECT_EQ(runArdix({}), 0);
  EXPECT_EQ(runArdix({"-convertToIDML"}), 2);
  EXPECT_EQ(runArdix({"-convertToIDML", (folder.path() / "notes.txt").string()}), 1);
  EXPECT_EQ(runArdix({"-convertToIDML", (folder.path() / "missing.pdf").string()}), 1);
  std::string output;
  EXPECT_EQ(runArdix({"-convertToIDML", (folder.path() / "damaged.pdf").string()}, &output), 1);
  EXPECT_NE(output.find("CANNOT READ"), std::string::npos) << output;
  // A failed conversion leaves no destination folder behind.
  EXPECT_FALSE(fs::exists(folder.path() / "damaged_idml"));
}

// The terminal has nobody to ask for the password: the conversion fails
// and says where the password can be given.
TEST(AppDelegateTest, APasswordProtectedPDFFailsSayingWhereToGiveThePassword) {
  const fs::path pdf =
      ardix::testing::corpusFile("pdf/sample-files-libreoffice-writer-password.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  TemporaryDirectory folder;
  const fs::path locked = folder.path() / "locked.pdf";
  // Works on a copy because the destination folder is made beside the source; the check for
  // locked_idml below relies on that.
  fs::copy_file(pdf, locked);
  std::string output;
  EXPECT_EQ(runArdix({"-convertToIDML", locked.string()}, &output), 1);
  EXPECT_NE(output.find("ENCRYPTION ERROR (-9)"), std::string::npos) << output;
  EXPECT_NE(output.find("needs a password: open it in the window (ardix --gui " + locked.string()),
            std::string::npos)
      << output;
  // The absent password has to be reported as a failure, not as if the user had cancelled.
  EXPECT_EQ(output.find("Canceled"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(folder.path() / "locked_idml"));
}

}  // namespace
