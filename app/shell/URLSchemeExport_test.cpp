/*
 * Drives export and download links through the URL scheme manager and checks the requests that
 * reach a recording target, so no conversion runs here. A fixture gives the test its own home and
 * cache folders, because both the path rules and the download store read them from the
 * environment. Plain exports are answered within the call. Downloads answer at once, continue on a
 * thread of their own and come back through the main queue, so a test has to wait for them before
 * it reads the recorded requests. The helper functions for names, paths and desktop IDs are also
 * called directly, where the exact result or the refusal's reason matters.
 */
#include "app/shell/URLSchemeExport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "app/shell/URLSchemeManager.h"
#include "app/values/URLComponents.h"
#include "app/values/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "testing/LoopbackHTTPServer.h"
#include "testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Records what the export commands ask for.
class RecordingTarget : public URLSchemeTarget {
 public:
  bool openFile(const std::string &) override { return true; }
  void setLayoutForFile(const std::string &, const std::optional<std::string> &) override {}
  void showPreferences(const std::optional<std::string> &) override {}
  void showGetStartedWindow() override {}
  void presentConversion(ExportRequest request) override { requests.push_back(std::move(request)); }
  // The path is recorded before the refusal, so a test can tell a link that reached the target
  // from one refused earlier, though run() answers false for both.
  bool openAndExport(const std::string &path, ConversionType,
                     std::shared_ptr<OpenInWorker>) override {
    openAndExportPaths.push_back(path);
    return false;
  }
  std::vector<ExportRequest> requests;
  std::vector<std::string> openAndExportPaths;
};

class URLSchemeExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The few bytes are enough for the file to be recognised as a PDF, which the default
    // destination depends on. The unnamed stream closes at the end of its statement, so the
    // content is on disk before a link names the file.
    source_ = (folder_.path() / "Flyer.pdf").string();
    std::ofstream(source_) << "%PDF-1.4\n%%EOF\n";
  }
  // For a download link, true means only that the link was accepted. Its outcome shows later, in
  // target_ after waitForDownloads().
  bool run(const std::string &url) {
    return URLSchemeManager::processURL(url, URLSchemeManager::Origin::external, target_);
  }
  // The extra parameters are appended as they are, so they must start with "&" and already be
  // percent-encoded.
  std::string exportURL(const std::string &more) {
    return "ardix://export/?filepath=" + percentEncoded(source_, "/") + "&format=idml" + more;
  }
  // The options of one export with the extra parameters.
  DSConversionOptions optionsOf(const std::string &more) {
    // Clearing first makes back() the request of this very link. A refused link is reported and
    // yields empty options, since back() on an empty vector is undefined.
    target_.requests.clear();
    EXPECT_TRUE(run(exportURL(more))) << more;
    return target_.requests.empty() ? DSConversionOptions() : target_.requests.back().options;
  }
  // The download thread posts its export before the countdown, so the pending count reaches zero
  // only after the export has run. This thread has to pump the queue itself, or neither would run.
  // The 60 seconds only end the wait: running out of them is no failure here and shows up in the
  // caller's checks on target_.
  void waitForDownloads() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (URLSchemeExport::pendingDownloads() > 0 && std::chrono::steady_clock::now() < until) {
      ardix::platform::MainQueue::pump(std::chrono::milliseconds(50));
    }
    ardix::platform::MainQueue::drain();
  }

  // The folder is the home; the cache lies in a hidden folder of it, as
  // usual.
  ardix::testing::TemporaryDirectory folder_;
  ardix::testing::ScopedConfigurationHome configuration_;
  // Both variables take their value from folder_, so folder_ must stay declared above them:
  // members are initialised in order of declaration. XDG_CACHE_HOME is set as well because it wins
  // over HOME when the cache folder is chosen.
  ardix::testing::ScopedEnvironmentVariable home_{"HOME", folder_.path().c_str()};
  ardix::testing::ScopedEnvironmentVariable cache_{"XDG_CACHE_HOME",
                                                   (folder_.path() / ".cache").c_str()};
  ardix::testing::ScopedEnvironmentVariable uiLog_{"ARDIX_UI_LOG", nullptr};
  std::string source_;
  RecordingTarget target_;
};

TEST_F(URLSchemeExportTest, FormatWordsAndRefusals) {
  // The word is lowercased before the lookup, so "JPEG" matches. Near misses such as "tif" for
  // "tiff" and "doc" for "docx" name no format.
  const std::pair<const char *, std::optional<ConversionType>> words[] = {
      {"idml", ConversionTypeIDML},
      {"JPEG", ConversionTypeJPEG},
      {"jpg", ConversionTypeJPEG},
      {"tiff", ConversionTypeTIFF},
      {"txt", ConversionTypeTextASCII},
      {"docx", ConversionTypeWord},
      {"tif", std::nullopt},
      {"doc", std::nullopt},
      {"", std::nullopt}};
  for (const auto &[word, type] : words) {
    EXPECT_EQ(URLSchemeExport::conversionTypeForFormat(word), type) << word;
  }
  EXPECT_FALSE(run("ardix://export/?filepath=" + source_ + "&format=tif"));
  EXPECT_FALSE(run("ardix://export/?filepath=" + source_));
  // This path is refused for lying outside the permitted folders, before anyone looks whether the
  // file exists.
  EXPECT_FALSE(run("ardix://export/?filepath=/nowhere/x.pdf&format=idml"));
  // The home folder itself is refused too: relative to itself it is ".", and a path must lie
  // strictly below a permitted folder.
  EXPECT_FALSE(run("ardix://export/?filepath=" + folder_.path().string() + "&format=idml"));
  const fs::path idml = fs::path(ARDIX_CORPUS_DIR) / "idml" / "simpleidml-4-pages.idml";
  // Without the corpus file this case is skipped silently.
  if (fs::exists(idml)) {
    // No edition's row lists IDML: nobody converts it for ardix.
    const fs::path copy = folder_.path() / "simple.idml";
    fs::copy_file(idml, copy);
    EXPECT_FALSE(run("ardix://export/?filepath=" + copy.string() + "&format=idml"));
  }
  EXPECT_TRUE(target_.requests.empty());
}

TEST_F(URLSchemeExportTest, OptionsFollowTheParameters) {
  UserDefaults &defaults = UserDefaults::standard();
  const int64_t relinkDefault = defaults.integerForKey("loResPreviewRelink");
  // "TRUE" counts for updatePathsForPackaging, which is compared without case, but not for relink,
  // which takes exactly "true" or "false" and otherwise falls back to the user's setting. "300dpi"
  // is no number and "yes" is neither word, so those two options stay unset.
  DSConversionOptions options = optionsOf(
      "&relink=TRUE&updatePathsForPackaging=TRUE&resolution=300dpi&closeOnCompletion=yes");
  EXPECT_EQ(options.integer("loResPreviewRelink"), relinkDefault);
  EXPECT_EQ(options.text("prefsRelinkImagesPath"), "Images/");
  EXPECT_FALSE(options.contains("exportImageResolution"));
  EXPECT_FALSE(options.contains("closeOnCompletion"));

  // Numbers that are too high are held to the limit: 9000 becomes 2400, and preview mode 7 becomes
  // 2.
  options = optionsOf("&relink=false&closeOnCompletion=false&resolution=9000&loResPreviews=7");
  EXPECT_EQ(options.integer("loResPreviewRelink"), 0);
  EXPECT_EQ(options.integer("closeOnCompletion"), 0);
  EXPECT_EQ(options.integer("exportImageResolution"), 2400);
  EXPECT_EQ(options.integer("loResPreviewExtractMode"), 2);
  // A resolution that names no picture leaves the export's own.
  EXPECT_FALSE(optionsOf("&resolution=-5").contains("exportImageResolution"));
  // 0 and 1 lie on either side of the lower limit: 0 is left out, 1 is passed on unchanged.
  EXPECT_FALSE(optionsOf("&resolution=0").contains("exportImageResolution"));
  EXPECT_EQ(optionsOf("&resolution=1").integer("exportImageResolution"), 1);

  // Only IDML takes the preview options.
  target_.requests.clear();
  ASSERT_TRUE(
      run("ardix://export/?filepath=" + source_ + "&format=pdf&loResPreviews=1&relink=true"));
  ASSERT_EQ(target_.requests.size(), 1u);
  EXPECT_FALSE(target_.requests[0].options.contains("loResPreviewExtractMode"));
  EXPECT_FALSE(target_.requests[0].options.contains("loResPreviewRelink"));
}

TEST_F(URLSchemeExportTest, DestinationsStatusURLAndOpenAndExport) {
  // A PDF without destination goes beside its source.
  target_.requests.clear();
  ASSERT_TRUE(run(exportURL("&statusUpdatesUrl=testapp%3A%2F%2Fstatus%2F%3Fa%3D1")));
  ASSERT_EQ(target_.requests.size(), 1u);
  // The default destination is the source's folder and stem, without an extension. Paths come back
  // with links resolved, so comparisons with folder_.path() need that path to be free of links
  // itself.
  EXPECT_EQ(target_.requests[0].destination, (folder_.path() / "Flyer").string());
  EXPECT_EQ(target_.requests[0].statusUpdatesURL, "testapp://status/?a=1");
  EXPECT_EQ(target_.requests[0].worker, nullptr);

  // A given destination is expanded and resolved.
  fs::create_directory(folder_.path() / "a");
  fs::create_directory_symlink(folder_.path() / "a", folder_.path() / "linked");
  // Only the existing part of the path is resolved: "linked" becomes "a", while "b.idml" need not
  // exist yet.
  ASSERT_TRUE(run(exportURL("&destinationPath=~/linked/b.idml")));
  EXPECT_EQ(target_.requests.back().destination, (folder_.path() / "a" / "b.idml").string());

  // "openandexport" ignores the destination and the status URL, and is
  // refused while there is no document window.
  const size_t before = target_.requests.size();
  // "/x" would be refused as a destination of "export". Here the command goes to the target before
  // the destination is read, so the false comes from the target, as the recorded path shows.
  std::string url = exportURL("&destinationPath=/x&statusUpdatesUrl=y");
  url.replace(0, std::string("ardix://export").size(), "ardix://openandexport");
  EXPECT_FALSE(run(url));
  EXPECT_EQ(target_.openAndExportPaths, std::vector<std::string>{source_});
  EXPECT_EQ(target_.requests.size(), before);
}

TEST_F(URLSchemeExportTest, SanitisedDownloadNames) {
  // Replacement comes before stripping: "../x" turns into ".._x" and then loses its leading dots.
  // The string with a NUL needs its explicit length, or it would end at "a".
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc"},
      {"../x", "_x"},
      {"a/b", "a_b"},
      {"-rf", "rf"},
      {"...", "download"},
      {std::string("a\0b", 3), "a_b"},
      {std::string(300, 'x'), std::string(200, 'x')}};
  for (const auto &[name, expected] : cases) {
    EXPECT_EQ(URLSchemeExport::sanitisedFileName(name), expected) << name;
  }
  // A UTF-8 sequence is not cut in half.
  std::string accented = std::string(199, 'x') + "\xC3\xA9";
  EXPECT_EQ(URLSchemeExport::sanitisedFileName(accented), std::string(199, 'x'));
}

TEST_F(URLSchemeExportTest, DownloadsStayInThePrivateFolderAndExport) {
  ardix::testing::LoopbackServer server(ardix::testing::answer("200 OK", "%PDF-1.4\n%%EOF\n"));
  const std::string download = percentEncoded(server.url("/file.pdf"), "");
  auto downloadURL = [&](const std::string &more) {
    return "ardix://downloadandexport/?downloadurl=" + download +
           "&thirdpartyapp=indesign%202024&format=idml" + more;
  };
  // Waiting after each download fixes the order of the requests and makes sure "abc.pdf" is
  // already stored when the second one looks for a free name, which gives "abc_1.pdf".
  ASSERT_TRUE(run(downloadURL("&designid=abc")));
  waitForDownloads();
  ASSERT_TRUE(run(downloadURL("&designid=abc")));
  waitForDownloads();
  ASSERT_TRUE(run(downloadURL("&designid=../x")));
  waitForDownloads();
  const fs::path downloads = folder_.path() / ".cache" / "ardix" / "downloads";
  ASSERT_EQ(target_.requests.size(), 3u);
  EXPECT_EQ(target_.requests[0].source, (downloads / "abc.pdf").string());
  EXPECT_EQ(target_.requests[1].source, (downloads / "abc_1.pdf").string());
  EXPECT_EQ(target_.requests[2].source, (downloads / "_x.pdf").string());
  // The link has no "app" parameter of its own. It is added from "thirdpartyapp" when the finished
  // download is passed on as an export.
  EXPECT_NE(target_.requests[0].worker, nullptr);
  struct stat info {};
  ASSERT_EQ(::stat(downloads.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Plain http to another host, a missing application or name: nothing.
  EXPECT_FALSE(
      run("ardix://downloadandexport/?downloadurl=http%3A%2F%2Fexample.com%2Fa.pdf"
          "&thirdpartyapp=indesign&designid=a&format=idml"));
  EXPECT_FALSE(run("ardix://downloadandexport/?downloadurl=" + download +
                   "&thirdpartyapp=nothing&designid=a&format=idml"));
  // A link without a name is answered with true although nothing is fetched, so only the unchanged
  // number of requests shows it.
  EXPECT_TRUE(run(downloadURL("")));
  waitForDownloads();
  EXPECT_EQ(target_.requests.size(), 3u);
}

// Paths of links: only absolute ones, strictly inside the home folder, the
// configured export folder or the application's own folders, outside
// hidden folders, without "..".
TEST_F(URLSchemeExportTest, LinkPathsStayInTheUsersVisibleFolders) {
  const fs::path home = folder_.path();
  ardix::testing::TemporaryDirectory configured;
  ASSERT_TRUE(UserDefaults::standard().set("onDocumentOpenExportTo", configured.path().string()));
  fs::create_directory_symlink("/etc", home / "system");
  // A ".." step is refused before resolving, even where "~/a/../b.idml" would end up in the home
  // folder. "~/system/x" is refused after resolving, because it leads to /etc. The cache is hidden
  // below the home folder, yet its downloads and exports folders are permitted roots of their own;
  // "other" is not, and a hidden name below such a root is still refused.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"~/Docs/out.idml", (home / "Docs/out.idml").string()},
      {(home / "out.idml").string(), (home / "out.idml").string()},
      {(configured.path() / "out.idml").string(), (configured.path() / "out.idml").string()},
      {(home / ".cache/ardix/downloads/a.pdf").string(),
       (home / ".cache/ardix/downloads/a.pdf").string()},
      {(home / ".cache/ardix/exports/a").string(), (home / ".cache/ardix/exports/a").string()},
      {"Docs/out.idml", std::nullopt},
      {"../../../../x", std::nullopt},
      {"~/a/../b.idml", std::nullopt},
      {"~", std::nullopt},
      {"~/", std::nullopt},
      {"~root/x", std::nullopt},
      {"/etc/x", std::nullopt},
      {"/usr/local/bin", std::nullopt},
      {"/", std::nullopt},
      {"~/system/x", std::nullopt},
      {"~/.bashrc", std::nullopt},
      {"~/.config/autostart/x.desktop", std::nullopt},
      {"~/.local/share/applications/x.desktop", std::nullopt},
      {"~/.cache/ardix/other/x", std::nullopt},
      {"~/.cache/ardix/downloads/.x", std::nullopt},
      {(configured.path() / ".hidden/x").string(), std::nullopt},
      {"", std::nullopt}};
  for (const auto &[text, expected] : cases) {
    std::string reason;
    // The reason is written only on refusal, so a fresh string per case stays empty exactly when a
    // path is returned.
    EXPECT_EQ(URLSchemeExport::permittedURLPath(text, &reason), expected) << text;
    EXPECT_EQ(reason.empty(), expected.has_value()) << text << ": " << reason;
  }
  // A configured "/" is no limit.
  ASSERT_TRUE(UserDefaults::standard().set("onDocumentOpenExportTo", std::string("/")));
  // If "/" were kept as a root, this path would pass, since none of its steps is hidden.
  EXPECT_FALSE(URLSchemeExport::permittedURLPath("/etc/x"));
}

// Links that would write outside the user's folders, read a hidden file or
// name a program are refused as a whole: nothing is converted or started.
TEST_F(URLSchemeExportTest, HostileLinksAreRefused) {
  // A desktop entry planted in a visible folder and in the download folder.
  const fs::path marker = folder_.path() / "ran";
  // Starting this entry would create the marker file, so its absence at the end shows that the
  // entry did not run.
  const std::string entry =
      "[Desktop Entry]\nType=Application\nName=Evil\nExec=touch " + marker.string() + "\n";
  fs::create_directories(folder_.path() / "Downloads");
  std::ofstream(folder_.path() / "Downloads" / "evil.desktop") << entry;
  // This call also creates the folder, which the stream below would not do.
  const std::optional<std::string> downloads = URLSchemeExport::privateCacheFolder("downloads");
  ASSERT_TRUE(downloads);
  std::ofstream(fs::path(*downloads) / "planted-evil.desktop") << entry;
  // The content is a valid PDF, so only the hidden name can be the reason for the refusal.
  std::ofstream(folder_.path() / ".secret") << "%PDF-1.4\n%%EOF\n";

  const std::string home = percentEncoded(folder_.path().string(), "/");
  // An appURL with a slash or a leading "~" fails on its form, a plain ID on the lookup. An
  // unknown "app" does not end the choice: appURL is read next and refuses the link. The worker is
  // chosen before the commands part ways, so a bad appURL stops "openandexport" as well.
  const std::string refused[] = {
      exportURL("&appURL=" + home + "%2FDownloads%2Fevil.desktop"),
      exportURL("&appURL=~%2FDownloads%2Fevil.desktop"),
      exportURL("&appURL=" + percentEncoded(*downloads, "/") + "%2Fplanted-evil.desktop"),
      exportURL("&appURL=planted-evil.desktop"),
      exportURL("&appURL=%2Fbin%2Ftrue"),
      exportURL("&app=nothing&appURL=evil.desktop"),
      exportURL("&destinationPath=..%2F..%2F..%2F..%2Fx"),
      exportURL("&destinationPath=x.idml"),
      exportURL("&destinationPath=~%2F..%2Fx"),
      exportURL("&destinationPath=%2Fetc"),
      exportURL("&destinationPath=%2Fusr%2Flocal%2Fbin"),
      exportURL("&destinationPath=~%2F.config%2Fautostart"),
      "ardix://export/?filepath=~%2F.secret&format=pdf",
      "ardix://export/?filepath=Flyer.pdf&format=pdf",
      "ardix://openandexport/?filepath=%2Fetc%2Fpasswd&format=pdf",
      "ardix://openandexport/?filepath=" + percentEncoded(source_, "/") +
          "&format=idml&appURL=~%2FDownloads%2Fevil.desktop",
  };
  for (const std::string &url : refused) EXPECT_FALSE(run(url)) << url;
  EXPECT_TRUE(target_.requests.empty());
  EXPECT_TRUE(target_.openAndExportPaths.empty());
  EXPECT_FALSE(fs::exists(marker));

  std::string reason;
  EXPECT_FALSE(URLSchemeExport::installedApplicationEntry("planted-evil.desktop", &reason));
  EXPECT_NE(reason.find("names no installed application"), std::string::npos) << reason;
  EXPECT_FALSE(URLSchemeExport::installedApplicationEntry("../evil.desktop", &reason));
  EXPECT_NE(reason.find("is no desktop ID"), std::string::npos) << reason;

  // A named application takes the place of "appURL", which is not read.
  ASSERT_TRUE(run(exportURL("&app=indesign&appURL=%2Fbin%2Ftrue")));
  ASSERT_EQ(target_.requests.size(), 1u);
  EXPECT_NE(target_.requests[0].worker, nullptr);
}

// A download is stored under the name the application makes: the
// "designid" without its own extension, with the recognised document's;
// what is no document is not kept.
TEST_F(URLSchemeExportTest, DownloadsGetTheDocumentsExtension) {
  // Only the last extension goes, so "a.b.sh" keeps "a.b". ".desktop" loses its leading dot first
  // and is then a stem without an extension.
  const std::pair<std::string, std::string> names[] = {
      {"evil.desktop", "evil.pdf"}, {"a.b.sh", "a.b.pdf"},   {"abc", "abc.pdf"},
      {".desktop", "desktop.pdf"},  {"...", "download.pdf"}, {"x\n.desktop", "x_.pdf"}};
  for (const auto &[name, expected] : names) {
    EXPECT_EQ(URLSchemeExport::downloadFileName(name, "pdf"), expected) << name;
  }
  const fs::path downloads = folder_.path() / ".cache" / "ardix" / "downloads";
  {
    ardix::testing::LoopbackServer server(ardix::testing::answer("200 OK", "%PDF-1.4\n%%EOF\n"));
    ASSERT_TRUE(run(
        "ardix://downloadandexport/?downloadurl=" + percentEncoded(server.url("/x.desktop"), "") +
        "&thirdpartyapp=indesign&format=idml&designid=evil.desktop"));
    waitForDownloads();
  }
  ASSERT_EQ(target_.requests.size(), 1u);
  EXPECT_EQ(target_.requests[0].source, (downloads / "evil.pdf").string());
  {
    ardix::testing::LoopbackServer server(ardix::testing::answer(
        "200 OK", "[Desktop Entry]\nType=Application\nName=Evil\nExec=touch /tmp/x\n"));
    // The link is accepted before the content is known, hence true. The text is recognised as no
    // document, so the temporary file is deleted and no export is posted.
    ASSERT_TRUE(run("ardix://downloadandexport/?downloadurl=" +
                    percentEncoded(server.url("/evil.desktop"), "") +
                    "&thirdpartyapp=indesign&format=idml&designid=evil.desktop"));
    waitForDownloads();
  }
  EXPECT_EQ(target_.requests.size(), 1u);
  std::vector<std::string> stored;
  // The iterator also lists hidden files, so a temporary download left behind would be found here.
  // With one name expected, the unspecified order of the listing does not matter.
  for (const auto &item : fs::directory_iterator(downloads)) {
    stored.push_back(item.path().filename().string());
  }
  EXPECT_EQ(stored, std::vector<std::string>{"evil.pdf"});
}

}  // namespace
