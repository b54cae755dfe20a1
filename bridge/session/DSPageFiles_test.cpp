#include "bridge/session/DSPageFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "bridge/session/DSDocumentSession.h"
#include "testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A session keeps the page files written from its read: the page's bytes
// as a one-page PDF, the placeholder TIFF without them, each in a folder of
// its own under the private folder; a source that is gone gives nothing.
TEST(DSPageFiles, TheSessionKeepsThePageFilesItWrote) {
  ardix::testing::TemporaryDirectory folder;
  ardix::testing::ScopedEnvironmentVariable tmp("TMPDIR", folder.path().c_str());
  const fs::path source = folder.path() / "Brochure.idml";
  std::ofstream(source) << "source";
  std::shared_ptr<DSDocumentSession> session = DSDocumentSession::make();

  DSPageFiles::Request request;
  request.sourcePath = source.string();
  request.displayName = "Brochure.idml";
  request.productName = "Ardix";
  request.page = 2;
  request.pdfData = [] {
    const std::string pdf = "%PDF-1.4 one page";
    return std::vector<uint8_t>(pdf.begin(), pdf.end());
  };
  const std::optional<std::string> pdf = session->pageFiles().write(request);
  ASSERT_TRUE(pdf);
  EXPECT_EQ(fs::path(*pdf).filename(), "Brochure.idml-page_2.pdf");
  EXPECT_EQ(contents(*pdf), "%PDF-1.4 one page");
  const fs::path privateFolder = fs::path(*pdf).parent_path().parent_path().parent_path();
  EXPECT_EQ(privateFolder.parent_path(), folder.path());
  EXPECT_EQ(fs::path(*pdf).parent_path().parent_path().filename(), "Ardix");
  struct stat info {};
  ASSERT_EQ(stat(privateFolder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  request.pdfData = [] { return std::vector<uint8_t>(); };
  const std::optional<std::string> placeholder = session->pageFiles().write(request);
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(fs::path(*placeholder).filename(), "Brochure.idml-page_2.tiff");
  EXPECT_EQ(contents(*placeholder).substr(0, 2), "II");
  // The same state of the file: the next folder of the same stem.
  const std::string second = fs::path(*placeholder).parent_path().filename().string();
  EXPECT_EQ(second, fs::path(*pdf).parent_path().filename().string() + "_1");

  fs::remove(source);
  bool asked = false;
  request.pdfData = [&asked] {
    asked = true;
    return std::vector<uint8_t>();
  };
  EXPECT_FALSE(session->pageFiles().write(request));
  EXPECT_FALSE(asked);
  EXPECT_EQ(session->pageFiles().written(), (std::vector<std::string>{*pdf, *placeholder}));

  DSPageFiles::removePrivateFolders();
  EXPECT_FALSE(fs::exists(privateFolder));
}

}  // namespace
