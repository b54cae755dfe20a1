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
  bool openAndExport(const std::string &path, ConversionType, std::shared_ptr<OpenInWorker>) override {
    openAndExportPaths.push_back(path);
    return false;
  }
  std::vector<ExportRequest> requests;
  std::vector<std::string> openAndExportPaths;
};

class URLSchemeExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = (folder_.path() / "Flyer.pdf").string();
    std::ofstream(source_) << "%PDF-1.4\n%%EOF\n";
  }
  bool run(const std::string &url) {
    return URLSchemeManager::processURL(url, URLSchemeManager::Origin::external, target_);
  }
  std::string exportURL(const std::string &more) {
    return "ardix://export/?filepath=" + percentEncoded(source_, "/") + "&format=idml" + more;
  }
  // The options of one export with the extra parameters.
  DSConversionOptions optionsOf(const std::string &more) {
    target_.requests.clear();
    EXPECT_TRUE(run(exportURL(more))) << more;
    return target_.requests.empty() ? DSConversionOptions() : target_.requests.back().options;
  }
  void waitForDownloads() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (URLSchemeExport::pendingDownloads() > 0 && std::chrono::steady_clock::now() < until) {
      ardix::platform::MainQueue::pump(std::chrono::milliseconds(50));
    }
    ardix::platform::MainQueue::drain();
  }

  ardix::testing::TemporaryDirectory folder_;
  ardix::testing::ScopedConfigurationHome configuration_;
  ardix::testing::ScopedEnvironmentVariable cache_{"XDG_CACHE_HOME",
                                                   (folder_.path() / "cache").c_str()};
  ardix::testing::ScopedEnvironmentVariable uiLog_{"ARDIX_UI_LOG", nullptr};
  std::string source_;
  RecordingTarget target_;
};

TEST_F(URLSchemeExportTest, FormatWordsAndRefusals) {
  const std::pair<const char *, std::optional<ConversionType>> words[] = {
      {"idml", ConversionTypeIDML}, {"JPEG", ConversionTypeJPEG}, {"jpg", ConversionTypeJPEG},
      {"tiff", ConversionTypeTIFF}, {"txt", ConversionTypeTextASCII}, {"docx", ConversionTypeWord},
      {"tif", std::nullopt},        {"doc", std::nullopt},            {"", std::nullopt}};
  for (const auto &[word, type] : words) {
    EXPECT_EQ(URLSchemeExport::conversionTypeForFormat(word), type) << word;
  }
  EXPECT_FALSE(run("ardix://export/?filepath=" + source_ + "&format=tif"));
  EXPECT_FALSE(run("ardix://export/?filepath=" + source_));
  EXPECT_FALSE(run("ardix://export/?filepath=/nowhere/x.pdf&format=idml"));
  EXPECT_FALSE(run("ardix://export/?filepath=" + folder_.path().string() + "&format=idml"));
  const fs::path idml = fs::path(ARDIX_CORPUS_DIR) / "idml" / "simpleidml-4-pages.idml";
  if (fs::exists(idml)) {
    // No edition's row lists IDML: nobody converts it for ardix.
    EXPECT_FALSE(run("ardix://export/?filepath=" + idml.string() + "&format=idml"));
  }
  EXPECT_TRUE(target_.requests.empty());
}

TEST_F(URLSchemeExportTest, OptionsFollowTheParameters) {
  UserDefaults &defaults = UserDefaults::standard();
  const int64_t relinkDefault = defaults.integerForKey("loResPreviewRelink");
  DSConversionOptions options = optionsOf("&relink=TRUE&updatePathsForPackaging=TRUE&resolution=300dpi&closeOnCompletion=yes");
  EXPECT_EQ(options.integer("loResPreviewRelink"), relinkDefault);
  EXPECT_EQ(options.text("prefsRelinkImagesPath"), "Images/");
  EXPECT_FALSE(options.contains("exportImageResolution"));
  EXPECT_FALSE(options.contains("closeOnCompletion"));

  options = optionsOf("&relink=false&closeOnCompletion=false&resolution=9000&loResPreviews=7");
  EXPECT_EQ(options.integer("loResPreviewRelink"), 0);
  EXPECT_EQ(options.integer("closeOnCompletion"), 0);
  EXPECT_EQ(options.integer("exportImageResolution"), 2400);
  EXPECT_EQ(options.integer("loResPreviewExtractMode"), 2);
  EXPECT_EQ(optionsOf("&resolution=-5").integer("exportImageResolution"), 1);

  // Only IDML takes the preview options.
  target_.requests.clear();
  ASSERT_TRUE(run("ardix://export/?filepath=" + source_ + "&format=pdf&loResPreviews=1&relink=true"));
  ASSERT_EQ(target_.requests.size(), 1u);
  EXPECT_FALSE(target_.requests[0].options.contains("loResPreviewExtractMode"));
  EXPECT_FALSE(target_.requests[0].options.contains("loResPreviewRelink"));
}

TEST_F(URLSchemeExportTest, DestinationsStatusURLAndOpenAndExport) {
  // A PDF without destination goes beside its source.
  target_.requests.clear();
  ASSERT_TRUE(run(exportURL("&statusUpdatesUrl=testapp%3A%2F%2Fstatus%2F%3Fa%3D1")));
  ASSERT_EQ(target_.requests.size(), 1u);
  EXPECT_EQ(target_.requests[0].destination, (folder_.path() / "Flyer").string());
  EXPECT_EQ(target_.requests[0].statusUpdatesURL, "testapp://status/?a=1");
  EXPECT_EQ(target_.requests[0].worker, nullptr);

  // A given destination is expanded and canonicalised.
  ardix::testing::ScopedEnvironmentVariable home("HOME", folder_.path().c_str());
  ASSERT_TRUE(run(exportURL("&destinationPath=~/a/../b.idml&appURL=/bin/true")));
  EXPECT_EQ(target_.requests.back().destination, (folder_.path() / "b.idml").string());
  // A program is never an application to open the result with.
  EXPECT_EQ(target_.requests.back().worker, nullptr);

  // "openandexport" ignores the destination and the status URL, and is
  // refused while there is no document window.
  const size_t before = target_.requests.size();
  std::string url = exportURL("&destinationPath=/x&statusUpdatesUrl=y");
  url.replace(0, std::string("ardix://export").size(), "ardix://openandexport");
  EXPECT_FALSE(run(url));
  EXPECT_EQ(target_.openAndExportPaths, std::vector<std::string>{source_});
  EXPECT_EQ(target_.requests.size(), before);
}

TEST_F(URLSchemeExportTest, SanitisedDownloadNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc"},          {"../x", "_x"},  {"a/b", "a_b"},
      {"-rf", "rf"},           {"...", "download"}, {std::string("a\0b", 3), "a_b"},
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
  ASSERT_TRUE(run(downloadURL("&designid=abc")));
  waitForDownloads();
  ASSERT_TRUE(run(downloadURL("&designid=abc")));
  waitForDownloads();
  ASSERT_TRUE(run(downloadURL("&designid=../x")));
  waitForDownloads();
  const fs::path downloads = folder_.path() / "cache" / "ardix" / "downloads";
  ASSERT_EQ(target_.requests.size(), 3u);
  EXPECT_EQ(target_.requests[0].source, (downloads / "abc.pdf").string());
  EXPECT_EQ(target_.requests[1].source, (downloads / "abc_1.pdf").string());
  EXPECT_EQ(target_.requests[2].source, (downloads / "_x.pdf").string());
  EXPECT_NE(target_.requests[0].worker, nullptr);
  struct stat info {};
  ASSERT_EQ(::stat(downloads.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Plain http to another host, a missing application or name: nothing.
  EXPECT_FALSE(run("ardix://downloadandexport/?downloadurl=http%3A%2F%2Fexample.com%2Fa.pdf"
                   "&thirdpartyapp=indesign&designid=a&format=idml"));
  EXPECT_FALSE(run("ardix://downloadandexport/?downloadurl=" + download +
                   "&thirdpartyapp=nothing&designid=a&format=idml"));
  EXPECT_TRUE(run(downloadURL("")));
  waitForDownloads();
  EXPECT_EQ(target_.requests.size(), 3u);
}

}  // namespace
