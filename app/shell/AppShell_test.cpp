#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/AppDelegate.h"
#include "app/shell/FileValidator.h"
#include "app/shell/URLUtilities.h"
#include "app/shell/VelkAppTool.h"
#include "app/shell/VelkErrorType.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::TemporaryDirectory;

void touch(const fs::path &path, const std::string &bytes = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(URLUtilitiesTest, UniqueFilePathCountsUpFromOne) {
  TemporaryDirectory folder;
  const fs::path report = folder.path() / "report.idml";
  EXPECT_EQ(uniqueFilePath(report.string()), report.string());
  touch(report);
  touch(folder.path() / "report_1.idml");
  EXPECT_EQ(uniqueFilePath(report.string()), (folder.path() / "report_2.idml").string());
  fs::create_directory(folder.path() / "Flyer_idml");
  EXPECT_EQ(uniqueFilePath((folder.path() / "Flyer_idml").string()),
            (folder.path() / "Flyer_idml_1").string());
}

TEST(VelkAppToolTest, EditionsAndOpenableTypes) {
  EXPECT_FALSE(VelkAppTool::appFromRawValue("belvo"));
  EXPECT_EQ(VelkAppTool::appFromRawValue("Belvo"), VelkAppTool::App::belvo);
  const std::vector<uint32_t> dorlen = VelkAppTool::documentTypes(VelkAppTool::App::dorlen);
  EXPECT_EQ(dorlen.size(), 4u);
  EXPECT_NE(std::find(dorlen.begin(), dorlen.end(), 6u), dorlen.end());
  EXPECT_EQ(VelkAppTool::documentTypes(VelkAppTool::App::ardix), (std::vector<uint32_t>{7, 6}));
  EXPECT_EQ(openableDocumentTypes(), (std::vector<uint32_t>{7}));
}

TEST(VelkErrorTypeTest, Titles) {
  EXPECT_STREQ(VelkErrorTitle(-21), "UNSUPPORTED EXPORT TYPE");
  EXPECT_STREQ(VelkErrorTitle(-22), "CANNOT READ");
  EXPECT_STREQ(VelkErrorTitle(1), "ERROR");
  EXPECT_STREQ(VelkErrorTitle(-200), "ERROR");
}

TEST(FileValidatorTest, FoldersAreSearchedForPDFsOnly) {
  TemporaryDirectory folder;
  touch(folder.path() / "a.pdf", "%PDF-1.4\n");
  touch(folder.path() / "inner" / ".hidden.pdf", "%PDF-1.4\n");
  touch(folder.path() / "inner" / "deeper" / "c.bin", "%PDF-1.7\n");
  touch(folder.path() / "notes.txt", "words");
  touch(folder.path() / "picture.png", "\x89PNG\r\n");
  std::vector<std::string> found = FileValidator::documentFiles(folder.path().string());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{(folder.path() / "a.pdf").string(),
                                             (folder.path() / "inner" / ".hidden.pdf").string(),
                                             (folder.path() / "inner" / "deeper" / "c.bin").string()}));
  EXPECT_TRUE(FileValidator::documentFiles((folder.path() / "notes.txt").string()).empty());
  EXPECT_TRUE(FileValidator::documentFiles((folder.path() / "missing").string()).empty());
}

int runArdix(const std::vector<std::string> &arguments, std::string *output = nullptr) {
  std::ostringstream out;
  std::ostringstream errors;
  const int status = AppDelegate::run(arguments, out, errors, nullptr);
  if (output != nullptr) *output = out.str() + errors.str();
  return status;
}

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

TEST(AppDelegateTest, APasswordProtectedPDFIsCancelledWithAMessage) {
  const fs::path pdf = ardix::testing::corpusFile("pdf/sample-files-libreoffice-writer-password.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  TemporaryDirectory folder;
  fs::copy_file(pdf, folder.path() / "locked.pdf");
  std::string output;
  EXPECT_EQ(runArdix({"-convertToIDML", (folder.path() / "locked.pdf").string()}, &output), 1);
  EXPECT_NE(output.find("password"), std::string::npos) << output;
  EXPECT_NE(output.find("Conversion Canceled!"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(folder.path() / "locked_idml"));
}

}  // namespace
